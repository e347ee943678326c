#pragma once

#include <QString>

class Preferences;

// The key that pairs the order displays with this till. It is made once from libsodium's random generator (32
// bytes, written as unpadded base64url: 43 characters that need no escaping in an address) and kept in the
// preferences under "OrderDisplayKey", which sign-out and an account change keep (Preferences::keptAcrossSignOut()),
// so a paired tablet stays paired. A display presents it as the first segment of every path it asks for.
namespace displaypairing {

// The till's key; made and stored (and synced) when there is none or the stored one is not a well-formed key.
QString displayKey(Preferences& preferences);
// Makes a new random key (the stored one is not touched).
QString newKey();
bool isWellFormed(const QString& key);
// Whether presented is the key, compared in constant time so that timing tells nothing about the key.
bool matches(const QString& presented, const QString& key);

} // namespace displaypairing
