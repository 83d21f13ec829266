#include "DeviceRow.h"

#include "AppPaths.h"
#include "Dialogs.h"
#include "ImageButton.h"
#include "Language.h"
#include "MacAddress.h"
#include "Platform.h"
#include "SearchReply.h"
#include "Skin.h"
#include "StoredDevice.h"
#include "Wire.h"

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
constexpr quint8 NameSetReply = 0xF4;
constexpr quint8 NameReadReply = 0xF5;
constexpr qsizetype NameReplySize = 17;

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
constexpr int LabelShift = PictureXAside - PictureX;
constexpr qreal PictureTurned = 90;

} // namespace

// The device picture, round, turned by an angle about its centre.
class RoundPicture : public QWidget
{
public:
    using QWidget::QWidget;
    void setPicture(const QPixmap &picture)
    {
        m_picture = picture;
        update();
    }
    qreal angle() const { return m_angle; }
    void setAngle(qreal degrees)
    {
        m_angle = degrees;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(m_angle);
        painter.translate(-width() / 2.0, -height() / 2.0);
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        painter.setClipPath(circle);
        painter.fillRect(rect(), Qt::white);
        if (!m_picture.isNull())
            painter.drawPixmap(rect(), m_picture);
    }

private:
    QPixmap m_picture;
    qreal m_angle = 0;
};

DeviceRow::DeviceRow(QWidget *parent, bool removeMode)
    : QWidget(parent)
    , m_session(new DeviceSession(this))
    , m_background(makeLabel(this, "rowBackground", QRect(BackX, 0, BackWidth, RowHeight)))
    , m_pictureView(new RoundPicture(m_background))
    , m_linkPicture(makeLabel(m_background, "linkPicture", QRect(636, 17, 60, 60)))
    , m_nameLabel(makeLabel(m_background, "nameLabel", QRect(NameX, 25, 400, 40)))
    , m_macLabel(makeLabel(m_background, "macLabel", QRect(MACX, 60, 400, 30)))
    , m_stateLabel(makeLabel(m_background, "stateLabel", QRect(605, 78, 120, 20)))
{
    buildRow(removeMode);
    m_nameLabel->setText(QStringLiteral("No name"));
    m_macLabel->setText(QStringLiteral("AA-BB-CC-DD-EE-FF"));
    m_stateLabel->setAlignment(Qt::AlignCenter);
    setLinkPicture(QStringLiteral("NetOffLine"));

    connect(m_session, &DeviceSession::linkStateChanged, this, [this](LinkRoute style, LinkState state) {
        showLinkState();
        emit linkStateChanged(style, state);
    });
    connect(m_session, &DeviceSession::linkClosed, this, [this] { emit linkClosed(this); });
    connect(m_session, &DeviceSession::replyReceived, this, &DeviceRow::takeReply);
}

DeviceRow::~DeviceRow()
{
    // The session closes its link as it goes; a row being destroyed must
    // not hear of it.
    m_session->disconnect(this);
}

void DeviceRow::applySearchReply(const SearchReply &reply)
{
    m_capabilities = reply.deviceId;
    if (reply.name != m_nameBytes)
        setNameBytes(reply.name);
    if (reply.mac != m_macBytes)
        setMacBytes(reply.mac);
    const QString ip = ipv4Text(reply.ipv4);
    const bool addressChanged = ip != m_session->lanAddress();
    m_session->setLanAddress(ip);
    m_deviceType = reply.deviceType;
    choosePicture();
    if (m_session->route() != LinkRoute::Lan || addressChanged)
        setRoute(LinkRoute::Lan);
}

bool DeviceRow::load(const StoredDevice &stored, bool aBoot)
{
    bool macOk = true;
    MacAddress::parse(stored.macText, &macOk);
    if (!macOk)
        return false;
    m_capabilities = stored.capabilities;
    m_activated = stored.activated;
    setName(stored.name);
    m_session->setRelayHost(stored.host);
    m_session->setRelayPort(stored.port);
    setMacText(stored.macText);
    m_panelOptions = stored.panelOptions;
    m_deviceType = stored.deviceType;
    choosePicture();
    if (!stored.sealedPassword.isEmpty())
        m_session->setSealedPassword(stored.sealedPassword, stored.sealedKeyCheck);
    else if (!stored.password.isEmpty())
        setPassword(stored.password);
    if (!aBoot)
        setRoute(LinkRoute::Relay);
    return true;
}

