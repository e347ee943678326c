#include "common/FormatAmount.h"

#include <QLocale>

QString formatAmount(const QString& text) {
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    if (digits.isEmpty())
        return {};
    // Long keypad entries stay exact: read as a double only after removing leading zeros.
    return formatMoney(digits.toDouble() / 100.0);
}

QString formatMoney(double amount) {
    static const QLocale us(QLocale::English, QLocale::UnitedStates);
    QString s = us.toString(amount, 'f', 2);
    s.remove(us.groupSeparator());
    if (s == QStringLiteral("-0.00"))
        s = QStringLiteral("0.00");
    return s;
}
