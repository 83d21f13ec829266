#pragma once
// Stored credentials: PC1 text form under a key taken from this computer.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace SettingsCipher {

// 12 upper-case hex digits of the key adapter's MAC (SettingsCipher::keyAdapterAddress)
// followed by "0000"; 16 "0" characters when no adapter has a hardware
// address. Built once.
QByteArray machineKey();
// A network adapter as the key sees it.
struct NetworkAdapter {
    QString name;
    QString hardwareAddress;
    int index = 0;
};
// The address the key is built from. Virtual adapters (bridges, veth, dummy,
// ifb) and randomised WiFi addresses change between boots, so the first
// adapter by name whose address is permanent wins: sysNetDir/NAME/
// addr_assign_type reads 0 and sysNetDir/NAME/device exists. Without one,
// the first adapter by index. Empty when there is no adapter.
QString keyAdapterAddress(QList<SettingsCipher::NetworkAdapter> adapters, const QString &sysNetDir = QStringLiteral("/sys/class/net"));
// Builds the key form from adapters' hardware addresses ("AA:BB:..."), in order.
QByteArray machineKeyFrom(const QStringList &hardwareAddresses);
// Replaces the key of this run (tests; a settings file moved between computers).
void setMachineKey(const QByteArray &key);

QString encrypt(const QString &plain);
QString decrypt(const QString &letters);
// A short text enciphered under this run's key, stored beside enciphered
// values: when the stored one differs, they were written under another key
// and decipher to garbage here.
QString keyCheck();
// True when `stored` is this run's check value, or empty (a file written
// before check values existed).
bool keyMatches(const QString &stored);
// The same text form over bytes as they are (a login buffer cut inside a
// character must come back as the same bytes, not as replacement text).
QString encryptBytes(const QByteArray &plain);
QByteArray decryptBytes(const QString &letters);

} // namespace SettingsCipher
