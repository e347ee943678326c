// The spooler client on Linux and other CUPS systems: printers are CUPS destinations, a raw job is an
// application/vnd.cups-raw document that CUPS hands to the device without filtering.
#include "printing/SpoolerClient.h"

#include <QCoreApplication>

#include <cups/cups.h>
#include <mutex>

namespace {

QString lastCupsError() {
    return QString::fromUtf8(cupsLastErrorString());
}

class CupsSpoolerClient : public SpoolerClient {
public:
    explicit CupsSpoolerClient(const QString& server) : server_(server) {}
    // Closes only the connection this object opened for an explicit server; the default scheduler
    // connection is owned by libcups.
    ~CupsSpoolerClient() override {
        if (http_)
            httpClose(http_);
    }

    // Goes through listPrinterStates, which takes the lock itself; calling it while already
    // holding mutex_ would deadlock, because std::mutex is not recursive.
    QStringList listPrinters() override {
        QStringList names;
        for (const auto& printer : listPrinterStates())
            names << printer.name;
        return names;
    }

    QList<SpoolerPrinter> listPrinterStates() override {
        // Serialises calls because an explicit server's single connection is shared by every
        // thread using this client.
        std::lock_guard lock(mutex_);
        http_t* http = connection();
        cups_dest_t* dests = nullptr;
        const int count = cupsGetDests2(http, &dests);
        // cupsGetDests2 returns 0 both for no printers and on failure. Only an error status beyond
        // the successful range throws, and IPP_STATUS_ERROR_NOT_FOUND is treated as an empty list.
        if (count == 0 && cupsLastError() > IPP_STATUS_OK_CONFLICTING && cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND)
            throw SpoolerError(QCoreApplication::translate("SpoolerClient", "cannot list printers: ").toStdString() +
                               lastCupsError().toStdString());
        QList<SpoolerPrinter> printers;
        for (int i = 0; i < count; ++i) {
            const char* state = cupsGetOption("printer-state", dests[i].num_options, dests[i].options);
            // printer-state holds the IPP printer-state value: 3 idle, 4 processing, 5 stopped. A
            // missing option reads as 0 and shows as "Idle".
            const int value = state ? QByteArray(state).toInt() : 0;
            const QString text = value == 4   ? QStringLiteral("Printing")
                                 : value == 5 ? QStringLiteral("Stopped")
                                              : QStringLiteral("Idle");
            printers.push_back({QString::fromUtf8(dests[i].name), text});
        }
        // Frees the destinations only after their names have been copied into QStrings.
        cupsFreeDests(count, dests);
        return printers;
    }

    // One IPP Print-Job to the queue's own resource: the scheduler passes a raw document to the device as is.
    void printRaw(const QString& printerName, const QByteArray& bytes, const QString& documentName) override {
        std::lock_guard lock(mutex_);
        http_t* http = connection();
        const QByteArray name = printerName.toUtf8();
        const QByteArray title = documentName.toUtf8();
        const QByteArray resource = "/printers/" + name;
        char uri[HTTP_MAX_URI];
        // The printer-uri names the queue under localhost, but the request itself travels over
        // connection(), which decides the scheduler that receives it.
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                         name.constData());

        ipp_t* request = ippNewRequest(IPP_OP_PRINT_JOB);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.constData());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, CUPS_FORMAT_RAW);

        // The declared length covers the IPP attributes plus the document, so the raw bytes can
        // follow in the same HTTP request; HTTP_STATUS_CONTINUE means the server is ready for
        // them.
        http_status_t status =
            cupsSendRequest(http, request, resource.constData(), ippLength(request) + size_t(bytes.size()));
        if (status == HTTP_STATUS_CONTINUE)
            status = cupsWriteRequestData(http, bytes.constData(), size_t(bytes.size()));
        ippDelete(request);
        // The response is read even after a failed send, so the IPP status is available for the
        // checks below.
        ipp_t* response = cupsGetResponse(http, resource.constData());
        // When no response arrives, the last CUPS error stands in for the job status.
        const ipp_status_t result = response ? ippGetStatusCode(response) : cupsLastError();
        ippDelete(response);
        // A failed HTTP transfer is reported as a write error before the IPP status is considered;
        // an IPP status beyond the successful range then means the queue refused the job.
        if (status != HTTP_STATUS_CONTINUE && status != HTTP_STATUS_OK)
            throw SpoolerError(QCoreApplication::translate("SpoolerClient", "cannot write to printer ").toStdString() +
                               name.toStdString() + ": " + lastCupsError().toStdString());
        if (result > IPP_STATUS_OK_CONFLICTING)
            throw SpoolerError(QCoreApplication::translate("SpoolerClient", "cannot open printer ").toStdString() +
                               name.toStdString() + ": " + lastCupsError().toStdString());
    }

private:
    // CUPS_HTTP_DEFAULT (null) is the system's scheduler, with one connection per thread inside libcups; an
    // explicit server gets one connection of its own, which the mutex keeps to one call at a time.
    http_t* connection() {
        // An empty server returns the null http_, which stands for the default scheduler; an
        // already open connection is reused.
        if (server_.isEmpty() || http_)
            return http_;
        const QString host = server_.section(QLatin1Char(':'), 0, -2);
        const int port = server_.section(QLatin1Char(':'), -1).toInt();
        // Blocks for up to 5000 ms on any address family, and encrypts only when the server asks
        // for it.
        http_ = httpConnect2(host.toUtf8().constData(), port, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1, 5000,
                             nullptr);
        // A failed connect leaves http_ null, so the next call tries to connect again.
        if (!http_)
            throw SpoolerError(
                QCoreApplication::translate("SpoolerClient", "cannot reach the spooler at ").toStdString() +
                server_.toStdString());
        return http_;
    }

    QString server_;
    std::mutex mutex_;
    http_t* http_ = nullptr;
};

} // namespace

std::unique_ptr<SpoolerClient> SpoolerClient::create(const QString& server) {
    return std::make_unique<CupsSpoolerClient>(server);
}
