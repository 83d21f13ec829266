/*
 * Provides the parts every channel row is built from: TCtrlImage paints a skin picture stretched
 * to its box, and TIOTCtrlRow lays out the row's background, channel picture and name label and
 * watches their mouse events. The row's eventFilter turns those events into partDown, partUp,
 * partClick and partLeave, tracking the pressed part so that only a press and release on the same
 * part make a click. The name and picture come from the stored IO name and are refreshed when it
 * or the language changes.
 */
#include "untIOTCtrlRow.h"

#include "untLang.h"
#include "untPlatform.h"
#include "untSkin.h"
#include "untUnderLineLbl.h"

#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int NameTag = 2;
constexpr int PictureTag = 3;

QString channelPictureName(int index)
{
    return QStringLiteral("Device_img%1").arg(index);
}

} // namespace

void SetWhiteText(QLabel *label)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
}

// ---- TCtrlImage ----

TCtrlImage::TCtrlImage(QWidget *AOwner, const QRect &box, int ATag, const QString &skinName)
    : QWidget(AOwner), FTag(ATag)
{
    setGeometry(box);
    // An empty skin name leaves the picture null, and paintEvent then draws nothing.
    if (!skinName.isEmpty())
        setPicture(skinName);
}

void TCtrlImage::setPicture(const QString &skinName)
{
    setPicture(skinName, SkinPixmap(skinName));
}

void TCtrlImage::setPicture(const QString &name, const QPixmap &picture)
{
    FPictureName = name;
    FPicture = picture;
    update();
}

// Every row shows the same few pictures at the same few sizes: each is scaled
// once and shared, so painting a row is a plain copy.
QPixmap TCtrlImage::scaledPicture() const
{
    // The cache is static and never trimmed, and holds one pixmap for each pair of picture and box
    // size.
    static QHash<std::pair<qint64, QSize>, QPixmap> scaled;
    const auto key = std::pair{FPicture.cacheKey(), size()};
    if (const auto found = scaled.constFind(key); found != scaled.constEnd())
        return *found;
    const qreal ratio = FPicture.devicePixelRatio();
    // Scaled in device pixels and stretched to the box: an 80 by 80 box at ratio 2 gives a 160 by
    // 160 pixmap drawn back at 80 by 80.
    QPixmap picture = FPicture.scaled(size() * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    picture.setDevicePixelRatio(ratio);
    scaled.insert(key, picture);
    return picture;
}

void TCtrlImage::paintEvent(QPaintEvent *)
{
    if (FPicture.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, scaledPicture());
}

// ---- TIOTCtrlRow ----

TIOTCtrlRow::TIOTCtrlRow(QWidget *AOwner, int nameTop) : QWidget(AOwner)
{
    setFixedHeight(RowHeight);
    // The background is watched for clicks but, with tag 0, gets no hand cursor; its clicks report
    // tag 0.
    FImg_Back = addImage(QRect(12, 0, 330, RowHeight), 0, QStringLiteral("ControlCell_BG"), true);
    FImg_Back->setObjectName(QStringLiteral("Img_Back"));
    FImg_Img = addImage(QRect(19, 12, 80, 80), PictureTag, QString(), true);
    FImg_Img->setObjectName(QStringLiteral("Img_Img"));
    FLbl_Name = new TUnderLineLbl(this);
    FLbl_Name->setObjectName(QStringLiteral("Lbl_Name"));
    FLbl_Name->setGeometry(115, nameTop, 110, 24);
    FLbl_Name->setFont(UiFont(15, true));
    FLbl_Name->setWordWrap(false);
    FLbl_Name->installEventFilter(this);
    refreshName();
    refreshPicture();
}

TCtrlImage *TIOTCtrlRow::addImage(const QRect &box, int tag, const QString &skinName, bool clickable)
{
    auto *image = new TCtrlImage(this, box, tag, skinName);
    if (clickable) {
        if (tag != 0)
            image->setCursor(Qt::PointingHandCursor);
        // Only watched images reach eventFilter, so an image that is not clickable gets no press,
        // release or click handling.
        image->installEventFilter(this);
    }
    return image;
}

QLabel *TIOTCtrlRow::addBoxText(TCtrlImage *box, const QString &name, bool bold)
{
    auto *text = new QLabel(box);
    text->setObjectName(name);
    text->setGeometry(box->rect());
    text->setFont(UiFont(15, bold));
    text->setAlignment(Qt::AlignCenter);
    SetWhiteText(text);
    return text;
}

QString TIOTCtrlRow::CtrlName() const
{
    return FLbl_Name->text();
}

// The argument is not used: the shown name always comes from FIOName.
void TIOTCtrlRow::setCtrlName(const QString &)
{
    refreshName();
}

void TIOTCtrlRow::setIOName(const TIOName &value)
{
    FIOName = value;
    refreshName();
    refreshPicture();
}

void TIOTCtrlRow::refreshName()
{
    FLbl_Name->setText(FIOName.Name.isEmpty() ? LangTrans(QStringLiteral("No name")) : FIOName.Name);
}

void TIOTCtrlRow::refreshPicture()
{
    const QList<QPixmap> &pictures = CtrlListImgs();
    constexpr int ChannelPictures = 12;
    // Picture types 12 and over fall back to picture 0; a list shorter than the index gives a null
    // pixmap, which draws nothing.
    const int index = FIOName.CtrlType < ChannelPictures ? FIOName.CtrlType : 0;
    FImg_Img->setPicture(channelPictureName(index), pictures.value(index));
}

void TIOTCtrlRow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        refreshName();
    QWidget::changeEvent(event);
}

void TIOTCtrlRow::pointerLeft(QWidget *part)
{
    if (part != FImg_Back && part != FLbl_Name)
        partLeave(static_cast<TCtrlImage *>(part));
}

// Turns the mouse events of the watched parts into the design's handlers:
// down, up, leave (for the pictures) and click (for every watched part).
// Qt delivers Leave only after the release when the button is held, so a
// move outside the pressed part counts as leaving it.
bool TIOTCtrlRow::eventFilter(QObject *watched, QEvent *event)
{
    auto *part = static_cast<QWidget *>(watched);
    // Every watched object is an image or the name label, so any part that is not the label is an
    // image.
    auto *image = part == FLbl_Name ? nullptr : static_cast<TCtrlImage *>(part);
    const bool pointerPart = image && image != FImg_Back;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // A double click counts as a fresh press, so quick clicks are not lost.
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return true;
        FPressedPart = part;
        FPressedLeft = false;
        if (pointerPart)
            partDown(image);
        return true;
    case QEvent::MouseMove:
        // Only the first move out of the pressed part reports a leave; moving back in reports
        // nothing.
        if (part == FPressedPart && !FPressedLeft
            && !part->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
            FPressedLeft = true;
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
        // A press that moved out and back still clicks if it is released inside the part it
        // started on.
        const bool click = part == FPressedPart && part->rect().contains(mouse->position().toPoint());
        FPressedPart = nullptr;
        if (pointerPart)
            partUp(image);
        if (click)
            partClick(part, image ? image->Tag() : NameTag);
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
