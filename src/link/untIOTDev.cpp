/*
 * A list row for one device: it owns a session for the link and shows the device's picture, name,
 * MAC, link icon and state text. One Init fills it from a discovery record and moves it to the LAN
 * route; the other fills it from a stored entry and, unless booting, to the remote route. Session
 * state changes redraw the icon and text and are then forwarded; replies update the name when they
 * carry one and are forwarded only while the row is selected. Mouse releases on tagged parts
 * become clicks in PartClick. The remove button, the "Open URL" button and the picture's turn are
 * made on first use.
 */
#include "untIOTDev.h"

#include "Dialogs.h"
#include "untImgBtn.h"
#include "untLang.h"
#include "untPaths.h"
#include "untPlatform.h"
#include "untSkin.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QVariantAnimation>

namespace {

// Reply codes of the device name set and read; code and 16 name bytes.
constexpr Byte NameSetReply = 0xF4;
constexpr Byte NameReadReply = 0xF5;
constexpr qsizetype NameReplySize = 17;

// Copies at most N bytes and zero-fills the rest: 10 bytes into a 16-byte buffer leave its last 6
// at zero, and of 20 bytes only the first 16 are kept.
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

constexpr int PictureX = 40;
constexpr int PictureXAside = 130;
constexpr int NameX = 160;
constexpr int MACX = 163;
// How far the picture, name and MAC slide when the picture turns aside: 130 - 40 = 90, so the name
// moves from 160 to 250 and the MAC from 163 to 253.
constexpr int LabelShift = PictureXAside - PictureX;
// End angle of the turn, in degrees.
constexpr qreal PictureTurned = 90;

} // namespace

// The device picture, round, turned by an angle about its centre.
class TRoundPicture : public QWidget
{
public:
    using QWidget::QWidget;
    void setPicture(const QPixmap &picture)
    {
        FPicture = picture;
        update();
    }
    qreal angle() const { return FAngle; }
    void setAngle(qreal degrees)
    {
        FAngle = degrees;
        update();
    }

protected:
    // Rotates about the centre by moving the origin there and back; for a 90 by 90 widget the
    // pivot is (45, 45). The ellipse clip makes the square pixmap round, and the white fill is
    // what remains when there is no picture.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(FAngle);
        painter.translate(-width() / 2.0, -height() / 2.0);
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        painter.setClipPath(circle);
        painter.fillRect(rect(), Qt::white);
        if (!FPicture.isNull())
            painter.drawPixmap(rect(), FPicture);
    }

private:
    QPixmap FPicture;
    qreal FAngle = 0;
};

// Picture, link icon and labels are children of the background label, so they move with it when it
// slides for removal.
TZEL_IOTDev::TZEL_IOTDev(QWidget *parent, bool ARemoveState)
    : QWidget(parent)
    , FSession(new TIOTSession(this))
    , FImg_Back(makeLabel(this, "FImg_Back", QRect(BackX, 0, BackWidth, RowHeight)))
    , Frctngl_img(new TRoundPicture(FImg_Back))
    , FImg_Net(makeLabel(FImg_Back, "FImg_Net", QRect(636, 17, 60, 60)))
    , FLbl_Name(makeLabel(FImg_Back, "FLbl_Name", QRect(NameX, 25, 400, 40)))
    , FLbl_MAC(makeLabel(FImg_Back, "FLbl_MAC", QRect(MACX, 60, 400, 30)))
    , FLbl_TCPState(makeLabel(FImg_Back, "FLbl_TCPState", QRect(605, 78, 120, 20)))
{
    buildRow(ARemoveState);
    FLbl_Name->setText(QStringLiteral("No name"));
    FLbl_MAC->setText(QStringLiteral("AA-BB-CC-DD-EE-FF"));
    FLbl_TCPState->setAlignment(Qt::AlignCenter);
    // The same icon that showLink gives a row with no route.
    setNetImage(QStringLiteral("NetOffLine"));

    // The row is redrawn before the state is forwarded, so a listener already sees the new text
    // and icon.
    connect(FSession, &TIOTSession::StateChanged, this, [this](TIOTNETSTYLE style, TIOTNETSTATE state) {
        showLink();
        emit OnIOTDevState(style, state);
    });
    // Passes the row itself, so the listener knows which row lost its link.
    connect(FSession, &TIOTSession::LinkClosed, this, [this] { emit OnIOTDevDisConnect(this); });
    connect(FSession, &TIOTSession::Received, this, &TZEL_IOTDev::takeReply);
}

