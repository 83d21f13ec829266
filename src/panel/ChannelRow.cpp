/*
 * Builds a fixed-height row for one channel: a background, a channel picture and a name label. The
 * row's event filter watches these parts and turns presses, moves, leaves and releases into
 * onPicturePressed, onPictureReleased, onPictureLeft and onPictureClicked calls carrying the
 * part's tag. Space and Enter, through AccessibleControl, reach the same click handler. The label
 * text and picture come from the ChannelName, and accessible names are built from the channel's
 * kind and index. TaggedPicture paints its pixmap scaled to its own size, through a cache that all
 * instances share.
 */
#include "ChannelRow.h"

#include "AccessibleControl.h"
#include "Language.h"
#include "LinkLabel.h"
#include "Platform.h"
#include "Skin.h"

#include <QCoreApplication>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Tags passed to onPictureClicked for the name label and the channel picture; the background
// carries tag 0.
constexpr int NameTag = 2;
constexpr int PictureTag = 3;

QString channelPictureName(int index)
{
    return QStringLiteral("Device_img%1").arg(index);
}

QString translated(const char *english)
{
    return QCoreApplication::translate("Tavorin", english);
}

const char *kindText(ChannelKind kind)
{
    // Indexed by ChannelKind, so these texts must stay in the order of its values below
    // ChannelNone; English is returned and translated where it is used.
    static const char *const texts[] = {
        QT_TRANSLATE_NOOP("Tavorin", "Output"), QT_TRANSLATE_NOOP("Tavorin", "Input"),
        QT_TRANSLATE_NOOP("Tavorin", "PWM"), QT_TRANSLATE_NOOP("Tavorin", "REG"),
        QT_TRANSLATE_NOOP("Tavorin", "Infrared"),
    };
    return kind < ChannelNone ? texts[kind] : "";
}

} // namespace

void setWhiteText(QLabel *label)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
}

// ---- TaggedPicture ----

TaggedPicture::TaggedPicture(QWidget *parent, const QRect &box, int ATag, const QString &skinName)
    : QWidget(parent), m_tag(ATag)
{
    setGeometry(box);
    if (!skinName.isEmpty())
        setPicture(skinName);
}

void TaggedPicture::setPicture(const QString &skinName)
{
    setPicture(skinName, Skin::pixmap(skinName));
}

void TaggedPicture::setPicture(const QString &name, const QPixmap &picture)
{
    // The skin name is kept with the pixmap, which may come from elsewhere than Skin::pixmap.
    m_pictureName = name;
    m_picture = picture;
    update();
}

// Every row shows the same few pictures at the same few sizes: each is scaled
// once and shared, so painting a row is a plain copy.
QPixmap TaggedPicture::scaledPicture() const
{
    // Keyed by the pixmap's cache key and the widget size, so one picture at two sizes is scaled
    // and held twice for the rest of the run.
    static QHash<std::pair<qint64, QSize>, QPixmap> scaled;
    const auto key = std::pair{m_picture.cacheKey(), size()};
    if (const auto found = scaled.constFind(key); found != scaled.constEnd())
        return *found;
    const qreal ratio = m_picture.devicePixelRatio();
    // Scaled in device pixels and then marked with the ratio: an 80 by 80 part at ratio 2 gets a
    // 160 by 160 copy that draws at 80 by 80; the aspect ratio is not kept.
    QPixmap picture = m_picture.scaled(size() * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    picture.setDevicePixelRatio(ratio);
    scaled.insert(key, picture);
    return picture;
}

void TaggedPicture::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, scaledPicture());
}

// ---- ChannelRow ----

ChannelRow::ChannelRow(QWidget *parent, ChannelKind kind, int nameTop) : QWidget(parent), m_kind(kind)
{
    setFixedHeight(RowHeight);
    // The background spans x 12 to 342; the picture sits at (19, 12), 80 by 80, and the label at x
    // 115, with its top given by the caller.
    m_background = addPicture(QRect(12, 0, 330, RowHeight), 0, QStringLiteral("ControlCell_BG"), true);
    m_background->setObjectName(QStringLiteral("rowBackground"));
    m_picture = addPicture(QRect(19, 12, 80, 80), PictureTag, QString(), true);
    m_picture->setObjectName(QStringLiteral("channelPicture"));
    m_nameLabel = new LinkLabel(this);
    m_nameLabel->setObjectName(QStringLiteral("nameLabel"));
    m_nameLabel->setGeometry(115, nameTop, 110, 24);
    m_nameLabel->setFont(Platform::uiFont(15, true));
    m_nameLabel->setWordWrap(false);
    // The label goes through the same filter, which reports its clicks as NameTag.
    m_nameLabel->installEventFilter(this);
    refreshName();
    refreshPicture();

    nameAfterChannel(m_picture, QT_TRANSLATE_NOOP("Tavorin", "Picture of %1"));
    nameAfterChannel(m_nameLabel, QT_TRANSLATE_NOOP("Tavorin", "Rename %1"));
    AccessibleControl::of(m_nameLabel)->setActivation([this] { onPictureClicked(m_nameLabel, NameTag); });
}

