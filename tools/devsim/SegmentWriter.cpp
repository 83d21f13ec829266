#include "SegmentWriter.h"

#include <QTcpSocket>

SegmentWriter::SegmentWriter(QTcpSocket *socket)
    : QObject(socket)
    , m_socket(socket)
{
    m_pause.setSingleShot(true);
    connect(&m_pause, &QTimer::timeout, this, &SegmentWriter::flush);
}

void SegmentWriter::write(const QByteArray &bytes, int pauseAfterMs)
{
    m_queue.enqueue({bytes, pauseAfterMs});
    flush();
}

void SegmentWriter::flush()
{
    while (!m_pause.isActive() && !m_queue.isEmpty()) {
        const Chunk chunk = m_queue.dequeue();
        m_socket->write(chunk.bytes);
        m_socket->flush();
        if (chunk.pauseAfterMs > 0)
            m_pause.start(chunk.pauseAfterMs);
    }
}
