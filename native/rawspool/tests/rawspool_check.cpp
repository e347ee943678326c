// A small Windows program that loads rawspool.dll at run time (as a caller would) and prints one job:
//   rawspool_check.exe PRINTER FILE   sends FILE's bytes to PRINTER and exits with sendPrintReq's result.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <vector>

using SendPrintReq = int32_t (*)(const uint8_t*, int32_t, const wchar_t*);

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: rawspool_check PRINTER FILE\n");
        return 2;
    }
    HMODULE dll = LoadLibraryW(L"rawspool.dll");
    if (!dll) {
        std::fprintf(stderr, "cannot load rawspool.dll\n");
        return 3;
    }
    auto send = reinterpret_cast<SendPrintReq>(reinterpret_cast<void*>(GetProcAddress(dll, "sendPrintReq")));
    if (!send) {
        std::fprintf(stderr, "sendPrintReq is not exported undecorated\n");
        return 4;
    }
    std::vector<uint8_t> bytes;
    if (FILE* f = _wfopen(argv[2], L"rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF)
            bytes.push_back(uint8_t(c));
        std::fclose(f);
    }
    const int32_t result = send(bytes.data(), int32_t(bytes.size()), argv[1]);
    std::printf("result %d\n", int(result));
    return result == 0 ? 0 : 1;
}
