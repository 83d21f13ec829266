/*
 * Finds devices for the relay by broadcasting a fixed search datagram over UDP and recording each
 * valid answer's MAC and IPv4 address. start() binds a socket on a port the system picks, search()
 * broadcasts from it, and readReplies() collects the answers arriving on that socket, so start()
 * must succeed before search() sends anything. Answers go into a table keyed by MAC that found()
 * reads. The TCP port in each entry is the one given to the constructor, not one taken from the
 * answer.
 */
#include "CloudDeviceSearch.h"

#include "SearchReply.h"
#include "Wire.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>

namespace {

const QHostAddress SandboxNet(QStringLiteral("10.77.0.0"));
constexpr int SandboxPrefix = 22;
constexpr std::array<quint8, 3> ReplyHead{0xFF, 0x24, 0x01};

bool inSandboxNet(const QHostAddress &address)
{
    return address.isInSubnet(SandboxNet, SandboxPrefix);
}

bool isSearchReply(QByteArrayView data)
{
    return data.size() == SearchReply::Size && Wire::checksumMatches(data, SearchReply::Size)
        && quint8(data[0]) == ReplyHead[0] && quint8(data[1]) == ReplyHead[1]
        && quint8(data[2]) == ReplyHead[2];
}

} // namespace

CloudDeviceSearch::CloudDeviceSearch(quint16 searchPort, quint16 devicePort, QObject *parent)
    : QObject(parent)
    , m_socket(new QUdpSocket(this))
    , m_searchPort(searchPort)
    , m_devicePort(devicePort)
{
    connect(m_socket, &QUdpSocket::readyRead, this, &CloudDeviceSearch::readReplies);
}

bool CloudDeviceSearch::allowedHere()
{
    if (qEnvironmentVariableIsEmpty("TAVORIN_SANDBOX"))
        return false;
    const QList<QHostAddress> addresses = QNetworkInterface::allAddresses();
    // This is checked again before each broadcast, so the search stops if this host gains an
    // address outside the sandbox network.
    return std::all_of(addresses.cbegin(), addresses.cend(), [](const QHostAddress &a) {
        return a.isLoopback() || a.isLinkLocal() || inSandboxNet(a);
    });
}

bool CloudDeviceSearch::start()
{
    return allowedHere() && m_socket->bind(QHostAddress::AnyIPv4, 0);
}

void CloudDeviceSearch::search()
{
    if (m_socket->state() != QAbstractSocket::BoundState || !allowedHere())
        return;
    const QByteArray request(reinterpret_cast<const char *>(SearchRequest.data()), SearchRequest.size());
    m_socket->writeDatagram(request, QHostAddress(QHostAddress::Broadcast), m_searchPort);
}

std::optional<RelayTarget> CloudDeviceSearch::found(const QString &mac) const
{
    const auto it = m_found.constFind(mac);
    return it == m_found.cend() ? std::nullopt : std::optional<RelayTarget>(*it);
}

void CloudDeviceSearch::readReplies()
{
    while (m_socket->hasPendingDatagrams()) {
        const QByteArray data = m_socket->receiveDatagram().data();
        // Length, checksum and the three head bytes must all match, or the datagram is skipped.
        if (!isSearchReply(data))
            continue;
        const SearchReply reply = SearchReply::fromBytes(data);
        const QHostAddress address(ipv4Text(reply.ipv4));
        if (!inSandboxNet(address))
            continue;
        const QString mac = QString::fromLatin1(
            QByteArray(reinterpret_cast<const char *>(reply.mac.data()), 6).toHex());
        // The MAC is 12 lower-case hex digits. A device that answers again replaces its entry and
        // signals again.
        m_found.insert(mac, {address.toString(), m_devicePort, mac});
        emit deviceFound(mac);
    }
}
