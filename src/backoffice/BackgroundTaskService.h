#pragma once

#include "backoffice/BackofficeContext.h"
#include "backoffice/UploadRules.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <optional>

class SentJournal;

// Uploads what the till stored while selling: every period (10 s) one tick offers each waiting invoice/refund,
// till log and new customer to the back office and records the outcome in its row.
//
// This class is the scheduler: the timer, the overlap guard and the account key. The posting is done by
// DocumentUploader (sales, refunds, till logs: one pipeline, one connection per tick) and CustomerUploader
// (configuration API); uploadrules decides what a reply means for the row.
//
// - A tick that starts while the previous one (or a single upload) still runs is skipped, so a slow back office
//   never receives a row twice at once; every document is posted at most once per tick.
// - A tick without an API key (none stored yet, or cleared by sign-out) posts nothing and marks nothing.
// - Each outcome is recorded before the next document is posted (DocumentUploader::record), so an accepted row is
//   never posted again after a stop: an accepted sale in the journal of sent sales (SentJournal), folded into the
//   table when the tick ends and before the next one reads what waits; every other outcome in its row. A mark that
//   cannot be written ends the tick: its row stays waiting, and posting on would only send more rows whose outcome
//   cannot be recorded either.
// - Rows that got no decisive reply (network down, server error, TLS refusal) stay waiting for the next tick; the
//   cause goes to the diagnostic log once while it repeats.
class BackgroundTaskService : public QObject {
    Q_OBJECT
public:
    explicit BackgroundTaskService(BackofficeContext context,
                                   std::chrono::milliseconds period = std::chrono::seconds(10),
                                   QObject* parent = nullptr);

    // Starts the repeating timer; the first tick runs one period after the call. Calling it again does nothing.
    void startPeriodicTask();
    void stop();
    bool isActive() const { return timer_.isActive(); }

    // One tick. Never throws: every failure is written to a row or a log.
    QCoro::Task<void> executeTask();
    // A tick or a single upload is running.
    bool isRunning() const { return running_; }
    // How long a customer upload waits for its answer (10 s).
    void setCustomerLimit(std::chrono::milliseconds limit) { customerLimit_ = limit; }

    // The result of uploading one stored invoice on request (the sales log's "Retry Sync").
    struct SingleUpload {
        enum class Result {
            Sent,        // accepted; the row is marked sent
            Failed,      // refused; the row is marked failed with message
            Waiting,     // no decisive reply; the row is as it was, message says why
            NoApiKey,    // no account key stored: nothing posted
            NotFound,    // no such row
            AlreadySent, // the row was sent meanwhile: nothing posted
        };
        Result result = Result::Waiting;
        QString message;
    };
    // Posts the stored invoice or refund with this row id once, through the same uploader and rules as a tick,
    // whatever its isSent (0 or -1; a sent row is left alone). Never runs at the same time as a tick: it waits
    // for a running tick to end, and ticks that come due meanwhile are skipped. Never throws.
    QCoro::Task<SingleUpload> uploadInvoiceById(qint64 id);

signals:
    // After each tick that ran (skipped ticks do not count); the sales screen refreshes its unsent count on it.
    void tickFinished();
    // Whenever a tick or a single upload ends.
    void idle();

private:
    // Waits until no tick or single upload runs, then takes the guard.
    QCoro::Task<void> acquire();
    void release();
    // The API key, or nothing (none stored, or the key store failed: said once).
    QCoro::Task<std::optional<QString>> readApiKey();
    // Writes a waiting cause to the diagnostic log unless it is the one written last.
    void noteCause(const QString& cause);

    QCoro::Task<SingleUpload> uploadInvoice(qint64 id);
    QCoro::Task<void> uploadDocuments(QString apiKey);
    QCoro::Task<void> uploadCustomers(QString apiKey);
    // SentJournal::fold(); false (said once while it repeats) when the marks stay in the journal.
    bool foldJournal(SentJournal& journal);

    BackofficeContext context_;
    QTimer timer_;
    bool running_ = false;
    QString lastKeyProblem_;
    QString lastCause_;
    QString lastFoldProblem_;
    std::chrono::milliseconds customerLimit_ = std::chrono::seconds(10);
};
