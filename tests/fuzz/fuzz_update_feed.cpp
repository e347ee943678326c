// An update feed body, as it arrives, read without an update key and with one. Anything that is not a complete feed
// must end in an UpdateError, never in another exception or a crash. With the key, a feed is accepted only with an
// installer size and SHA-256 whose signature verifies (checked here once more, on the body as sent). The fixed key
// below signs the seed feed signed-feed.json.
#include "FuzzSupport.h"

#include "maintenance/UpdateCheck.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

namespace {

// The key pair of the seed corpus (seed bytes 1..32); a fuzzing key only, never a till's.
QByteArray fuzzPublicKey() {
    unsigned char seed[crypto_sign_SEEDBYTES];
    for (size_t i = 0; i < sizeof seed; ++i)
        seed[i] = static_cast<unsigned char>(i + 1);
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    if (sodium_init() < 0)
        std::abort();
    crypto_sign_seed_keypair(publicKey, secretKey, seed);
    return QByteArray(reinterpret_cast<const char*>(publicKey), sizeof publicKey);
}

// The body's own "signature" member verifies the release's signed text.
bool signatureVerifies(const QByteArray& body, const QByteArray& key, const ReleaseInfo& release) {
    // Read as the till reads an unlabelled body: UTF-8, a malformed sequence replaced.
    const std::string text = QString::fromUtf8(body).toStdString();
    const auto doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("signature") || !doc["signature"].is_string())
        return false;
    const QByteArray signature = QByteArray::fromBase64(QByteArray::fromStdString(doc["signature"].get<std::string>()));
    const QByteArray message =
        UpdateChecker::signedMessage(release.version, release.installer->size, release.installer->sha256);
    return signature.size() == crypto_sign_BYTES &&
           crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       reinterpret_cast<const unsigned char*>(message.constData()),
                                       static_cast<unsigned long long>(message.size()),
                                       reinterpret_cast<const unsigned char*>(key.constData())) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QByteArray key = fuzzPublicKey();
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const char* contentType : {"application/json", "application/json; charset=ISO-8859-1"}) {
        try {
            const ReleaseInfo release = UpdateChecker::readFeed(body, QByteArray(contentType), std::nullopt);
            FUZZ_CHECK(!release.installer, release.version);
        } catch (const UpdateError&) {
        }
        try {
            const ReleaseInfo release = UpdateChecker::readFeed(body, QByteArray(contentType), key);
            FUZZ_CHECK(release.installer && release.installer->sha256.size() == 32 && release.installer->size >= 0,
                       release.version);
            if (QByteArray(contentType) == "application/json")
                FUZZ_CHECK(signatureVerifies(body, key, release), release.version);
        } catch (const UpdateError&) {
        }
    }
    return 0;
}
