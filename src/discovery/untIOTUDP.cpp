#include "untIOTUDP.h"

#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

namespace {

constexpr std::array<Byte, 3> ReplyHead{0xFF, 0x24, 0x01};

} // namespace

TZEL_IOTUDP::TZEL_IOTUDP(Word APort, const QString &broadcastAddress, QObject *parent)
    : QObject(parent)
    , FPort(APort)
    , FBroadcast(broadcastAddress)
    , FUDPSvr(new QUdpSocket(this))
    , FUDPtmr(new QTimer(this))
{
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
    return FUDPSvr->bind(QHostAddress::AnyIPv4, FPort, QAbstractSocket::DontShareAddress);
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
            emit OnUDPReceive(TUDPRcvRcd::fromBytes(data));
    }
}
