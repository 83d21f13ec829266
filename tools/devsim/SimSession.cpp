/*
 * Runs one client connection to a device in three phases: the password line, then open request
 * traffic, or refused. Every readyRead appends to m_buffer; in the password phase the first line
 * is judged, and once open the complete frames are cut out and each answered. Replies to requests
 * and the device's own reports both pass through sendReply, where dropping, junk prefixes and
 * splitting are applied before SegmentWriter sends them.
 */
#include "SimSession.h"

#include "Framing.h"
#include "SegmentWriter.h"
#include "SimDevice.h"
#include "SimFraming.h"
#include "SimLog.h"

#include <QTcpSocket>
#include <QTimer>

namespace {

// A line longer than this with no LF yet is taken as it stands and refused.
constexpr qsizetype MaxPasswordLine = 64;
constexpr int PasswordAnswerPauseMs = 30;
constexpr int SplitPauseMs = 25;

QString endpoint(const QHostAddress &address, quint16 port)
{
    return address.toString() + u':' + QString::number(port);
}

} // namespace

SimSession::SimSession(QTcpSocket *socket, SimDevice *device)
    : QObject(socket)
    , m_socket(socket)
    , m_device(device)
    , m_writer(new SegmentWriter(socket))
    , m_tag(endpoint(socket->localAddress(), socket->localPort()) + u' '
            + endpoint(socket->peerAddress(), socket->peerPort()))
{
    // Disables Nagle's algorithm, so small replies and the halves of a split reply leave without
    // delay.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket, &QTcpSocket::readyRead, this, &SimSession::onReadyRead);
    qCDebug(lcDevsim).noquote() << m_tag << "connected";

    const int closeAfterMs = device->config().closeAfterMs;
    if (closeAfterMs >= 0)
        QTimer::singleShot(closeAfterMs, socket, [socket] { socket->disconnectFromHost(); });
}

void SimSession::onReadyRead()
{
    const QByteArray bytes = m_socket->readAll();
    trace("<-", bytes);
    if (m_phase == Phase::Refused)
        return;
    // Bytes after the password line: the client has read its answer (a
    // real device answers a request at once; only replies to requests sent
    // along with the password wait for the answer to leave alone).
    if (m_phase == Phase::Open)
        m_writer->peerSpoke();
    // Password and requests arriving in one segment are both handled in this call: the password
    // step opens the session and the requests follow at once.
    m_buffer.append(bytes);
    if (m_phase == Phase::Password)
        takePasswordLine();
    if (m_phase == Phase::Open)
        answerRequests();
}

void SimSession::takePasswordLine()
{
    // For pw CR LF followed by a frame, lineEnd is 3, the line becomes pw and four bytes are
    // removed, leaving the frame in the buffer.
    const qsizetype lineEnd = m_buffer.indexOf('\n');
    if (lineEnd < 0 && m_buffer.size() <= MaxPasswordLine)
        return; // the rest of the line is still on its way
    QByteArray line = m_buffer.left(lineEnd < 0 ? m_buffer.size() : lineEnd);
    if (line.endsWith('\r'))
        line.chop(1);
    m_buffer.remove(0, lineEnd < 0 ? m_buffer.size() : lineEnd + 1);

    if (m_device->config().refusePassword || lineEnd < 0 || !m_device->acceptsPassword(line)) {
        trace("->", "NO");
        m_writer->write(QByteArrayLiteral("NO"));
        // Later reads are then traced and discarded.
        m_phase = Phase::Refused;
        if (!m_device->config().holdAfterRefusal)
            m_socket->disconnectFromHost();
        return;
    }
    trace("->", "OK");
    m_writer->write(QByteArrayLiteral("OK"), PasswordAnswerPauseMs, SegmentWriter::PauseEnd::TimerOrPeer);
    m_phase = Phase::Open;
    if (!m_device->config().silent)
        connect(m_device, &SimDevice::report, this, &SimSession::sendReply);
}

void SimSession::answerRequests()
{
    // Frames are taken before the silent check so a silent device still drains its buffer.
    const QList<QByteArray> requests = SimFraming::takeRequestFrames(m_buffer);
    if (m_device->config().silent)
        return;
    for (const QByteArray &payload : requests) {
        const QList<QByteArray> replies = m_device->handleRequest(payload);
        for (const QByteArray &reply : replies)
            sendReply(reply);
    }
}

void SimSession::sendReply(const QByteArray &payload)
{
    const SimDeviceConfig &config = m_device->config();
    const QByteArray frame = Framing::packReply(payload);
    // The counter runs only while dropping is on and counts reports too; with dropEvery 3 the
    // third, sixth, ninth and so on frames are lost.
    if (config.dropEvery > 0 && ++m_replies % config.dropEvery == 0) {
        trace("dropped", frame);
        return;
    }
    const QByteArray bytes = SimFraming::junk(std::clamp(config.junkPrefix, 0, SimFraming::MaxJunk)) + frame;
    trace("->", bytes);
    if (!config.splitReplies) {
        m_writer->write(bytes);
        return;
    }
    const qsizetype half = bytes.size() / 2;
    m_writer->write(bytes.first(half), SplitPauseMs);
    m_writer->write(bytes.sliced(half));
}

void SimSession::trace(const char *direction, QByteArrayView bytes) const
{
    qCDebug(lcDevsim).noquote() << m_tag << direction << SimFraming::hex(bytes);
}
