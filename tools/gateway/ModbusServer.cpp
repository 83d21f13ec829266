/*
 * Accepts Modbus TCP clients and keeps a receive buffer per socket. It cuts complete MBAP frames
 * out of that buffer and emits each PDU with its unit id and a reply closure. The closure rebuilds
 * the header with the request's transaction id and unit, so answers may come later and in any
 * order.
 */
#include "ModbusServer.h"

#include "Wire.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

Q_LOGGING_CATEGORY(lcGatewayModbus, "tavorin.gateway.modbus")

namespace {
constexpr int HeaderSize = 7;
// The length field counts the unit id and the PDU: at most 253 PDU bytes.
constexpr int MaxLength = 254;
} // namespace

ModbusServer::ModbusServer(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &ModbusServer::onNewConnection);
}

bool ModbusServer::listen(const QString &host, quint16 port, QString *error)
{
    // A "*" host listens on all addresses; text that is not an address gives a null QHostAddress
    // and an error.
    const QHostAddress address = host == QLatin1String("*") ? QHostAddress(QHostAddress::Any) : QHostAddress(host);
    if (address.isNull() || !m_server->listen(address, port)) {
        *error = QStringLiteral("Modbus cannot listen on %1:%2: %3")
                     .arg(host)
                     .arg(port)
                     .arg(address.isNull() ? QStringLiteral("not an address") : m_server->errorString());
        return false;
    }
    return true;
}

quint16 ModbusServer::port() const
{
    return m_server->serverPort();
}

void ModbusServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        m_buffers.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrames(socket); });
        // The buffer entry goes together with the socket.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void ModbusServer::readFrames(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // A frame is the 6 bytes up to the length field plus length bytes: length 6 means 12 bytes,
    // with a 5-byte PDU after the unit id. A partial frame stays buffered until the next
    // readyRead.
    while (buffer.size() >= HeaderSize) {
        const quint16 transaction = Wire::readBigEndian16(buffer, 0);
        const quint16 protocol = Wire::readBigEndian16(buffer, 2);
        const quint16 length = Wire::readBigEndian16(buffer, 4);
        // A bad header cannot be resynchronised within a byte stream, so the connection is
        // dropped. The length must cover at least the unit id and function code.
        if (protocol != 0 || length < 2 || length > MaxLength) {
            qCWarning(lcGatewayModbus).noquote()
                << QStringLiteral("closed %1: not a Modbus TCP header (%2)")
                       .arg(socket->peerAddress().toString(), QString::fromLatin1(buffer.left(HeaderSize).toHex(' ')));
            socket->abort();
            return;
        }
        if (buffer.size() < 6 + length)
            return;
        const quint8 unit = quint8(buffer.at(6));
        const QByteArray pdu = buffer.mid(HeaderSize, length - 1);
        buffer.remove(0, 6 + length);
        const QModbusRequest request(QModbusPdu::FunctionCode(quint8(pdu.at(0))), pdu.mid(1));
        // QPointer becomes null once the socket is deleted after a disconnect, so a late reply is
        // dropped.
        QPointer<QTcpSocket> client(socket);
        emit requestReceived(unit, request, [client, transaction, unit](const QModbusResponse &response) {
            if (!client || client->state() != QAbstractSocket::ConnectedState)
                return;
            QByteArray body;
            // Exception responses set the exception bit on the function code.
            body.append(char(response.isException() ? response.functionCode() | QModbusPdu::ExceptionByte
                                                    : response.functionCode()));
            body.append(response.data());
            QByteArray frame;
            Wire::appendBigEndian16(frame, transaction);
            Wire::appendBigEndian16(frame, 0);
            Wire::appendBigEndian16(frame, quint16(body.size() + 1));
            frame.append(char(unit));
            client->write(frame + body);
        });
    }
}
