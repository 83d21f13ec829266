#include "untIOTUDP.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

namespace {

constexpr std::array<Byte, 3> ReplyHead{0xFF, 0x24, 0x01};
// Room for the replies of a thousand devices (the kernel charges far more
// than 36 bytes for each); the system may grant less.
constexpr int ReceiveBufferBytes = 2 * 1024 * 1024;
// Replies handed on per turn of the event loop, at most. Short, because a
// repaint that falls due during a slice waits for its end, and the next
// slice follows at once when nothing else is waiting.
constexpr qint64 DeliverSliceNs = 2'000'000;

} // namespace

TZEL_IOTUDP::TZEL_IOTUDP(Word APort, const QString &broadcastAddress, QObject *parent)
    : QObject(parent)
    , FPort(APort)
    , FLocalPort(APort)
    , FBroadcast(broadcastAddress)
    , FUDPSvr(new QUdpSocket(this))
    , FUDPtmr(new QTimer(this))
    , FDeliver(new QTimer(this))
{
    FDeliver->setSingleShot(true);
    FDeliver->setInterval(0);
    connect(FDeliver, &QTimer::timeout, this, &TZEL_IOTUDP::deliverReplies);
    FUDPtmr->setSingleShot(true);
    FUDPtmr->setInterval(UDPTimeOut);
    connect(FUDPtmr, &QTimer::timeout, this, &TZEL_IOTUDP::OnUDPTimeOut);
    connect(FUDPSvr, &QUdpSocket::readyRead, this, &TZEL_IOTUDP::readReplies);
}

TZEL_IOTUDP::~TZEL_IOTUDP()
{
    setActive(false);
}

bool TZEL_IOTUDP::Active() const
{
    return FUDPSvr->state() == QAbstractSocket::BoundState;
}

bool TZEL_IOTUDP::setActive(bool on)
{
    if (on == Active())
        return true;
    if (!on) {
        FUDPSvr->close();
        return true;
    }
    // No SO_REUSEADDR: a port another program holds must fail here. Qt
    // permits broadcast on every UDP socket it opens.
    if (!FUDPSvr->bind(QHostAddress::AnyIPv4, FLocalPort, QAbstractSocket::DontShareAddress))
        return false;
    FUDPSvr->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, ReceiveBufferBytes);
    return true;
}

QString TZEL_IOTUDP::errorString() const
{
    return FUDPSvr->errorString();
}

bool TZEL_IOTUDP::SearchDevice()
{
    bool sent = true;
    if (Active()) {
        const QByteArray request = bytesOf(SearchCMD).toByteArray();
        sent = FUDPSvr->writeDatagram(request, FBroadcast, FPort) == request.size();
    }
    if (!FUDPtmr->isActive())
        FUDPtmr->start();
    return sent;
}

bool TZEL_IOTUDP::IsSearchReply(QByteArrayView datagram)
{
    if (datagram.size() != TUDPRcvRcd::Size || !CheckSumOK(datagram, TUDPRcvRcd::Size))
        return false;
    return BytesEqual(datagram, bytesOf(ReplyHead), qsizetype(ReplyHead.size())) && datagram[3] != 0;
}

void TZEL_IOTUDP::readReplies()
{
    // The sender is not looked at: the device's address is inside the reply.
    while (FUDPSvr->hasPendingDatagrams()) {
        const QByteArray data = FUDPSvr->receiveDatagram().data();
        if (IsSearchReply(data))
            FReplies.append(TUDPRcvRcd::fromBytes(data));
    }
    if (FNextReply < FReplies.size() && !FDeliver->isActive())
        FDeliver->start();
}

void TZEL_IOTUDP::deliverReplies()
{
    QElapsedTimer slice;
    slice.start();
    while (FNextReply < FReplies.size() && slice.nsecsElapsed() < DeliverSliceNs) {
        // The owner may search again from its handler, which reads more.
        const TUDPRcvRcd reply = FReplies.at(FNextReply++);
        emit OnUDPReceive(reply);
    }
    if (FNextReply < FReplies.size()) {
        FDeliver->start();
        return;
    }
    FReplies.clear();
    FNextReply = 0;
}