void DeviceRow::choosePicture()
{
    const QString ownPicture = AppPaths::existingFile(AppPaths::devicePictureFile(macText()));
    if (ownPicture.isEmpty()) {
        setDeviceType(m_deviceType);
        return;
    }
    m_pictureSource = ownPicture;
    m_customPicture = true;
    setPicture(QPixmap(ownPicture));
}

void DeviceRow::setDeviceType(quint8 type)
{
    m_deviceType = type;
    m_pictureSource = QStringLiteral("Device_Type%1").arg(type);
    m_customPicture = false;
    setPicture(Skin::pixmap(m_pictureSource));
}

void DeviceRow::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    m_pictureView->setPicture(picture);
}

void DeviceRow::setRoute(LinkRoute route)
{
    m_session->setRoute(route);
    // With no link to make the state fell to "Disconnected" without an
    // event: the row must not keep showing "Device Online" or "Connecting...".
    showLinkState();
}

void DeviceRow::showLinkState()
{
    showStateText();
    const bool online = linkState() == LinkState::Online;
    switch (route()) {
    case LinkRoute::Lan:
        setLinkPicture(online ? QStringLiteral("WifiOnLine") : QStringLiteral("WifiOffLine"));
        break;
    case LinkRoute::Relay:
        setLinkPicture(online ? QStringLiteral("NetOnLine") : QStringLiteral("NetOffLine"));
        break;
    case LinkRoute::None:
        setLinkPicture(QStringLiteral("NetOffLine"));
        break;
    }
}

QString DeviceRow::stateText(LinkState state)
{
    switch (state) {
    case LinkState::Unverified: return QStringLiteral("No validation");
    case LinkState::Connecting: return QStringLiteral("Connecting...");
    case LinkState::Disconnected: return QStringLiteral("Disconnected");
    case LinkState::PasswordError: return QStringLiteral("Password error");
    case LinkState::TimedOut: return QStringLiteral("Connect Timeout");
    case LinkState::Online: return QStringLiteral("Device Online");
    case LinkState::Offline: return QStringLiteral("Device Offline");
    case LinkState::NotAvailable: return QStringLiteral("Not available");
    case LinkState::ConnectFailed: return QStringLiteral("Connect failed");
    }
    return {};
}

void DeviceRow::showStateText()
{
    m_stateLabel->setText(route() == LinkRoute::None ? QString() : Language::lookup(stateText(linkState())));
}

void DeviceRow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        showStateText();
        if (m_openUrlButton)
            m_openUrlButton->captionLabel()->setText(Language::lookup(QStringLiteral("Open URL")));
    }
    QWidget::changeEvent(event);
}

void DeviceRow::setLinkPicture(const QString &name)
{
    m_linkPictureName = name;
    Skin::showPicture(m_linkPicture, name);
}

void DeviceRow::takeReply(const QByteArray &payload)
{
    takeNameReply(payload);
    if (m_selected)
        emit replyReceived(this, payload);
}

void DeviceRow::takeNameReply(const QByteArray &payload)
{
    if (payload.size() != NameReplySize)
        return;
    const quint8 code = quint8(payload[0]);
    if (code != NameSetReply && code != NameReadReply)
        return;
    setNameBytes(Wire::fixedArray<16>(QByteArrayView(payload).sliced(1)));
}

void DeviceRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    Skin::showPicture(m_background, selected ? QStringLiteral("DeviceCell_S") : QStringLiteral("DeviceCell_N"));
}

QString DeviceRow::name() const
{
    return m_nameLabel->text();
}

void DeviceRow::setName(const QString &text)
{
    if (text.isEmpty())
        return;
    m_nameBytes = Wire::fixedArray<16>(Wire::fixedField(Wire::fieldFromText(text), 16));
    m_nameLabel->setText(text);
}

void DeviceRow::setNameBytes(const DeviceNameBytes &name)
{
    m_nameBytes = name;
    m_nameLabel->setText(Wire::textFromField(Wire::bytesOf(name)));
}

