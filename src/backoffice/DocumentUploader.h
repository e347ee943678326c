#pragma once

#include "backoffice/HttpClient.h"
#include "backoffice/UploadRules.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <chrono>
#include <memory>

// One stored document waiting for upload: a sale or refund (Invoices) or a till log (OpenCloselog).
class AppDatabase;

struct PendingDocument {
    enum class Kind { Invoice, TillLog };
    Kind kind = Kind::Invoice;
    qint64 rowid = 0;
    QString text; // the stored JSON document, "api" null
};

// Outcomes of posted documents that are not written into their rows yet. A tick collects them and writes many
// rows in one transaction: every commit waits for the disk, and one commit per row was most of the time of a long
// drain. Only Sent and Failed verdicts are kept (Waiting leaves a row as it is).
//
// Nothing stays open while documents are posted: the marks wait in memory and write() neither awaits nor touches
// the network, so a sale the cashier stores meanwhile is committed on its own, as always. A stop between a post and
// the write of its mark (a crash, a power cut) leaves that row waiting: the next tick posts it once more and the
// back office keeps one document per file name.
class PendingMarks {
public:
    // due() once `limit` marks wait or the oldest of them has waited `maxAge`.
    explicit PendingMarks(AppDatabase& db, qsizetype limit = 100,
                          std::chrono::milliseconds maxAge = std::chrono::seconds(1));

    void add(const PendingDocument& document, const uploadrules::Verdict& verdict);
    bool due() const;
    bool isEmpty() const { return marks_.isEmpty(); }
    qsizetype size() const { return marks_.size(); }

    // Writes every waiting mark in one transaction (sent rows: isSent 1, sentAt now, error cleared; failed rows:
    // isSent -1, the message, errorAt now) and forgets them. Throws DatabaseError; then none of them is written and
    // those rows are offered again on the next tick.
    void write();

private:
    AppDatabase& db_;
    struct Mark {
        PendingDocument::Kind kind;
        qint64 rowid;
        bool sent;
        QString message;
    };
    QList<Mark> marks_;
    qsizetype limit_;
    std::chrono::milliseconds maxAge_;
    QElapsedTimer oldest_;
};

// Posts stored documents to the POS API, each exactly once per call, and records the outcome in the row.
// One uploader (and with it one HTTPS connection) serves a whole tick.
class DocumentUploader {
public:
    DocumentUploader(AppDatabase& db, QString posApiAddress, std::shared_ptr<HttpClient> client);

    // Prepares the document (the API key into "api", for a till log also into param.api), posts it once and
    // judges the reply. Never throws: a document that cannot be read is Failed, a post without a usable reply
    // is Waiting with its cause.
    QCoro::Task<uploadrules::Verdict> send(PendingDocument document, QString apiKey);

    // Writes a Sent or Failed verdict into the document's row at once (Waiting leaves it as it is). Throws
    // DatabaseError. A tick collects its verdicts in PendingMarks instead.
    void record(const PendingDocument& document, const uploadrules::Verdict& verdict);

    // send() and record(); a row that cannot be marked is reported in the verdict's message.
    QCoro::Task<uploadrules::Verdict> upload(PendingDocument document, QString apiKey);

private:
    AppDatabase& db_;
    QString address_;
    std::shared_ptr<HttpClient> client_;
};
