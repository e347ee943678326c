#include "store/PasswordHash.h"

#include <sodium.h>
#include <stdexcept>

namespace {

// Argon2id with one pass over 1 MiB: a few milliseconds per hash even on a busy till, so a catalogue with dozens
// of users stores quickly. The limits travel inside each hash, so they can be raised later without breaking
// stored hashes.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_MIN;
constexpr size_t kMemLimit = 1024u * 1024u;

void ensureSodium() {
    static const int ready = sodium_init();
    if (ready < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

} // namespace

QString hashSecret(const QString& plain) {
    ensureSodium();
    const QByteArray utf8 = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()), kOpsLimit, kMemLimit,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("hashing failed (out of memory)");
    return QString::fromLatin1(out);
}

bool verifySecret(const QString& hash, const QString& plain) {
    if (hash.isEmpty() || hash.size() >= static_cast<qsizetype>(crypto_pwhash_STRBYTES))
        return false;
    ensureSodium();
    const QByteArray stored = hash.toLatin1(); // QByteArray keeps a terminating NUL
    const QByteArray utf8 = plain.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0;
}
