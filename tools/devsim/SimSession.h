#pragma once
// One TCP connection to a simulated device: the password line, then request
// frames read from the byte stream, answered by the device, with the faults
// the device is told to show applied to what goes back.

#include <QByteArray>
#include <QObject>

class QTcpSocket;
class SegmentWriter;
class SimDevice;

class SimSession : public QObject
{
    Q_OBJECT
public:
    // Lives as long as the socket (a child of it).
    SimSession(QTcpSocket *socket, SimDevice *device);

private:
    void onReadyRead();
    void takePasswordLine();
    void answerRequests();
    void sendReply(const QByteArray &payload);
    void trace(const char *direction, QByteArrayView bytes) const;

    QTcpSocket *m_socket;
    SimDevice *m_device;
    SegmentWriter *m_writer;
    QString m_tag; // "device address:port peer address:port" in the trace
    QByteArray m_buffer;
    enum class Phase { Password, Open, Refused } m_phase = Phase::Password;
    int m_replies = 0;
};
