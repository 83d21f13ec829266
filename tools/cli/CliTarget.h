#pragma once
// What DEVICE on the command line names: a MAC, a stored device's name, or
// HOST[:PORT]; and the password to prove.

#include "untPublic.h"

#include <QString>

#include <optional>

struct CliTarget {
    // Set for HOST[:PORT]; otherwise the LAN search finds `mac`.
    QString host;
    Word port = 0;
    std::optional<TBUF6> mac;
    // The stored device's relay, used when the search does not find it.
    QString relayHost;
    Word relayPort = 0;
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
std::optional<TBUF6> ReadCliMAC(const QString &text);

// The target DEVICE names among the stored devices; empty with *error set
// when it cannot be used (a name several stored devices share, a bad port).
std::optional<CliTarget> ResolveCliTarget(const QString &device, const TIniDevs &stored,
                                          const CliPasswords &passwords, QString *error);