TZEL_IOTDev::~TZEL_IOTDev()
{
    // The session closes its link as it goes; a row being destroyed must
    // not hear of it.
    FSession->disconnect(this);
}

// Name and MAC are rewritten only when they differ. The route is set again when it was not LAN or
// the address changed, so an unchanged LAN row keeps its link.
void TZEL_IOTDev::Init(const TUDPRcvRcd &ARxRcd)
{
    FCtrlByte = ARxRcd.DevID;
    if (ARxRcd.DevName != FNameBuf)
        setDevNameBuf(ARxRcd.DevName);
    if (ARxRcd.DevMAC != FMACBuf)
        setDevMACBuf(ARxRcd.DevMAC);
    const QString ip = IPBufToStr(ARxRcd.DevIP);
    const bool addressChanged = ip != FSession->DevIPStr();
    FSession->setDevIPStr(ip);
    FDevType = ARxRcd.DevType;
    // Needs the MAC label already set, because a custom picture is looked up by the MAC text.
    chooseDevImg();
    if (FSession->NetStyle() != NET_LAN || addressChanged)
        setNetStyle(NET_LAN);
}

// An unreadable MAC is rejected with false before anything changes. A sealed password wins over a
// plain one; with neither, the session keeps its own. With aBoot the route is left as it is.
bool TZEL_IOTDev::Init(const TIniDev &AIniDev, bool aBoot)
{
    bool macOk = true;
    // The buffer is discarded; only the check matters here.
    MACStrToBuf(AIniDev.MAC, &macOk);
    if (!macOk)
        return false;
    FCtrlByte = AIniDev.CtrlByte;
    FActivation = AIniDev.Activation;
    setDevNameStr(AIniDev.Name);
    FSession->setNetIPStr(AIniDev.IP);
    FSession->setNetPort(AIniDev.Port);
    setDevMACStr(AIniDev.MAC);
    FDevParam = AIniDev.DevParam;
    FDevType = AIniDev.DevType;
    chooseDevImg();
    if (!AIniDev.SealedPassword.isEmpty())
        FSession->setSealedPassword(AIniDev.SealedPassword, AIniDev.SealedKeyCheck);
    else if (!AIniDev.DevPassword.isEmpty())
        setDevPasswordStr(AIniDev.DevPassword);
    if (!aBoot)
        setNetStyle(NET_REMOTE);
    return true;
}

// A picture file named after the MAC wins; without one, the picture of the device type comes from
// the skin.
void TZEL_IOTDev::chooseDevImg()
{
    const QString ownPicture = ExistingFile(DevImgFile(DevMACStr()));
    if (ownPicture.isEmpty()) {
        setDevType(FDevType);
        return;
    }
    FDevImgSource = ownPicture;
    FisCustomImg = true;
    setDevImg(QPixmap(ownPicture));
}

void TZEL_IOTDev::setDevType(Byte type)
{
    FDevType = type;
    // Type 3, for example, gives "Device_Type3".
    FDevImgSource = QStringLiteral("Device_Type%1").arg(type);
    FisCustomImg = false;
    setDevImg(SkinPixmap(FDevImgSource));
}

void TZEL_IOTDev::setDevImg(const QPixmap &picture)
{
    FDevImg = picture;
    Frctngl_img->setPicture(picture);
}

void TZEL_IOTDev::setNetStyle(TIOTNETSTYLE AStyle)
{
    FSession->setNetStyle(AStyle);
    // With no link to make the state fell to "Disconnected" without an
    // event: the row must not keep showing "Device Online" or "Connecting...".
    showLink();
}

