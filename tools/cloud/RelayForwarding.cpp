#include "RelayForwarding.h"

#include "CloudAdmin.h"

#include <QTcpSocket>
#include <QTimer>

#include <poll.h>

namespace {

// What is still owed to the side that stays once the other left has this long to go.
constexpr int CloseGraceMs = 2000;
// How often a side that is not being read is checked for having gone.
constexpr int LivenessMs = 500;

// The peer closed or reset the connection. A socket whose read buffer is
// full is not watched for reading, so Qt would not tell; what that peer sent
// before it closed and still waits for the other side is dropped with it.
bool peerGone(const QTcpSocket *socket)
{
    pollfd watched{int(socket->socketDescriptor()), POLLRDHUP, 0};
    return watched.fd >= 0 && ::poll(&watched, 1, 0) > 0
        && (watched.revents & (POLLRDHUP | POLLERR | POLLHUP));
}

} // namespace

RelayForwarding::RelayForwarding(QTcpSocket *client, QTcpSocket *device, const QByteArray &first,
                                 qint64 bufferBytes, QDeadlineTimer closeClientAt)
    : m_client(client)
    , m_device(device)
    , m_first(first)
    , m_bufferBytes(bufferBytes)
    , m_closeClientAt(closeClientAt)
{
    client->setParent(this);
    device->setParent(this);
}

void RelayForwarding::startUnder(QObject *home)
{
    moveToThread(home->thread());
    QMetaObject::invokeMethod(this, [this, home] { start(home); }, Qt::QueuedConnection);
}

void RelayForwarding::start(QObject *home)
{
    setParent(home);
    if (!m_client || !m_device) {
        finish();
        return;
    }
    connect(m_client, &QTcpSocket::readyRead, this, [this] { pump(m_client, m_device); });
    connect(m_device, &QTcpSocket::readyRead, this, [this] { pump(m_device, m_client); });
    connect(m_device, &QTcpSocket::bytesWritten, this, [this] { pump(m_client, m_device); });
    connect(m_client, &QTcpSocket::bytesWritten, this, [this] { pump(m_device, m_client); });
    for (QTcpSocket *socket : {m_client.data(), m_device.data()}) {
        connect(socket, &QTcpSocket::disconnected, this, &RelayForwarding::finish);
        connect(socket, &QTcpSocket::errorOccurred, this, &RelayForwarding::finish);
    }
    auto *liveness = new QTimer(this);
    connect(liveness, &QTimer::timeout, this, [this] {
        if ((m_client && peerGone(m_client)) || (m_device && peerGone(m_device)))
            finish();
    });
    liveness->start(LivenessMs);
    if (!m_closeClientAt.isForever())
        QTimer::singleShot(m_closeClientAt.remainingTime(), this, [this] {
            if (m_client)
                m_client->abort();
        });
    // A side may have closed while the sockets changed threads: Qt would not say so again.
    if (m_client->state() != QAbstractSocket::ConnectedState || m_device->state() != QAbstractSocket::ConnectedState) {
        finish();
        return;
    }
    m_device->write(m_first);
    m_first.clear();
    pump(m_device, m_client);
    pump(m_client, m_device);
}

void RelayForwarding::pump(QTcpSocket *from, QTcpSocket *to)
{
    if (m_done || !from || !to)
        return;
    const qint64 room = m_bufferBytes - to->bytesToWrite();
    if (room > 0 && from->bytesAvailable() > 0)
        to->write(from->read(room));
}

void RelayForwarding::finish()
{
    if (m_done)
        return;
    m_done = true;
    qCDebug(lcCloudServer) << "relay: connection ends, closed";
    for (QTcpSocket *socket : {m_client.data(), m_device.data()}) {
        if (!socket)
            continue;
        socket->disconnect(this);
        closeGracefully(socket, parent());
    }
    deleteLater();
}

void RelayForwarding::closeGracefully(QTcpSocket *socket, QObject *keeper)
{
    socket->setParent(keeper);
    socket->skip(socket->bytesAvailable());
    QObject::connect(socket, &QAbstractSocket::readyRead, socket, [socket] { socket->skip(socket->bytesAvailable()); });
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(CloseGraceMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    socket->disconnectFromHost();
    if (socket->state() == QAbstractSocket::UnconnectedState)
        socket->deleteLater();
}
