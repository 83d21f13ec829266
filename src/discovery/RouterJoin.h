#pragma once
// Router join: asks the devices that hear the broadcast on the router port
// for the access points they see, lists them in the SSID combo box and sends
// the chosen SSID with its password. Results come back as message boxes.

#include "Ports.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>

class QComboBox;
class QLineEdit;
class QTimer;
class QUdpSocket;
class QWidget;

// One router datagram taken apart (Framing::routerPayload).
struct RouterDatagram {
    bool valid = false;
    quint8 command = 0;
    QByteArray payload;
};

// Where the requests go. The devices listen on the port the client binds;
// tests on one host give the peer its own port.
struct RouterEndpoint {
    quint16 port = Ports::routerUdp;
    QString broadcastAddress = QStringLiteral("255.255.255.255");
    quint16 devicePort = 0; // 0: the same as port
};

class RouterJoin : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxAccessPoints = 30;

    // The popup's SSID combo box, password box and search button. The
    // endpoint is bound at once; when the port is held the component stays
    // usable but sends nothing (isOpen() tells).
    RouterJoin(QComboBox *ssidBox, QLineEdit *passwordBox, QWidget *searchButton,
               const RouterEndpoint &endpoint = {}, QObject *parent = nullptr);
    ~RouterJoin() override;

    bool isOpen() const;
    void search();
    void join();

    static RouterDatagram parseDatagram(QByteArrayView datagram);
    // The raw SSIDs and the combo texts of an access point list (the data
    // after its first byte), at most MaxAccessPoints.
    struct AccessPoint {
        QByteArray ssid;
        QString text;
    };
    static QList<AccessPoint> parseAccessPoints(QByteArrayView list, quint8 byteBefore);

private:
    void readReplies();
    void takeList(const QByteArray &data);
    void takeJoinResult(const QByteArray &data);
    void resetCombo();
    void comboChanged(int index);
    void send(const QByteArray &payload);

    QList<QByteArray> m_ssids;
    QTimer *m_timeout;
    QUdpSocket *m_socket;
    QComboBox *m_ssidBox;
    QLineEdit *m_passwordBox;
    QWidget *m_searchButton;
    QHostAddress m_broadcastAddress;
    quint16 m_devicePort;
};
