/*
 * Derives a per-computer key from a network adapter's hardware address and uses it for PC1 text
 * encryption of settings values. The key is built on first use and cached in keyOverride, which
 * SetMachineKey can replace at any time. Every encrypt and decrypt call starts a fresh cipher
 * under the current key.
 */
#include "PC1_128_Text.h"

#include "PC1_128.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>

#include <algorithm>
#include <optional>

namespace {

std::optional<QByteArray> &keyOverride()
{
    static std::optional<QByteArray> key;
    return key;
}

// Adapters with a hardware address, loopback left out.
QList<TNetAdapter> hardwareAdapters()
{
    QList<TNetAdapter> out;
    for (const QNetworkInterface &adapter : QNetworkInterface::allInterfaces()) {
        if (adapter.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const QString mac = adapter.hardwareAddress();
        if (!mac.isEmpty() && mac != QLatin1String("00:00:00:00:00:00"))
            out.append({adapter.name(), mac, adapter.index()});
    }
    return out;
}

bool hasPermanentAddress(const QString &sysNetDir, const QString &name)
{
    // When the sysfs file cannot be opened, as on a system without that directory, the adapter
    // counts as not permanent and KeyAdapterAddress falls back to the lowest index.
    QFile type(sysNetDir + u'/' + name + QStringLiteral("/addr_assign_type"));
    if (!type.open(QIODevice::ReadOnly))
        return false;
    return type.readAll().trimmed() == "0" && QFileInfo::exists(sysNetDir + u'/' + name + QStringLiteral("/device"));
}

// Plain text of the check value; any fixed text without a zero byte serves.
const QString KeyCheckPlain = QStringLiteral("TVRN");

} // namespace

QByteArray MachineKeyFrom(const QStringList &hardwareAddresses)
{
    QByteArray key;
    if (!hardwareAddresses.isEmpty())
        key = QString(hardwareAddresses.first()).remove(u':').remove(u'-').toUpper().toLatin1().left(12);
    return key.leftJustified(16, '0', true);
}

QString KeyAdapterAddress(QList<TNetAdapter> adapters, const QString &sysNetDir)
{
    // The list is a copy, so sorting it by name leaves the caller's order alone. With eth0
    // randomised and eth1 permanent, eth1 wins.
    std::sort(adapters.begin(), adapters.end(), [](const auto &a, const auto &b) { return a.Name < b.Name; });
    for (const TNetAdapter &adapter : std::as_const(adapters)) {
        if (hasPermanentAddress(sysNetDir, adapter.Name))
            return adapter.HardwareAddress;
    }
    const auto first = std::min_element(adapters.cbegin(), adapters.cend(),
                                        [](const auto &a, const auto &b) { return a.Index < b.Index; });
    return first == adapters.cend() ? QString() : first->HardwareAddress;
}

QByteArray MachineKey()
{
    if (!keyOverride()) {
        const QString address = KeyAdapterAddress(hardwareAdapters());
        keyOverride() = MachineKeyFrom(address.isEmpty() ? QStringList() : QStringList{address});
    }
    return *keyOverride();
}

void SetMachineKey(const QByteArray &key)
{
    keyOverride() = key;
}

QString SettingsEncrypt(const QString &plain)
{
    return SettingsEncryptBytes(plain.toLocal8Bit());
}

QString SettingsDecrypt(const QString &letters)
{
    return QString::fromLocal8Bit(SettingsDecryptBytes(letters));
}

QString SettingsEncryptBytes(const QByteArray &plain)
{
    // An empty input gives an empty text without building or reading the key.
    if (plain.isEmpty())
        return {};
    return QString::fromLatin1(PC1EncryptText(MachineKey(), plain));
}

QByteArray SettingsDecryptBytes(const QString &letters)
{
    return PC1DecryptText(MachineKey(), letters.toLatin1());
}

QString SettingsKeyCheck()
{
    // Because each call starts a fresh cipher, the same key gives the same letters every time, and
    // the comparison in SettingsKeyMatches depends on that.
    return SettingsEncrypt(KeyCheckPlain);
}

bool SettingsKeyMatches(const QString &stored)
{
    return stored.isEmpty() || stored == SettingsKeyCheck();
}