// The online icon appears only in NET_OK: wifi images on the LAN, net images on the remote route,
// and always the offline net image with no route.
void TZEL_IOTDev::showLink()
{
    showStateText();
    const bool online = NetState() == NET_OK;
    switch (NetStyle()) {
    case NET_LAN:
        setNetImage(online ? QStringLiteral("WifiOnLine") : QStringLiteral("WifiOffLine"));
        break;
    case NET_REMOTE:
        setNetImage(online ? QStringLiteral("NetOnLine") : QStringLiteral("NetOffLine"));
        break;
    case NET_DEFAULT:
        setNetImage(QStringLiteral("NetOffLine"));
        break;
    }
}

// English text that showStateText passes through LangTrans; a value outside the enum gives an
// empty string.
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
    // A row with no route shows no state text.
    FLbl_TCPState->setText(NetStyle() == NET_DEFAULT ? QString() : LangTrans(StateText(NetState())));
}

void TZEL_IOTDev::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        showStateText();
        // The URL button is retranslated only if it was ever made.
        if (FImgBtn_URL)
            FImgBtn_URL->LabelText()->setText(LangTrans(QStringLiteral("Open URL")));
    }
    QWidget::changeEvent(event);
}

void TZEL_IOTDev::setNetImage(const QString &name)
{
    FNetImageName = name;
    LoadResImage(FImg_Net, name);
}

// Name replies are taken even by a row that is not selected; forwarding to the owner needs the
// selection.
void TZEL_IOTDev::takeReply(const QByteArray &payload)
{
    takeNameReply(payload);
    if (FClickState)
        emit OnIOTDevReceive(this, payload);
}

void TZEL_IOTDev::takeNameReply(const QByteArray &payload)
{
    // Only a payload of exactly 17 bytes with a name code is used; bytes 1 to 16 become the name
    // buffer.
    if (payload.size() != NameReplySize)
        return;
    const Byte code = Byte(payload[0]);
    if (code != NameSetReply && code != NameReadReply)
        return;
    setDevNameBuf(toBuf<16>(QByteArrayView(payload).sliced(1)));
}

void TZEL_IOTDev::setClickState(bool selected)
{
    // Selecting again does nothing; a change swaps the background image.
    if (selected == FClickState)
        return;
    FClickState = selected;
    LoadResImage(FImg_Back, selected ? QStringLiteral("DeviceCell_S") : QStringLiteral("DeviceCell_N"));
}

QString TZEL_IOTDev::DevNameStr() const
{
    // The label text, so this is the name as shown rather than the buffer.
    return FLbl_Name->text();
}

