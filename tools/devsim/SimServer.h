#pragma once
// Serves any number of simulated devices: one TCP listener per device (its
// address and port), and the UDP search and router-join sockets shared by all
// of them, which answer with one datagram per device.

#include "SimDeviceConfig.h"

#include <QObject>
#include <QStringList>

class QTcpServer;
class SimDevice;
class SimUdpResponder;

class SimServer : public QObject
{
    Q_OBJECT
public:
    explicit SimServer(QObject *parent = nullptr);

    // Creates the device and listens on its address and TCP port (port 0: the
    // system chooses). Null, with errorString() set, when that fails.
    SimDevice *addDevice(const SimDeviceConfig &config);
    // Binds the search and router-join sockets; port 0 lets the system choose.
    bool listenUdp(quint16 searchPort, quint16 routerPort,
                   const QHostAddress &address = QHostAddress(QHostAddress::AnyIPv4));

    QList<SimDevice *> devices() const;
    quint16 tcpPort(int device) const;
    quint16 searchPort() const;
    quint16 routerPort() const;
    QString errorString() const { return m_error; }
    // What is served, one line each, for the start-up message.
    QStringList describe() const;

private:
    struct Served {
        SimDevice *device;
        QTcpServer *listener;
    };
    QList<QByteArray> searchReplies(QByteArrayView datagram) const;
    QList<QByteArray> routerReplies(QByteArrayView datagram) const;

    QList<Served> m_served;
    SimUdpResponder *m_search;
    SimUdpResponder *m_router;
    QString m_error;
};
