#pragma once

#include "backoffice/BackofficeContext.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <nlohmann/json.hpp>

struct CustomerModel;
struct InvoiceModel;
struct OpenCloseLogModel;

// Uploads what the till stored while selling: every period (10 s) one tick offers each waiting invoice/refund,
// till log and new customer to the back office and records the outcome in its row.
//
// A tick that starts while the previous one still runs is skipped, so a slow back office never receives a row
// twice at once. A tick without an API key (none stored yet, or cleared by sign-out) posts nothing and marks
// nothing. Rows that got no reply at all (network down, server error, TLS refusal) stay waiting for the next tick.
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
    bool isRunning() const { return running_; }

    // The acceptance rule of invoice and till-log replies: data is an object whose status reads "success" in any
    // case, and data has no member "instatus" (neither spelled with a leading double quote nor without).
    static bool isAccepted(const nlohmann::ordered_json& reply);

signals:
    // After each tick that ran (skipped ticks do not count); the sales screen refreshes its unsent count on it.
    void tickFinished();

private:
    QCoro::Task<void> uploadInvoices(QString apiKey);
    QCoro::Task<void> uploadInvoice(InvoiceModel invoice, QString apiKey);
    QCoro::Task<void> uploadLogs(QString apiKey);
    QCoro::Task<void> uploadLog(OpenCloseLogModel log, QString apiKey);
    QCoro::Task<void> uploadCustomers(QString apiKey, QString username);
    QCoro::Task<void> uploadCustomer(CustomerModel customer, QString apiKey, QString username);

    BackofficeContext context_;
    QTimer timer_;
    bool running_ = false;
    QString lastKeyProblem_;
};
