/*
 * Uploads what the till stored to the back office, on a timer and on request. Each tick reads the
 * API key, posts waiting invoices, refunds and till logs through one DocumentUploader, then offers
 * unsynced customers through a CustomerUploader. Ticks and single uploads share the running_
 * guard: a tick that finds it set skips itself, while uploadInvoiceById waits on the idle signal
 * until it clears. Accepted sales are marked in the SentJournal, which is folded into the table
 * before waiting rows are read and again when the tick ends. Repeating problems (key store, fold,
 * waiting causes) reach the diagnostic log only when their text changes.
 */
#include "backoffice/BackgroundTaskService.h"

#include "backoffice/ApiService.h"
#include "backoffice/CustomHttpClient.h"
#include "backoffice/CustomerUploader.h"
#include "backoffice/DocumentUploader.h"
#include "common/Log.h"
#include "models/CustomerModel.h"
#include "store/CustomerRepository.h"
#include "store/InvoiceRepository.h"
#include "store/OpenCloseLogRepository.h"
#include "store/Preferences.h"
#include "store/SecretStore.h"
#include "store/SentJournal.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QPointer>
#include <QSet>

using uploadrules::Outcome;
using uploadrules::Verdict;

namespace {

QString errorText(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

} // namespace

BackgroundTaskService::BackgroundTaskService(BackofficeContext context, std::chrono::milliseconds period,
                                             QObject* parent)
    : QObject(parent), context_(std::move(context)) {
    timer_.setInterval(period);
    // Each expiry starts a tick without waiting for it; an overlapping one skips itself.
    connect(&timer_, &QTimer::timeout, this, [this] { executeTask(); });
}

void BackgroundTaskService::startPeriodicTask() {
    if (!timer_.isActive())
        timer_.start();
}

void BackgroundTaskService::stop() {
    timer_.stop();
}

QCoro::Task<void> BackgroundTaskService::acquire() {
    QPointer<BackgroundTaskService> self(this);
    // Checked again after every idle, since another waiter or a timer tick may have taken the
    // guard before this coroutine resumed; the QPointer ends the wait if the service is destroyed
    // meanwhile.
    while (self && running_)
        co_await qCoro(this, &BackgroundTaskService::idle);
    running_ = true;
}

void BackgroundTaskService::release() {
    // Cleared before the signal so that waiters resumed by idle see the guard free.
    running_ = false;
    emit idle();
}

void BackgroundTaskService::noteCause(const QString& cause) {
    // Three ticks in a row failing with the same message write it once; a decisive reply clears
    // lastCause_, so the same message after it is written again.
    if (cause == lastCause_)
        return;
    lastCause_ = cause;
    diagnostic(QStringLiteral("Upload: the back office did not take the rows, they stay waiting: ") + cause);
}

QCoro::Task<std::optional<QString>> BackgroundTaskService::readApiKey() {
    std::optional<QString> apiKey;
    try {
        apiKey = co_await context_.secrets.read(QString::fromLatin1(PrefKeys::apikey));
    } catch (const std::exception& e) {
        // Said once, not every tick: an unavailable key store stays so until someone mends it.
        const QString problem = QStringLiteral("Background task: cannot read the API key: ") + errorText(e);
        if (problem != lastKeyProblem_)
            diagnostic(problem);
        lastKeyProblem_ = problem;
        co_return std::nullopt;
    }
    // Cleared on success so that the same failure, should it come back later, is written again.
    lastKeyProblem_.clear();
    // An empty stored key counts as no key.
    if (!apiKey || apiKey->isEmpty())
        co_return std::nullopt;
    co_return apiKey;
}

QCoro::Task<void> BackgroundTaskService::executeTask() {
    // No suspension lies between this check and the set below, so two expiries on the event loop
    // cannot both pass.
    if (running_) {
        diagnostic(QStringLiteral("Background task skipped: the previous upload is still running"));
        co_return;
    }
    running_ = true;
    struct Release {
        BackgroundTaskService* service;
        // The destructor runs on every co_return, including the early one without a key, so the
        // guard is always given back and idle emitted.
        ~Release() { service->release(); }
    } release{this};

    cl(QStringLiteral("Background task started at:") + QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
    const std::optional<QString> apiKey = co_await readApiKey();
    if (!apiKey) {
        // Nothing can be accepted without an account; rows keep waiting instead of being marked failed.
        cl(QStringLiteral("Background task: no API key stored, nothing uploaded"));
        co_return;
    }
    co_await uploadDocuments(*apiKey);
    co_await uploadCustomers(*apiKey);
    // Not reached when no key was found, so screens refresh only after a tick that actually looked
    // for rows.
    emit tickFinished();
}

QCoro::Task<void> BackgroundTaskService::uploadDocuments(QString apiKey) {
    // Marks of sales accepted earlier (a tick cut short, a fold that failed) go into the table first; those that
    // cannot are not posted again.
    SentJournal journal(context_.database);
    QSet<qint64> markedInJournal;
    // When the fold fails, the journal's ids are kept out of the list below, so a sale already
    // accepted is not posted a second time.
    if (!foldJournal(journal))
        for (const SentJournal::Mark& mark : journal.marks())
            markedInJournal.insert(mark.id);

    QList<PendingDocument> pending;
    try {
        for (const InvoiceRepository::WaitingDocument& invoice :
             InvoiceRepository(context_.database).getUnsentDocuments())
            if (!markedInJournal.contains(invoice.id))
                pending.append(
                    {PendingDocument::Kind::Invoice, invoice.id, invoice.invoiceData, invoice.transactionNumber});
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("Failed to fetch unsent invoices or other error: ") + errorText(e));
    }
    try {
        for (const OpenCloseLogModel& log : OpenCloseLogRepository(context_.database).getUnsentLogs())
            if (log.rowid)
                pending.append({PendingDocument::Kind::TillLog, *log.rowid, log.logdata, {}});
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("Failed to fetch unsent till logs or other error: ") + errorText(e));
    }
    if (pending.isEmpty())
        co_return;

