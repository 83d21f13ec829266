#pragma once
// Modbus TCP framing: the 7-byte MBAP header around each request PDU, read
// from any number of client connections. Unlike QModbusTcpServer, which
// answers from a synchronous processRequest() and does not pass the unit id
// on, a request here carries its unit id and is answered whenever its owner
// calls reply(), so a write can wait until the device confirmed it. The PDUs
// themselves are QModbusRequest / QModbusResponse of Qt Serial Bus.

#include <QHash>
#include <QLoggingCategory>
#include <QModbusPdu>
#include <QObject>
#include <QPointer>

#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcGatewayModbus)

class QTcpServer;
class QTcpSocket;

class ModbusServer : public QObject
{
    Q_OBJECT

public:
    using Reply = std::function<void(const QModbusResponse &response)>;

    explicit ModbusServer(QObject *parent = nullptr);
    bool listen(const QString &host, quint16 port, QString *error);
    quint16 port() const;

signals:
    // Answer with `reply` once, now or later; a reply after the client left
    // is dropped.
    void requestReceived(quint8 unit, const QModbusRequest &request, const Reply &reply);

private:
    void onNewConnection();
    void readFrames(QTcpSocket *socket);

    QTcpServer *m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};
