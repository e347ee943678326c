#pragma once

#include <QString>
#include <optional>

class Preferences;

// Which back-office account the local data (catalogue, customers, waiting sales and till logs) belongs to. The
// till keeps a fingerprint of the account's API key in the preferences under "accountFingerprint"; it is not the
// key and cannot be turned back into it. Preferences::clear() (sign-out) keeps it, so the next online sign-in can
// tell whether another account is signing in, even though sign-out removed the key itself.
namespace accountbinding {

inline constexpr const char* fingerprintKey = "accountFingerprint";

// SHA-256 of the key (hex), prefixed so it is never mistaken for a key.
QString fingerprint(const QString& apiKey);
// The account the local data belongs to; nothing on a till that has never recorded one.
std::optional<QString> boundFingerprint(const Preferences& preferences);
// Records that the local data belongs to the account of apiKey.
void bind(Preferences& preferences, const QString& apiKey);

} // namespace accountbinding
