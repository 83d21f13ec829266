#pragma once
// A relay session once both sides have said yes: bytes carried both ways on
// the relay's own thread, so that a round trip never waits behind the
// database work of the HTTP side. Each side is read only as far as the
// other has room. Deletes itself, and lets its sockets close, when a side
// goes.

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>

class QTcpSocket;
class QThread;

class RelayForwarding : public QObject
{
    Q_OBJECT
public:
    // Takes both sockets, which must have no parent; `first` is what the
    // client sent after its line, owed to the device before anything else.
    // The client is cut off at `closeClientAt` (a relay fault).
    RelayForwarding(QTcpSocket *client, QTcpSocket *device, const QByteArray &first, qint64 bufferBytes,
                    QDeadlineTimer closeClientAt = QDeadlineTimer::Forever);

    // Moves itself and both sockets to `home`'s thread and starts there;
    // `home` owns it from then on.
    void startUnder(QObject *home);

    // Lets what `socket` still owes its peer go for a while, drops what
    // comes in, and deletes it. Its owner becomes `keeper`; whoever used it
    // has cut its own connections to it first.
    static void closeGracefully(QTcpSocket *socket, QObject *keeper);

private:
    void start(QObject *home);
    // Moves what `to` has room for from `from`.
    void pump(QTcpSocket *from, QTcpSocket *to);
    void finish();

    QPointer<QTcpSocket> m_client;
    QPointer<QTcpSocket> m_device;
    QByteArray m_first;
    qint64 m_bufferBytes;
    QDeadlineTimer m_closeClientAt;
    bool m_done = false;
};
