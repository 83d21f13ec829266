/*
 * Draws one device row itself and turns clicks on its painted parts into tagged actions.
 * paintEvent paints the skin cell, the round picture, the link picture, the name, the MAC and the
 * state caption, each where partRect puts it; partRect follows m_backX, which slides in remove
 * mode, and m_pictureAngle, which turns the picture. Mouse press and release map points to parts
 * through partAt and hand a completed click to clickTag, which asks the list through
 * clickRequested before acting. Search replies, stored records and the owned DeviceSession's state
 * changes and name replies keep the fields current. Each change of m_backX or the angle goes
 * through placeUrlButton so the URL button's mask stays matched.
 */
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
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QStyle>
#include <QPropertyAnimation>
#include <QVariantAnimation>

#include <utility>

namespace {

// Reply codes of the device name set and read; code and 16 name bytes.
constexpr quint8 NameSetReply = 0xF4;
constexpr quint8 NameReadReply = 0xF5;
constexpr qsizetype NameReplySize = 17;

constexpr int PictureX = 40;
constexpr int PictureY = 12;
constexpr int PictureSide = 90;
constexpr int PictureXAside = 130;
constexpr int NameX = 160;
constexpr int MACX = 163;
// 130 - 40 = 90 pixels: fully turned, the picture and the texts beside it sit 90 pixels further
// right, so the picture starts at x 130.
constexpr int LabelShift = PictureXAside - PictureX;
// partRect divides the angle by this to get the fraction of LabelShift to apply, 0 unturned and 1
// turned.
constexpr qreal PictureTurned = 90;
// These rects are relative to the background's left edge; partRect and placeUrlButton add m_backX.
const QRect LinkPictureRect(636, 17, 60, 60);
const QRect StateRect(605, 78, 120, 20);
const QRect UrlButtonRect(55, 40, 70, 30);
constexpr Qt::Alignment TextAlignment = Qt::AlignLeft | Qt::AlignVCenter;

// A skin picture stretched smoothly to `size`, made once for all rows.
QPixmap stretchedSkinPicture(const QString &name, const QSize &size, qreal pixelRatio)
{
    // Name, size and ratio all go into the key, so each stretch is cached apart, e.g.
    // "row:DeviceCell_N:750x114@2" for a selected-off cell on a 2x screen.
    const QString key = QStringLiteral("row:%1:%2x%3@%4").arg(name).arg(size.width()).arg(size.height()).arg(pixelRatio);
    QPixmap stretched;
    if (QPixmapCache::find(key, &stretched))
        return stretched;
    const QPixmap picture = Skin::pixmap(name);
    // A missing skin picture gives a null pixmap and is not cached, so each call looks it up
    // again.
    if (picture.isNull())
        return {};
    // Scaled in device pixels and then tagged with the ratio, so it draws at `size` logical
    // pixels: a 60x60 link picture at ratio 2 is 120x120 pixels.
    stretched = QPixmap::fromImage(picture.toImage().scaled(size * pixelRatio, Qt::IgnoreAspectRatio,
                                                           Qt::SmoothTransformation));
    stretched.setDevicePixelRatio(pixelRatio);
    // The cache may evict it; the next call then builds it again.
    QPixmapCache::insert(key, stretched);
    return stretched;
}

} // namespace

// The session is a child of the row and is deleted with it; the name and MAC texts show until a
// record or reply replaces them.
DeviceRow::DeviceRow(QWidget *parent, bool removeMode)
    : QWidget(parent)
    , m_session(new DeviceSession(this))
    , m_name(QStringLiteral("No name"))
    , m_macText(QStringLiteral("AA-BB-CC-DD-EE-FF"))
{
    buildRow(removeMode);
    // A new row starts with the relay offline picture until the session reports a state.
    setLinkPicture(QStringLiteral("NetOffLine"));

    // The link picture and caption are refreshed before listeners hear of the change.
    connect(m_session, &DeviceSession::linkStateChanged, this, [this](LinkRoute style, LinkState state) {
        showLinkState();
        emit linkStateChanged(style, state);
    });
    // The row, not the session, is reported as the sender.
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
    // Only a differing name or MAC is rewritten, so an unchanged reply repaints neither.
    if (reply.name != m_nameBytes)
        setNameBytes(reply.name);
    if (reply.mac != m_macBytes)
        setMacBytes(reply.mac);
    const QString ip = ipv4Text(reply.ipv4);
    // Compared before setLanAddress replaces it.
    const bool addressChanged = ip != m_session->lanAddress();
    m_session->setLanAddress(ip);
    m_deviceType = reply.deviceType;
    choosePicture();
    // A repeated reply with the same address while already on the LAN leaves the link alone.
    if (m_session->route() != LinkRoute::Lan || addressChanged)
        setRoute(LinkRoute::Lan);
}

