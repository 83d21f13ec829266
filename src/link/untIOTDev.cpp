#include "untIOTDev.h"

#include "untLang.h"
#include "untPaths.h"
#include "untSkin.h"
#include "untTCPClient.h"
#include "zelIOTTCPProtocol.h"

#include <QEvent>
#include <QLabel>

namespace {

const QString RemoteNone = QStringLiteral("0.0.0.0");

// Reply codes of the device name set and read.
constexpr Byte NameSetReply = 0xF4;
constexpr Byte NameReadReply = 0xF5;
constexpr qsizetype NameReplySize = 23;

template <std::size_t N>
std::array<Byte, N> toBuf(QByteArrayView bytes)
{
    std::array<Byte, N> buf{};
    for (std::size_t i = 0; i < N && qsizetype(i) < bytes.size(); ++i)
        buf[i] = Byte(bytes[qsizetype(i)]);
    return buf;
}

QLabel *makeLabel(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    return label;
}

} // namespace

TZEL_IOTDev::TZEL_IOTDev(QWidget *parent)
    : QWidget(parent)
    , FTCPClnt(new TwwTCPClient(this))
    , FImg_Net(makeLabel(this, "FImg_Net", QRect(636, 17, 60, 60)))
    , FLbl_Name(makeLabel(this, "FLbl_Name", QRect(160, 25, 400, 40)))
    , FLbl_MAC(makeLabel(this, "FLbl_MAC", QRect(163, 60, 400, 30)))
    , FLbl_TCPState(makeLabel(this, "FLbl_TCPState", QRect(605, 78, 120, 20)))
{
    FLbl_Name->setText(QStringLiteral("No name"));
    FLbl_MAC->setText(QStringLiteral("AA-BB-CC-DD-EE-FF"));
    FLbl_TCPState->setAlignment(Qt::AlignCenter);
    setNetImage(QStringLiteral("NetOffLine"));

    connect(FTCPClnt, &TwwTCPClient::OnConnecting, this, [this] { setNetState(NET_CNNTING); });
    connect(FTCPClnt, &TwwTCPClient::OnConnect, this, &TZEL_IOTDev::handleConnect);
    connect(FTCPClnt, &TwwTCPClient::OnDisconnect, this, &TZEL_IOTDev::handleDisconnect);
    connect(FTCPClnt, &TwwTCPClient::OnConnectError, this, &TZEL_IOTDev::handleConnectError);
    connect(FTCPClnt, &TwwTCPClient::OnReceiveData, this, &TZEL_IOTDev::handleReceive);
}

TZEL_IOTDev::~TZEL_IOTDev()
{
    // Close while the session is whole, so its disconnect handling runs;
    // then the client must not call back into a half-destroyed row.
    FTCPClnt->Disconnect();
    FTCPClnt->disconnect(this);
}

void TZEL_IOTDev::Init(const TUDPRcvRcd &ARxRcd)
{
    FCtrlByte = ARxRcd.DevID;
    if (ARxRcd.DevName != FNameBuf)
        setDevNameBuf(ARxRcd.DevName);
    if (ARxRcd.DevMAC != FMACBuf)
        setDevMACBuf(ARxRcd.DevMAC);
    const QString ip = IPBufToStr(ARxRcd.DevIP);
    const bool addressChanged = ip != FDevIPStr;
    FDevIPStr = ip;
    FDevType = ARxRcd.DevType;
    chooseDevImg();
    if (FNetStyle != NET_LAN || addressChanged)
        setNetStyle(NET_LAN);
}

bool TZEL_IOTDev::Init(const TIniDev &AIniDev, bool aBoot)
{
    bool macOk = true;
    MACStrToBuf(AIniDev.MAC, &macOk);
    if (!macOk)
        return false;
    FCtrlByte = AIniDev.CtrlByte;
    FActivation = AIniDev.Activation;
    setDevNameStr(AIniDev.Name);
    FNetIPStr = AIniDev.IP;
    FNetPort = AIniDev.Port;
    setDevMACStr(AIniDev.MAC);
    FDevParam = AIniDev.DevParam;
    FDevType = AIniDev.DevType;
    chooseDevImg();
    if (!AIniDev.DevPassword.isEmpty())
        FDevPassword = AIniDev.DevPassword;
    if (!aBoot)
        setNetStyle(NET_REMOTE);
    return true;
}

void TZEL_IOTDev::chooseDevImg()
{
    const QString ownPicture = ExistingFile(DevImgFile(DevMACStr()));
    if (ownPicture.isEmpty()) {
        setDevType(FDevType);
        return;
    }
    FDevImgSource = ownPicture;
    FisCustomImg = true;
}

void TZEL_IOTDev::setDevType(Byte type)
{
    FDevType = type;
    FDevImgSource = QStringLiteral("Device_Type%1").arg(type);
    FisCustomImg = false;
}