    // One client for the tick: its connection is reused from one document to the next.
    DocumentUploader uploader(context_.database, endpoints::posApi(context_.config.posUrl),
                              CustomHttpClient::createCustomHttpClient(context_.config.caFile), &journal);
    // At the top of each iteration next holds the prepared form of pending[i]; the loop keeps that
    // by preparing pending[i + 1] before awaiting the post.
    std::optional<DocumentUploader::Prepared> next = DocumentUploader::prepare(pending.front(), apiKey);
    for (qsizetype i = 0; i < pending.size(); ++i) {
        // Copied before next is moved into send, because record needs the document after the
        // reply.
        const PendingDocument document = next->document;
        QCoro::Task<Verdict> posting = uploader.send(std::move(*next));
        // The post is out: the next body is made while the back office works on this one.
        next.reset();
        if (i + 1 < pending.size())
            next = DocumentUploader::prepare(pending[i + 1], apiKey);
        const Verdict verdict = co_await std::move(posting);
        // A waiting row is not recorded, so it keeps its state and is offered again next tick.
        if (verdict.outcome == Outcome::Waiting) {
            noteCause(verdict.message);
            continue;
        }
        lastCause_.clear();
        try {
            uploader.record(document, verdict);
        } catch (const std::exception& e) {
            // The row keeps its state and is offered again; the back office recognises the repeat by its file name.
            noteCause(QStringLiteral("the upload of row %1 could not be recorded, the rest wait for the next tick: %2")
                          .arg(document.rowid)
                          .arg(errorText(e)));
            // The fold after the loop still runs, so marks written before the failure reach the
            // table.
            break;
        }
    }
    // The tick's marks into the table, so that the screens' counts and the sales log show them.
    foldJournal(journal);
}

bool BackgroundTaskService::foldJournal(SentJournal& journal) {
    try {
        journal.fold();
        // Cleared on success so that a later failure with the same text is reported again.
        lastFoldProblem_.clear();
        return true;
    } catch (const std::exception& e) {
        // Said once while it repeats; the marks wait in the journal, and the sales they name are not posted again.
        const QString problem = errorText(e);
        if (problem != lastFoldProblem_)
            diagnostic(QStringLiteral("Upload: the marks of sent sales stay in their journal for now: ") + problem);
        lastFoldProblem_ = problem;
        return false;
    }
}