bool DeviceRow::load(const StoredDevice &stored, bool aBoot)
{
    bool macOk = true;
    // Parsed only to check it, before any field changes, so a false return leaves the row as it
    // was.
    MacAddress::parse(stored.macText, &macOk);
    if (!macOk)
        return false;
    m_capabilities = stored.capabilities;
    m_activated = stored.activated;
    setName(stored.name);
    m_session->setRelayHost(stored.host);
    m_session->setRelayPort(stored.port);
    // Cannot fail here, as the same text parsed above.
    setMacText(stored.macText);
    m_panelOptions = stored.panelOptions;
    m_deviceType = stored.deviceType;
    // Must follow setMacText: the row's own picture file is found by the MAC text.
    choosePicture();
    // A sealed password wins over a plain one; with neither, the session's password is left as is.
    if (!stored.sealedPassword.isEmpty())
        m_session->setSealedPassword(stored.sealedPassword, stored.sealedKeyCheck);
    else if (!stored.password.isEmpty())
        setPassword(stored.password);
    // With aBoot the route is not touched.
    if (!aBoot)
        setRoute(LinkRoute::Relay);
    return true;
}

void DeviceRow::choosePicture()
{
    const QString ownPicture = AppPaths::existingFile(AppPaths::devicePictureFile(macText()));
    // An empty path falls back to the type's skin picture.
    if (ownPicture.isEmpty()) {
        setDeviceType(m_deviceType);
        return;
    }
    m_pictureSource = ownPicture;
    m_customPicture = true;
    // A file that fails to load leaves a null pixmap, and paintPicture then shows only the white
    // disc.
    setPicture(QPixmap(ownPicture));
}

void DeviceRow::setDeviceType(quint8 type)
{
    m_deviceType = type;
    m_pictureSource = typePictureName(type);
    m_customPicture = false;
    setPicture(Skin::pixmap(m_pictureSource));
}

QString DeviceRow::typePictureName(quint8 type)
{
    // Type 3 gives "Device_Type3".
    return QStringLiteral("Device_Type%1").arg(type);
}

void DeviceRow::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    // Only the picture's area repaints.
    update(partRect(RowPart::Picture));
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
    update(partRect(RowPart::State));
    const bool online = linkState() == LinkState::Online;
    // Any state but Online shows the offline picture of the route; with no route it is always the
    // relay offline picture.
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
    // Reached only for a value outside the enum; the caption is then empty.
    return {};
}

QString DeviceRow::stateCaption() const
{
    // The state is hidden with no route, whatever linkState holds.
    return route() == LinkRoute::None ? QString() : Language::lookup(stateText(linkState()));
}

void DeviceRow::changeEvent(QEvent *event)
{
    // The caption is looked up at paint time, so a repaint is enough; the URL button's caption is
    // set once and must be set again, if the button exists.
    if (event->type() == QEvent::LanguageChange) {
        update(partRect(RowPart::State));
        if (m_openUrlButton)
            m_openUrlButton->captionLabel()->setText(Language::lookup(QStringLiteral("Open URL")));
    }
    QWidget::changeEvent(event);
}

void DeviceRow::setLinkPicture(const QString &name)
{
    // A repeat of the current picture causes no repaint.
    if (name == m_linkPictureName)
        return;
    m_linkPictureName = name;
    update(partRect(RowPart::LinkPicture));
}

void DeviceRow::takeReply(const QByteArray &payload)
{
    // Name replies are applied on every row, selected or not, so the list's names stay current;
    // the payload goes on only from the selected row.
    takeNameReply(payload);
    if (m_selected)
        emit replyReceived(this, payload);
}

void DeviceRow::takeNameReply(const QByteArray &payload)
{
    // Exactly one code byte and 16 name bytes, with one of the two name codes; anything else is
    // left to other receivers.
    if (payload.size() != NameReplySize)
        return;
    const quint8 code = quint8(payload[0]);
    if (code != NameSetReply && code != NameReadReply)
        return;
    // The code byte is skipped; the remaining 16 bytes are the name.
    setNameBytes(Wire::fixedArray<16>(QByteArrayView(payload).sliced(1)));
}

void DeviceRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    // The cell picture differs by selection, and the whole background area repaints.
    update(partRect(RowPart::Background));
}

QString DeviceRow::name() const
{
    return m_name;
}

