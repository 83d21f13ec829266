#pragma once
// A device as program.ini stores it.

#include "DeviceRecords.h"

#include <QList>
#include <QString>

#include <algorithm>

// Per-device panel options, stored with the device.
struct PanelOptions {
    BitList outputLocks;
    bool touchMode = true;
    // Element-wise: Qt 6.4's QList<bool> comparison hands a null pointer to
    // memcmp when one side was emptied with clear().
    bool operator==(const PanelOptions &other) const
    {
        return touchMode == other.touchMode
            && std::equal(outputLocks.begin(), outputLocks.end(), other.outputLocks.begin(), other.outputLocks.end());
    }
};

// A device as stored in the settings file and exchanged with the device list.
struct StoredDevice {
    QString name;
    QString macText;
    QString host;
    quint16 port = 0;
    QString password;
    quint8 deviceType = 0;
    quint8 capabilities = 0;
    bool activated = false;
    PanelOptions panelOptions;
    // Set when the stored password was written under another key (the
    // computer's key changed): the enciphered password and its key check as
    // the file held them. They are saved back unchanged, and the password is
    // unknown here, until a new one is given.
    QString sealedPassword;
    QString sealedKeyCheck;
    bool operator==(const StoredDevice &) const = default;
};
using StoredDevices = QList<StoredDevice>;

