#pragma once
// Router join: asks the devices that hear the broadcast on the router port
// for the access points they see, lists them in the SSID combo box and sends
// the chosen SSID with its password. Results come back as message boxes.

#include "untPublic.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>

class QComboBox;
class QLineEdit;
class QTimer;
class QUdpSocket;
class QWidget;

// One router datagram taken apart (zelIOTTCPProtocol::RouterFramePayload).
struct TSearchRe {
    bool isOk = false;
    Byte CMD = 0;
    QByteArray Buf;
};

// Where the requests go. The devices listen on the port the client binds;
// tests on one host give the peer its own port.
struct TRouterEndpoint {
    Word port = RouterUDPPort;
    QString broadcastAddress = QStringLiteral("255.255.255.255");
    Word devicePort = 0; // 0: the same as port
};

class TAddRouter : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxEntries = 30;

    // The popup's SSID combo box, password box and search button. The
    // endpoint is bound at once; when the port is held the component stays
    // usable but sends nothing (isOpen() tells).
    TAddRouter(QComboBox *ssidBox, QLineEdit *passwordBox, QWidget *searchButton,
               const TRouterEndpoint &endpoint = {}, QObject *parent = nullptr);
    ~TAddRouter() override;

    bool isOpen() const;
    void Search();
    void Add();

    static TSearchRe Unframe(QByteArrayView datagram);
    // The raw SSIDs and the combo texts of an access point list (the data
    // after its first byte), at most MaxEntries.
    struct ListEntry {
        QByteArray ssid;
        QString text;
    };
    static QList<ListEntry> ParseList(QByteArrayView list, Byte byteBefore);

private:
    void readReplies();
    void takeList(const QByteArray &data);
    void takeJoinResult(const QByteArray &data);
    void resetCombo();
    void comboChanged(int index);
    void send(const QByteArray &payload);

    QList<QByteArray> FRTBufs;
    QTimer *FUDPtmr;
    QUdpSocket *FUDPSvr;
    QComboBox *FSsidBox;
    QLineEdit *FPasswordBox;
    QWidget *FSearchButton;
    QHostAddress FBroadcast;
    Word FDevicePort;
};
