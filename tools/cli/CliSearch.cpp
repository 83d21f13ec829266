#include "CliSearch.h"

CliSearch::CliSearch(const QString &broadcast, QObject *parent)
    : QObject(parent)
    , FUDP(UDPSCanPort, broadcast)
{
    connect(&FUDP, &TZEL_IOTUDP::OnUDPReceive, this, [this](const TUDPRcvRcd &reply) {
        const QString mac = MACBufToStr(reply.DevMAC);
        if (!FSeen.contains(mac)) {
            FSeen.insert(mac);
            emit found(reply);
        }
    });
}

bool CliSearch::start(QString *error)
{
    if (!FUDP.setActive(true)) {
        FUDP.setLocalPort(0);
        if (!FUDP.setActive(true)) {
            *error = QStringLiteral("cannot open a UDP port for the search: %1").arg(FUDP.errorString());
            return false;
        }
    }
    if (!FUDP.SearchDevice()) {
        *error = QStringLiteral("the search request could not be sent: %1").arg(FUDP.errorString());
        return false;
    }
    return true;
}
