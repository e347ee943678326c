#pragma once

#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <cstdlib>

// Shared by the fuzz harnesses: one application object for the Qt parts that want one, Qt's log lines silenced
// (the code under test logs every scan and every refusal), and a check that stops the run with a message.
namespace fuzzsupport {

template <class App = QCoreApplication> inline void startQt() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static App* app = new App(argc, argv);
    (void)app;
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

[[noreturn]] inline void fail(const char* what, QString detail) {
    for (QChar& c : detail)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('.');
    std::fprintf(stderr, "fuzz check failed: %s [%s]\n", what, detail.toUtf8().constData());
    std::abort();
}

} // namespace fuzzsupport

// Stops the run when cond does not hold; detail is printed with it.
#define FUZZ_CHECK(cond, detail)                                                                                       \
    do {                                                                                                               \
        if (!(cond))                                                                                                   \
            fuzzsupport::fail(#cond, (detail));                                                                        \
    } while (false)
