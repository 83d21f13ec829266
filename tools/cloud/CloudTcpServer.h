#pragma once
// A TCP server that keeps to the connection limits: past the cap for all
// clients it stops accepting (new connections wait in the system's queue
// until one closes); past the cap for one client address it refuses them;
// when the system has no descriptor to give it tries again a moment later
// instead of ceasing to accept.

#include "CloudLimits.h"

#include <QHash>
#include <QHostAddress>
#include <QTcpServer>

#include <functional>

class CloudTcpServer : public QTcpServer
{
    Q_OBJECT
public:
    // Called with each admitted socket before anyone else sees it.
    using Admitted = std::function<void(QTcpSocket *)>;
    // Writes what a refused client reads before its connection closes.
    using Refusal = std::function<void(QTcpSocket *)>;

    CloudTcpServer(const CloudLimits &limits, QObject *parent = nullptr);
    void setAdmitted(Admitted admitted) { m_admitted = std::move(admitted); }
    void setRefusal(Refusal refusal) { m_refusal = std::move(refusal); }

    QTcpSocket *nextPendingConnection() override;
    int connectionCount() const { return m_total; }

private:
    bool admit(QTcpSocket *socket);
    void release(const QHostAddress &address);
    void retryAccepting();

    CloudLimits m_limits;
    Admitted m_admitted;
    Refusal m_refusal;
    QHash<QHostAddress, int> m_perAddress;
    int m_total = 0;
};
