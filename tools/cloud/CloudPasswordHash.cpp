/*
 * Makes and checks the stored form of a client's password digest. make() draws a fresh salt and
 * writes scheme, iterations, salt and PBKDF2 output; CloudPasswordHash::matches() splits that text
 * back and recomputes the key. CloudPasswordCheck puts a per-process cache of HMAC fingerprints in
 * front of that slow check, so a repeat of the same account, stored hash and digest skips PBKDF2.
 */
#include "CloudPasswordHash.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace {

constexpr QCryptographicHash::Algorithm Sha256 = QCryptographicHash::Sha256;
constexpr int SaltBytes = 16;
constexpr int HashBytes = 32;
constexpr qsizetype MaxRemembered = 100000;
const QString Scheme = QStringLiteral("pbkdf2-sha256");

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return bytes;
}

QByteArray derive(const QString &digest, const QByteArray &salt, int iterations)
{
    // The digest is lower-cased first, so a hex digest in either case derives the same key.
    return QPasswordDigestor::deriveKeyPbkdf2(Sha256, digest.toLower().toUtf8(), salt, iterations,
                                              HashBytes);
}

// Compares without stopping at the first difference.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Every byte pair is XORed into one accumulator, so the loop's time does not depend on where a
    // mismatch lies; only differing lengths return early.
    char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= char(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace

namespace CloudPasswordHash {

QString make(const QString &digest, int iterations)
{
    const QByteArray salt = randomBytes(SaltBytes);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(Scheme)
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()),
             QString::fromLatin1(derive(digest, salt, iterations).toBase64()));
}

bool matches(const QString &stored, const QString &digest)
{
    const QStringList parts = stored.split(u'$');
    bool ok = false;
    const int iterations = parts.value(1).toInt(&ok);
    // Malformed text, another scheme, zero or negative iterations and an empty digest all fail
    // before any hashing.
    if (parts.size() != 4 || parts.first() != Scheme || !ok || iterations < 1 || digest.isEmpty())
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts.at(2).toLatin1());
    const QByteArray hash = QByteArray::fromBase64(parts.at(3).toLatin1());
    return sameBytes(derive(digest, salt, iterations), hash);
}

} // namespace CloudPasswordHash

CloudPasswordCheck::CloudPasswordCheck()
    : m_key(randomBytes(HashBytes))
{
}

QByteArray CloudPasswordCheck::fingerprint(const QString &account, const QString &stored,
                                           const QString &digest) const
{
    // The NUL separators keep different splits apart, e.g. account "ab" with stored "c" versus "a"
    // with "bc".
    return QMessageAuthenticationCode::hash(
        account.toUtf8() + '\0' + stored.toUtf8() + '\0' + digest.toLower().toUtf8(), m_key, Sha256);
}

bool CloudPasswordCheck::matches(const QString &account, const QString &stored, const QString &digest)
{
    const QByteArray print = fingerprint(account, stored, digest);
    // An account not yet cached yields an empty array, which never equals a 32-byte fingerprint,
    // so the slow check runs.
    if (sameBytes(m_matched.value(account), print))
        return true;
    if (!CloudPasswordHash::matches(stored, digest))
        return false;
    // At the cap the whole cache is dropped at once rather than evicting single entries.
    if (m_matched.size() >= MaxRemembered)
        m_matched.clear();
    // Replaces any earlier fingerprint of the account, so only its latest matching pair is
    // remembered.
    m_matched.insert(account, print);
    return true;
}
