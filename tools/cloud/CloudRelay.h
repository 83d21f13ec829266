#pragma once
// The relay: a client sends the password line it would send a device; the
// relay finds the one activated device with that cloud password, proves the
// password to the device itself, answers "OK" and then carries bytes both ways.

#include "CloudFault.h"

#include <QHostAddress>
#include <QObject>

class CloudStore;
class QTcpServer;

struct RelayTarget {
    QHostAddress address;
    quint16 port = 0;
    QString mac; // 12 lower-case hex digits; empty: tried for any device
};

class CloudRelay : public QObject
{
    Q_OBJECT
public:
    CloudRelay(CloudStore &store, QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const;
    QString errorString() const { return m_error; }

    void setFault(const RelayFault &fault) { m_fault = fault; }
    void addTarget(const RelayTarget &target);
    // The addresses to try for a device: its own first, then those without a MAC.
    QList<RelayTarget> targetsFor(const QString &mac) const;
    const RelayFault &fault() const { return m_fault; }
    CloudStore &store() { return m_store; }

signals:
    // One per client connection, when it is decided: "OK", "NO" or "closed".
    void sessionDecided(const QString &outcome);

private:
    void acceptPending();

    CloudStore &m_store;
    QTcpServer *m_server;
    QList<RelayTarget> m_targets;
    RelayFault m_fault;
    QString m_error;
};