void TZEL_IOTDev::setNetStyle(TIOTNETSTYLE AStyle)
{
    FNetStyle = AStyle;
    switch (AStyle) {
    case NET_LAN:
        FTCPClnt->Connect(FDevIPStr, TCPLANPort);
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
    setNetImage(QStringLiteral("NetOffLine"));
    showStateText();
    FTCPClnt->Disconnect();
}

void TZEL_IOTDev::setNetState(TIOTNETSTATE AState)
{
    FNetState = AState;
    showStateText();
    const bool online = AState == NET_OK;
    switch (FNetStyle) {
    case NET_LAN:
    case NET_REMOTE: {
        const bool lan = FNetStyle == NET_LAN;
        setNetImage(online ? (lan ? QStringLiteral("WifiOnLine") : QStringLiteral("NetOnLine"))
                           : (lan ? QStringLiteral("WifiOffLine") : QStringLiteral("NetOffLine")));
        if (AState == NET_CNNT) {
            FTCPClnt->setKeepAlive(true);
            TCPSend(FDevPassword);
        } else if (AState == NET_PSDERR || (!lan && AState == NET_NOPER)) {
            FTCPClnt->Disconnect();
        }
        break;
    }
    case NET_DEFAULT:
        setNetImage(QStringLiteral("NetOffLine"));
        break;
    }
    emit OnIOTDevState(FNetStyle, FNetState);
}

QString TZEL_IOTDev::StateText(TIOTNETSTATE AState)
{
    switch (AState) {
    case NET_CNNT: return QStringLiteral("No validation");
    case NET_CNNTING: return QStringLiteral("Connecting...");
    case NET_DISCNNT: return QStringLiteral("Disconnected");
    case NET_PSDERR: return QStringLiteral("Password error");
    case NET_TIMEOUT: return QStringLiteral("Connect Timeout");
    case NET_OK: return QStringLiteral("Device Online");
    case NET_OFFLINE: return QStringLiteral("Device Offline");
    case NET_NOPER: return QStringLiteral("Not available");
    case NET_CNNTFAILED: return QStringLiteral("Connect failed");
    }
    return {};
}

void TZEL_IOTDev::showStateText()
{
    FLbl_TCPState->setText(FNetStyle == NET_DEFAULT ? QString() : LangTrans(StateText(FNetState)));
}

void TZEL_IOTDev::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        showStateText();
    QWidget::changeEvent(event);
}

void TZEL_IOTDev::setNetImage(const QString &name)
{
    FNetImageName = name;
    LoadResImage(FImg_Net, name);
}

void TZEL_IOTDev::handleConnect()
{
    setNetState(NET_CNNT);
    if (FNetStyle == NET_LAN || FNetStyle == NET_REMOTE)
        FPSDState.Start(true);
}

void TZEL_IOTDev::handleDisconnect()
{
    switch (FNetStyle) {
    case NET_LAN:
        FPSDState.Start(false);
        if (FNetState != NET_PSDERR)
            setNetState(FPSDState.State ? NET_DISCNNT : NET_PSDERR);
        break;
    case NET_REMOTE:
        if (FNetState != NET_PSDERR && FNetState != NET_NOPER)
            setNetState(NET_DISCNNT);
        break;
    case NET_DEFAULT:
        break;
    }
}

void TZEL_IOTDev::handleConnectError(TTCPERRCODE ErrorCode)
{
    if (ErrorCode == ERR_INIT)
        setNetState(NET_DISCNNT);
    else if (ErrorCode == ERR_CNNTTIMEOUT)
        setNetState(NET_CNNTFAILED);
}

void TZEL_IOTDev::handleReceive(const QByteArray &ABuf)
{
    if (ABuf.isEmpty())
        return;
    if (ABuf == "NO") {
        setNetState(NET_PSDERR);
        return;
    }
    if (ABuf == "OK") {
        setNetState(NET_OK);
        return;
    }
    takeNameReply(ABuf);
    if (FClickState)
        emit OnIOTDevReceive(this, ABuf);
}

void TZEL_IOTDev::takeNameReply(const QByteArray &chunk)
{
    // One whole frame: AA 55, length 18 (flag and a 17-byte payload), flag,
    // reply code, 16 name bytes, checksum.
    if (chunk.size() != NameReplySize || Byte(chunk[0]) != zelIOTTCPProtocol::ReplyHead[0]
        || Byte(chunk[1]) != zelIOTTCPProtocol::ReplyHead[1])
        return;
    const QByteArrayView frame(chunk);
    if (Wire::readBE16(frame, 2) != NameReplySize - 5
        || zelIOTTCPProtocol::ByteSum(frame.sliced(2, NameReplySize - 3)) != Byte(chunk[22]))
        return;
    const Byte code = Byte(chunk[5]);
    if (code != NameSetReply && code != NameReadReply)
        return;
    setDevNameBuf(toBuf<16>(frame.sliced(6, 16)));
}

bool TZEL_IOTDev::TCPSend(const QByteArray &Buf)
{
    if (FNetState != NET_CNNT && FNetState != NET_OK)
        return false;
    if (!FTCPClnt->Send(Buf))
        return false;
    if (Buf.size() > 5)
        LastCMD = Byte(Buf[5]);
    return true;
}

bool TZEL_IOTDev::TCPSend(const QString &SStr)
{
    return FNetState == NET_CNNT && FTCPClnt->Send(SStr);
}

void TZEL_IOTDev::setClickState(bool selected)
{
    FClickState = selected;
}

QString TZEL_IOTDev::DevNameStr() const
{
    return FLbl_Name->text();
}

void TZEL_IOTDev::setDevNameStr(const QString &text)
{
    if (text.isEmpty())
        return;
    FNameBuf = toBuf<16>(Wire::fixedField(StrToUTF8Bytes(text), 16));
    FLbl_Name->setText(text);
}

void TZEL_IOTDev::setDevNameBuf(const TBUF16 &name)
{
    FNameBuf = name;
    FLbl_Name->setText(UTF8BufToStr(bytesOf(name)));
}

QString TZEL_IOTDev::DevMACStr() const
{
    return FLbl_MAC->text();
}

bool TZEL_IOTDev::setDevMACStr(const QString &text)
{
    bool ok = true;
    const TBUF6 mac = MACStrToBuf(text, &ok);
    if (!ok)
        return false;
    FMACBuf = mac;
    FLbl_MAC->setText(text);
    return true;
}

void TZEL_IOTDev::setDevMACBuf(const TBUF6 &mac)
{
    FMACBuf = mac;
    FLbl_MAC->setText(MACBufToStr(mac));
}
