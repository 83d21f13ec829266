/*
 * Carries one command's conversation with a device through a DeviceSession and a
 * DeviceReplyDecoder that it owns. open() starts a single deadline, which covers every later step.
 * It then either searches the LAN for a target known by its MAC, falling back to the stored relay,
 * or connects straight to a given host. Session state changes arrive in takeState, which runs the
 * ready callback once the device is online. From then on the caller chains request() calls. Only
 * one request may be outstanding, since a new call replaces the pending code and continuation.
 * Every error path goes through fail(), which reports only the first failure and then cuts the
 * object off from the session.
 */
#include "CliLink.h"

#include "CliCommandLine.h"
#include "CliSearch.h"
#include "Framing.h"
#include "Ports.h"
#include "SearchReply.h"

namespace {
// A reply carries the request's code with bit 7 set; request 0x12 is answered by 0x92.
constexpr quint8 ReplyBit = 0x80;
// A refusal payload is 0xFF followed by the code of the refused request.
constexpr quint8 Refusal = 0xFF;
} // namespace

CliLink::CliLink(CliTarget target, QString broadcast, int timeoutMs, QObject *parent)
    : QObject(parent)
    , m_target(std::move(target))
    , m_broadcastAddress(std::move(broadcast))
    , m_timeoutMs(timeoutMs)
{
    // Stopped only in fail(); a successful command ends the application before the deadline fires.
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        // The message shows which phase timed out: "X did not answer the search" while a search
        // still runs, otherwise "X did not answer within 5000 ms".
        const QString what = m_search ? QStringLiteral("the search") : QStringLiteral("within %1 ms").arg(m_timeoutMs);
        fail(ExitUnreachable, QStringLiteral("%1 did not answer %2").arg(m_target.label, what));
    });
    connect(&m_session, &DeviceSession::linkStateChanged, this,
            [this](LinkRoute, LinkState state) { takeState(state); });
    connect(&m_session, &DeviceSession::replyReceived, this, &CliLink::takeReply);
}

CliLink::~CliLink()
{
    // The session closes its link as it goes; that is no failure.
    m_session.disconnect(this);
}

QString CliLink::host() const
{
    // Both follow the session's current route, so after a MAC search they report the address the
    // device answered from.
    return m_session.route() == LinkRoute::Relay ? m_session.relayHost() : m_session.lanAddress();
}

quint16 CliLink::port() const
{
    return m_session.route() == LinkRoute::Relay ? m_session.relayPort() : m_session.lanPort();
}

void CliLink::open(std::function<void()> ready)
{
    m_ready = std::move(ready);
    // Started before any check, so a single time limit covers the search, the connect, the
    // password and every request.
    m_deadline.start(m_timeoutMs);
    // A sealed password cannot be used, so the command fails before anything is opened.
    if (m_target.passwordSealed) {
        fail(ExitPasswordRefused,
             QStringLiteral("the stored password of %1 cannot be read on this computer (its key changed); "
                            "give it with --password or TAVORIN_PASSWORD")
                 .arg(m_target.label));
        return;
    }
    m_session.setPassword(m_target.password);
    // Only targets resolved from a MAC or a stored name carry a MAC; a HOST[:PORT] target goes
    // straight to the LAN route.
    if (m_target.mac)
        locate();
    else
        connectTo(LinkRoute::Lan);
}

// A device known by its MAC: its LAN address from the search, at most for
// the search's usual time; then its relay, if it has one.
void CliLink::locate()
{
    m_search = new CliSearch(m_broadcastAddress, this);
    connect(m_search, &CliSearch::found, this, [this](const SearchReply &reply) {
        // Replies from other devices are ignored, and so is any reply after the search has already
        // been settled by a match or by its timer.
        if (reply.mac != *m_target.mac || !m_search)
            return;
        m_search->deleteLater();
        m_search = nullptr;
        m_target.host = ipv4Text(reply.ipv4);
        // The search reply gives only the address; the LAN port is always the standard device TCP
        // port.
        m_target.port = Ports::deviceTcp;
        connectTo(LinkRoute::Lan);
    });
    QString error;
    if (!m_search->start(&error)) {
        fail(ExitUnreachable, error);
        return;
    }
    // The search window is the shorter of the usual search time and the whole timeout. The timer
    // is bound to the search object, so it goes with it once a match has deleted the search.
    QTimer::singleShot(std::min<int>(SearchTimeoutMs, m_timeoutMs), m_search, [this] {
        m_search->deleteLater();
        m_search = nullptr;
        // Without a stored relay there is nowhere else to try, so an unanswered search ends the
        // command.
        if (m_target.relayHost.isEmpty()) {
            fail(ExitUnreachable, QStringLiteral("%1 did not answer the search").arg(m_target.label));
            return;
        }
        connectTo(LinkRoute::Relay);
    });
}

