// The spooler client on Windows: winspool's local printers and raw jobs.
#include "printing/SpoolerClient.h"

#include <QCoreApplication>

#include <windows.h>
#include <winspool.h>

#include <vector>

namespace {

std::string lastError() {
    return "error " + std::to_string(GetLastError());
}

class WinSpoolerClient : public SpoolerClient {
public:
    QStringList listPrinters() override {
        DWORD needed = 0;
        DWORD returned = 0;
        // This first call only learns the buffer size and is expected to fail for lack of one.
        // With no printers, needed stays 0, and a one-byte buffer lets the second call succeed
        // with zero entries.
        EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &returned);
        std::vector<BYTE> buffer(needed ? needed : 1);
        if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, buffer.data(), needed, &needed, &returned))
            throw SpoolerError(QCoreApplication::translate("SpoolerClient", "cannot list printers: ").toStdString() +
                               lastError());
        // The level-4 records sit at the start of the buffer, and their name strings point into
        // the same buffer, so it must outlive the loop.
        const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
        QStringList names;
        for (DWORD i = 0; i < returned; ++i)
            names << QString::fromWCharArray(info[i].pPrinterName);
        return names;
    }

    void printRaw(const QString& printerName, const QByteArray& bytes, const QString& documentName) override {
        std::wstring name = printerName.toStdWString();
        std::wstring title = documentName.toStdWString();
        HANDLE printer = nullptr;
        // When opening fails there is no handle yet, so nothing needs closing before the throw.
        if (!OpenPrinterW(name.data(), &printer, nullptr))
            throw SpoolerError(QCoreApplication::translate("SpoolerClient", "cannot open printer: ").toStdString() +
                               lastError());
        DOC_INFO_1W doc{};
        doc.pDocName = title.data();
        doc.pOutputFile = nullptr;
        // RAW whatever the queue's default (EMF, XPS): the driver must pass the ESC/POS bytes on unchanged.
        wchar_t raw[] = L"RAW";
        doc.pDatatype = raw;
        if (StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc)) == 0) {
            // Reads the error code before ClosePrinter, whose own result could replace it.
            const std::string why = lastError();
            ClosePrinter(printer);
            throw SpoolerError(QCoreApplication::translate("SpoolerClient", "cannot start document: ").toStdString() +
                               why);
        }
        // Page and document are opened around the single write and closed whether or not it
        // succeeds, so a failed write still ends the job and frees the handle.
        StartPagePrinter(printer);
        DWORD written = 0;
        const BOOL ok = WritePrinter(printer, const_cast<char*>(bytes.constData()), DWORD(bytes.size()), &written);
        // Saves the error before the End and Close calls, for the same reason as above.
        const std::string why = ok ? std::string() : lastError();
        EndPagePrinter(printer);
        EndDocPrinter(printer);
        ClosePrinter(printer);
        if (!ok)
            throw SpoolerError(QCoreApplication::translate("SpoolerClient", "cannot write to printer: ").toStdString() +
                               why);
    }
};

} // namespace

// winspool needs no server: only local printers are listed and printed to.
std::unique_ptr<SpoolerClient> SpoolerClient::create(const QString& server) {
    Q_UNUSED(server);
    return std::make_unique<WinSpoolerClient>();
}
