#pragma once
// Writes byte chunks to a TCP socket in order, holding back the next chunk for
// a pause after a chunk that asks for one, so that the two leave as separate
// TCP segments (the client reads a password answer only when it arrives alone,
// and the split-reply fault needs a real segment boundary).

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

    void write(const QByteArray &bytes, int pauseAfterMs = 0);

private:
    struct Chunk {
        QByteArray bytes;
        int pauseAfterMs;
    };
    void flush();

    QTcpSocket *m_socket;
    QQueue<Chunk> m_queue;
    QTimer m_pause;
};
