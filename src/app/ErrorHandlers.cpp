/*
 * Records fatal errors, uncaught C++ exceptions and fault signals, as one log entry each with a
 * stack trace, and then lets the process end. logError stamps the entry with the local time and
 * hands it to diagnostic(). currentStackTrace and currentExceptionText supply the parts of the
 * entry and also serve catch blocks elsewhere. Nothing is routed here until both install functions
 * are called. Where execinfo.h or cxxabi.h is missing, traces are empty.
 */
#include "app/ErrorHandlers.h"

#include "app/Logging.h"
#include "common/Log.h"

#include <QDateTime>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#if __has_include(<execinfo.h>) && __has_include(<cxxabi.h>)
#include <cxxabi.h>
#include <execinfo.h>
#define QUILLMART_HAS_BACKTRACE 1
#endif

void logError(const QString& message, const QString& stackTrace) {
    diagnostic(formatErrorEntry(QDateTime::currentDateTime(), message, stackTrace));
}

#ifdef QUILLMART_HAS_BACKTRACE
namespace {

// backtrace_symbols gives "binary(mangled+0x1f) [0xaddr]"; the mangled part is made readable when possible.
QString demangledFrame(const char* frame) {
    const QByteArray text(frame);
    const int open = text.indexOf('(');
    // The search starts at the '(', so a '+' in the binary path is not taken for the offset. When
    // plus == open + 1 the name is empty, as in "app(+0x1f)", and the frame is kept as it is.
    const int plus = text.indexOf('+', open);
    if (open < 0 || plus <= open + 1)
        return QString::fromLocal8Bit(text);
    const QByteArray mangled = text.mid(open + 1, plus - open - 1);
    int status = 0;
    // The demangler allocates its result with malloc, hence the std::free below. Plain C names are
    // not mangled, so they fail here and keep the raw text.
    char* readable = abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status);
    if (status != 0 || !readable)
        return QString::fromLocal8Bit(text);
    // For example "app(_Z3foov+0x1f) [0x4005]" becomes "app(foo()+0x1f) [0x4005]".
    const QString result = QString::fromLocal8Bit(text.left(open + 1)) + QString::fromLocal8Bit(readable) +
                           QString::fromLocal8Bit(text.mid(plus));
    std::free(readable);
    return result;
}

} // namespace
#endif

QString currentStackTrace() {
#ifdef QUILLMART_HAS_BACKTRACE
    void* frames[64];
    // At most 64 frames are taken, innermost first. The output numbers them from #0, which is the
    // caller of this function.
    const int count = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, count);
    if (!symbols)
        return {};
    QString trace;
    // Frame 0 is this function itself.
    for (int i = 1; i < count; ++i)
        trace += QStringLiteral("#%1 ").arg(i - 1) + demangledFrame(symbols[i]) + QLatin1Char('\n');
    std::free(symbols);
    return trace;
#else
    return {};
#endif
}

QString currentExceptionText() {
    try {
        // A bare throw rethrows the exception being handled; with none active it calls
        // std::terminate. That is why terminateHandler checks current_exception first.
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

namespace {

void terminateHandler() {
    QString message = QStringLiteral("terminate called");
    if (std::current_exception())
        message = currentExceptionText();
    logError(message, currentStackTrace());
    std::abort();
}

const char* signalName(int sig) {
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV (invalid memory access)";
    case SIGFPE:
        return "SIGFPE (arithmetic error)";
    case SIGILL:
        return "SIGILL (illegal instruction)";
    case SIGABRT:
        return "SIGABRT (abort)";
#ifdef SIGBUS
    case SIGBUS:
        return "SIGBUS (bus error)";
#endif
    default:
        return "fatal signal";
    }
}

// A fault signal cannot be survived; the entry is written (best effort, the process is already broken) and
// the default action then ends the process as it would have without us.
void fatalSignalHandler(int sig) {
    // The handler is reset to the default first, so a fault while logging ends the process instead
    // of re-entering here. Once both handlers are installed, the abort in terminateHandler also
    // lands here, so an uncaught exception gives a second entry naming SIGABRT.
    std::signal(sig, SIG_DFL);
    logError(QString::fromLatin1(signalName(sig)), currentStackTrace());
    std::raise(sig);
}

} // namespace

void installTerminateHandler() {
    std::set_terminate(terminateHandler);
}

void installPlatformErrorHandler() {
    for (int sig : {SIGSEGV, SIGFPE, SIGILL, SIGABRT})
        std::signal(sig, fatalSignalHandler);
#ifdef SIGBUS
    std::signal(SIGBUS, fatalSignalHandler);
#endif
}
