/*
 * Sends queued chunks until one asks for a pause, then waits for the single-shot timer or, for
 * TimerOrPeer chunks, for peerSpoke. The writer is a child of its socket, so it goes with it.
 */
#include "SegmentWriter.h"

#include <QTcpSocket>

SegmentWriter::SegmentWriter(QTcpSocket *socket)
    : QObject(socket)
    , m_socket(socket)
{
    m_pause.setSingleShot(true);
    connect(&m_pause, &QTimer::timeout, this, &SegmentWriter::flush);
}

void SegmentWriter::write(const QByteArray &bytes, int pauseAfterMs, PauseEnd end)
{
    m_queue.enqueue({bytes, pauseAfterMs, end});
    flush();
}

void SegmentWriter::peerSpoke()
{
    // A Timer-only pause ignores the peer and runs its full length.
    if (!m_pause.isActive() || m_pauseEnd != PauseEnd::TimerOrPeer)
        return;
    m_pause.stop();
    flush();
}

void SegmentWriter::flush()
{
    while (!m_pause.isActive() && !m_queue.isEmpty()) {
        const Chunk chunk = m_queue.dequeue();
        m_socket->write(chunk.bytes);
        m_socket->flush();
        // A zero pause lets the loop send the next chunk at once.
        if (chunk.pauseAfterMs > 0) {
            m_pauseEnd = chunk.end;
            m_pause.start(chunk.pauseAfterMs);
        }
    }
}
