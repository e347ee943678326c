#pragma once

#include "printing/ReceiptData.h"

#include <QByteArray>
#include <QImage>

// Pure layouts: the same snapshot always gives the same bytes.
namespace ReceiptBuilder {

QByteArray buildReceipt(const ReceiptData& data);
QByteArray buildRefundReceipt(const ReceiptData& data);
QByteArray buildOrderTicket(const OrderTicketData& data);

// The fixed sample of the test print: always 80 mm paper, no prices computed.
QByteArray buildTestPrint();

// Quantities as the shortest decimal that reads back the same, always with a fraction ("1.0", "2.5").
QString formatQuantity(double quantity);

// Fixed decimals without a negative zero ("-0.00" never prints); beyond the till's range (money::maxCents) held at
// its limit, not a number as 0.
QString fixed(double value, int decimals);

// Logos wider than 372 dots are scaled down to that width on every paper.
constexpr int maxLogoWidth = 372;
QImage fitLogo(const QImage& logo);

} // namespace ReceiptBuilder
