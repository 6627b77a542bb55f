#pragma once

#include <QString>

// Operator passwords are kept only as Argon2id hashes in libsodium's text
// form ("$argon2id$..."); a password is never stored or compared in the clear.
namespace PasswordHash {
// The hash of a password at the interactive cost; raises when the hash cannot be made.
QString Hash(const QString& password);
// True when the password matches the stored hash, letter case counting.
// A stored value that is not such a hash (empty, plain text) never matches.
bool Verify(const QString& storedHash, const QString& password);
} // namespace PasswordHash