void DeviceRow::setName(const QString &text)
{
    if (text.isEmpty())
        return;
    // The bytes are fitted to 16 by Wire::fixedField, but m_name keeps the full text given, so the
    // shown name can differ from the bytes.
    m_nameBytes = Wire::fixedArray<16>(Wire::fixedField(Wire::fieldFromText(text), 16));
    m_name = text;
    update(partRect(RowPart::Name));
}

void DeviceRow::setNameBytes(const DeviceNameBytes &name)
{
    m_nameBytes = name;
    // Here the shown name is derived from the bytes, unlike setName.
    m_name = Wire::textFromField(Wire::bytesOf(name));
    update(partRect(RowPart::Name));
}

QString DeviceRow::macText() const
{
    return m_macText;
}

bool DeviceRow::setMacText(const QString &text)
{
    bool ok = true;
    const MacBytes mac = MacAddress::parse(text, &ok);
    if (!ok)
        return false;
    m_macBytes = mac;
    // The text is kept as given, whereas setMacBytes formats it with MacAddress::toText.
    m_macText = text;
    update(partRect(RowPart::Mac));
    return true;
}

void DeviceRow::setMacBytes(const MacBytes &mac)
{
    m_macBytes = mac;
    m_macText = MacAddress::toText(mac);
    update(partRect(RowPart::Mac));
}

void DeviceRow::buildRow(bool removeMode)
{
    // 114 high; at least 70 + 750 = 820 wide, so the background fits even slid aside.
    setFixedHeight(RowHeight);
    setMinimumWidth(BackXRemove + BackWidth);
    // The pointer turns to a hand over the picture.
    setMouseTracking(true);
    // A row made in remove mode starts slid aside without animating; its button is made in
    // showEvent.
    m_removeStep = removeMode ? RemoveStep::Offered : RemoveStep::None;
    m_backX = removeMode ? BackXRemove : BackX;
}

QRect DeviceRow::partRect(RowPart part) const
{
    // At 45 degrees the shift is 45 / 90 * 90 = 45 pixels; at 90 it is the full 90.
    const int shift = qRound(m_pictureAngle / PictureTurned * LabelShift);
    switch (part) {
    // The link picture and state follow only m_backX; the picture, name and MAC also take the
    // turn's shift.
    case RowPart::Background: return QRect(m_backX, 0, BackWidth, RowHeight);
    case RowPart::Picture: return QRect(m_backX + PictureX + shift, PictureY, PictureSide, PictureSide);
    case RowPart::LinkPicture: return LinkPictureRect.translated(m_backX, 0);
    case RowPart::Name: return QRect(m_backX + NameX + shift, 25, 400, 40);
    case RowPart::Mac: return QRect(m_backX + MACX + shift, 60, 400, 30);
    case RowPart::State: return StateRect.translated(m_backX, 0);
    }
    return {};
}

std::optional<RowPart> DeviceRow::partAt(const QPoint &pos) const
{
    // The parts lie on the background and end at its edges.
    if (!partRect(RowPart::Background).contains(pos))
        return std::nullopt;
    // Topmost first, the reverse of RowPart's order: name (y 25 to 64) and MAC (y 60 to 89)
    // overlap, and a point at y 62 goes to the MAC.
    for (const RowPart part : {RowPart::State, RowPart::Mac, RowPart::Name, RowPart::LinkPicture, RowPart::Picture}) {
        if (partRect(part).contains(pos))
            return part;
    }
    // On the background but on no part: tagOf makes it a row click.
    return RowPart::Background;
}

int DeviceRow::tagOf(RowPart part)
{
    switch (part) {
    case RowPart::Picture: return TagPicture;
    case RowPart::State: return TagStateLabel;
    // Name, MAC, link picture and background all count as a click on the row.
    default: return TagRow;
    }
}

