/*
 * Runs a task nobody awaits inside a coroutine that does await it, so its exception is logged with
 * a stack trace.
 */
#include "app/GuardedTask.h"

#include "app/ErrorHandlers.h"

namespace {

// what is taken by value so it stays valid after startGuarded returns while the task is suspended.
QCoro::Task<void> guard(QCoro::Task<void> task, QString what) {
    try {
        co_await std::move(task);
    } catch (...) {
        const QString text = currentExceptionText();
        logError(what.isEmpty() ? text : what + QStringLiteral(": ") + text, currentStackTrace());
    }
}

} // namespace

void startGuarded(QCoro::Task<void>&& task, const QString& what) {
    guard(std::move(task), what);
}