void TZEL_IOTDev::setDevNameStr(const QString &text)
{
    // An empty name is ignored and the previous one kept.
    if (text.isEmpty())
        return;
    // The buffer holds the UTF-8 bytes fitted to 16 by Wire::fixedField, while the label keeps the
    // full text.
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
    // An invalid MAC leaves both buffer and label unchanged.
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

void TZEL_IOTDev::buildRow(bool removeMode)
{
    setFixedHeight(RowHeight);
    setMinimumWidth(BackXRemove + BackWidth);
    // A row built in remove mode starts with its background already shifted, without a slide.
    FRemoveState = removeMode ? REMOVE_READY : REMOVE_DEFAULT;
    FImg_Back->move(removeMode ? BackXRemove : BackX, 0);
    FImg_Back->setScaledContents(true);
    LoadResImage(FImg_Back, QStringLiteral("DeviceCell_N"));
    Frctngl_img->setObjectName(QStringLiteral("Frctngl_img"));
    Frctngl_img->setGeometry(PictureX, 12, 90, 90);
    Frctngl_img->setCursor(Qt::PointingHandCursor);
    FLbl_Name->setFont(UiFont(29, true));
    FLbl_MAC->setFont(UiFont(15, true));
    FLbl_TCPState->setFont(UiFont(15, true));
    TextColor(FLbl_TCPState, SkinColor::Orange);
    FImg_Net->setScaledContents(true);

    // Background, name, MAC and icon all act as the row. A release on the state label passes the
    // before-click query but matches no case in PartClick.
    const std::pair<QWidget *, int> parts[] = {
        {FImg_Back, TagRow}, {FLbl_Name, TagRow},           {FLbl_MAC, TagRow},
        {FImg_Net, TagRow},  {FLbl_TCPState, TagStateLabel}, {Frctngl_img, TagPicture},
    };
    for (const auto &[part, tag] : parts) {
        part->setProperty("tag", tag);
        part->installEventFilter(this);
    }
}

// The remove button, the "Open URL" button and the picture's turn are made
// the first time they are needed: most rows never need them, and a
// thousand rows would carry them all.
TImageButton *TZEL_IOTDev::removeButton()
{
    if (!FImg_Remove) {
        FImg_Remove = new TImageButton(this, QPixmap(), SkinPixmap(QStringLiteral("CellRemove_N")),
                                       SkinPixmap(QStringLiteral("CellRemove_HL")), 18, 35, 40, 40);
        FImg_Remove->setObjectName(QStringLiteral("FImg_Remove"));
        FImg_Remove->setProperty("tag", int(TagRemove));
        // A button made for a ready row shows at once.
        FImg_Remove->setVisible(FRemoveState == REMOVE_READY);
        connect(FImg_Remove, &TImageButton::clicked, this, [this] { PartClick(TagRemove); });
    }
    return FImg_Remove;
}

TImageButton *TZEL_IOTDev::urlButton()
{
    if (!FImgBtn_URL) {
        FImgBtn_URL = new TImageButton(FImg_Back, QPixmap(), SkinPixmap(QStringLiteral("LoginBtn_N")),
                                       SkinPixmap(QStringLiteral("LoginBtn_HL")), 55, 40, 70, 30);
        FImgBtn_URL->setObjectName(QStringLiteral("FImgBtn_URL"));
        FImgBtn_URL->setProperty("tag", int(TagOpenURL));
        FImgBtn_URL->LabelText()->setText(LangTrans(QStringLiteral("Open URL")));
        FImgBtn_URL->hide();
        // The picture sits above the button it uncovers when turned aside.
        Frctngl_img->raise();
        connect(FImgBtn_URL, &TImageButton::clicked, this, [this] { PartClick(TagOpenURL); });
    }
    return FImgBtn_URL;
}

QVariantAnimation *TZEL_IOTDev::turn()
{
    if (!FTurn) {
        // One animation, reused by every turn; each step sets the picture's angle.
        FTurn = new QVariantAnimation(this);
        FTurn->setDuration(PictureTurnMs);
        connect(FTurn, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &angle) { Frctngl_img->setAngle(angle.toReal()); });
    }
    return FTurn;
}