QString DeviceRow::macText() const
{
    return m_macLabel->text();
}

bool DeviceRow::setMacText(const QString &text)
{
    bool ok = true;
    const MacBytes mac = MacAddress::parse(text, &ok);
    if (!ok)
        return false;
    m_macBytes = mac;
    m_macLabel->setText(text);
    return true;
}

void DeviceRow::setMacBytes(const MacBytes &mac)
{
    m_macBytes = mac;
    m_macLabel->setText(MacAddress::toText(mac));
}

void DeviceRow::buildRow(bool removeMode)
{
    setFixedHeight(RowHeight);
    setMinimumWidth(BackXRemove + BackWidth);
    m_removeStep = removeMode ? RemoveStep::Offered : RemoveStep::None;
    m_background->move(removeMode ? BackXRemove : BackX, 0);
    m_background->setScaledContents(true);
    Skin::showPicture(m_background, QStringLiteral("DeviceCell_N"));
    m_pictureView->setObjectName(QStringLiteral("rowPicture"));
    m_pictureView->setGeometry(PictureX, 12, 90, 90);
    m_pictureView->setCursor(Qt::PointingHandCursor);
    m_nameLabel->setFont(Platform::uiFont(29, true));
    m_macLabel->setFont(Platform::uiFont(15, true));
    m_stateLabel->setFont(Platform::uiFont(15, true));
    Skin::setTextColor(m_stateLabel, SkinColor::Orange);
    m_linkPicture->setScaledContents(true);

    const std::pair<QWidget *, int> parts[] = {
        {m_background, TagRow}, {m_nameLabel, TagRow},           {m_macLabel, TagRow},
        {m_linkPicture, TagRow},  {m_stateLabel, TagStateLabel}, {m_pictureView, TagPicture},
    };
    for (const auto &[part, tag] : parts) {
        part->setProperty("tag", tag);
        part->installEventFilter(this);
    }
}

// The remove button, the "Open URL" button and the picture's turn are made
// the first time they are needed: most rows never need them, and a
// thousand rows would carry them all.
ImageButton *DeviceRow::removeButton()
{
    if (!m_removeButton) {
        m_removeButton = new ImageButton(this, QPixmap(), Skin::pixmap(QStringLiteral("CellRemove_N")),
                                       Skin::pixmap(QStringLiteral("CellRemove_HL")), 18, 35, 40, 40);
        m_removeButton->setObjectName(QStringLiteral("removeButton"));
        m_removeButton->setProperty("tag", int(TagRemove));
        m_removeButton->setVisible(m_removeStep == RemoveStep::Offered);
        // The list takes the keyboard for its rows (Delete removes).
        m_removeButton->setFocusPolicy(Qt::NoFocus);
        connect(m_removeButton, &ImageButton::clicked, this, [this] { clickTag(TagRemove); });
    }
    return m_removeButton;
}

ImageButton *DeviceRow::urlButton()
{
    if (!m_openUrlButton) {
        m_openUrlButton = new ImageButton(m_background, QPixmap(), Skin::pixmap(QStringLiteral("LoginBtn_N")),
                                       Skin::pixmap(QStringLiteral("LoginBtn_HL")), 55, 40, 70, 30);
        m_openUrlButton->setObjectName(QStringLiteral("openUrlButton"));
        m_openUrlButton->setProperty("tag", int(TagOpenUrl));
        m_openUrlButton->captionLabel()->setText(Language::lookup(QStringLiteral("Open URL")));
        m_openUrlButton->hide();
        // The list takes the keyboard for its rows (Ctrl+Enter opens the page).
        m_openUrlButton->setFocusPolicy(Qt::NoFocus);
        // The picture sits above the button it uncovers when turned aside.
        m_pictureView->raise();
        connect(m_openUrlButton, &ImageButton::clicked, this, [this] { clickTag(TagOpenUrl); });
    }
    return m_openUrlButton;
}

QVariantAnimation *DeviceRow::turn()
{
    if (!m_turn) {
        m_turn = new QVariantAnimation(this);
        m_turn->setDuration(PictureTurnMs);
        connect(m_turn, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &angle) { m_pictureView->setAngle(angle.toReal()); });
    }
    return m_turn;
}

