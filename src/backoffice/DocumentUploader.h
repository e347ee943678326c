#pragma once

#include "backoffice/HttpClient.h"
#include "backoffice/UploadRules.h"

#include <QCoroTask>
#include <QString>
#include <memory>

// One stored document waiting for upload: a sale or refund (Invoices) or a till log (OpenCloselog).
struct PendingDocument {
    enum class Kind { Invoice, TillLog };
    Kind kind = Kind::Invoice;
    qint64 rowid = 0;
    QString text; // the stored JSON document, "api" null
};

// Posts stored documents to the POS API, each exactly once per call, and records the outcome in the row.
// One uploader (and with it one HTTPS connection) serves a whole tick.
class DocumentUploader {
public:
    DocumentUploader(QString posApiAddress, std::shared_ptr<HttpClient> client);

    // Prepares the document (the API key into "api", for a till log also into param.api), posts it once and
    // judges the reply. Never throws: a document that cannot be read is Failed, a post without a usable reply
    // is Waiting with its cause.
    QCoro::Task<uploadrules::Verdict> send(PendingDocument document, QString apiKey);

    // Writes a Sent or Failed verdict into the document's row (Waiting leaves it as it is). Throws DatabaseError.
    static void record(const PendingDocument& document, const uploadrules::Verdict& verdict);

    // send() and record(); a row that cannot be marked is reported in the verdict's message.
    QCoro::Task<uploadrules::Verdict> upload(PendingDocument document, QString apiKey);

private:
    QString address_;
    std::shared_ptr<HttpClient> client_;
};