bool TZEL_IOTDev::eventFilter(QObject *watched, QEvent *event)
{
    // A release inside a part is its click.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        auto *part = static_cast<QWidget *>(watched);
        if (mouse->button() == Qt::LeftButton && part->rect().contains(mouse->position().toPoint()))
            PartClick(part->property("tag").toInt());
        // Every release on a watched part is consumed, even one with another button or outside the
        // part, so the parent never receives it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TZEL_IOTDev::mouseReleaseEvent(QMouseEvent *event)
{
    // The margin around the background belongs to the row, not to the list.
    event->accept();
}

void TZEL_IOTDev::PartClick(int Tag)
{
    // Once the fade has begun, every click is ignored.
    if (FRemoveState == REMOVE_GO)
        return;
    if (Tag != TagPicture) {
        bool isDo = false;
        // isDo starts false; a listener must set it to true for the click to go on. A picture
        // click skips this query.
        emit OnIOTDevBeforeClick(isDo);
        if (!isDo)
            return;
    }
    switch (Tag) {
    case TagRow:
        rowClick();
        break;
    case TagRemove:
        // The list frees the row once it has faded out.
        fadeOut([this] { emit OnIOTDevClick(FItemIndex, TagRemove); });
        break;
    case TagPicture:
        // Only a LAN row turns its picture.
        if (NetStyle() == NET_LAN)
            setImgAnimated(!FImgAnimated);
        break;
    case TagOpenURL:
        if (!DevIPStr().isEmpty()) {
            // Opens the device's address over HTTP, then turns the picture back.
            OpenURL(QStringLiteral("Http://") + DevIPStr());
            setImgAnimated(false);
        }
        break;
    default:
        break;
    }
}

void TZEL_IOTDev::rowClick()
{
    // Online rows pass the click on; a password error passes it on and asks for a new password
    // unless there is no route; every other state only shows a message.
    switch (NetState()) {
    case NET_OK:
        emit OnIOTDevClick(FItemIndex, TagRow);
        return;
    case NET_PSDERR:
        if (NetStyle() == NET_DEFAULT)
            return;
        emit OnIOTDevClick(FItemIndex, TagRow);
        askNewPassword();
        return;
    case NET_CNNT: dialogs().Message(QStringLiteral("The device is not verified!")); return;
    case NET_CNNTING: dialogs().Message(QStringLiteral("The device is connecting!")); return;
    case NET_DISCNNT: dialogs().Message(QStringLiteral("The device is disconnected!")); return;
    case NET_TIMEOUT: dialogs().Message(QStringLiteral("The device connect overtime!")); return;
    case NET_OFFLINE: dialogs().Message(QStringLiteral("The device is off-line!")); return;
    case NET_NOPER: dialogs().Message(QStringLiteral("No permission to control the device!")); return;
    case NET_CNNTFAILED: dialogs().Message(QStringLiteral("Device connection failed!")); return;
    }
}

void TZEL_IOTDev::askNewPassword()
{
    const std::optional<QString> password =
        dialogs().Input(QStringLiteral("Please input device password"), QStringLiteral("Password:"), {});
    // Cancelling leaves the password and the link as they are.
    if (!password)
        return;
    setDevPasswordStr(*password);
    // Setting the current route again makes the session connect with the new password.
    setNetStyle(NetStyle());
}

void TZEL_IOTDev::setRemoveState(TREMOVESTATE AState)
{
    if (AState == FRemoveState)
        return;
    // Unlike a remove-button click, this fade has no callback, so no OnIOTDevClick follows it.
    if (AState == REMOVE_GO)
        return fadeOut({});
    FRemoveState = AState;
    const bool ready = AState == REMOVE_READY;
    // A row out of view makes its button when it is shown.
    if (FImg_Remove || !isHidden())
        removeButton()->setVisible(ready);
    slide(FImg_Back, ready ? BackXRemove : BackX, RemoveSlideMs);
}

void TZEL_IOTDev::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Makes the button a hidden ready row skipped in setRemoveState.
    if (FRemoveState == REMOVE_READY)
        removeButton();
}

void TZEL_IOTDev::fadeOut(std::function<void()> done)
{
    // Set first, so clicks during the fade are already ignored. Effect and animation belong to the
    // row, and the animation deletes itself when stopped.
    FRemoveState = REMOVE_GO;
    auto *effect = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(RemoveFadeMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    if (done)
        connect(fade, &QPropertyAnimation::finished, this, std::move(done));
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void TZEL_IOTDev::slide(QWidget *part, int x, int ms)
{
    // Moves from the part's current position to x, keeping its height; the animation deletes
    // itself when stopped.
    auto *move = new QPropertyAnimation(part, "pos", this);
    move->setDuration(ms);
    move->setEndValue(QPoint(x, part->y()));
    move->start(QAbstractAnimation::DeleteWhenStopped);
}

void TZEL_IOTDev::setImgAnimated(bool value)
{
    if (value == FImgAnimated)
        return;
    FImgAnimated = value;
    const int shift = value ? LabelShift : 0;
    slide(Frctngl_img, PictureX + shift, PictureTurnMs);
    slide(FLbl_Name, NameX + shift, PictureTurnMs);
    slide(FLbl_MAC, MACX + shift, PictureTurnMs);
    QVariantAnimation *turning = turn();
    turning->stop();
    // Starts from the current angle, so a turn reversed halfway goes from 45 back to 0 instead of
    // jumping.
    turning->setStartValue(Frctngl_img->angle());
    turning->setEndValue(value ? PictureTurned : 0.0);
    turning->start();
    // The button shows or hides at once, while the turn and slides are still running.
    urlButton()->setVisible(value);
}
