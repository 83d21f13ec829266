/*
 * Receives UDP datagrams on a shared socket, logs each one in hex, and passes those from simulator
 * addresses to the responder function. Every datagram the responder returns goes back to the
 * sender's address and port. The constructor connects readyRead to onReadyRead, so datagrams are
 * only handled once bind has succeeded.
 */
#include "SimUdpResponder.h"

#include "SimAddress.h"
#include "SimFraming.h"
#include "SimLog.h"

#include <QNetworkDatagram>

SimUdpResponder::SimUdpResponder(const QString &name, Responder responder, QObject *parent)
    : QObject(parent)
    , m_name(name)
    , m_responder(std::move(responder))
{
    connect(&m_socket, &QUdpSocket::readyRead, this, &SimUdpResponder::onReadyRead);
}

bool SimUdpResponder::bind(const QHostAddress &address, quint16 port)
{
    // Shared, so that several simulators on one LAN each answer a broadcast,
    // as several devices do.
    return m_socket.bind(address, port, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
}

void SimUdpResponder::onReadyRead()
{
    // Reads until the queue is empty, so one readyRead handles every datagram that arrived
    // together.
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket.receiveDatagram();
        const QString peer = datagram.senderAddress().toString() + u':'
                             + QString::number(datagram.senderPort());
        qCDebug(lcDevsim).noquote() << m_name << peer << "<-" << SimFraming::hex(datagram.data());
        // Datagrams from senders that isSimulatorAddress rejects are logged but get no reply.
        if (!isSimulatorAddress(datagram.senderAddress())) {
            qCDebug(lcDevsim).noquote() << m_name << peer << "not answered: outside the sandbox";
            continue;
        }
        // An empty list sends nothing; several replies go out in the order returned.
        const QList<QByteArray> replies = m_responder(datagram.data());
        for (const QByteArray &reply : replies) {
            qCDebug(lcDevsim).noquote() << m_name << peer << "->" << SimFraming::hex(reply);
            m_socket.writeDatagram(reply, datagram.senderAddress(), datagram.senderPort());
        }
    }
}
