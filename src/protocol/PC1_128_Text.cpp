#include "PC1_128_Text.h"

#include "PC1_128.h"

#include <QNetworkInterface>

#include <algorithm>
#include <optional>

namespace {

std::optional<QByteArray> &keyOverride()
{
    static std::optional<QByteArray> key;
    return key;
}

// Adapters with a hardware address, loopback left out, in a stable order
// (by interface index) so the key does not change between runs.
QStringList adapterAddresses()
{
    QList<QNetworkInterface> adapters = QNetworkInterface::allInterfaces();
    std::sort(adapters.begin(), adapters.end(), [](const auto &a, const auto &b) {
        return a.index() < b.index();
    });
    QStringList addresses;
    for (const QNetworkInterface &adapter : adapters) {
        if (adapter.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const QString mac = adapter.hardwareAddress();
        if (!mac.isEmpty() && mac != QLatin1String("00:00:00:00:00:00"))
            addresses << mac;
    }
    return addresses;
}

} // namespace

QByteArray MachineKeyFrom(const QStringList &hardwareAddresses)
{
    QByteArray key;
    if (!hardwareAddresses.isEmpty())
        key = QString(hardwareAddresses.first()).remove(u':').remove(u'-').toUpper().toLatin1().left(12);
    return key.leftJustified(16, '0', true);
}

QByteArray MachineKey()
{
    if (!keyOverride())
        keyOverride() = MachineKeyFrom(adapterAddresses());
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
    if (plain.isEmpty())
        return {};
    return QString::fromLatin1(PC1EncryptText(MachineKey(), plain));
}

QByteArray SettingsDecryptBytes(const QString &letters)
{
    return PC1DecryptText(MachineKey(), letters.toLatin1());
}
