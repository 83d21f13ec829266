#pragma once
// A UDP socket that answers datagrams: each datagram goes to the responder,
// and every datagram it returns goes back to the sender's address and port.
// It binds the wildcard address by default, because a socket bound to a
// unicast address does not receive broadcasts on Linux.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>

#include <functional>

class SimUdpResponder : public QObject
{
    Q_OBJECT
public:
    using Responder = std::function<QList<QByteArray>(QByteArrayView datagram)>;

    SimUdpResponder(const QString &name, Responder responder, QObject *parent = nullptr);

    bool bind(const QHostAddress &address, quint16 port);
    quint16 port() const { return m_socket.localPort(); }
    QString errorString() const { return m_socket.errorString(); }

private:
    void onReadyRead();

    QString m_name;
    Responder m_responder;
    QUdpSocket m_socket;
};
