#include "Skin.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QSet>
#include <QSvgRenderer>
#include <QThreadPool>
#include <QWidget>

#include <future>
#include <memory>

namespace {

// Lower-case picture name -> resource path, read once from :/skin.
const QHash<QString, QString> &skinFiles()
{
    static const QHash<QString, QString> files = [] {
        QHash<QString, QString> found;
        const QDir skin(QStringLiteral(":/skin"));
        const QStringList entries = skin.entryList({QStringLiteral("*.svg")}, QDir::Files);
        for (const QString &file : entries)
            found.insert(QFileInfo(file).completeBaseName().toLower(), skin.filePath(file));
        return found;
    }();
    return files;
}

QHash<QString, QPixmap> &pictureCache()
{
    static QHash<QString, QPixmap> cache;
    return cache;
}

QList<QPixmap> &ctrlListStore()
{
    static QList<QPixmap> images;
    return images;
}

qreal screenRatio()
{
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

// Drawn at the screen's pixel ratio so that stretched pictures stay sharp;
// into an image, which unlike a pixmap may be drawn on any thread.
QImage renderSvg(const QString &path, qreal ratio)
{
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    const QSize size = renderer.defaultSize();
    QImage picture(size * ratio, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    renderer.render(&painter, QRectF(QPointF(0, 0), size));
    return picture;
}

// Pictures being drawn by Skin::prepare, by lower-case name.
using PreparedPictures = QHash<QString, QImage>;
struct Preparation {
    QSet<QString> names;
    std::future<PreparedPictures> pictures;
};

Preparation &preparation()
{
    static Preparation pending;
    return pending;
}

void takePreparedPictures()
{
    Preparation &pending = preparation();
    if (!pending.pictures.valid())
        return;
    const PreparedPictures pictures = pending.pictures.get();
    pending.names.clear();
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it)
        pictureCache().insert(it.key(), QPixmap::fromImage(it.value()));
}

// Paints a picture stretched over its widget before the widget paints itself.
class PictureFill : public QObject {
public:
    PictureFill(QWidget *target, const QPixmap &picture) : QObject(target), m_picture(picture)
    {
        setObjectName(QStringLiteral("pictureFill"));
        target->installEventFilter(this);
    }
    void setPicture(const QPixmap &picture) { m_picture = picture; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            auto *widget = static_cast<QWidget *>(watched);
            QPainter painter(widget);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(widget->rect(), m_picture);
        }
        return false;
    }

private:
    QPixmap m_picture;
};

const QStringList &sharedPictureNames()
{
    static const QStringList names = {
        QStringLiteral("Close_E"), QStringLiteral("Close_N"), QStringLiteral("Close_HL"),
        QStringLiteral("Button_N"), QStringLiteral("Button_HL"),
        QStringLiteral("MainSettingBG_N"), QStringLiteral("MainSettingBG_S"),
        QStringLiteral("Alarm_ON"), QStringLiteral("Alarm_HL"), QStringLiteral("Alarm_OFF"),
        QStringLiteral("Del_N"), QStringLiteral("Del_HL"),
        QStringLiteral("TaskWeek_HL"), QStringLiteral("TaskWeek_N"), QStringLiteral("Transparent"),
        QStringLiteral("WifiOffLine"), QStringLiteral("WifiOnLine"),
        QStringLiteral("NetOffLine"), QStringLiteral("NetOnLine"),
        QStringLiteral("DeviceCell_N"), QStringLiteral("DeviceCell_S"),
        QStringLiteral("LoginBtn_N"), QStringLiteral("LoginBtn_HL"),
    };
    return names;
}

constexpr int ChannelPictureCount = 12;

} // namespace

namespace Skin {

QPixmap pixmap(const QString &name)
{
    const QString key = name.toLower();
    QHash<QString, QPixmap> &cache = pictureCache();
    if (const auto cached = cache.constFind(key); cached != cache.constEnd())
        return *cached;
    const QString path = skinFiles().value(key);
    if (path.isEmpty())
        return {};
    if (preparation().names.contains(key)) {
        takePreparedPictures();
        return cache.value(key);
    }
    const QPixmap picture = QPixmap::fromImage(renderSvg(path, screenRatio()));
    cache.insert(key, picture);
    return picture;
}

void prepare(const QStringList &names)
{
    takePreparedPictures();
    QList<std::pair<QString, QString>> files;
    for (const QString &name : names) {
        const QString key = name.toLower();
        const QString path = skinFiles().value(key);
        if (!path.isEmpty() && !pictureCache().contains(key))
            files.append({key, path});
    }
    auto drawn = std::make_shared<std::promise<PreparedPictures>>();
    Preparation &pending = preparation();
    pending.pictures = drawn->get_future();
    for (const auto &file : std::as_const(files))
        pending.names.insert(file.first);
    // The pool is waited for when the application ends.
    QThreadPool::globalInstance()->start([drawn, files, ratio = screenRatio()] {
        PreparedPictures pictures;
        for (const auto &[key, path] : files)
            pictures.insert(key, renderSvg(path, ratio));
        drawn->set_value(pictures);
    });
}

void load()
{
    for (const QString &name : sharedPictureNames())
        Skin::pixmap(name);
    QList<QPixmap> &channels = ctrlListStore();
    channels.clear();
    for (int i = 0; i < ChannelPictureCount; ++i)
        channels.append(Skin::pixmap(QStringLiteral("Device_img%1").arg(i)));
}

void unload()
{
    takePreparedPictures();
    ctrlListStore().clear();
    pictureCache().clear();
}

const QList<QPixmap> &channelPictures()
{
    return ctrlListStore();
}

void showPicture(QLabel *control, const QString &name)
{
    const QPixmap picture = Skin::pixmap(name);
    if (picture.isNull()) {
        control->clear();
        return;
    }
    control->setScaledContents(true);
    control->setPixmap(picture);
}

void fillWithPicture(QWidget *rect, const QString &name)
{
    const QPixmap picture = Skin::pixmap(name);
    auto *fill = dynamic_cast<PictureFill *>(
        rect->findChild<QObject *>(QStringLiteral("pictureFill"), Qt::FindDirectChildrenOnly));
    if (picture.isNull())
        delete fill;
    else if (fill)
        fill->setPicture(picture);
    else
        new PictureFill(rect, picture);
    rect->update();
}

QPixmap loadPixmap(const QString &name)
{
    return Skin::pixmap(name);
}

void fillColor(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void setTextColor(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

void makeTransparentList(QScrollArea *list)
{
    list->setFrameShape(QFrame::NoFrame);
    list->viewport()->setAutoFillBackground(false);
    if (QWidget *rows = list->widget())
        rows->setAutoFillBackground(false);
}

} // namespace Skin
