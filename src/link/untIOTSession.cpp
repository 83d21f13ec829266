/*
 * Drives one device link through a TwwTCPClient, whose connecting, connect, close, error and
 * receive signals the constructor routes to handlers that move the link state and emit
 * StateChanged. setNetStyle picks the LAN or relay address and connects. Reaching NET_CNNT sends
 * the password line, and the device's "OK" or "NO" answer then moves the state to NET_OK or
 * NET_PSDERR. Later bytes pass through FRxStream, which yields whole reply frames as Received. On
 * a LAN close, the time since the connect (FPSDState) tells a refused password from a plain close.
 */
#include "untIOTSession.h"

#include "untTCPClient.h"

namespace {
// A relay address equal to this counts as none: NET_REMOTE then disconnects instead of connecting.
const QString RemoteNone = QStringLiteral("0.0.0.0");
}

TIOTSession::TIOTSession(QObject *parent)
    : QObject(parent)
    , FTCPClnt(new TwwTCPClient(this))
{
    // Going through setNetState makes the connecting step raise StateChanged too.
    connect(FTCPClnt, &TwwTCPClient::OnConnecting, this, [this] { setNetState(NET_CNNTING); });
    connect(FTCPClnt, &TwwTCPClient::OnConnect, this, &TIOTSession::handleConnect);
    connect(FTCPClnt, &TwwTCPClient::OnDisconnect, this, &TIOTSession::handleDisconnect);
    connect(FTCPClnt, &TwwTCPClient::OnConnectError, this, &TIOTSession::handleConnectError);
    connect(FTCPClnt, &TwwTCPClient::OnReceiveData, this, &TIOTSession::handleReceive);
}

TIOTSession::~TIOTSession()
{
    // Close while the session is whole, so its disconnect handling runs;
    // then the client must not call back into a half-destroyed owner.
    FTCPClnt->Disconnect();
    FTCPClnt->disconnect(this);
}

void TIOTSession::setNetStyle(TIOTNETSTYLE AStyle)
{
    // The style is stored before connecting or disconnecting, so the close handling those calls
    // trigger already sees the new style; with NET_DEFAULT it does nothing.
    FNetStyle = AStyle;
    switch (AStyle) {
    case NET_LAN:
        FTCPClnt->Connect(FDevIPStr, LanPort());
        return;
    case NET_REMOTE:
        if (FNetIPStr != RemoteNone) {
            FTCPClnt->Connect(FNetIPStr, FNetPort);
            return;
        }
        break;
    case NET_DEFAULT:
        break;
    }
    // Set directly, without StateChanged; a close handler run by Disconnect then finds NET_DISCNNT
    // already in place.
    FNetState = NET_DISCNNT;
    FTCPClnt->Disconnect();
}

void TIOTSession::setNetState(TIOTNETSTATE AState)
{
    // Stored first: the password send below needs NET_CNNT, and a close triggered by Disconnect
    // must find NET_PSDERR so it keeps it instead of replacing it.
    FNetState = AState;
    if (FNetStyle != NET_DEFAULT) {
        if (AState == NET_CNNT) {
            FTCPClnt->setKeepAlive(true);
            TCPSend(FDevPassword);
        } else if (AState == NET_PSDERR || (FNetStyle == NET_REMOTE && AState == NET_NOPER)) {
            FTCPClnt->Disconnect();
        }
    }
    emit StateChanged(FNetStyle, FNetState);
}

void TIOTSession::setDevPasswordStr(const QString &password)
{
    FDevPassword = password;
    // Clearing the sealed values lets handleConnect send this password instead of reporting
    // NET_PSDERR.
    FSealedPassword.clear();
    FSealedKeyCheck.clear();
}

void TIOTSession::setSealedPassword(const QString &sealed, const QString &keyCheck)
{
    FSealedPassword = sealed;
    FSealedKeyCheck = keyCheck;
}

void TIOTSession::handleConnect()
{
    dropReceived();
    if (!FSealedPassword.isEmpty()) {
        // Sending what this computer cannot read would be sending garbage.
        setNetState(NET_PSDERR);
        return;
    }
    setNetState(NET_CNNT);
    // Marks the connect time; handleDisconnect's Start(false) compares against it, so a LAN close
    // 800 ms later gives NET_PSDERR and one after 5000 ms gives NET_DISCNNT.
    if (FNetStyle == NET_LAN || FNetStyle == NET_REMOTE)
        FPSDState.Start(true);
}

void TIOTSession::handleDisconnect()
{
    dropReceived();
    // Raised before the state changes, for every link style but NET_DEFAULT.
    if (FNetStyle != NET_DEFAULT)
        emit LinkClosed();
    switch (FNetStyle) {
    case NET_LAN:
        FPSDState.Start(false);
        // A NET_PSDERR already set by a "NO" answer is kept.
        if (FNetState != NET_PSDERR)
            setNetState(FPSDState.State ? NET_DISCNNT : NET_PSDERR);
        break;
    case NET_REMOTE:
        // Over the relay no timing is checked; NET_PSDERR and NET_NOPER stay as they are.
        if (FNetState != NET_PSDERR && FNetState != NET_NOPER)
            setNetState(NET_DISCNNT);
        break;
    case NET_DEFAULT:
        break;
    }
}

void TIOTSession::dropReceived()
{
    FRxStream.Clear();
    FAnswerHead.clear();
}

void TIOTSession::handleConnectError(TTCPERRCODE ErrorCode)
{
    // Other codes, such as ERR_SEND, change no state here.
    if (ErrorCode == ERR_INIT)
        setNetState(NET_DISCNNT);
    else if (ErrorCode == ERR_CNNTTIMEOUT)
        setNetState(NET_CNNTFAILED);
}

void TIOTSession::handleReceive(const QByteArray &ABuf)
{
    // A held first letter is put back in front: "O" then "K" plus a frame becomes "OK" plus the
    // frame.
    QByteArray bytes = FAnswerHead.isEmpty() ? ABuf : std::exchange(FAnswerHead, {}) + ABuf;
    if (bytes == "NO") {
        setNetState(NET_PSDERR);
        return;
    }
    if (bytes == "OK") {
        setNetState(NET_OK);
        return;
    }
    // Prefixes are looked for only while the answer is awaited, so later frames that start with
    // these letters are not taken as answers.
    if (FNetState == NET_CNNT) {
        // Until it has answered, the device's stream starts with the answer,
        // which a relay or the network may cut or join to the next frame.
        if (bytes == "O" || bytes == "N") {
            FAnswerHead = bytes;
            return;
        }
        if (bytes.startsWith("NO")) {
            setNetState(NET_PSDERR);
            return;
        }
        if (bytes.startsWith("OK")) {
            setNetState(NET_OK);
            // The two answer bytes are cut so the stream sees only frames.
            bytes.remove(0, 2);
        }
    }
    for (const QByteArray &payload : FRxStream.Feed(bytes))
        emit Received(payload);
}

bool TIOTSession::TCPSend(const QByteArray &Buf)
{
    if (FNetState != NET_CNNT && FNetState != NET_OK)
        return false;
    if (!FTCPClnt->Send(Buf))
        return false;
    // Frames of five bytes or fewer leave LastCMD unchanged; so does a failed send.
    if (Buf.size() > 5)
        LastCMD = Byte(Buf[5]);
    return true;
}

bool TIOTSession::TCPSend(const QString &SStr)
{
    return FNetState == NET_CNNT && FTCPClnt->Send(SStr);
}
