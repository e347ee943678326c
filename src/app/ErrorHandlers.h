#pragma once

#include <QString>

// Writes one uncaught-error entry ("[yyyy-MM-dd HH:mm:ss] ERROR: " + message + stack trace) through the
// diagnostic print function, so it lands in app_log.txt once logging is set up.
void logError(const QString& message, const QString& stackTrace);

// The current C++ call stack, one frame per line (empty where the platform offers no backtrace).
QString currentStackTrace();

// The text of the exception being handled (inside a catch block), or a generic text for non-standard ones.
QString currentExceptionText();

// std::set_terminate: an exception that escapes everything is logged before the process ends.
void installTerminateHandler();

// The platform handler for faults outside the framework (fatal signals): logged, then the default action.
void installPlatformErrorHandler();