void DeviceRow::paintEvent(QPaintEvent *event)
{
    // Most repaints are one part's change (the state, the link picture):
    // the parts outside it are not drawn, as the painter would cut them
    // away anyway, and laying out their text is the dearest part.
    const QRegion dirty = event->region();
    QPainter painter(this);
    const QRect back = partRect(RowPart::Background);
    const qreal ratio = devicePixelRatio();
    const QString cell = m_selected ? QStringLiteral("DeviceCell_S") : QStringLiteral("DeviceCell_N");
    // The cell is drawn whole whatever the dirty region; the painter cuts it to that region.
    painter.drawPixmap(back, stretchedSkinPicture(cell, back.size(), ratio));
    // Keeps the turning picture and long texts inside the cell.
    painter.setClipRect(back);
    if (dirty.intersects(partRect(RowPart::Picture)))
        paintPicture(painter);
    const QRect link = partRect(RowPart::LinkPicture);
    if (dirty.intersects(link))
        painter.drawPixmap(link, stretchedSkinPicture(m_linkPictureName, link.size(), ratio));

    // Drawn as a label draws plain text, in the row's text colour, and cut
    // at the part's edges as a label is.
    const auto drawText = [&](RowPart part, const QFont &font, const QPalette &colours, Qt::Alignment align,
                              const QString &text) {
        const QRect area = partRect(part);
        if (!dirty.intersects(area))
            return;
        // Saved and restored so one part's clip does not carry to the next.
        painter.save();
        painter.setClipRect(area, Qt::IntersectClip);
        painter.setFont(font);
        style()->drawItemText(&painter, area, int(align | Qt::TextExpandTabs | Qt::TextForceLeftToRight), colours,
                              isEnabled(), text, QPalette::WindowText);
        painter.restore();
    };
    drawText(RowPart::Name, Platform::uiFont(29, true), palette(), TextAlignment, m_name);
    drawText(RowPart::Mac, Platform::uiFont(15, true), palette(), TextAlignment, m_macText);
    QPalette stateColours = palette();
    // A palette copy, so only the caption is orange.
    stateColours.setColor(QPalette::WindowText, SkinColor::Orange);
    drawText(RowPart::State, Platform::uiFont(15, true), stateColours, Qt::AlignCenter, stateCaption());
}

// The device picture, round, turned by its angle about its centre.
void DeviceRow::paintPicture(QPainter &painter) const
{
    const QRectF area(partRect(RowPart::Picture));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Translate, rotate, translate back turns the picture about its centre instead of the widget's
    // corner.
    painter.translate(area.center());
    painter.rotate(m_pictureAngle);
    painter.translate(-area.center());
    QPainterPath circle;
    circle.addEllipse(area);
    // Intersected with the background clip set in paintEvent.
    painter.setClipPath(circle, Qt::IntersectClip);
    // A transparent or missing picture shows a white disc.
    painter.fillRect(area, Qt::white);
    if (!m_picture.isNull())
        painter.drawPixmap(area.toRect(), m_picture);
    painter.restore();
}

void DeviceRow::mousePressEvent(QMouseEvent *event)
{
    // Only a left press records a part; other buttons clear it, so their release cannot click.
    m_pressedPart = event->button() == Qt::LeftButton ? partAt(event->position().toPoint()) : std::nullopt;
    QWidget::mousePressEvent(event);
}

void DeviceRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A release inside the part that was pressed is its click. The margin
    // around the background belongs to the row, not to the list.
    event->accept();
    // Cleared whatever the release turns out to be.
    const std::optional<RowPart> pressed = std::exchange(m_pressedPart, std::nullopt);
    // Tested against the pressed part's rect, not partAt, so a release on a higher part still
    // inside it counts.
    if (event->button() == Qt::LeftButton && pressed && partRect(*pressed).contains(event->position().toPoint()))
        clickTag(tagOf(*pressed));
}

void DeviceRow::mouseMoveEvent(QMouseEvent *event)
{
    // WA_SetCursor is tested so a cursor never set is not unset.
    if (partAt(event->position().toPoint()) == RowPart::Picture)
        setCursor(Qt::PointingHandCursor);
    else if (testAttribute(Qt::WA_SetCursor))
        unsetCursor();
    QWidget::mouseMoveEvent(event);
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
        // Shown only if the row is offering removal when the button is made.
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
        // The x given is replaced at once by placeUrlButton.
        m_openUrlButton = new ImageButton(this, QPixmap(), Skin::pixmap(QStringLiteral("LoginBtn_N")),
                                          Skin::pixmap(QStringLiteral("LoginBtn_HL")), 0, UrlButtonRect.y(),
                                          UrlButtonRect.width(), UrlButtonRect.height());
        m_openUrlButton->setObjectName(QStringLiteral("openUrlButton"));
        m_openUrlButton->setProperty("tag", int(TagOpenUrl));
        m_openUrlButton->captionLabel()->setText(Language::lookup(QStringLiteral("Open URL")));
        // Stays hidden until setPictureTurned(true).
        m_openUrlButton->hide();
        // The list takes the keyboard for its rows (Ctrl+Enter opens the page).
        m_openUrlButton->setFocusPolicy(Qt::NoFocus);
        placeUrlButton();
        connect(m_openUrlButton, &ImageButton::clicked, this, [this] { clickTag(TagOpenUrl); });
    }
    return m_openUrlButton;
}

