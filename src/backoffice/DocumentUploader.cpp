/*
 * Turns stored sales and till logs into POST bodies that carry the API key, posts each one once
 * through ApiService, judges the reply with uploadrules, and records the verdict. prepare() never
 * throws: a document that cannot be parsed becomes a Failed verdict and is never posted. send()
 * then posts it and judges the reply, and record() writes a Sent or Failed verdict to the journal
 * or to the row. upload() chains send() and record(), turning a failed record into Waiting. The
 * journal pointer is shared state: after its first write failure it is cleared, and every later
 * mark from this uploader goes into its row.
 */
#include "backoffice/DocumentUploader.h"

#include "backoffice/ApiError.h"
#include "backoffice/ApiService.h"
#include "common/Log.h"
#include "models/MapValue.h"
#include "store/AppDatabase.h"
#include "store/DatabaseError.h"
#include "store/InvoiceRepository.h"
#include "store/OpenCloseLogRepository.h"
#include "store/SentJournal.h"

#include <QDateTime>

#include <utility>

using nlohmann::ordered_json;
using uploadrules::Outcome;
using uploadrules::Verdict;

namespace {

// A stored document that cannot be posted as it is; the row is marked failed with this text.
class DocumentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parsing with allow_exceptions off gives a discarded value instead of a parse_error, so bad text
// and a non-object both surface as DocumentError, named after the kind of document.
ordered_json parseDocument(const QString& text, const char* what) {
    const QByteArray utf8 = text.toUtf8();
    ordered_json doc = ordered_json::parse(utf8.begin(), utf8.end(), nullptr, false);
    if (doc.is_discarded())
        throw DocumentError(QStringLiteral("the stored %1 is not JSON").arg(QLatin1String(what)).toStdString());
    if (!doc.is_object())
        throw DocumentError(
            QStringLiteral("the stored %1 is not a JSON object").arg(QLatin1String(what)).toStdString());
    return doc;
}

// The key goes into the top-level "api" of both kinds. A till log also needs a readable log time
// and gets the key again in param.api.
ordered_json prepareDocument(const PendingDocument& document, const QString& apiKey) {
    const bool tillLog = document.kind == PendingDocument::Kind::TillLog;
    ordered_json doc = parseDocument(document.text, tillLog ? "till log" : "invoice");
    doc["api"] = apiKey.toStdString();
    if (tillLog) {
        // The back office files till logs by their own date; one without it is refused here.
        if (!uploadrules::logTimeOf(doc))
            throw DocumentError("the till log has no readable param.date");
        doc["param"]["api"] = apiKey.toStdString();
    }
    return doc;
}

} // namespace

DocumentUploader::DocumentUploader(AppDatabase& db, QString posApiAddress, std::shared_ptr<HttpClient> client,
                                   SentJournal* journal)
    : db_(db), address_(std::move(posApiAddress)), client_(std::move(client)), journal_(journal) {}

// Any exception, not only DocumentError, becomes a Failed verdict with failureText. The body then
// stays empty and send() never posts it.
DocumentUploader::Prepared DocumentUploader::prepare(const PendingDocument& document, const QString& apiKey) {
    Prepared prepared{document, {}, std::nullopt};
    try {
        prepared.body = ApiService::bodyText(prepareDocument(document, apiKey));
    } catch (const std::exception& e) {
        prepared.unreadable = Verdict{Outcome::Failed, uploadrules::failureText(e), {}};
    }
    return prepared;
}

// An unreadable document returns its verdict without touching the network. Each call makes a fresh
// ApiService but shares client_, so posts reuse the client's connection. A thrown transport or API
// error is judged by judgeDocumentPostFailure rather than escaping.
QCoro::Task<Verdict> DocumentUploader::send(Prepared prepared) {
    if (prepared.unreadable)
        co_return *prepared.unreadable;
    ordered_json reply;
    try {
        ApiService api(address_, client_);
        reply = co_await api.postText(std::move(prepared.body));
    } catch (const std::exception& e) {
        co_return uploadrules::judgeDocumentPostFailure(e);
    }
    if (prepared.document.kind == PendingDocument::Kind::TillLog)
        diagnostic(QStringLiteral("Openclose api call : ") + replyExcerpt(reply));
    co_return uploadrules::judgeDocumentReply(reply);
}

QCoro::Task<Verdict> DocumentUploader::send(PendingDocument document, QString apiKey) {
    co_return co_await send(prepare(document, apiKey));
}

// Waiting returns before anything is written, so the row stays unsent and is offered again.
void DocumentUploader::record(const PendingDocument& document, const Verdict& verdict) {
    if (verdict.outcome == Outcome::Waiting)
        return;
    const bool sent = verdict.outcome == Outcome::Sent;
    const bool invoice = document.kind == PendingDocument::Kind::Invoice;
    // The journal takes only accepted invoices that have a name. A successful append returns
    // early, so that row is not marked here.
    if (sent && invoice && journal_ && !document.name.isEmpty()) {
        try {
            journal_->append({document.rowid, document.name, mapvalue::isoText(QDateTime::currentDateTime())});
            return;
        } catch (const DatabaseError& e) {
            // Said once: the rest of this uploader's marks go into their rows.
            diagnostic(
                QStringLiteral("Upload: the journal of sent sales cannot be written, marking rows in the table: ") +
                e.text());
            // Clearing the pointer makes this record fall through to the row mark below, and so
            // does every later record of this uploader.
            journal_ = nullptr;
        }
    }
    // This object lives until the end of the method, so both repository marks below are made while
    // it is held.
    NormalDurability marks(db_);
    if (invoice) {
        InvoiceRepository invoices(db_);
        if (sent)
            invoices.markInvoiceAsSent(document.rowid);
        else
            invoices.markInvoiceAsFailed(document.rowid, verdict.message);
    } else {
        OpenCloseLogRepository logs(db_);
        if (sent)
            logs.markLogAsSentById(document.rowid);
        else
            logs.markLogAsFailedById(document.rowid, verdict.message);
    }
}

// send() does not throw, so only record() can fail here. For row 42 and "disk I/O error" the
// verdict becomes Waiting with "the upload of row 42 could not be recorded: disk I/O error".
QCoro::Task<Verdict> DocumentUploader::upload(PendingDocument document, QString apiKey) {
    Verdict verdict = co_await send(document, apiKey);
    try {
        record(document, verdict);
    } catch (const std::exception& e) {
        // The row keeps its state and is offered again; the back office recognises the repeat by its file name.
        verdict = Verdict{Outcome::Waiting,
                          QStringLiteral("the upload of row %1 could not be recorded: %2")
                              .arg(document.rowid)
                              .arg(QString::fromUtf8(e.what())),
                          {}};
    }
    co_return verdict;
}
