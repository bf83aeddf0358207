/*
 * Creates and checks operator password hashes: PBKDF2-SHA256 over the UTF-8 password with a random
 * 16-byte salt, giving a 32-byte key, stored as four '$'-separated fields. VerifyPassword parses
 * that string back, and compares stored values not in that form as plain text.
 */
#include "common/password.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace yx {

namespace {
const QString kPrefix = QStringLiteral("pbkdf2-sha256");
constexpr int kIterations = 60000;
constexpr int kMaxIterations = 1000000;

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations, 32);
}

// Compares without stopping at the first difference.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
} // namespace

QString HashPassword(const QString &password)
{
    if (password.isEmpty())
        return {};
    QByteArray salt(16, Qt::Uninitialized);
    // Four 32-bit random words fill the 16 salt bytes.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(salt.data()),
                                         reinterpret_cast<quint32 *>(salt.data() + salt.size()));
    return QStringList{kPrefix, QString::number(kIterations), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(derive(password, salt, kIterations).toBase64())}
        .join(u'$');
}

bool IsPasswordHash(const QString &stored)
{
    // Base64 never contains '$', so a hash has exactly three of them.
    return stored.startsWith(kPrefix + u'$') && stored.count(u'$') == 3;
}

bool VerifyPassword(const QString &typed, const QString &stored)
{
    // An empty stored value accepts only an empty typed password.
    if (stored.isEmpty())
        return typed.isEmpty();
    if (!IsPasswordHash(stored))
        return typed == stored;
    const QStringList parts = stored.split(u'$');
    // A count that is not a number reads as 0 and is refused below.
    const int iterations = parts[1].toInt();
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    // A forged row with an absurd count would hang the login.
    if (iterations <= 0 || iterations > kMaxIterations || salt.isEmpty() || expected.isEmpty())
        return false;
    return sameBytes(derive(typed, salt, iterations), expected);
}

} // namespace yx
