// virtual-printer: a network receipt printer for the demo and for shops still waiting for their printer. It
// listens like an ESC/POS network printer (127.0.0.1:9100 unless told otherwise) and turns every job into a
// PNG in its folder. With --set-printers it instead points a till's preference file at itself and exits.
#include "VirtualPrinter.h"
#include "store/Preferences.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QHostAddress>
#include <QSettings>
#include <cstdio>

namespace {

void say(const QString& line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// The receipt and order printers of the till become network printers at host, paper as given; the till
// connects on port 9100. Everything else in the file is kept.
void pointTill(const QString& preferencesFile, const QString& host, const QString& width) {
    QSettings prefs(preferencesFile, QSettings::IniFormat);
    prefs.setValue(QString::fromLatin1(PrefKeys::printerType), 0);
    prefs.setValue(QString::fromLatin1(PrefKeys::printerAddress), host);
    prefs.setValue(QString::fromLatin1(PrefKeys::selectedWidth), width);
    prefs.setValue(QString::fromLatin1(PrefKeys::OrderprinterType), 0);
    prefs.setValue(QString::fromLatin1(PrefKeys::OrderprinterAddress), host);
    prefs.setValue(QString::fromLatin1(PrefKeys::OrderselectedWidth), width);
    // No location printed until one is chosen, as after a first save of the printer settings: the receipt's title
    // is then the company name.
    for (const char* key :
         {PrefKeys::PrintLocation, PrefKeys::PrintLocationAddress1, PrefKeys::PrintLocationAddress2}) {
        if (!prefs.contains(QString::fromLatin1(key)))
            prefs.setValue(QString::fromLatin1(key), QStringLiteral("NA"));
    }
    prefs.sync();
}

} // namespace

int main(int argc, char** argv) {
    // Rendering needs fonts, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("virtual-printer"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A network receipt printer that prints onto PNG pictures."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("TCP port (0: any free port)."),
                                        QStringLiteral("port"), QStringLiteral("9100"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Folder for the pictures."),
                                       QStringLiteral("folder"), QStringLiteral("receipts"));
    const QCommandLineOption paperOption(QStringLiteral("paper"), QStringLiteral("Paper: 58 mm, 80 mm or 100 mm."),
                                         QStringLiteral("width"), QStringLiteral("58 mm"));
    const QCommandLineOption pointOption(
        QStringLiteral("set-printers"),
        QStringLiteral("Point the till's receipt and order printers (its preferences.ini) at 127.0.0.1, then exit."),
        QStringLiteral("preferences.ini"));
    parser.addOptions({portOption, outOption, paperOption, pointOption});
    parser.process(app);

    const auto paper = escpos::PaperProfile::fromWidthSetting(parser.value(paperOption));
    if (!paper) {
        std::fprintf(stderr, "virtual-printer: unknown paper \"%s\" (58 mm, 80 mm or 100 mm)\n",
                     qPrintable(parser.value(paperOption)));
        return 2;
    }
    if (parser.isSet(pointOption)) {
        pointTill(parser.value(pointOption), QStringLiteral("127.0.0.1"), parser.value(paperOption));
        return 0;
    }

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "virtual-printer: bad port \"%s\"\n", qPrintable(parser.value(portOption)));
        return 2;
    }
    QDir folder(parser.value(outOption));
    if (!QDir().mkpath(folder.absolutePath())) {
        std::fprintf(stderr, "virtual-printer: cannot create %s\n", qPrintable(folder.absolutePath()));
        return 1;
    }
    VirtualPrinter printer(QDir(folder.absolutePath()), *paper);
    // Loopback only: a picture printer has no business on the shop's network.
    if (!printer.listen(QHostAddress::LocalHost, quint16(port))) {
        std::fprintf(stderr, "virtual-printer: cannot listen on 127.0.0.1:%u: %s\n", port,
                     qPrintable(printer.errorString()));
        return 1;
    }
    QObject::connect(&printer, &VirtualPrinter::jobSaved,
                     [](const QString& path) { say(QStringLiteral("SAVED ") + path); });
    QObject::connect(&printer, &VirtualPrinter::jobFailed,
                     [](const QString& why) { std::fprintf(stderr, "virtual-printer: %s\n", qPrintable(why)); });
    say(QStringLiteral("LISTENING %1").arg(printer.port()));
    say(QStringLiteral("FOLDER %1").arg(folder.absolutePath()));
    return app.exec();
}
