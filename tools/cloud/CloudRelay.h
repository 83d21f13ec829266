#pragma once
// The relay: a client sends the password line it would send a device; the
// relay finds the one activated device with that cloud password, proves the
// password to the device itself, answers "OK" and then carries bytes both
// ways. Up to "OK" a session lives on the thread of the database and the
// rate limits; the carrying is done on a thread of the relay's own.

#include "CloudFault.h"
#include "CloudLimits.h"

#include <QHostAddress>
#include <QObject>
#include <QSslConfiguration>

#include <optional>

class CloudDeviceSearch;
class CloudStore;
class CloudTcpServer;
class CloudThrottle;
class QThread;
class RelayForwarding;

struct RelayTarget {
    QString host; // an address or a host name
    quint16 port = 0;
    QString mac; // 12 lower-case hex digits; empty: tried for any device
};

class CloudRelay : public QObject
{
    Q_OBJECT
public:
    // Wrong password lines count in `throttle` for the client's address.
    CloudRelay(CloudStore &store, CloudThrottle &throttle, QObject *parent = nullptr);
    ~CloudRelay() override;

    // Connection caps of the limits; set before listen().
    void setLimits(const CloudLimits &limits) { m_limits = limits; }
    // Clients speak TLS (the devices are reached as before); set before listen().
    void setTls(const QSslConfiguration &configuration) { m_tls = configuration; }
    const CloudLimits &limits() const { return m_limits; }
    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const;
    QString errorString() const { return m_error; }

    void setFault(const RelayFault &fault) { m_fault = fault; }
    void addTarget(const RelayTarget &target);
    // Devices found by a search join the targets (the relay does not own it).
    void setSearch(CloudDeviceSearch *search) { m_search = search; }
    CloudDeviceSearch *search() const { return m_search; }
    // The addresses to try for a device: its own given ones, the one a search
    // found, then those given without a MAC.
    QList<RelayTarget> targetsFor(const QString &mac) const;
    // Only the addresses known to be the device's: its own given ones and the
    // one a search found.
    QList<RelayTarget> ownTargetsFor(const QString &mac) const;
    const RelayFault &fault() const { return m_fault; }
    CloudStore &store() { return m_store; }
    CloudThrottle &throttle() { return m_throttle; }
    // Starts a session's forwarding on the relay's thread.
    void forward(RelayForwarding *forwarding);

signals:
    // One per client connection, when it is decided: "OK", "NO" or "closed".
    void sessionDecided(const QString &outcome);

private:
    void acceptPending();

    CloudStore &m_store;
    CloudThrottle &m_throttle;
    CloudLimits m_limits;
    std::optional<QSslConfiguration> m_tls;
    CloudTcpServer *m_server = nullptr;
    QList<RelayTarget> m_targets;
    CloudDeviceSearch *m_search = nullptr;
    RelayFault m_fault;
    QString m_error;
    QThread *m_thread = nullptr;
    QObject *m_forwardings = nullptr; // on m_thread: owns what forwards there
};
