#pragma once
// Writes byte chunks to a TCP socket in order, holding back the next chunk for
// a pause after a chunk that asks for one, so that the two leave as separate
// TCP segments (the client reads a password answer only when it arrives alone,
// and the split-reply fault needs a real segment boundary). A pause may also
// end as soon as the peer sends again: then it has read what came before.

#include <QByteArray>
#include <QObject>
#include <QQueue>
#include <QTimer>

class QTcpSocket;

class SegmentWriter : public QObject
{
    Q_OBJECT
public:
    explicit SegmentWriter(QTcpSocket *socket);

    enum class PauseEnd { Timer, TimerOrPeer };

    void write(const QByteArray &bytes, int pauseAfterMs = 0, PauseEnd end = PauseEnd::Timer);
    // The peer sent bytes: a pause that waits for that ends now.
    void peerSpoke();

private:
    struct Chunk {
        QByteArray bytes;
        int pauseAfterMs;
        PauseEnd end;
    };
    void flush();

    QTcpSocket *m_socket;
    QQueue<Chunk> m_queue;
    QTimer m_pause;
    PauseEnd m_pauseEnd = PauseEnd::Timer;
};
