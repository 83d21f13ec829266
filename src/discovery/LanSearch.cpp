#include "LanSearch.h"

#include "SearchReply.h"
#include "Wire.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <array>

namespace {

constexpr std::array<quint8, 3> ReplyHead{0xFF, 0x24, 0x01};
// Room for the replies of a thousand devices (the kernel charges far more
// than 36 bytes for each); the system may grant less.
constexpr int ReceiveBufferBytes = 2 * 1024 * 1024;
// Replies handed on per turn of the event loop, at most. Short, because a
// repaint that falls due during a slice waits for its end, and the next
// slice follows at once when nothing else is waiting.
constexpr qint64 DefaultDeliverSliceNs = 1'000'000;

} // namespace

LanSearch::LanSearch(quint16 APort, const QString &broadcastAddress, QObject *parent)
    : QObject(parent)
    , m_searchPort(APort)
    , m_localPort(APort)
    , m_broadcastAddress(broadcastAddress)
    , m_socket(new QUdpSocket(this))
    , m_timeout(new QTimer(this))
    , m_deliverTimer(new QTimer(this))
    , m_deliverSliceNs(DefaultDeliverSliceNs)
{
    m_deliverTimer->setSingleShot(true);
    m_deliverTimer->setInterval(0);
    connect(m_deliverTimer, &QTimer::timeout, this, &LanSearch::deliverReplies);
    m_timeout->setSingleShot(true);
    m_timeout->setInterval(SearchTimeoutMs);
    connect(m_timeout, &QTimer::timeout, this, &LanSearch::finished);
    connect(m_socket, &QUdpSocket::readyRead, this, &LanSearch::readReplies);
}

LanSearch::~LanSearch()
{
    setListening(false);
}

bool LanSearch::isListening() const
{
    return m_socket->state() == QAbstractSocket::BoundState;
}

bool LanSearch::setListening(bool on)
{
    if (on == isListening())
        return true;
    if (!on) {
        m_socket->close();
        return true;
    }
    // No SO_REUSEADDR: a port another program holds must fail here. Qt
    // permits broadcast on every UDP socket it opens.
    if (!m_socket->bind(QHostAddress::AnyIPv4, m_localPort, QAbstractSocket::DontShareAddress))
        return false;
    m_socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, ReceiveBufferBytes);
    return true;
}

QString LanSearch::errorString() const
{
    return m_socket->errorString();
}

bool LanSearch::search()
{
    bool sent = true;
    if (isListening()) {
        const QByteArray request = Wire::bytesOf(SearchRequest).toByteArray();
        sent = m_socket->writeDatagram(request, m_broadcastAddress, m_searchPort) == request.size();
    }
    if (!m_timeout->isActive())
        m_timeout->start();
    return sent;
}

bool LanSearch::isSearchReply(QByteArrayView datagram)
{
    if (datagram.size() != SearchReply::Size || !Wire::checksumMatches(datagram, SearchReply::Size))
        return false;
    return Wire::firstBytesEqual(datagram, Wire::bytesOf(ReplyHead), qsizetype(ReplyHead.size())) && datagram[3] != 0;
}

void LanSearch::readReplies()
{
    // The sender is not looked at: the device's address is inside the reply,
    // so a datagram is read bare, without a peek for its size, an allocation
    // or its addresses: a thousand come in at once. One byte more than a
    // reply, so that a longer datagram is seen as too long, not cut to size.
    std::array<char, SearchReply::Size + 1> buffer;
    while (m_socket->hasPendingDatagrams()) {
        const qint64 size = m_socket->readDatagram(buffer.data(), qint64(buffer.size()));
        const QByteArrayView datagram(buffer.data(), std::max<qint64>(size, 0));
        if (isSearchReply(datagram))
            m_replies.append(SearchReply::fromBytes(datagram));
    }
    if (m_nextReply < m_replies.size() && !m_deliverTimer->isActive())
        m_deliverTimer->start();
}

void LanSearch::deliverReplies()
{
    QElapsedTimer slice;
    slice.start();
    while (m_nextReply < m_replies.size() && (m_deliverSliceNs == 0 || slice.nsecsElapsed() < m_deliverSliceNs)) {
        // The owner may search again from its handler, which reads more.
        const SearchReply reply = m_replies.at(m_nextReply++);
        emit replyReceived(reply);
    }
    if (m_nextReply < m_replies.size()) {
        m_deliverTimer->start();
        return;
    }
    m_replies.clear();
    m_nextReply = 0;
}
