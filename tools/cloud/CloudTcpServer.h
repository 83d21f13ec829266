#pragma once
// A TCP server that keeps to the connection limits: past the cap for all
// clients it stops accepting (new connections wait in the system's queue
// until one closes); past the cap for one client address it refuses them;
// when the system has no descriptor to give it tries again a moment later
// instead of ceasing to accept. With TLS set up, a connection is handed out
// once its handshake is done; it counts against the caps from its first byte.

#include "CloudLimits.h"

#include <QHash>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QTcpServer>

#include <functional>
#include <optional>

class CloudTcpServer : public QTcpServer
{
    Q_OBJECT
public:
    // Called with each admitted socket before anyone else sees it.
    using Admitted = std::function<void(QTcpSocket *)>;
    // Writes what a refused client reads before its connection closes
    // (plain connections only: a TLS client is closed without a word).
    using Refusal = std::function<void(QTcpSocket *)>;

    CloudTcpServer(const CloudLimits &limits, QObject *parent = nullptr);
    void setAdmitted(Admitted admitted) { m_admitted = std::move(admitted); }
    void setRefusal(Refusal refusal) { m_refusal = std::move(refusal); }
    // Connections speak TLS from now on; set before listen().
    void setTls(const QSslConfiguration &configuration) { m_tls = configuration; }

    int connectionCount() const { return m_total; }

protected:
    void incomingConnection(qintptr handle) override;

private:
    bool admit(QTcpSocket *socket);
    void startHandshake(QTcpSocket *socket);
    void release(const QHostAddress &address);
    void retryAccepting();

    CloudLimits m_limits;
    Admitted m_admitted;
    Refusal m_refusal;
    std::optional<QSslConfiguration> m_tls;
    QHash<QHostAddress, int> m_perAddress;
    int m_total = 0;
};
