/*
 * Builds a per-computer key from a network adapter's hardware address and uses it with Pc1Cipher
 * to encipher stored settings text. machineKey picks the adapter through keyAdapterAddress, shapes
 * the key with machineKeyFrom, and caches it in keyOverride, which setMachineKey can replace at
 * any time. Every encrypt and decrypt call reads that cached key. keyCheck and keyMatches let a
 * reader tell whether stored values were written under the current key.
 */
#include "SettingsCipher.h"

#include "Pc1Cipher.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>

#include <algorithm>
#include <optional>

namespace {

std::optional<QByteArray> &keyOverride()
{
    // A function-local static, so one cached key is shared by all calls and is empty until first
    // use.
    static std::optional<QByteArray> key;
    return key;
}

// Adapters with a hardware address, loopback left out.
QList<SettingsCipher::NetworkAdapter> hardwareAdapters()
{
    QList<SettingsCipher::NetworkAdapter> out;
    for (const QNetworkInterface &adapter : QNetworkInterface::allInterfaces()) {
        if (adapter.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const QString mac = adapter.hardwareAddress();
        // Loopback and all-zero addresses cannot identify this computer, so they never become a
        // key.
        if (!mac.isEmpty() && mac != QLatin1String("00:00:00:00:00:00"))
            out.append({adapter.name(), mac, adapter.index()});
    }
    return out;
}

bool hasPermanentAddress(const QString &sysNetDir, const QString &name)
{
    QFile type(sysNetDir + u'/' + name + QStringLiteral("/addr_assign_type"));
    if (!type.open(QIODevice::ReadOnly))
        return false;
    // Both conditions must hold: an assign type of "0" and a device entry in the adapter's
    // directory.
    return type.readAll().trimmed() == "0" && QFileInfo::exists(sysNetDir + u'/' + name + QStringLiteral("/device"));
}

// Plain text of the check value; any fixed text without a zero byte serves.
const QString KeyCheckPlain = QStringLiteral("TVRN");

} // namespace

namespace SettingsCipher {

QByteArray machineKeyFrom(const QStringList &hardwareAddresses)
{
    QByteArray key;
    if (!hardwareAddresses.isEmpty())
        key = QString(hardwareAddresses.first()).remove(u':').remove(u'-').toUpper().toLatin1().left(12);
    // The text is padded with '0' to exactly 16 bytes: the example gives "AABBCCDDEEFF0000", and
    // no address gives sixteen '0'.
    return key.leftJustified(16, '0', true);
}

QString keyAdapterAddress(QList<SettingsCipher::NetworkAdapter> adapters, const QString &sysNetDir)
{
    // Sorting by name makes the choice independent of the order in which the system lists
    // adapters.
    std::sort(adapters.begin(), adapters.end(), [](const auto &a, const auto &b) { return a.name < b.name; });
    for (const SettingsCipher::NetworkAdapter &adapter : std::as_const(adapters)) {
        if (hasPermanentAddress(sysNetDir, adapter.name))
            return adapter.hardwareAddress;
    }
    // If no adapter has a permanent address, the lowest index wins; an empty list gives empty
    // text.
    const auto first = std::min_element(adapters.cbegin(), adapters.cend(),
                                        [](const auto &a, const auto &b) { return a.index < b.index; });
    return first == adapters.cend() ? QString() : first->hardwareAddress;
}

QByteArray machineKey()
{
    // Only the first call looks at the adapters; adapter changes later in the run do not change
    // the key.
    if (!keyOverride()) {
        const QString address = SettingsCipher::keyAdapterAddress(hardwareAdapters());
        keyOverride() = SettingsCipher::machineKeyFrom(address.isEmpty() ? QStringList() : QStringList{address});
    }
    return *keyOverride();
}

void setMachineKey(const QByteArray &key)
{
    keyOverride() = key;
}

QString encrypt(const QString &plain)
{
    // The local 8-bit encoding here is matched by fromLocal8Bit in decrypt.
    return SettingsCipher::encryptBytes(plain.toLocal8Bit());
}

QString decrypt(const QString &letters)
{
    return QString::fromLocal8Bit(SettingsCipher::decryptBytes(letters));
}

QString encryptBytes(const QByteArray &plain)
{
    // Empty text stays empty rather than becoming letters.
    if (plain.isEmpty())
        return {};
    return QString::fromLatin1(Pc1Cipher::encryptToLetters(SettingsCipher::machineKey(), plain));
}

QByteArray decryptBytes(const QString &letters)
{
    return Pc1Cipher::decryptLetters(SettingsCipher::machineKey(), letters.toLatin1());
}

QString keyCheck()
{
    // Each call starts a new generator, so under the same key the check value is always the same
    // letters.
    return SettingsCipher::encrypt(KeyCheckPlain);
}

bool keyMatches(const QString &stored)
{
    return stored.isEmpty() || stored == SettingsCipher::keyCheck();
}

} // namespace SettingsCipher
