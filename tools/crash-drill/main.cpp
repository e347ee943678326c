// crash-drill: kills a headless till with SIGKILL at random moments while it sells, uploads and downloads, and
// checks after every kill that no sale the cashier saw paid was lost or doubled. See README.md.
#include "Drill.h"
#include "DrillChild.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <cstdio>

namespace {

// Exit code 2 keeps usage errors apart from 1, which means an invariant failed.
[[noreturn]] void usage(const QString& message) {
    std::fprintf(stderr, "crash-drill: %s (see --help)\n", qPrintable(message));
    std::exit(2);
}

// Returns the fallback when the option is absent. Otherwise the value must parse as an int and be
// at least minimum, or the program exits; for example, --trials 0 with a minimum of 1 exits with
// code 2.
int number(const QCommandLineParser& parser, const QString& name, int fallback, int minimum) {
    if (!parser.isSet(name))
        return fallback;
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < minimum)
        usage(QStringLiteral("--%1 needs a whole number of %2 or more").arg(name).arg(minimum));
    return value;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("crash-drill"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Runs the till's selling, upload and download code headless against two back-office simulators, kills it "
        "with SIGKILL at random moments, restarts it on the same data folder and checks after every kill that each "
        "sale reported stored is there once with its tally, that the back office holds each sale at most once, that "
        "the database is intact and the catalogue whole, and that no till log or customer was lost or doubled. "
        "Prints one line per failed invariant and a summary line; exits 1 when an invariant failed."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("trials"), QStringLiteral("Number of kills (default 100)."), QStringLiteral("N")},
        {QStringLiteral("seed"), QStringLiteral("Seed of the random choices (default: the time)."),
         QStringLiteral("S")},
        {QStringLiteral("min-ms"), QStringLiteral("Earliest kill after the worker is ready (default 20)."),
         QStringLiteral("ms")},
        {QStringLiteral("max-ms"), QStringLiteral("Latest kill after the worker is ready (default 450)."),
         QStringLiteral("ms")},
        {QStringLiteral("data"), QStringLiteral("Work in this folder (emptied first) instead of a temporary one."),
         QStringLiteral("dir")},
        {QStringLiteral("verbose"), QStringLiteral("One line per trial.")},
        // The worker side, started by the drill itself.
        {QStringLiteral("child"), QStringLiteral("(internal) run as the worker on this data folder."),
         QStringLiteral("dir")},
        {QStringLiteral("pos-a"), QStringLiteral("(internal)"), QStringLiteral("url")},
        {QStringLiteral("pos-b"), QStringLiteral("(internal)"), QStringLiteral("url")},
        {QStringLiteral("ca"), QStringLiteral("(internal)"), QStringLiteral("file")},
        {QStringLiteral("api-key"), QStringLiteral("(internal)"), QStringLiteral("key")},
        {QStringLiteral("drain"), QStringLiteral("(internal)")},
    });
    parser.process(app);

    // The worker branch returns before the message handler is installed and before any drill
    // option is checked.
    if (parser.isSet(QStringLiteral("child"))) {
        ChildOptions child;
        child.dataDir = parser.value(QStringLiteral("child"));
        child.posUrlA = parser.value(QStringLiteral("pos-a"));
        child.posUrlB = parser.value(QStringLiteral("pos-b"));
        child.caFile = parser.value(QStringLiteral("ca"));
        child.apiKey = parser.value(QStringLiteral("api-key"));
        // Parsed without a check, so text that is not a number gives seed 0.
        child.seed = parser.value(QStringLiteral("seed")).toULongLong();
        child.drain = parser.isSet(QStringLiteral("drain"));
        return runChild(child);
    }

    // The drill's own downloads (the catalogue fingerprints) write diagnostics; its output is the invariants.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        // Debug and info messages are dropped; warnings and worse go to stderr, so stdout carries
        // only the drill's results.
        if (type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    DrillOptions options;
    options.trials = number(parser, QStringLiteral("trials"), 100, 1);
    if (parser.isSet(QStringLiteral("seed"))) {
        bool ok = false;
        options.seed = parser.value(QStringLiteral("seed")).toULongLong(&ok);
        if (!ok)
            usage(QStringLiteral("--seed needs a whole number"));
    } else {
        // Without --seed, the current time in milliseconds is used as the seed.
        options.seed = static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch());
    }
    options.minKillMs = number(parser, QStringLiteral("min-ms"), options.minKillMs, 0);
    // The minimum for max-ms is the already-parsed min-ms, so min-ms must be read first. For
    // example, --min-ms 300 --max-ms 200 exits with code 2.
    options.maxKillMs = number(parser, QStringLiteral("max-ms"), options.maxKillMs, options.minKillMs);
    // Left empty when --data is absent, which makes runDrill use a temporary folder.
    options.dataDir = parser.value(QStringLiteral("data"));
    options.verbose = parser.isSet(QStringLiteral("verbose"));
    return runDrill(options);
}
