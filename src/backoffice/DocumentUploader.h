#pragma once

#include "backoffice/HttpClient.h"
#include "backoffice/UploadRules.h"

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

// One stored document waiting for upload: a sale or refund (Invoices) or a till log (OpenCloselog).
class AppDatabase;
class SentJournal;

struct PendingDocument {
    enum class Kind { Invoice, TillLog };
    Kind kind = Kind::Invoice;
    qint64 rowid = 0;
    QString text; // the stored JSON document, "api" null
    QString name; // an invoice's transaction number (its file name at the back office)
};

// Posts stored documents to the POS API, each exactly once per call, and records the outcome in the row.
// One uploader (and with it one HTTPS connection) serves a whole tick.
class DocumentUploader {
public:
    // With a journal, an accepted invoice is marked there (SentJournal: one appended line) and the caller folds it
    // into the table; without one, every outcome is written into its row at once.
    DocumentUploader(AppDatabase& db, QString posApiAddress, std::shared_ptr<HttpClient> client,
                     SentJournal* journal = nullptr);

    // A document made ready to post: the body to send, or the verdict on a stored document that cannot be posted
    // as it is (Failed).
    struct Prepared {
        PendingDocument document;
        QByteArray body;
        std::optional<uploadrules::Verdict> unreadable;
    };
    // The document with the API key in "api" (for a till log also in param.api). Never throws. A tick prepares the
    // next document while the current post is out, so the step from one post to the next does not wait for it.
    static Prepared prepare(const PendingDocument& document, const QString& apiKey);

    // Posts a prepared document once and judges the reply. Never throws: an unreadable document is its Failed
    // verdict, a post without a usable reply is Waiting with its cause. The post is on its way when this returns
    // (the task runs until it waits for the reply).
    QCoro::Task<uploadrules::Verdict> send(Prepared prepared);
    // prepare() and send().
    QCoro::Task<uploadrules::Verdict> send(PendingDocument document, QString apiKey);

    // Records a Sent or Failed verdict at once (Waiting leaves the row as it is), before anything else is posted: an
    // accepted row left unmarked would be posted again after a stop. An accepted invoice goes to the journal when
    // there is one (and into its row when the journal cannot be written); everything else into its row, in a commit
    // that does not wait for the disk (AppDatabase::Durability::Normal). Both survive a killed process; a power cut
    // may undo the last marks, which costs a repeat the back office recognises by its file name. Throws
    // DatabaseError; the row then keeps its state.
    void record(const PendingDocument& document, const uploadrules::Verdict& verdict);

    // send() and record(); a row that cannot be marked is reported in the verdict's message.
    QCoro::Task<uploadrules::Verdict> upload(PendingDocument document, QString apiKey);

private:
    AppDatabase& db_;
    QString address_;
    std::shared_ptr<HttpClient> client_;
    SentJournal* journal_;
};
