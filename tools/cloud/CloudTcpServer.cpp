#include "CloudTcpServer.h"

#include "CloudAdmin.h"

#include <QTcpSocket>
#include <QTimer>

CloudTcpServer::CloudTcpServer(const CloudLimits &limits, QObject *parent)
    : QTcpServer(parent)
    , m_limits(limits)
{
    // Accepted sockets wait here only until the event loop hands them out.
    setMaxPendingConnections(8);
    connect(this, &QTcpServer::acceptError, this, &CloudTcpServer::retryAccepting);
}

QTcpSocket *CloudTcpServer::nextPendingConnection()
{
    while (QTcpSocket *socket = QTcpServer::nextPendingConnection()) {
        if (admit(socket))
            return socket;
    }
    return nullptr;
}

bool CloudTcpServer::admit(QTcpSocket *socket)
{
    const QHostAddress address = socket->peerAddress();
    int &fromAddress = m_perAddress[address];
    if (fromAddress >= m_limits.maxConnectionsPerAddress) {
        qCInfo(lcCloudServer) << "too many connections from" << address.toString();
        if (fromAddress == 0)
            m_perAddress.remove(address);
        if (m_refusal)
            m_refusal(socket);
        socket->disconnectFromHost();
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(1000, socket, &QObject::deleteLater);
        return false;
    }
    ++fromAddress;
    if (++m_total >= m_limits.maxConnections)
        pauseAccepting();
    connect(socket, &QObject::destroyed, this, [this, address] { release(address); });
    if (m_admitted)
        m_admitted(socket);
    return true;
}

void CloudTcpServer::release(const QHostAddress &address)
{
    const auto found = m_perAddress.find(address);
    if (found != m_perAddress.end() && --*found <= 0)
        m_perAddress.erase(found);
    if (m_total-- == m_limits.maxConnections)
        resumeAccepting();
}

void CloudTcpServer::retryAccepting()
{
    // QTcpServer pauses itself when accept() fails for want of descriptors.
    qCWarning(lcCloudServer) << "cannot accept a connection:" << errorString();
    QTimer::singleShot(m_limits.acceptRetryMs, this, [this] {
        if (m_total < m_limits.maxConnections)
            resumeAccepting();
    });
}
