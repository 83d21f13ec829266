#include "CloudTcpServer.h"

#include "CloudAdmin.h"

#include <QSslSocket>
#include <QTimer>

#include <unistd.h>

namespace {
// Accepted sockets wait here only until the event loop hands them out.
constexpr int MaxPending = 8;
} // namespace

CloudTcpServer::CloudTcpServer(const CloudLimits &limits, QObject *parent)
    : QTcpServer(parent)
    , m_limits(limits)
{
    setMaxPendingConnections(MaxPending);
    connect(this, &QTcpServer::acceptError, this, &CloudTcpServer::retryAccepting);
}

void CloudTcpServer::incomingConnection(qintptr handle)
{
    QTcpSocket *socket = m_tls ? new QSslSocket(this) : new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        ::close(int(handle));
        delete socket;
        return;
    }
    if (!admit(socket))
        return;
    if (m_tls)
        startHandshake(socket);
    else
        addPendingConnection(socket);
}

bool CloudTcpServer::admit(QTcpSocket *socket)
{
    const QHostAddress address = socket->peerAddress();
    int &fromAddress = m_perAddress[address];
    if (fromAddress >= m_limits.maxConnectionsPerAddress) {
        qCInfo(lcCloudServer) << "too many connections from" << address.toString();
        if (fromAddress == 0)
            m_perAddress.remove(address);
        if (m_refusal && !m_tls)
            m_refusal(socket);
        socket->disconnectFromHost();
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(1000, socket, &QObject::deleteLater);
        return false;
    }
    ++fromAddress;
    if (++m_total >= m_limits.maxConnections) {
        // QTcpServer goes on accepting in its current round unless its queue
        // counts as full: the rest wait in the system's backlog.
        setMaxPendingConnections(0);
        pauseAccepting();
    }
    connect(socket, &QObject::destroyed, this, [this, address] { release(address); });
    if (m_admitted)
        m_admitted(socket);
    return true;
}

// A handshake that fails or does not end within a request's time closes the
// connection; nobody but this server has seen it.
void CloudTcpServer::startHandshake(QTcpSocket *socket)
{
    auto *tls = static_cast<QSslSocket *>(socket);
    auto *deadline = new QTimer(tls);
    deadline->setSingleShot(true);
    const auto drop = [tls] {
        tls->abort();
        tls->deleteLater();
    };
    connect(deadline, &QTimer::timeout, tls, drop);
    const auto failed = connect(tls, &QAbstractSocket::errorOccurred, tls, drop);
    const auto closed = connect(tls, &QAbstractSocket::disconnected, tls, &QObject::deleteLater);
    // Once: a relay connection is carried on another thread afterwards.
    connect(tls, &QSslSocket::encrypted, this, [this, tls, deadline, failed, closed] {
        delete deadline;
        disconnect(failed);
        disconnect(closed);
        addPendingConnection(tls);
    }, Qt::SingleShotConnection);
    tls->setSslConfiguration(*m_tls);
    deadline->start(m_limits.requestTimeoutMs);
    tls->startServerEncryption();
}

void CloudTcpServer::release(const QHostAddress &address)
{
    const auto found = m_perAddress.find(address);
    if (found != m_perAddress.end() && --*found <= 0)
        m_perAddress.erase(found);
    if (m_total-- == m_limits.maxConnections) {
        setMaxPendingConnections(MaxPending);
        resumeAccepting();
    }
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
