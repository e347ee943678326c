/*
 * Implements the input limits: a bracket-counting depth check that runs before JSON parsing,
 * translated refusal reasons, and truncation of outside text for logs and messages.
 */
#include "common/InputLimits.h"

#include <QCoreApplication>

namespace inputlimits {

bool jsonDepthWithin(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i; // the escaped character, a quote included, does not end the string
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            // The check stops at the first bracket that passes the limit: with limit 64, the 65th
            // unclosed opening bracket returns false.
            if (++depth > limit)
                return false;
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

QString tooDeepReason() {
    return QCoreApplication::translate("InputLimits", "it nests arrays and objects deeper than %1 levels")
        .arg(maxJsonDepth);
}

QString tooLargeReason(qint64 limit) {
    // Whole mebibytes are named as such: 67108864 gives "64 MiB", while 1000 gives "1000 bytes".
    if (limit % (1024 * 1024) == 0)
        return QCoreApplication::translate("InputLimits", "it is larger than %1 MiB").arg(limit / (1024 * 1024));
    return QCoreApplication::translate("InputLimits", "it is larger than %1 bytes").arg(limit);
}

QString excerpt(const QString& text, qsizetype maxChars) {
    if (text.size() <= maxChars)
        return text;
    qsizetype cut = maxChars;
    // Never split a surrogate pair.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    // With maxChars 300 and a high surrogate at index 299, 299 units are kept. The total in the
    // suffix counts UTF-16 units, not characters.
    return text.left(cut) + QStringLiteral(" ... (%1 characters in all)").arg(text.size());
}

} // namespace inputlimits
