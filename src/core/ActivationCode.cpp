/*
 * Computes a device's activation code and its possession proof from the device's MAC.
 * normalizedMac is the first step for both: it drops blanks, hyphens and colons, upper-cases the
 * rest and accepts only 12 hexadecimal digits. forMac and possessionProof return empty text when
 * it fails.
 */
#include "ActivationCode.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include <algorithm>

namespace {

// The one copy of the activation key.
constexpr QByteArrayView ActivationKey = "tavorin-activation-key-2026:io-controller";
constexpr qsizetype MacDigits = 12;
constexpr qsizetype CodeBytes = 16;

// Only upper-case letters are accepted, which is enough because normalizedMac upper-cases before
// it checks.
bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
}

} // namespace

namespace ActivationCode {

QString normalizedMac(const QString &mac)
{
    QString digits;
    digits.reserve(MacDigits);
    for (const QChar c : mac) {
        if (c == u' ' || c == u'-' || c == u':')
            continue;
        digits.append(c.toUpper());
    }
    // Any other separator, such as a dot, or a wrong digit count rejects the input. "5E8A1C00016"
    // has 11 digits and yields empty text.
    if (digits.size() != MacDigits || !std::all_of(digits.cbegin(), digits.cend(), isHexDigit))
        return {};
    return digits;
}

QString forMac(const QString &mac)
{
    const QString form = ActivationCode::normalizedMac(mac);
    if (form.isEmpty())
        return {};
    const QByteArray digest = QMessageAuthenticationCode::hash(
        form.toLatin1(), ActivationKey.toByteArray(), QCryptographicHash::Sha256);
    // Only the first 16 bytes of the 32-byte digest are kept, written as 32 hex digits.
    return QString::fromLatin1(digest.left(CodeBytes).toHex());
}

QString possessionProof(const QString &devicePassword, const QString &mac, const QString &account)
{
    // Unlike forMac, the proof hashes the lower-case digits and keeps the whole digest.
    const QString form = ActivationCode::normalizedMac(mac).toLower();
    if (form.isEmpty())
        return {};
    return QString::fromLatin1(QMessageAuthenticationCode::hash(form.toLatin1() + '\n' + account.toUtf8(),
                                                                devicePassword.toUtf8(),
                                                                QCryptographicHash::Sha256)
                                   .toHex());
}

} // namespace ActivationCode::forMac
