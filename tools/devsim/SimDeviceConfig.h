#pragma once
// What one simulated IO controller is: identity, channel counts, the access
// points it can see and the faults it is told to show.

#include "DeviceRecords.h"
#include "MacAddress.h"

#include <QHostAddress>
#include <QList>
#include <QString>

// A WiFi access point the device offers in its router-join list.
struct SimAccessPoint {
    QByteArray ssid;
    QByteArray password;
    quint8 quality = 0; // signal, percent
};

struct SimDeviceConfig {
    // Where the device listens; port 0 lets the system choose.
    QHostAddress address{QHostAddress::LocalHost};
    quint16 tcpPort = 0;

    quint8 type = 1;
    quint8 ctrlByte = 0x06; // bit 1: IO split accepted, bit 2: router join
    QString name = QStringLiteral("Tavorin Sim");
    MacBytes mac{0x02, 0x54, 0x56, 0x00, 0x00, 0x01};
    QString password = DefaultDevicePassword;

    int outputs = 4;
    int inputs = 4;
    int pwm = 2;
    int registers = 4;
    int infrared = 2;
    int infraredCapacity = 8;
    int taskCapacity = 16;
    QList<SimAccessPoint> accessPoints = defaultAccessPoints();

    // Inputs flip and registers drift every this many ms; 0 keeps them still.
    int changeIntervalMs = 0;
    // An infrared study reports success this long after it started.
    int studyDelayMs = 2000;

    // Faults on demand.
    int closeAfterMs = -1;      // close the connection this long after accepting; -1 never
    bool refusePassword = false;
    bool holdAfterRefusal = false; // after "NO" leave the closing to the client
    bool splitReplies = false;  // every reply frame in two TCP segments
    int junkPrefix = 0;         // junk bytes in front of every reply frame
    bool silent = false;        // answers the password, never a request
    int dropEvery = 0;          // drop every k-th reply; 0 drops none

    static QList<SimAccessPoint> defaultAccessPoints();
};

// Device `index` (from 0) of a set built from one template: the MAC counts up
// from the template's and every device after the first gets " 2", " 3"... in
// its name.
SimDeviceConfig nthDevice(const SimDeviceConfig &base, int index);
