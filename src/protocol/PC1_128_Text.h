#pragma once
// Stored credentials: PC1 text form under a key taken from this computer.

#include <QByteArray>
#include <QString>
#include <QStringList>

// 12 upper-case hex digits of the key adapter's MAC (KeyAdapterAddress)
// followed by "0000"; 16 "0" characters when no adapter has a hardware
// address. Built once.
QByteArray MachineKey();
// A network adapter as the key sees it.
struct TNetAdapter {
    QString Name;
    QString HardwareAddress;
    int Index = 0;
};
// The address the key is built from. Virtual adapters (bridges, veth, dummy,
// ifb) and randomised WiFi addresses change between boots, so the first
// adapter by name whose address is permanent wins: sysNetDir/NAME/
// addr_assign_type reads 0 and sysNetDir/NAME/device exists. Without one,
// the first adapter by index. Empty when there is no adapter.
QString KeyAdapterAddress(QList<TNetAdapter> adapters, const QString &sysNetDir = QStringLiteral("/sys/class/net"));
// Builds the key form from adapters' hardware addresses ("AA:BB:..."), in order.
QByteArray MachineKeyFrom(const QStringList &hardwareAddresses);
// Replaces the key of this run (tests; a settings file moved between computers).
void SetMachineKey(const QByteArray &key);

QString SettingsEncrypt(const QString &plain);
QString SettingsDecrypt(const QString &letters);
// A short text enciphered under this run's key, stored beside enciphered
// values: when the stored one differs, they were written under another key
// and decipher to garbage here.
QString SettingsKeyCheck();
// True when `stored` is this run's check value, or empty (a file written
// before check values existed).
bool SettingsKeyMatches(const QString &stored);
// The same text form over bytes as they are (a login buffer cut inside a
// character must come back as the same bytes, not as replacement text).
QString SettingsEncryptBytes(const QByteArray &plain);
QByteArray SettingsDecryptBytes(const QString &letters);
