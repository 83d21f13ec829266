#pragma once
// The link to one device, without any widget: where to connect (LAN or
// relay), the password exchange, the link state and the reply frames. The
// device list's rows show it; the command line drives it directly.

#include "untPublic.h"
#include "untTimeState.h"
#include "zelIOTTCPProtocol.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class TwwTCPClient;
enum TTCPERRCODE : quint8;

class TIOTSession : public QObject
{
    Q_OBJECT

public:
    // A LAN link that closes this soon after it stood means a refused password.
    static constexpr quint32 PasswordWindowMs = 1200;

    explicit TIOTSession(QObject *parent = nullptr);
    ~TIOTSession() override;

    // Connects (LAN, remote) or disconnects (default). With no link to make
    // the state becomes NET_DISCNNT without a StateChanged.
    void setNetStyle(TIOTNETSTYLE AStyle);
    TIOTNETSTYLE NetStyle() const { return FNetStyle; }
    TIOTNETSTATE NetState() const { return FNetState; }
    void setNetState(TIOTNETSTATE AState);

    // A request frame (FramePack); only in NET_CNNT or NET_OK. Records its
    // command code in LastCMD.
    bool TCPSend(const QByteArray &Buf);
    // A text line; only in NET_CNNT (the password).
    bool TCPSend(const QString &SStr);

    // The LAN address and port; the port is the program's LAN port unless set.
    QString DevIPStr() const { return FDevIPStr; }
    void setDevIPStr(const QString &ip) { FDevIPStr = ip; }
    Word LanPort() const { return FLanPort ? FLanPort : TCPLANPort; }
    void setLanPort(Word port) { FLanPort = port; }
    // The relay's address and port.
    QString NetIPStr() const { return FNetIPStr; }
    void setNetIPStr(const QString &host) { FNetIPStr = host; }
    Word NetPort() const { return FNetPort; }
    void setNetPort(Word port) { FNetPort = port; }

    QString DevPasswordStr() const { return FDevPassword; }
    // A password given here replaces a sealed one.
    void setDevPasswordStr(const QString &password);
    // A stored password this computer cannot read: kept for the next save;
    // the session sends no password and reports NET_PSDERR instead.
    void setSealedPassword(const QString &sealed, const QString &keyCheck);
    QString SealedPassword() const { return FSealedPassword; }
    QString SealedKeyCheck() const { return FSealedKeyCheck; }

signals:
    // After every state change, once the change's own steps are done.
    void StateChanged(TIOTNETSTYLE AStyle, TIOTNETSTATE AState);
    // The payload of every reply frame; frames cut across TCP segments
    // arrive whole.
    void Received(const QByteArray &APayload);
    // An established link closed.
    void LinkClosed();

private:
    void handleConnect();
    void handleDisconnect();
    void handleConnectError(TTCPERRCODE ErrorCode);
    void handleReceive(const QByteArray &ABuf);
    void dropReceived();

    TwwTCPClient *FTCPClnt;
    TTimeState FPSDState{PasswordWindowMs};
    TIOTNETSTYLE FNetStyle = NET_DEFAULT;
    TIOTNETSTATE FNetState = NET_DISCNNT;
    zelIOTTCPProtocol::TReplyStream FRxStream;
    // The first letter of a password answer cut from the second.
    QByteArray FAnswerHead;
    QString FDevPassword = DefDevPassword;
    QString FSealedPassword;
    QString FSealedKeyCheck;
    QString FDevIPStr;
    Word FLanPort = 0;
    QString FNetIPStr;
    Word FNetPort = 0;
};
