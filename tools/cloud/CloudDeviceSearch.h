#pragma once
// The relay's own device search: the LAN search broadcast, answered by each
// device with its MAC and address. It broadcasts only inside the LAN sandbox
// (TAVORIN_SANDBOX set and every address of this host on 10.77.0.0/22), and
// keeps only answers from that network.

#include "CloudRelay.h"

#include <QHash>
#include <QObject>

class QUdpSocket;

class CloudDeviceSearch : public QObject
{
    Q_OBJECT
public:
    // `searchPort`: where devices listen for the search; `devicePort`: their TCP port.
    CloudDeviceSearch(quint16 searchPort, quint16 devicePort, QObject *parent = nullptr);

    static bool allowedHere();
    // Binds the socket; false outside the sandbox or when binding fails.
    bool start();
    void search();
    std::optional<RelayTarget> found(const QString &mac) const;

signals:
    void deviceFound(const QString &mac);

private:
    void readReplies();

    QUdpSocket *m_socket;
    quint16 m_searchPort;
    quint16 m_devicePort;
    QHash<QString, RelayTarget> m_found;
};
