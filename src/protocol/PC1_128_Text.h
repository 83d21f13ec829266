#pragma once
// Stored credentials: PC1 text form under a key taken from this computer.

#include <QByteArray>
#include <QString>
#include <QStringList>

// 12 upper-case hex digits of the first adapter's MAC followed by "0000";
// 16 "0" characters when no adapter has a hardware address. Built once.
QByteArray MachineKey();
// Builds the key form from adapters' hardware addresses ("AA:BB:..."), in order.
QByteArray MachineKeyFrom(const QStringList &hardwareAddresses);
// Replaces the key of this run (tests; a settings file moved between computers).
void SetMachineKey(const QByteArray &key);

QString SettingsEncrypt(const QString &plain);
QString SettingsDecrypt(const QString &letters);
// The same text form over bytes as they are (a login buffer cut inside a
// character must come back as the same bytes, not as replacement text).
QString SettingsEncryptBytes(const QByteArray &plain);
QByteArray SettingsDecryptBytes(const QString &letters);
