/*
 * Accepts relay clients, hands each one to a RelaySession, keeps the configured device addresses
 * and starts the single thread that forwarding runs on. Forwardings are parented to m_forwardings,
 * an object living on that thread, which is why the destructor deletes it there and only then
 * stops the thread.
 */
#include "CloudRelay.h"

#include "CloudDeviceSearch.h"
#include "RelayForwarding.h"
#include "RelaySession.h"

#include "CloudTcpServer.h"

#include <QTcpSocket>
#include <QThread>

CloudRelay::CloudRelay(CloudStore &store, CloudThrottle &throttle, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_throttle(throttle)
{
}

CloudRelay::~CloudRelay()
{
    if (!m_thread)
        return;
    // What forwards is deleted on its own thread, where its sockets live.
    QMetaObject::invokeMethod(m_forwardings, [home = m_forwardings] { delete home; },
                              Qt::BlockingQueuedConnection);
    // Stopped only after the blocking delete has returned, so no forwarding object outlives the
    // thread.
    m_thread->quit();
    m_thread->wait();
}

void CloudRelay::forward(RelayForwarding *forwarding)
{
    // Thread and home object are made on the first forward only; a relay that never forwards
    // starts no thread.
    if (!m_thread) {
        m_thread = new QThread(this);
        m_thread->setObjectName(QStringLiteral("relayForwarding"));
        m_forwardings = new QObject;
        m_forwardings->moveToThread(m_thread);
        m_thread->start();
    }
    forwarding->startUnder(m_forwardings);
}

bool CloudRelay::listen(const QHostAddress &address, quint16 port)
{
    // A repeated listen() replaces the earlier server and takes the limits and TLS set by then.
    delete m_server;
    m_server = new CloudTcpServer(m_limits, this);
    if (m_tls)
        m_server->setTls(*m_tls);
    // Emitted once a connection can be taken: for TLS after its handshake.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &CloudRelay::acceptPending);
    if (m_server->listen(address, port))
        return true;
    // Kept for errorString().
    m_error = QStringLiteral("relay port %1: %2").arg(port).arg(m_server->errorString());
    return false;
}

quint16 CloudRelay::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

void CloudRelay::addTarget(const RelayTarget &target)
{
    m_targets.append(target);
}

QList<RelayTarget> CloudRelay::targetsFor(const QString &mac) const
{
    QList<RelayTarget> targets = ownTargetsFor(mac);
    // Targets without a MAC come last, after the device's own ones and any search result.
    for (const RelayTarget &target : m_targets) {
        if (target.mac.isEmpty())
            targets.append(target);
    }
    return targets;
}

QList<RelayTarget> CloudRelay::ownTargetsFor(const QString &mac) const
{
    QList<RelayTarget> own;
    for (const RelayTarget &target : m_targets) {
        if (target.mac == mac)
            own.append(target);
    }
    if (m_search) {
        if (const auto found = m_search->found(mac))
            own.append(*found);
    }
    return own;
}

void CloudRelay::acceptPending()
{
    // Drains every connection queued so far; the sessions are created with new and not kept here.
    while (QTcpSocket *client = m_server->nextPendingConnection())
        new RelaySession(client, *this);
}
