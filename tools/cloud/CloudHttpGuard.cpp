#include "CloudHttpGuard.h"

#include <QTcpSocket>

#include <sys/socket.h>

namespace {

constexpr int LingerMs = 2000; // for the refusal to leave before the connection is cut

} // namespace

CloudHttpGuard::CloudHttpGuard(QTcpSocket *socket, const CloudLimits &limits)
    : QObject(socket)
    , m_socket(socket)
    , m_scanner(limits.maxHeaderBytes, limits.maxBodyBytes)
    , m_idleMs(limits.idleTimeoutMs)
    , m_requestMs(limits.requestTimeoutMs)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CloudHttpGuard::onTimeout);
    connect(socket, &QTcpSocket::readyRead, this, &CloudHttpGuard::scanNewBytes);
    connect(socket, &QTcpSocket::bytesWritten, this, [this] {
        if (!m_refused && !m_scanner.inRequest())
            m_timer.start(m_idleMs);
    });
    m_timer.start(m_idleMs);
}

// The server reads from the front of the socket's buffer and new bytes join
// its end, so what lies past the bytes already scanned is new.
void CloudHttpGuard::scanNewBytes()
{
    if (m_refused)
        return;
    const qint64 available = m_socket->bytesAvailable();
    const QByteArray unread = m_socket->peek(available);
    const qint64 fresh = available - qMin(m_scannedUnread, available);
    if (fresh == 0)
        return;
    const bool wasInRequest = m_scanner.inRequest();
    switch (m_scanner.feed(QByteArrayView(unread).last(fresh))) {
    case HttpRequestScanner::Verdict::Fine:
        break;
    case HttpRequestScanner::Verdict::BadRequest:
        return refuse(400, "Bad Request");
    case HttpRequestScanner::Verdict::LengthRequired:
        return refuse(411, "Length Required");
    case HttpRequestScanner::Verdict::BodyTooLarge:
        return refuse(413, "Payload Too Large");
    case HttpRequestScanner::Verdict::HeaderTooLarge:
        return refuse(431, "Request Header Fields Too Large");
    }
    m_scannedUnread = available;
    if (!wasInRequest || !m_scanner.inRequest())
        m_timer.start(m_scanner.inRequest() ? m_requestMs : m_idleMs);
    // Learn what the server took once its own handler has run.
    if (!m_measurePending) {
        m_measurePending = true;
        QMetaObject::invokeMethod(this, &CloudHttpGuard::noteConsumed, Qt::QueuedConnection);
    }
}

void CloudHttpGuard::noteConsumed()
{
    m_measurePending = false;
    m_scannedUnread = qMin(m_scannedUnread, m_socket->bytesAvailable());
}

void CloudHttpGuard::onTimeout()
{
    if (m_refused) {
        m_socket->abort();
        return;
    }
    if (m_scanner.inRequest())
        refuse(408, "Request Timeout");
    else
        m_socket->disconnectFromHost();
}

QByteArray CloudHttpGuard::errorResponse(int status, const char *reason)
{
    const QByteArray text = QByteArray::number(status) + ' ' + reason;
    return "HTTP/1.1 " + text + "\r\nContent-Type: text/plain\r\nContent-Length: "
        + QByteArray::number(text.size() + 1) + "\r\nConnection: close\r\n\r\n" + text + '\n';
}

void CloudHttpGuard::refuse(int status, const char *reason)
{
    m_refused = true;
    // The server reads nothing more of this connection; what still comes is
    // dropped unread, so that the client sees the answer, not a reset.
    disconnect(m_socket, &QTcpSocket::readyRead, nullptr, nullptr);
    if (m_socket->isTransactionStarted())
        m_socket->commitTransaction();
    m_socket->skip(m_socket->bytesAvailable());
    connect(m_socket, &QTcpSocket::readyRead, this, [this] { m_socket->skip(m_socket->bytesAvailable()); });
    m_socket->write(errorResponse(status, reason));
    m_socket->flush();
    ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
    m_timer.start(LingerMs);
}
