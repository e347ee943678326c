/*
 * Turns an API key into a prefixed SHA-256 hex fingerprint and reads or writes it in the
 * preferences under a single key; bind writes the value and then calls sync.
 */
#include "store/AccountBinding.h"

#include "store/Preferences.h"

#include <QCryptographicHash>

namespace accountbinding {

QString fingerprint(const QString& apiKey) {
    return QStringLiteral("sha256:") +
           QString::fromLatin1(QCryptographicHash::hash(apiKey.toUtf8(), QCryptographicHash::Sha256).toHex());
}

std::optional<QString> boundFingerprint(const Preferences& preferences) {
    const std::optional<QString> stored = preferences.getString(QString::fromLatin1(fingerprintKey));
    // An empty stored string counts as no binding, the same as an absent key.
    if (!stored || stored->isEmpty())
        return std::nullopt;
    return stored;
}

void bind(Preferences& preferences, const QString& apiKey) {
    preferences.setString(QString::fromLatin1(fingerprintKey), fingerprint(apiKey));
    preferences.sync();
}

} // namespace accountbinding
