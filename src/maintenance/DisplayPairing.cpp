/*
 * Makes, checks, stores and compares the order-display pairing key. newKey draws 32 random bytes
 * from libsodium and writes them as unpadded base64url; isWellFormed accepts exactly 43 characters
 * of that alphabet. displayKey returns the stored preference, or replaces it with a fresh key and
 * syncs it. matches compares a presented key with the till's in constant time.
 */
#include "maintenance/DisplayPairing.h"

#include "store/Preferences.h"

#include <sodium.h>
#include <stdexcept>

namespace displaypairing {

namespace {
constexpr int keyBytes = 32;
// 32 bytes are 256 bits, which need ceil(256 / 6) = 43 base64 characters once the padding "=" is
// dropped.
constexpr int keyLength = 43; // 32 bytes in unpadded base64url
} // namespace

QString newKey() {
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
    // Qt::Uninitialized skips the zero fill; randombytes_buf overwrites every byte anyway.
    QByteArray bytes(keyBytes, Qt::Uninitialized);
    randombytes_buf(bytes.data(), size_t(bytes.size()));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool isWellFormed(const QString& key) {
    if (key.size() != keyLength)
        return false;
    for (const QChar c : key) {
        const bool ok =
            (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || c == QLatin1Char('_');
        if (!ok)
            return false;
    }
    return true;
}

QString displayKey(Preferences& preferences) {
    const QString name = QString::fromLatin1(PrefKeys::OrderDisplayKey);
    const QString stored = preferences.getString(name).value_or(QString());
    // A missing preference reads as an empty string, which fails the length test, so a first run
    // always makes and stores a key.
    if (isWellFormed(stored))
        return stored;
    const QString key = newKey();
    preferences.setString(name, key);
    preferences.sync();
    return key;
}

bool matches(const QString& presented, const QString& key) {
    if (!isWellFormed(key))
        return false; // fail closed: no key pairs nothing
    // Any character outside Latin-1 is converted to "?", which is not in the key alphabet, so it
    // cannot produce a false match.
    const QByteArray a = presented.toLatin1();
    const QByteArray b = key.toLatin1();
    // The length of the key is public (43); only equal lengths are compared, in constant time.
    return a.size() == b.size() && sodium_memcmp(a.constData(), b.constData(), size_t(b.size())) == 0;
}

} // namespace displaypairing
