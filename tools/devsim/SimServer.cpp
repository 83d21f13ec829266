/*
 * Owns every simulated device together with the TCP listener that serves it, kept in m_served in
 * the order added. addDevice checks the address, creates both and hands each accepted socket to a
 * new session. The two UDP responders call back into searchReplies and routerReplies, which ask
 * each device served at that moment. Failures leave their text in m_error for errorString().
 */
#include "SimServer.h"

#include "Framing.h"
#include "MacAddress.h"
#include "SearchReply.h"
#include "SimAddress.h"
#include "SimDevice.h"
#include "SimSession.h"
#include "SimUdpResponder.h"
#include "Wire.h"

#include <QTcpServer>
#include <QTcpSocket>

SimServer::SimServer(QObject *parent)
    : QObject(parent)
    , m_search(new SimUdpResponder(QStringLiteral("search"),
                                   [this](QByteArrayView d) { return searchReplies(d); }, this))
    , m_router(new SimUdpResponder(QStringLiteral("router"),
                                   [this](QByteArrayView d) { return routerReplies(d); }, this))
{
}

SimDevice *SimServer::addDevice(const SimDeviceConfig &config)
{
    // Checked first, so a rejected address creates nothing.
    if (!isSimulatorAddress(config.address)) {
        m_error = tr("%1 is neither loopback nor in 10.77.0.0/22").arg(config.address.toString());
        return nullptr;
    }
    auto *device = new SimDevice(config, this);
    auto *listener = new QTcpServer(this);
    if (!listener->listen(config.address, config.tcpPort)) {
        m_error = tr("TCP %1:%2: %3")
                      .arg(config.address.toString())
                      .arg(config.tcpPort)
                      .arg(listener->errorString());
        // Both are deleted here so a failed listen leaves no device or listener among the server's
        // children.
        delete listener;
        delete device;
        return nullptr;
    }
    // The device is the context object, so this connection ends with it; the loop takes every
    // pending socket, as one signal can stand for several. Each session is a child of its socket
    // and goes with it when the socket is deleted after disconnecting.
    connect(listener, &QTcpServer::newConnection, device, [listener, device] {
        while (QTcpSocket *socket = listener->nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            new SimSession(socket, device);
        }
    });
    m_served.append({device, listener});
    return device;
}

bool SimServer::listenUdp(quint16 searchPort, quint16 routerPort, const QHostAddress &address)
{
    // The search socket stays bound if the router bind then fails.
    if (!m_search->bind(address, searchPort)) {
        m_error = tr("UDP search port %1: %2").arg(searchPort).arg(m_search->errorString());
        return false;
    }
    if (!m_router->bind(address, routerPort)) {
        m_error = tr("UDP router port %1: %2").arg(routerPort).arg(m_router->errorString());
        return false;
    }
    return true;
}

QList<SimDevice *> SimServer::devices() const
{
    QList<SimDevice *> out;
    for (const Served &served : m_served)
        out.append(served.device);
    return out;
}

// `device` is the position in the order of addDevice calls; serverPort gives the port actually
// bound, also when the config asked for 0.
quint16 SimServer::tcpPort(int device) const
{
    return m_served.at(device).listener->serverPort();
}

quint16 SimServer::searchPort() const
{
    return m_search->port();
}

quint16 SimServer::routerPort() const
{
    return m_router->port();
}

QStringList SimServer::describe() const
{
    QStringList lines;
    for (const Served &served : m_served) {
        const SimDevice *device = served.device;
        lines.append(tr("device \"%1\" %2 type %3 on TCP %4:%5")
                         .arg(device->name(), MacAddress::toText(device->config().mac))
                         .arg(device->config().type)
                         .arg(served.listener->serverAddress().toString())
                         .arg(served.listener->serverPort()));
    }
    lines.append(tr("search on UDP port %1, router join on UDP port %2")
                     .arg(searchPort())
                     .arg(routerPort()));
    return lines;
}

QList<QByteArray> SimServer::searchReplies(QByteArrayView datagram) const
{
    // Only a datagram equal to the search request is answered, with one reply per device; with no
    // devices the list is empty.
    if (datagram != Wire::bytesOf(SearchRequest))
        return {};
    QList<QByteArray> replies;
    for (const Served &served : m_served)
        replies.append(served.device->searchReply());
    return replies;
}

QList<QByteArray> SimServer::routerReplies(QByteArrayView datagram) const
{
    const std::optional<QByteArray> payload = Framing::routerPayload(datagram);
    if (!payload)
        return {};
    QList<QByteArray> replies;
    for (const Served &served : m_served) {
        // Devices that return an empty payload send nothing; the others' payloads are wrapped in
        // router framing.
        const QByteArray reply = served.device->handleRouterRequest(*payload);
        if (!reply.isEmpty())
            replies.append(Framing::packRouter(reply));
    }
    return replies;
}
