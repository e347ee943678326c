#pragma once

#include <QString>

// Salted one-way hashes for PINs and the offline password: Argon2id (libsodium crypto_pwhash_str), a
// self-describing text that carries its own salt and limits. The limits are small on purpose: a catalogue brings
// dozens of users and hashing all of them must stay well under a second.
// Throws std::runtime_error when libsodium cannot hash (out of memory).
QString hashSecret(const QString& plain);
// True when plain hashes to hash; false for an empty, null or unreadable hash.
bool verifySecret(const QString& hash, const QString& plain);
