/*
 * Loads skin SVG pictures by case-insensitive name into a process-wide pixmap cache. Skin::pixmap
 * checks the cache first, then takes a picture that Skin::prepare is drawing on a pool thread,
 * waiting if needed, and otherwise renders the SVG on the calling thread. prepare gives each new
 * name one shared future and fulfils them in order in one pool task. load fills the cache with the
 * fixed shared names and twelve channel pictures; unload waits for pending drawing and empties
 * every store. The rest apply pictures and colours to widgets.
 */
#include "Skin.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QThreadPool>
#include <QWidget>

#include <future>
#include <memory>

namespace {

// Lower-case picture name -> resource path, read once from :/skin.
const QHash<QString, QString> &skinFiles()
{
    // The lambda runs on the first call only; the name list then stays fixed for the run.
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
    // Before a QGuiApplication exists the ratio is 1.
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

// Drawn at the screen's pixel ratio so that stretched pictures stay sharp;
// into an image, which unlike a pixmap may be drawn on any thread.
QImage renderSvg(const QString &path, qreal ratio)
{
    QSvgRenderer renderer(path);
    // An SVG that cannot be read gives a null image, which becomes an empty pixmap.
    if (!renderer.isValid())
        return {};
    const QSize size = renderer.defaultSize();
    // Example: a 40 by 20 SVG at ratio 2 gives an 80 by 40 image that reports a logical size of 40
    // by 20.
    QImage picture(size * ratio, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    // The image starts with undefined pixels, so it is cleared to transparent before drawing.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    renderer.render(&painter, QRectF(QPointF(0, 0), size));
    return picture;
}

// Pictures being drawn by Skin::prepare, by lower-case name; each is waited
// for alone, so the first ones needed do not wait for the last.
QHash<QString, std::shared_future<QImage>> &preparedPictures()
{
    static QHash<QString, std::shared_future<QImage>> pending;
    return pending;
}

// Moves a prepared picture into the cache once drawn; false when none was
// being prepared under `key`.
bool takePreparedPicture(const QString &key)
{
    const auto pending = preparedPictures().find(key);
    if (pending == preparedPictures().end())
        return false;
    // get blocks until the pool task has set this picture's promise. The image is copied out
    // before erase removes the entry.
    const QImage picture = pending->get();
    preparedPictures().erase(pending);
    // A failed drawing adds no cache entry; Skin::pixmap then returns the empty value from
    // cache.value.
    if (!picture.isNull())
        pictureCache().insert(key, QPixmap::fromImage(picture));
    return true;
}

// Paints a picture stretched over its widget before the widget paints itself.
class PictureFill : public QObject {
public:
    PictureFill(QWidget *target, const QPixmap &picture) : QObject(target), m_picture(picture)
    {
        setObjectName(QStringLiteral("pictureFill"));
        // The target is the parent, so the filter is deleted with its widget.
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
        // Returning false lets the widget's own paint run after, on top of the picture.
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
    // This may block while a pool thread finishes drawing this picture.
    if (takePreparedPicture(key))
        return cache.value(key);
    const QString path = skinFiles().value(key);
    if (path.isEmpty())
        return {};
    // Drawn on the calling thread at the current screen ratio. Even an empty result is cached, so
    // a broken SVG is not read again.
    const QPixmap picture = QPixmap::fromImage(renderSvg(path, screenRatio()));
    cache.insert(key, picture);
    return picture;
}

void prepare(const QStringList &names)
{
    QStringList keys;
    std::vector<std::promise<QImage>> drawn;
    for (const QString &name : names) {
        const QString key = name.toLower();
        // Names already cached, already pending or repeated in this call are skipped, so each key
        // has one promise.
        if (pictureCache().contains(key) || preparedPictures().contains(key) || keys.contains(key))
            continue;
        keys.append(key);
        drawn.emplace_back();
        // The future is registered before the task starts, so a Skin::pixmap call right after
        // prepare waits for it instead of drawing the picture a second time.
        preparedPictures().insert(key, drawn.back().get_future().share());
    }
    if (keys.isEmpty())
        return;
    // The skin's file list is read there too: listing it takes a while.
    // The pool is waited for when the application ends.
    QThreadPool::globalInstance()->start(
        [keys, drawn = std::make_shared<std::vector<std::promise<QImage>>>(std::move(drawn)),
         ratio = screenRatio()] {
            // Keys and promises share indexes and are fulfilled in order, so the first names in
            // the list are ready first.
            for (int i = 0; i < keys.size(); ++i) {
                const QString path = skinFiles().value(keys.at(i));
                (*drawn)[i].set_value(path.isEmpty() ? QImage() : renderSvg(path, ratio));
            }
        });
}

void load()
{
    // The results are discarded; the calls are made only to fill the cache.
    for (const QString &name : sharedPictureNames())
        Skin::pixmap(name);
    QList<QPixmap> &channels = ctrlListStore();
    // Cleared first, so a second load does not append a second set of channel pictures.
    channels.clear();
    for (int i = 0; i < ChannelPictureCount; ++i)
        channels.append(Skin::pixmap(QStringLiteral("Device_img%1").arg(i)));
}

void unload()
{
    // Drawing still under way ends here: nothing from before the unload outlives it.
    for (const std::shared_future<QImage> &picture : std::as_const(preparedPictures()))
        picture.wait();
    preparedPictures().clear();
    // Empties channelPictures; Skin::pixmap refills the cache on demand, but the channel list
    // refills only through load.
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
        // clear also removes any text the label showed.
        control->clear();
        return;
    }
    control->setScaledContents(true);
    control->setPixmap(picture);
}

void fillWithPicture(QWidget *rect, const QString &name)
{
    const QPixmap picture = Skin::pixmap(name);
    // The existing filter is found by object name among direct children only, so repeated calls
    // reuse one PictureFill per widget.
    auto *fill = dynamic_cast<PictureFill *>(
        rect->findChild<QObject *>(QStringLiteral("pictureFill"), Qt::FindDirectChildrenOnly));
    // Deleting the filter stops the picture fill; when no fill exists, fill is null and the delete
    // does nothing.
    if (picture.isNull())
        delete fill;
    else if (fill)
        fill->setPicture(picture);
    else
        new PictureFill(rect, picture);
    // Repaints, so the new or removed picture shows without waiting for another paint.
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
    // Without auto-fill the palette's Window colour would not be painted behind the widget.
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
    // The viewport and its rows paint no background, so the parent's background shows through.
    list->viewport()->setAutoFillBackground(false);
    if (QWidget *rows = list->widget())
        rows->setAutoFillBackground(false);
}

} // namespace Skin