QCoro::Task<void> BackgroundTaskService::uploadCustomers(QString apiKey) {
    QList<CustomerModel> customers;
    try {
        // A failure here ends only the customer part; the documents were already handled earlier
        // in the tick.
        customers = CustomerRepository(context_.database).getUnSyncedCustomers();
    } catch (const std::exception& e) {
        diagnostic(QStringLiteral("Failed to process customer error: ") + errorText(e));
        co_return;
    }
    if (customers.isEmpty())
        co_return;
    // The user name may be absent and is passed on as it is.
    const std::optional<QString> username = context_.preferences.getString(QString::fromLatin1(PrefKeys::username));
    CustomerUploader uploader(context_.database, endpoints::configApi(context_.config.posUrl), context_.config.caFile,
                              customerLimit_);
    for (const CustomerModel& customer : customers) {
        // Customers are posted one at a time, each reply awaited before the next post.
        const Verdict verdict = co_await uploader.upload(customer, apiKey, username);
        if (verdict.outcome == Outcome::Waiting)
            noteCause(verdict.message);
        else
            lastCause_.clear();
    }
}

QCoro::Task<BackgroundTaskService::SingleUpload> BackgroundTaskService::uploadInvoiceById(qint64 id) {
    // Waits for a running tick instead of skipping like executeTask, and holds the guard so ticks
    // that come due meanwhile skip themselves.
    co_await acquire();
    struct Release {
        BackgroundTaskService* service;
        ~Release() { service->release(); }
    } release{this};
    // Named values throughout: braced temporaries inside co_await and co_return expressions are not safe with
    // every compiler this builds with.
    SingleUpload outcome = co_await uploadInvoice(id);
    co_return outcome;
}

QCoro::Task<BackgroundTaskService::SingleUpload> BackgroundTaskService::uploadInvoice(qint64 id) {
    using Result = SingleUpload::Result;
    SingleUpload outcome;
    std::optional<InvoiceModel> invoice;
    SentJournal journal(context_.database);
    // The result decides below whether journal marks must be consulted in addition to isSent.
    const bool folded = foldJournal(journal);
    try {
        invoice = InvoiceRepository(context_.database).getInvoiceById(id);
    } catch (const std::exception& e) {
        // A failed read leaves the row untouched, so it is reported as Waiting with the exception
        // text.
        outcome.result = Result::Waiting;
        outcome.message = errorText(e);
        co_return outcome;
    }
    if (!invoice) {
        outcome.result = Result::NotFound;
        outcome.message = tr("No stored sale with id %1").arg(id);
        co_return outcome;
    }
    const auto inJournal = [&] {
        for (const SentJournal::Mark& mark : journal.marks())
            if (mark.id == id && mark.transactionNumber == invoice->transactionNumber)
                return true;
        return false;
    };
    // After a failed fold, accepted sales are known only from their journal marks, so both sources
    // are checked before posting.
    if (invoice->isSent == 1 || (!folded && inJournal())) {
        outcome.result = Result::AlreadySent;
        co_return outcome;
    }
    const std::optional<QString> apiKey = co_await readApiKey();
    if (!apiKey) {
        outcome.result = Result::NoApiKey;
        outcome.message = tr("No account is signed in: nothing was sent");
        co_return outcome;
    }
    // Built without a journal, unlike the tick's uploader.
    DocumentUploader uploader(context_.database, endpoints::posApi(context_.config.posUrl),
                              CustomHttpClient::createCustomHttpClient(context_.config.caFile));
    PendingDocument document;
    document.kind = PendingDocument::Kind::Invoice;
    document.rowid = id;
    document.text = invoice->invoiceData;
    document.name = invoice->transactionNumber;
    const Verdict verdict = co_await uploader.upload(document, *apiKey);
    outcome.message = verdict.message;
    switch (verdict.outcome) {
    case Outcome::Sent:
        outcome.result = Result::Sent;
        break;
    case Outcome::Failed:
        outcome.result = Result::Failed;
        break;
    // Only the undecided case goes to the diagnostic log; Sent and Failed reach the caller through
    // outcome alone.
    case Outcome::Waiting:
        outcome.result = Result::Waiting;
        diagnostic(QStringLiteral("Upload of invoice %1: no decisive reply: ").arg(id) + verdict.message);
        break;
    }
    co_return outcome;
}
