#pragma once
// One device of the device list: the row that shows it, over the session
// (TIOTSession) that talks to it.

#include "untIOTSession.h"
#include "untPublic.h"

#include <QByteArray>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QVariantAnimation;
class TImageButton;
class TRoundPicture;

// The row's part in the list's remove mode.
enum TREMOVESTATE : quint8 { REMOVE_DEFAULT = 0, REMOVE_READY = 1, REMOVE_GO = 2 };

class TZEL_IOTDev : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool ClickState READ ClickState WRITE setClickState)
    Q_PROPERTY(QString DevNameStr READ DevNameStr WRITE setDevNameStr)
    Q_PROPERTY(QString DevMACStr READ DevMACStr)
    Q_PROPERTY(QString DevIPStr READ DevIPStr WRITE setDevIPStr)
    Q_PROPERTY(QString NetIPStr READ NetIPStr WRITE setNetIPStr)
    Q_PROPERTY(Word NetPort READ NetPort WRITE setNetPort)
    Q_PROPERTY(QString DevPasswordStr READ DevPasswordStr WRITE setDevPasswordStr)
    Q_PROPERTY(Byte DevType READ DevType WRITE setDevType)
    Q_PROPERTY(Byte CtrlByte READ CtrlByte WRITE setCtrlByte)
    Q_PROPERTY(bool isCustomImg READ isCustomImg)
    Q_PROPERTY(bool Activation READ Activation WRITE setActivation)

public:
    // Click tags of the row's parts.
    enum Tag : int {
        TagStateLabel = 0,
        TagRow = 4,
        TagRemove = 5,
        TagPicture = 6,
        TagOpenURL = 7,
    };
    static constexpr int RowHeight = 114;
    static constexpr int BackWidth = 750;
    static constexpr int BackX = 15;
    static constexpr int BackXRemove = 70;
    static constexpr int RemoveSlideMs = 180;
    static constexpr int RemoveFadeMs = 220;
    static constexpr int PictureTurnMs = 200;

    explicit TZEL_IOTDev(QWidget *parent = nullptr, bool ARemoveState = false);
    ~TZEL_IOTDev() override;

    // A click on the part with that tag (the parts call it; tests may too).
    void PartClick(int Tag);
    // The index the row reports in OnIOTDevClick; kept by its list.
    int ItemIndex() const { return FItemIndex; }
    void setItemIndex(int index) { FItemIndex = index; }

    // Update from a LAN discovery reply; connects when the session is not
    // on the LAN yet or the device's address changed.
    void Init(const TUDPRcvRcd &ARxRcd);
    // Set up from a stored, cloud or hand-made record; unless aBoot, connects
    // through the relay. False, with nothing changed, when the MAC text
    // cannot be read.
    bool Init(const TIniDev &AIniDev, bool aBoot);

    TIOTSession *Session() const { return FSession; }
    // A request frame; only in NET_CNNT or NET_OK. Records its command code in LastCMD.
    bool TCPSend(const QByteArray &Buf) { return FSession->TCPSend(Buf); }

    TIOTNETSTYLE NetStyle() const { return FSession->NetStyle(); }
    // Connects (LAN, remote) or disconnects (default); raises no event itself.
    void setNetStyle(TIOTNETSTYLE AStyle);
    TIOTNETSTATE NetState() const { return FSession->NetState(); }
    void setNetState(TIOTNETSTATE AState) { FSession->setNetState(AState); }

    bool ClickState() const { return FClickState; }
    void setClickState(bool selected);

    QString DevNameStr() const;
    // An empty text changes nothing.
    void setDevNameStr(const QString &text);
    TBUF16 DevNameBuf() const { return FNameBuf; }
    void setDevNameBuf(const TBUF16 &name);

    QString DevMACStr() const;
    // False, with nothing changed, when an item is not hexadecimal.
    bool setDevMACStr(const QString &text);
    TBUF6 DevMACBuf() const { return FMACBuf; }
    void setDevMACBuf(const TBUF6 &mac);

    QString DevIPStr() const { return FSession->DevIPStr(); }
    void setDevIPStr(const QString &ip) { FSession->setDevIPStr(ip); }
    QString NetIPStr() const { return FSession->NetIPStr(); }
    void setNetIPStr(const QString &host) { FSession->setNetIPStr(host); }
    Word NetPort() const { return FSession->NetPort(); }
    void setNetPort(Word port) { FSession->setNetPort(port); }
    QString DevPasswordStr() const { return FSession->DevPasswordStr(); }
    // A password given here replaces a sealed one.
    void setDevPasswordStr(const QString &password) { FSession->setDevPasswordStr(password); }
    // The stored password this computer cannot read (TIniDev::SealedPassword):
    // kept for the next save; the session sends no password and shows
    // "Password error", so a click asks for it.
    QString SealedPassword() const { return FSession->SealedPassword(); }
    QString SealedKeyCheck() const { return FSession->SealedKeyCheck(); }

    Byte DevType() const { return FDevType; }
    // Also makes the type's picture the device picture.
    void setDevType(Byte type);
    Byte CtrlByte() const { return FCtrlByte; }
    void setCtrlByte(Byte ctrlByte) { FCtrlByte = ctrlByte; }
    bool Activation() const { return FActivation; }
    void setActivation(bool on) { FActivation = on; }
    TDevParam DevParam() const { return FDevParam; }
    void setDevParam(const TDevParam &param) { FDevParam = param; }

    // The device picture: the skin picture of its type, or its own picture
    // file when isCustomImg.
    QString DevImgSource() const { return FDevImgSource; }
    bool isCustomImg() const { return FisCustomImg; }
    void setisCustomImg(bool custom) { FisCustomImg = custom; }
    QPixmap DevImg() const { return FDevImg; }
    void setDevImg(const QPixmap &picture);

    TREMOVESTATE RemoveState() const { return FRemoveState; }
    // Slides the background aside (ready) or back (default); REMOVE_GO fades
    // the row out.
    void setRemoveState(TREMOVESTATE AState);
    // Made the first time the row is in remove mode or this is asked.
    TImageButton *Img_Remove() { return removeButton(); }
    bool ImgAnimated() const { return FImgAnimated; }
    // Turns the picture aside and shows the "Open URL" button, or back.
    void setImgAnimated(bool value);
    // The skin picture of the link image ("WifiOnLine", "NetOffLine", ...).
    QString NetImageName() const { return FNetImageName; }

    // The text the state label shows for a state (before translation).
    static QString StateText(TIOTNETSTATE AState);

