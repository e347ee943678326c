/*
 * Pure helpers behind the checkout dialogs: suggested cash amounts, checks and formatting of typed
 * amounts, the cash balance in cents and the service-charge texts. Each function reads only what
 * it is given; the cash balance and the notice read the cart or priced sale passed in.
 */
#include "selling/CheckoutRules.h"

#include "common/FormatAmount.h"
#include "common/Money.h"
#include "selling/CartProvider.h"
#include "selling/PricedSale.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <cmath>

QList<double> getSuggestedDenominations(double amount) {
    // Work in whole cents so that rounding up to a note and the distinctness test are exact.
    const qint64 cents = std::llround(amount * 100.0);
    QList<qint64> picked{cents};
    const auto has = [&picked](qint64 v) { return picked.contains(v); };

    // Each note rounds the cents up to a multiple of note×100. For 735 cents, 2 gives 800, 5 and
    // 10 both give 1000 (kept once), and 20 gives 2000, which fills the list.
    for (const qint64 note : {2, 5, 10, 20, 50, 100}) {
        if (picked.size() >= 4)
            break;
        const qint64 step = note * 100;
        const qint64 rounded = static_cast<qint64>(std::ceil(static_cast<double>(cents) / step)) * step;
        if (rounded >= cents && !has(rounded))
            picked.append(rounded);
    }
    // Adds 100.00 steps past the last pick until four amounts are held.
    while (picked.size() < 4) {
        const qint64 last = picked.last();
        if (last + 10000 >= cents && !has(last + 10000))
            picked.append(last + 10000);
        else if (!has(10000) && 10000 >= cents)
            picked.append(10000);
        else
            picked.append(last + 100);
    }

    QList<double> result;
    for (const qint64 c : picked)
        result.append(static_cast<double>(c) / 100.0);
    return result;
}

bool isAcceptedChargeInput(const QString& text) {
    // A point needs at least one digit before it, so "" and ".5" fail, while "12." passes so
    // typing can go on.
    static const QRegularExpression rule(QStringLiteral(R"(^\d+\.?\d{0,2}?$)"));
    return rule.match(text).hasMatch();
}

QString formatCardAmount(const QString& text) {
    static const QRegularExpression plain(QStringLiteral(R"(^(?:\d{1,3}(?:,\d{3})*|\d+)(\.\d{2})?$)"));
    const bool matched = plain.match(text).hasMatch();

    QString chars;
    if (matched) {
        chars = text;
    } else {
        for (const QChar c : text)
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                chars.append(c);
    }
    // "0.50" keeps its characters, loses one zero to become ".50" and gets no new point; "7" keeps
    // its digit, is padded to "007" and becomes "0.07".
    while (chars.size() > 3 && chars.front() == QLatin1Char('0'))
        chars.remove(0, 1);
    while (chars.size() < 3)
        chars.prepend(QLatin1Char('0'));
    if (!matched || !chars.contains(QLatin1Char('.')))
        chars.insert(chars.size() - 2, QLatin1Char('.'));
    return chars;
}

CashBalance cashBalance(const CartProvider& cart, double tendered) {
    return CashBalance{cart.cartTotalCents(), money::toCents(tendered)};
}

QString serviceChargeText(double percent) {
    // 'g' with 12 significant digits drops trailing zeros, so 12.5 gives "12.5" and 10 gives "10".
    return percent == 0 ? QString() : QString::number(percent, 'g', 12);
}

QString serviceChargeNotice(const PricedSale& sale) {
    if (sale.serviceChargePercent == 0)
        return {};
    return QCoreApplication::translate("CheckoutRules", "Service charge %1% included: %2")
        .arg(serviceChargeText(sale.serviceChargePercent), formatMoney(money::fromCents(sale.serviceChargeCents)));
}
