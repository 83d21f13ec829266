#pragma once
// The LAN search: broadcasts the 4-byte search request from the search port
// and hands every valid 36-byte device reply to its owner. A one-shot timer
// ends the search. A thousand devices answer within milliseconds, so the
// socket is emptied into a queue at once and the replies are handed on in
// slices of a few milliseconds per turn of the event loop: the kernel's
// buffer does not overflow while the owner builds rows, and the window keeps
// painting. A program without a window takes them all in one turn.

#include "SearchReply.h"

#include <QByteArrayView>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

class QTimer;
class QUdpSocket;

class LanSearch : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool listening READ isListening WRITE setListening)

public:
    // `broadcastAddress` is where the request goes: the limited broadcast on
    // a real LAN, 127.0.0.1 in tests that must not broadcast.
    explicit LanSearch(quint16 APort,
                         const QString &broadcastAddress = QStringLiteral("255.255.255.255"),
                         QObject *parent = nullptr);
    ~LanSearch() override;

    bool isListening() const;
    // Binds the search port on every IPv4 interface, without sharing it, or
    // closes it. False when the port cannot be bound (another program holds
    // it); errorString() tells why.
    bool setListening(bool on);
    QString errorString() const;
    // The port setListening binds: the search port unless set here (0: the
    // system chooses). Devices answer the port the request came from.
    void setLocalPort(quint16 port) { m_localPort = port; }
    // How long one turn of the event loop hands replies on (1 ms unless set);
    // 0: every reply read so far, at once.
    void setDeliverSliceNs(qint64 ns) { m_deliverSliceNs = ns; }

    // Sends the request when the endpoint is open (false when that send
    // fails) and starts the time-out unless it is already running.
    bool search();

    // The reply rules: 36 bytes, a valid checksum, the header FF 24 01 and a
    // device type other than 0.
    static bool isSearchReply(QByteArrayView datagram);

signals:
    void replyReceived(const SearchReply &reply);
    void finished();

private:
    void readReplies();
    void deliverReplies();

    quint16 m_searchPort;
    quint16 m_localPort;
    QHostAddress m_broadcastAddress;
    QUdpSocket *m_socket;
    QTimer *m_timeout;
    QTimer *m_deliverTimer;
    QList<SearchReply> m_replies;
    qsizetype m_nextReply = 0;
    qint64 m_deliverSliceNs;
};