signals:
    // The payload of one reply frame, while this is the selected session.
    // Frames cut across TCP segments arrive whole.
    void OnIOTDevReceive(TZEL_IOTDev *Sender, const QByteArray &APayload);
    // After every state change.
    void OnIOTDevState(TIOTNETSTYLE AStyle, TIOTNETSTATE AState);
    // The receiver answers whether a click may be handled.
    void OnIOTDevBeforeClick(bool &aisDo);
    void OnIOTDevClick(int ItemIndex, int Tag);
    // An established link of this session closed.
    void OnIOTDevDisConnect(QObject *Sender);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildRow(bool removeMode);
    TImageButton *removeButton();
    TImageButton *urlButton();
    QVariantAnimation *turn();
    void rowClick();
    void askNewPassword();
    void fadeOut(std::function<void()> done);
    void slide(QWidget *part, int x, int ms);
    void showLink();
    void showStateText();
    void setNetImage(const QString &name);
    void chooseDevImg();
    void takeReply(const QByteArray &payload);
    void takeNameReply(const QByteArray &payload);

    TIOTSession *FSession;
    TDevParam FDevParam;
    bool FActivation = false;
    Byte FDevType = 0;
    Byte FCtrlByte = 0;
    TBUF16 FNameBuf{};
    TBUF6 FMACBuf{};
    bool FClickState = false;
    bool FisCustomImg = false;
    QString FDevImgSource;
    QString FNetImageName;
    QPixmap FDevImg;
    TREMOVESTATE FRemoveState = REMOVE_DEFAULT;
    bool FImgAnimated = false;
    int FItemIndex = -1;

    TImageButton *FImg_Remove = nullptr;
    QLabel *FImg_Back;
    TRoundPicture *Frctngl_img;
    TImageButton *FImgBtn_URL = nullptr;
    QVariantAnimation *FTurn = nullptr;
    QLabel *FImg_Net;
    QLabel *FLbl_Name;
    QLabel *FLbl_MAC;
    QLabel *FLbl_TCPState;
};