QVariantAnimation *DeviceRow::turn()
{
    if (!m_turn) {
        // One animation, reused for every turn; its values drive setPictureAngle.
        m_turn = new QVariantAnimation(this);
        m_turn->setDuration(PictureTurnMs);
        connect(m_turn, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &angle) { setPictureAngle(angle.toReal()); });
    }
    return m_turn;
}

void DeviceRow::clickTag(int tag)
{
    // A row fading out ignores every click.
    if (m_removeStep == RemoveStep::Removing)
        return;
    // Picture clicks are not asked about; for the others, isDo stays false unless a receiver sets
    // it, and the click is dropped.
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
        // The picture turns only on the LAN route.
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
    // Only Online, or PasswordError with a route, reaches the list; every other state shows a
    // message instead.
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
    // A cancelled dialog changes nothing.
    if (!password)
        return;
    setPassword(*password);
    // Connects again on the same route with the new password, and refreshes the shown state.
    setRoute(route());
}

void DeviceRow::setRemoveStep(RemoveStep step)
{
    if (step == m_removeStep)
        return;
    // fadeOut sets the step itself; the background does not slide.
    if (step == RemoveStep::Removing)
        return fadeOut({});
    m_removeStep = step;
    const bool ready = step == RemoveStep::Offered;
    // A row out of view makes its button when it is shown.
    if (m_removeButton || !isHidden())
        removeButton()->setVisible(ready);
    slideBackground(ready ? BackXRemove : BackX);
}

void DeviceRow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_removeStep == RemoveStep::Offered)
        removeButton();
}

void DeviceRow::fadeOut(std::function<void()> done)
{
    // Set at once so clicks stop while the row fades.
    m_removeStep = RemoveStep::Removing;
    auto *effect = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(effect);
    // Parented to the row and deleted when stopped.
    auto *fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(RemoveFadeMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    // The row is the context, so `done` is not called after the row is gone.
    if (done)
        connect(fade, &QPropertyAnimation::finished, this, std::move(done));
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void DeviceRow::slideBackground(int x)
{
    // A row out of view has nothing to show: it is where it goes at once.
    if (isHidden()) {
        m_backX = x;
        placeUrlButton();
        return;
    }
    auto *move = new QVariantAnimation(this);
    move->setDuration(RemoveSlideMs);
    // Starts at the current edge, so a slide begins where the row stands.
    move->setStartValue(m_backX);
    move->setEndValue(x);
    connect(move, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_backX = value.toInt();
        placeUrlButton();
        // Every part moves with the background, so the whole row repaints.
        update();
    });
    move->start(QAbstractAnimation::DeleteWhenStopped);
}

void DeviceRow::setPictureAngle(qreal degrees)
{
    // The picture and the texts beside it move aside as it turns.
    m_pictureAngle = degrees;
    placeUrlButton();
    // The background area covers the picture and texts at both their old and new places.
    update(partRect(RowPart::Background));
}

void DeviceRow::placeUrlButton()
{
    if (!m_openUrlButton)
        return;
    // At x 55 from the background's left edge, y 40.
    m_openUrlButton->move(UrlButtonRect.topLeft() + QPoint(m_backX, 0));
    // The picture lies above the button it uncovers as it turns aside; a
    // mask outside the button hides a button still covered whole.
    const QRect picture = partRect(RowPart::Picture).translated(-m_openUrlButton->pos());
    // With the background at 15 and no turn, the button spans x 70 to 139, y 40 to 69; the
    // picture's circle (centre 100, 57, radius 45) covers all four corners, so nothing is
    // uncovered.
    const QRegion uncovered = QRegion(m_openUrlButton->rect()).subtracted(QRegion(picture, QRegion::Ellipse));
    // An empty mask would remove the mask and show the whole button; a one-pixel region outside
    // the button hides it instead.
    m_openUrlButton->setMask(uncovered.isEmpty() ? QRegion(-1, -1, 1, 1) : uncovered);
}

void DeviceRow::setPictureTurned(bool value)
{
    if (value == m_pictureTurned)
        return;
    m_pictureTurned = value;
    QVariantAnimation *turning = turn();
    // Stopping first lets a turn reversed midway go back from the current angle.
    turning->stop();
    turning->setStartValue(m_pictureAngle);
    turning->setEndValue(value ? PictureTurned : 0.0);
    turning->start();
    // Made on the first turn; the mask keeps its covered part hidden while the picture moves.
    urlButton()->setVisible(value);
}
