#pragma once

// The till's receipt printer for the screen tests: a network printer answered by a listener on 127.0.0.1.

#include "../../integration/printing/PrintingTestSupport.h"
#include "printing/PrinterTransport.h"
#include "store/Preferences.h"

namespace salestest {

// Sets the till up to print its receipts on printer, as a shop would in the printer settings: a network printer with
// 80 mm paper and the shop's name "Pennywell Stores" on the header, the defaults for everything else.
inline void useNetworkReceiptPrinter(Preferences& prefs, PrinterTransport& transport,
                                     const printingtest::FakeNetworkPrinter& printer) {
    initializePreferenceDefaults(prefs);
    prefs.setString(QString::fromLatin1(PrefKeys::Company_name), QStringLiteral("Pennywell Stores"));
    prefs.setInt(QString::fromLatin1(PrefKeys::printerType), 0);
    prefs.setString(QString::fromLatin1(PrefKeys::printerAddress), QStringLiteral("127.0.0.1"));
    prefs.setString(QString::fromLatin1(PrefKeys::selectedWidth), QStringLiteral("80 mm"));
    transport.setNetworkPort(printer.port());
}

} // namespace salestest
