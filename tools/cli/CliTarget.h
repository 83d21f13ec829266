#pragma once
// What DEVICE on the command line names: a MAC, a stored device's name, or
// HOST[:PORT]; and the password to prove.

#include "MacAddress.h"
#include "StoredDevice.h"

#include <QString>

#include <optional>

struct CliTarget {
    // Set for HOST[:PORT]; otherwise the LAN search finds `mac`.
    QString host;
    quint16 port = 0;
    std::optional<MacBytes> mac;
    // The stored device's relay, used when the search does not find it.
    QString relayHost;
    quint16 relayPort = 0;
    // Relay links to this host speak TLS (the cloud server's, when https).
    QString tlsHost;
    QString password;
    // The stored password cannot be read here and none was given.
    bool passwordSealed = false;
    // How messages name the device.
    QString label;
};

struct CliPasswords {
    std::optional<QString> option;      // --password
    std::optional<QString> environment; // TAVORIN_PASSWORD
};

// An accepted MAC text: AA-BB-CC-DD-EE-FF, AA:BB:CC:DD:EE:FF, AA BB ... or
// AABBCCDDEEFF, in either letter case.
std::optional<MacBytes> readCliMac(const QString &text);

// The target DEVICE names among the stored devices; empty with *error set
// when it cannot be used (a name several stored devices share, a bad port).
std::optional<CliTarget> resolveCliTarget(const QString &device, const StoredDevices &stored,
                                          const CliPasswords &passwords, QString *error);