// Every known address is handed to the session each time; the route alone decides which one is
// used.
void CliLink::connectTo(LinkRoute style)
{
    m_session.setLanAddress(m_target.host);
    m_session.setLanPort(m_target.port);
    m_session.setRelayHost(m_target.relayHost);
    m_session.setRelayPort(m_target.relayPort);
    m_session.setTlsHost(m_target.tlsHost);
    m_session.setRoute(style);
}

void CliLink::takeState(LinkState state)
{
    // The device and, when it was found by its MAC, where it was found.
    QString where = QStringLiteral("%1:%2").arg(host()).arg(port());
    if (m_target.label != where)
        where = QStringLiteral("%1 at %2").arg(m_target.label, where);
    switch (state) {
    case LinkState::Online:
        // m_ready is cleared before it runs, so a later Online state cannot start the command a
        // second time.
        if (m_ready)
            std::exchange(m_ready, {})();
        return;
    case LinkState::PasswordError:
        fail(ExitPasswordRefused, QStringLiteral("%1 refused the password").arg(m_target.label));
        return;
    case LinkState::ConnectFailed:
        fail(ExitUnreachable, QStringLiteral("cannot connect to %1").arg(where));
        return;
    case LinkState::Disconnected:
        fail(ExitUnreachable, QStringLiteral("%1 closed the link").arg(where));
        return;
    case LinkState::NotAvailable:
        fail(ExitDeviceRefused, QStringLiteral("No permission to control the device!"));
        return;
    // Other states, such as those on the way to Online, need no action; the deadline bounds how
    // long they may last.
    default:
        return;
    }
}

void CliLink::request(const QByteArray &payload, std::function<void()> then)
{
    // The first payload byte is the request code that takeReply matches against. A second call
    // before the reply would overwrite it and the pending continuation.
    m_requestCode = quint8(payload.at(0));
    m_then = std::move(then);
    if (!m_session.sendFrame(Framing::packRequest(payload)))
        fail(ExitUnreachable, QStringLiteral("the link to %1 dropped").arg(m_target.label));
}

void CliLink::takeReply(const QByteArray &payload)
{
    // With no request pending, or for an empty payload, there is nothing to match.
    if (!m_then || payload.isEmpty())
        return;
    const quint8 code = quint8(payload.at(0));
    if (code == (m_requestCode | ReplyBit)) {
        // Decoding first lets the command's decoder slots store the values before the continuation
        // reads them. Clearing m_then before the call lets the continuation send the next request.
        m_decoder.decode(payload);
        std::exchange(m_then, {})();
    } else if (code == Refusal && payload.size() >= 2 && quint8(payload.at(1)) == m_requestCode) {
        fail(ExitDeviceRefused, QStringLiteral("%1 refused the request (code %2)")
                                    .arg(m_target.label)
                                    .arg(m_requestCode, 2, 16, QLatin1Char('0')));
    }
    // Anything else is a report the device sends on its own.
}

void CliLink::fail(int exitCode, const QString &message)
{
    // Only the first failure is reported; later ones from the deadline, the session or replies
    // return here.
    if (std::exchange(m_failed, true))
        return;
    m_deadline.stop();
    m_ready = {};
    m_then = {};
    // Dropping the session's connections keeps its later state changes and replies from reaching
    // this object.
    m_session.disconnect(this);
    emit failed(exitCode, message);
}
