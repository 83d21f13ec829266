#include "CliLink.h"

#include "CliCommandLine.h"
#include "CliSearch.h"
#include "zelIOTTCPProtocol.h"

namespace {
constexpr Byte ReplyBit = 0x80;
constexpr Byte Refusal = 0xFF;
} // namespace

CliLink::CliLink(CliTarget target, QString broadcast, int timeoutMs, QObject *parent)
    : QObject(parent)
    , FTarget(std::move(target))
    , FBroadcast(std::move(broadcast))
    , FTimeoutMs(timeoutMs)
{
    FDeadline.setSingleShot(true);
    connect(&FDeadline, &QTimer::timeout, this, [this] {
        const QString what = FSearch ? QStringLiteral("the search") : QStringLiteral("within %1 ms").arg(FTimeoutMs);
        fail(ExitUnreachable, QStringLiteral("%1 did not answer %2").arg(FTarget.label, what));
    });
    connect(&FSession, &TIOTSession::StateChanged, this,
            [this](TIOTNETSTYLE, TIOTNETSTATE state) { takeState(state); });
    connect(&FSession, &TIOTSession::Received, this, &CliLink::takeReply);
}

CliLink::~CliLink()
{
    // The session closes its link as it goes; that is no failure.
    FSession.disconnect(this);
}

QString CliLink::Host() const
{
    return FSession.NetStyle() == NET_REMOTE ? FSession.NetIPStr() : FSession.DevIPStr();
}

Word CliLink::Port() const
{
    return FSession.NetStyle() == NET_REMOTE ? FSession.NetPort() : FSession.LanPort();
}

void CliLink::open(std::function<void()> ready)
{
    FReady = std::move(ready);
    FDeadline.start(FTimeoutMs);
    if (FTarget.passwordSealed) {
        fail(ExitPasswordRefused,
             QStringLiteral("the stored password of %1 cannot be read on this computer (its key changed); "
                            "give it with --password or TAVORIN_PASSWORD")
                 .arg(FTarget.label));
        return;
    }
    FSession.setDevPasswordStr(FTarget.password);
    if (FTarget.mac)
        locate();
    else
        connectTo(NET_LAN);
}

// A device known by its MAC: its LAN address from the search, at most for
// the search's usual time; then its relay, if it has one.
void CliLink::locate()
{
    FSearch = new CliSearch(FBroadcast, this);
    connect(FSearch, &CliSearch::found, this, [this](const TUDPRcvRcd &reply) {
        if (reply.DevMAC != *FTarget.mac || !FSearch)
            return;
        FSearch->deleteLater();
        FSearch = nullptr;
        FTarget.host = IPBufToStr(reply.DevIP);
        FTarget.port = TCPLANPort;
        connectTo(NET_LAN);
    });
    QString error;
    if (!FSearch->start(&error)) {
        fail(ExitUnreachable, error);
        return;
    }
    QTimer::singleShot(std::min<int>(UDPTimeOut, FTimeoutMs), FSearch, [this] {
        FSearch->deleteLater();
        FSearch = nullptr;
        if (FTarget.relayHost.isEmpty()) {
            fail(ExitUnreachable, QStringLiteral("%1 did not answer the search").arg(FTarget.label));
            return;
        }
        connectTo(NET_REMOTE);
    });
}

void CliLink::connectTo(TIOTNETSTYLE style)
{
    FSession.setDevIPStr(FTarget.host);
    FSession.setLanPort(FTarget.port);
    FSession.setNetIPStr(FTarget.relayHost);
    FSession.setNetPort(FTarget.relayPort);
    FSession.setNetStyle(style);
}

void CliLink::takeState(TIOTNETSTATE state)
{
    // The device and, when it was found by its MAC, where it was found.
    QString where = QStringLiteral("%1:%2").arg(Host()).arg(Port());
    if (FTarget.label != where)
        where = QStringLiteral("%1 at %2").arg(FTarget.label, where);
    switch (state) {
    case NET_OK:
        if (FReady)
            std::exchange(FReady, {})();
        return;
    case NET_PSDERR:
        fail(ExitPasswordRefused, QStringLiteral("%1 refused the password").arg(FTarget.label));
        return;
    case NET_CNNTFAILED:
        fail(ExitUnreachable, QStringLiteral("cannot connect to %1").arg(where));
        return;
    case NET_DISCNNT:
        fail(ExitUnreachable, QStringLiteral("%1 closed the link").arg(where));
        return;
    case NET_NOPER:
        fail(ExitDeviceRefused, QStringLiteral("No permission to control the device!"));
        return;
    default:
        return;
    }
}

void CliLink::request(const QByteArray &payload, std::function<void()> then)
{
    FRequestCode = Byte(payload.at(0));
    FThen = std::move(then);
    if (!FSession.TCPSend(zelIOTTCPProtocol::FramePack(payload)))
        fail(ExitUnreachable, QStringLiteral("the link to %1 dropped").arg(FTarget.label));
}

void CliLink::takeReply(const QByteArray &payload)
{
    if (!FThen || payload.isEmpty())
        return;
    const Byte code = Byte(payload.at(0));
    if (code == (FRequestCode | ReplyBit)) {
        FApi.ReceiveData(payload);
        std::exchange(FThen, {})();
    } else if (code == Refusal && payload.size() >= 2 && Byte(payload.at(1)) == FRequestCode) {
        fail(ExitDeviceRefused, QStringLiteral("%1 refused the request (code %2)")
                                    .arg(FTarget.label)
                                    .arg(FRequestCode, 2, 16, QLatin1Char('0')));
    }
    // Anything else is a report the device sends on its own.
}

void CliLink::fail(int exitCode, const QString &message)
{
    if (std::exchange(FFailed, true))
        return;
    FDeadline.stop();
    FReady = {};
    FThen = {};
    FSession.disconnect(this);
    emit failed(exitCode, message);
}
