#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

// A spooler operation that failed; what() says which step and why.
class SpoolerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The platform's print spooler: winspool on Windows, CUPS elsewhere (one implementation is compiled in).
// Calls block briefly on the calling thread; the spooler answers as soon as it has accepted a job.
class SpoolerClient {
public:
    virtual ~SpoolerClient() = default;

    // The names of the printers the spooler knows. Throws SpoolerError when the spooler cannot be asked.
    virtual QStringList listPrinters() = 0;

    // Submits bytes unchanged as one raw job titled documentName. Throws SpoolerError when the printer cannot be
    // opened, the job cannot be started or the bytes are not accepted.
    virtual void printRaw(const QString& printerName, const QByteArray& bytes, const QString& documentName) = 0;

    // The platform client. server ("host:port") picks a spooler other than the system's default, where the
    // platform has such a thing (CUPS); empty means the default.
    static std::unique_ptr<SpoolerClient> create(const QString& server = {});

    // One client shared by all prints, created on first use.
    static SpoolerClient& shared();
};
