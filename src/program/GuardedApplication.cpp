/*
 * Wraps every event delivery in a catch-all, so an exception from a handler is logged instead of
 * ending the program.
 */
#include "program/GuardedApplication.h"

#include "app/ErrorHandlers.h"

#include <cstdio>

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const QString message = currentExceptionText();
        const QString trace = currentStackTrace();
        logError(message, trace);
        std::fprintf(stderr, "Uncaught exception in event handler: %s\n%s", qPrintable(message), qPrintable(trace));
        // The failed event counts as not handled.
        return false;
    }
}
