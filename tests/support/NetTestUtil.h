#pragma once
// Network helpers for tests on 127.0.0.1.

#include <QHostAddress>
#include <QUdpSocket>

// A UDP port of 127.0.0.1 that was free a moment ago.
inline quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}
