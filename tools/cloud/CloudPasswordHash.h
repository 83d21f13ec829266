#pragma once
// What the server keeps of a password: PBKDF2-HMAC-SHA256 of the digest the
// client sends, with a random salt, as "pbkdf2-sha256$ITERATIONS$SALT$HASH"
// (base64). The stored text signs in nobody; only the digest does, and each
// try at it costs the iterations.
//
// PBKDF2 through QPasswordDigestor rather than Argon2id: it comes with Qt
// (no further library in the package), and a memory-hard hash buys little
// here, where what is hashed is already the client's MD5 of the password.
// Checking a hash costs some 10 ms and every request carries the digest, so
// CloudPasswordCheck remembers the digests that matched, in this process
// only.

#include <QByteArray>
#include <QHash>
#include <QString>

namespace CloudPasswordHash {

constexpr int DefaultIterations = 10000;

QString make(const QString &digest, int iterations = DefaultIterations);
bool matches(const QString &stored, const QString &digest);

} // namespace CloudPasswordHash

class CloudPasswordCheck
{
public:
    CloudPasswordCheck();
    // `stored` is the account's hash; a match is remembered for the pair.
    bool matches(const QString &account, const QString &stored, const QString &digest);

private:
    QByteArray fingerprint(const QString &account, const QString &stored, const QString &digest) const;

    QByteArray m_key; // random for each process, so the fingerprints are worth nothing outside it
    QHash<QString, QByteArray> m_matched; // account -> fingerprint of the pair that matched
};
