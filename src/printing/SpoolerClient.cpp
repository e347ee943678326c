#include "printing/SpoolerClient.h"

#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <qcoro/qcorofuture.h>

namespace {

// Runs call on the global thread pool and hands back its result, or rethrows what it threw, on the awaiting
// thread. The exception travels as an exception_ptr: QFuture would only carry QException types.
template <typename T, typename F> QCoro::Task<T> offThread(F call) {
    struct Outcome {
        std::optional<T> value;
        std::exception_ptr failure;
    };
    auto guarded = [call]() mutable {
        Outcome o;
        try {
            o.value.emplace(call());
        } catch (...) {
            o.failure = std::current_exception();
        }
        return o;
    };
    QFuture<Outcome> future = QtConcurrent::run(guarded);
    Outcome outcome = co_await future;
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    co_return std::move(*outcome.value);
}

} // namespace

QList<SpoolerPrinter> SpoolerClient::listPrinterStates() {
    QList<SpoolerPrinter> printers;
    for (const QString& name : listPrinters())
        printers.push_back({name, QStringLiteral("Yes")});
    return printers;
}

// The calls are named before they are awaited: g++ 12 may destroy temporaries of a co_await expression twice.
QCoro::Task<QStringList> listPrintersAsync(SpoolerClient& client) {
    auto call = [&client] { return client.listPrinters(); };
    co_return co_await offThread<QStringList>(call);
}

QCoro::Task<QList<SpoolerPrinter>> listPrinterStatesAsync(SpoolerClient& client) {
    auto call = [&client] { return client.listPrinterStates(); };
    co_return co_await offThread<QList<SpoolerPrinter>>(call);
}

QCoro::Task<> printRawAsync(SpoolerClient& client, QString printerName, QByteArray bytes, QString documentName) {
    auto call = [&client, printerName, bytes, documentName] {
        client.printRaw(printerName, bytes, documentName);
        return true;
    };
    co_await offThread<bool>(call);
}
