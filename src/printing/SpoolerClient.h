#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <qcoro/qcorotask.h>
#include <stdexcept>

// A spooler operation that failed; what() says which step and why.
class SpoolerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A printer the spooler knows, for the device dialog: its name and a short state text ("Idle", "Printing",
// "Stopped", or "Yes" where the spooler tells no more than that the printer is installed).
struct SpoolerPrinter {
    QString name;
    QString state;
    bool operator==(const SpoolerPrinter&) const = default;
};

// The platform's print spooler: winspool on Windows, CUPS elsewhere (one implementation is compiled in).
// Calls block the calling thread until the spooler answers, which a slow or remote CUPS server can make long:
// screens and the receipt transport use the ...Async helpers below, which run them on a worker thread.
// Implementations must therefore allow calls from any thread.
class SpoolerClient {
public:
    virtual ~SpoolerClient() = default;

    // The names of the printers the spooler knows. Throws SpoolerError when the spooler cannot be asked.
    virtual QStringList listPrinters() = 0;

    // The printers with their state. The default has no state to tell: every listed printer is "Yes".
    virtual QList<SpoolerPrinter> listPrinterStates();

    // Submits bytes unchanged as one raw job titled documentName. Throws SpoolerError when the printer cannot be
    // opened, the job cannot be started or the bytes are not accepted.
    virtual void printRaw(const QString& printerName, const QByteArray& bytes, const QString& documentName) = 0;

    // The platform client. server ("host:port") picks a spooler other than the system's default, where the
    // platform has such a thing (CUPS); empty means the default.
    static std::unique_ptr<SpoolerClient> create(const QString& server = {});
};

// The spooler calls on a worker thread, awaited on the caller's: the event loop keeps running meanwhile.
// Errors arrive as the SpoolerError (or other std::exception) the call threw.
QCoro::Task<QStringList> listPrintersAsync(SpoolerClient& client);
QCoro::Task<QList<SpoolerPrinter>> listPrinterStatesAsync(SpoolerClient& client);
QCoro::Task<> printRawAsync(SpoolerClient& client, QString printerName, QByteArray bytes, QString documentName);
