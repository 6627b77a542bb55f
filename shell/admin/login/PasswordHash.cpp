/*
 * Makes and checks Argon2id password hashes in libsodium's text form. Both calls start the library
 * first, and both wipe their UTF-8 copy of the password once libsodium has used it.
 */
#include "shell/admin/login/PasswordHash.h"

#include "package/registry/SysException.h"

#include <sodium.h>

namespace {

void Init()
{
    // sodium_init returns 1 on repeat calls, so only a negative result is a failure and calling it
    // on every use is harmless.
    if (sodium_init() < 0)
        throw Exception(QStringLiteral("libsodium cannot start"));
}

} // namespace

namespace PasswordHash {

QString Hash(const QString& password)
{
    Init();
    QByteArray utf8 = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    const int result = crypto_pwhash_str(hash, utf8.constData(), size_t(utf8.size()),
                                         crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    // Wiped before the result is checked, so the copy is cleared on failure too.
    sodium_memzero(utf8.data(), size_t(utf8.size()));
    if (result != 0)
        throw Exception(QStringLiteral("out of memory while hashing the password"));
    return QString::fromLatin1(hash);
}

bool Verify(const QString& storedHash, const QString& password)
{
    Init();
    const QByteArray hash = storedHash.toLatin1();
    // The prefix test turns away empty or plain-text values; the length test keeps the text, with
    // its terminator, within libsodium's string size.
    if (!storedHash.startsWith(QLatin1String("$argon2")) || hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    QByteArray utf8 = password.toUtf8();
    // The verify call returns 0 only on a match.
    const bool match = crypto_pwhash_str_verify(hash.constData(), utf8.constData(), size_t(utf8.size())) == 0;
    sodium_memzero(utf8.data(), size_t(utf8.size()));
    return match;
}

} // namespace PasswordHash
