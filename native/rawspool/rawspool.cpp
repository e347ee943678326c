// The raw printer job library: one export that hands a byte stream to a spooler printer untouched, so ESC/POS
// commands reach a receipt printer without any driver rendering. Plain Win32; no global state.
#define RAWSPOOL_BUILD
#include "rawspool.h"

#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int fail(const char* message) {
    std::fprintf(stderr, "%s\n", message);
    std::fflush(stderr);
    return -1;
}

// The private copy of the caller's bytes, released on every path out of sendPrintReq.
struct Buffer {
    void* data = nullptr;
    ~Buffer() { std::free(data); }
};

} // namespace

extern "C" RAWSPOOL_API int32_t sendPrintReq(const uint8_t* data, int32_t size, const wchar_t* printerName) {
    Buffer buffer;
    // malloc(0) may legitimately return null; an empty job still gets a one-byte allocation.
    buffer.data = (size >= 0) ? std::malloc(size > 0 ? size_t(size) : 1) : nullptr;
    if (!buffer.data || (size > 0 && !data))
        return fail("Failed to allocate memory for data");
    if (size > 0)
        std::memcpy(buffer.data, data, size_t(size));

    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, nullptr))
        return fail("Failed to open the default printer");

    DOC_INFO_1W doc{};
    wchar_t docName[] = L"POS ORVEN";
    wchar_t dataType[] = L"RAW";
    doc.pDocName = docName;
    doc.pOutputFile = nullptr;
    doc.pDatatype = dataType;
    if (StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc)) == 0) {
        ClosePrinter(printer);
        return fail("Failed to start document");
    }
    if (!StartPagePrinter(printer)) {
        EndDocPrinter(printer);
        ClosePrinter(printer);
        return fail("Failed to start page");
    }
    DWORD written = 0;
    if (!WritePrinter(printer, buffer.data, DWORD(size), &written)) {
        EndPagePrinter(printer);
        EndDocPrinter(printer);
        ClosePrinter(printer);
        return fail("Failed to write to printer");
    }
    EndPagePrinter(printer);
    EndDocPrinter(printer);
    ClosePrinter(printer);
    return 0;
}
