#pragma once

#include <stdint.h>
#include <wchar.h>

#ifdef RAWSPOOL_BUILD
#define RAWSPOOL_API __declspec(dllexport)
#else
#define RAWSPOOL_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Sends size bytes unchanged to the Windows printer printerName as one "RAW" job named "POS ORVEN".
// Returns 0 on success, -1 on any failure (with one line on standard error saying which step failed).
RAWSPOOL_API int32_t sendPrintReq(const uint8_t* data, int32_t size, const wchar_t* printerName);

#ifdef __cplusplus
}
#endif