bool DeviceRow::eventFilter(QObject *watched, QEvent *event)
{
    // A release inside a part is its click.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        auto *part = static_cast<QWidget *>(watched);
        if (mouse->button() == Qt::LeftButton && part->rect().contains(mouse->position().toPoint()))
            clickTag(part->property("tag").toInt());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void DeviceRow::mouseReleaseEvent(QMouseEvent *event)
{
    // The margin around the background belongs to the row, not to the list.
    event->accept();
}

void DeviceRow::clickTag(int tag)
{
    if (m_removeStep == RemoveStep::Removing)
        return;
    if (tag != TagPicture) {
        bool isDo = false;
        emit clickRequested(isDo);
        if (!isDo)
            return;
    }
    switch (tag) {
    case TagRow:
        rowClick();
        break;
    case TagRemove:
        // The list frees the row once it has faded out.
        fadeOut([this] { emit tagClicked(m_listIndex, TagRemove); });
        break;
    case TagPicture:
        if (route() == LinkRoute::Lan)
            setPictureTurned(!m_pictureTurned);
        break;
    case TagOpenUrl:
        if (!lanAddress().isEmpty()) {
            openInBrowser(QStringLiteral("Http://") + lanAddress());
            setPictureTurned(false);
        }
        break;
    default:
        break;
    }
}

void DeviceRow::rowClick()
{
    switch (linkState()) {
    case LinkState::Online:
        emit tagClicked(m_listIndex, TagRow);
        return;
    case LinkState::PasswordError:
        if (route() == LinkRoute::None)
            return;
        emit tagClicked(m_listIndex, TagRow);
        askNewPassword();
        return;
    case LinkState::Unverified: dialogs().message(QStringLiteral("The device is not verified!")); return;
    case LinkState::Connecting: dialogs().message(QStringLiteral("The device is connecting!")); return;
    case LinkState::Disconnected: dialogs().message(QStringLiteral("The device is disconnected!")); return;
    case LinkState::TimedOut: dialogs().message(QStringLiteral("The device connect overtime!")); return;
    case LinkState::Offline: dialogs().message(QStringLiteral("The device is off-line!")); return;
    case LinkState::NotAvailable: dialogs().message(QStringLiteral("No permission to control the device!")); return;
    case LinkState::ConnectFailed: dialogs().message(QStringLiteral("Device connection failed!")); return;
    }
}

void DeviceRow::askNewPassword()
{
    const std::optional<QString> password =
        dialogs().getText(QStringLiteral("Please input device password"), QStringLiteral("Password:"), {});
    if (!password)
        return;
    setPassword(*password);
    setRoute(route());
}

void DeviceRow::setRemoveStep(RemoveStep step)
{
    if (step == m_removeStep)
        return;
    if (step == RemoveStep::Removing)
        return fadeOut({});
    m_removeStep = step;
    const bool ready = step == RemoveStep::Offered;
    // A row out of view makes its button when it is shown.
    if (m_removeButton || !isHidden())
        removeButton()->setVisible(ready);
    slide(m_background, ready ? BackXRemove : BackX, RemoveSlideMs);
}

void DeviceRow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_removeStep == RemoveStep::Offered)
        removeButton();
}

void DeviceRow::fadeOut(std::function<void()> done)
{
    m_removeStep = RemoveStep::Removing;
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

void DeviceRow::slide(QWidget *part, int x, int ms)
{
    auto *move = new QPropertyAnimation(part, "pos", this);
    move->setDuration(ms);
    move->setEndValue(QPoint(x, part->y()));
    move->start(QAbstractAnimation::DeleteWhenStopped);
}

void DeviceRow::setPictureTurned(bool value)
{
    if (value == m_pictureTurned)
        return;
    m_pictureTurned = value;
    const int shift = value ? LabelShift : 0;
    slide(m_pictureView, PictureX + shift, PictureTurnMs);
    slide(m_nameLabel, NameX + shift, PictureTurnMs);
    slide(m_macLabel, MACX + shift, PictureTurnMs);
    QVariantAnimation *turning = turn();
    turning->stop();
    turning->setStartValue(m_pictureView->angle());
    turning->setEndValue(value ? PictureTurned : 0.0);
    turning->start();
    urlButton()->setVisible(value);
}
