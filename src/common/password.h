#pragma once
#include <QString>

namespace yx {

// Operator passwords are kept as salted PBKDF2-SHA256 hashes
// ("pbkdf2-sha256$iterations$salt$hash", base64). An empty password stays
// empty: it means "no password".
QString HashPassword(const QString &password);
// True when the typed password matches the stored value. A stored value
// that is not a hash is compared as plain text (older rows); the caller
// then replaces it by its hash.
bool VerifyPassword(const QString &typed, const QString &stored);
bool IsPasswordHash(const QString &stored);

} // namespace yx