void ChannelRow::setIndex(int index)
{
    m_index = index;
    channelLabelChanged();
}

QString ChannelRow::channelLabel() const
{
    // Spaces are dropped from the kind and the index counts from 1: Output at index 0 gives
    // "Output 1", or "Output 1: Pump" when named Pump.
    const QString label = QStringLiteral("%1 %2").arg(translated(kindText(m_kind)).remove(u' ')).arg(m_index + 1);
    return m_channelName.text.isEmpty() ? label : QStringLiteral("%1: %2").arg(label, m_channelName.text);
}

void ChannelRow::nameAfterChannel(QWidget *part, const char *format)
{
    // The format is translated each time the name is asked for, so a language change shows without
    // rebuilding it.
    AccessibleControl::of(part)->setNameFunction([this, format] { return translated(format).arg(channelLabel()); });
}

TaggedPicture *ChannelRow::addPicture(const QRect &box, int tag, const QString &skinName, bool clickable)
{
    auto *image = new TaggedPicture(this, box, tag, skinName);
    if (clickable) {
        // Tag 0 parts get no hand cursor or key activation, yet mouse clicks on them are still
        // reported with tag 0.
        if (tag != 0) {
            image->setCursor(Qt::PointingHandCursor);
            // Space and Enter click it as the mouse does.
            AccessibleControl::of(image)->setActivation([this, image] { onPictureClicked(image, image->tag()); });
        }
        image->installEventFilter(this);
    }
    return image;
}

QLabel *ChannelRow::addValueLabel(TaggedPicture *box, const QString &name, bool bold)
{
    auto *text = new QLabel(box);
    text->setObjectName(name);
    text->setGeometry(box->rect());
    text->setFont(Platform::uiFont(15, bold));
    text->setAlignment(Qt::AlignCenter);
    setWhiteText(text);
    return text;
}

QString ChannelRow::displayName() const
{
    return m_nameLabel->text();
}

void ChannelRow::setChannelName(const ChannelName &value)
{
    m_channelName = value;
    refreshName();
    refreshPicture();
}

void ChannelRow::refreshName()
{
    // Called again on LanguageChange, so the "No name" text follows the language.
    m_nameLabel->setText(m_channelName.text.isEmpty() ? Language::lookup(QStringLiteral("No name")) : m_channelName.text);
    channelLabelChanged();
}

void ChannelRow::refreshPicture()
{
    const QList<QPixmap> &pictures = Skin::channelPictures();
    constexpr int ChannelPictures = 12;
    // An index of 12 or more falls back to 0; if the skin list is shorter, value() yields a null
    // pixmap and nothing is painted.
    const int index = m_channelName.pictureIndex < ChannelPictures ? m_channelName.pictureIndex : 0;
    m_picture->setPicture(channelPictureName(index), pictures.value(index));
}

void ChannelRow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        refreshName();
    QWidget::changeEvent(event);
}

void ChannelRow::pointerLeft(QWidget *part)
{
    // The background and name label have no leave handling; every other watched part is a
    // TaggedPicture.
    if (part != m_background && part != m_nameLabel)
        onPictureLeft(static_cast<TaggedPicture *>(part));
}

// Turns the mouse events of the watched parts into the design's handlers:
// down, up, leave (for the pictures) and click (for every watched part).
// Qt delivers Leave only after the release when the button is held, so a
// move outside the pressed part counts as leaving it.
bool ChannelRow::eventFilter(QObject *watched, QEvent *event)
{
    auto *part = static_cast<QWidget *>(watched);
    // Every watched part other than the name label is a TaggedPicture, so the cast holds.
    auto *image = part == m_nameLabel ? nullptr : static_cast<TaggedPicture *>(part);
    // The background takes part in clicks only, not in press, release or leave calls.
    const bool pointerPart = image && image != m_background;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // A double click starts a press like a single one.
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return true;
        m_pressedPicture = part;
        m_pressedLeft = false;
        if (pointerPart)
            onPicturePressed(image);
        return true;
    case QEvent::MouseMove:
        // Reported once per press: m_pressedLeft stops repeats while the mouse keeps moving
        // outside.
        if (part == m_pressedPicture && !m_pressedLeft
            && !part->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
            m_pressedLeft = true;
            pointerLeft(part);
        }
        return true;
    case QEvent::Leave:
        pointerLeft(part);
        break;
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return true;
        // A click needs the release on the pressed part, inside it: pressing a picture, dragging
        // off and releasing outside gives a release and no click.
        const bool click = part == m_pressedPicture && part->rect().contains(mouse->position().toPoint());
        m_pressedPicture = nullptr;
        if (pointerPart)
            onPictureReleased(image);
        if (click)
            onPictureClicked(part, image ? image->tag() : NameTag);
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
