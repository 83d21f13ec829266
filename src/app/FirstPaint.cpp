/*
 * Waits for a widget's first Paint event, stops watching, then queues `then` and deletes the
 * watcher.
 */
#include "FirstPaint.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

class FirstPaintWatch : public QObject
{
public:
    // Parented to the widget, so a watcher whose widget never paints is freed with it.
    FirstPaintWatch(QWidget *widget, QObject *context, std::function<void()> then)
        : QObject(widget), m_context(context), m_then(std::move(then))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Queued: the frame this paint belongs to is flushed first.
            QMetaObject::invokeMethod(this, [this] {
                // The QPointer is null once `context` is destroyed, so `then` is skipped.
                if (m_context)
                    m_then();
                deleteLater();
            }, Qt::QueuedConnection);
        }
        // The Paint event still reaches the widget, so the first frame is drawn as usual.
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QObject> m_context;
    std::function<void()> m_then;
};

} // namespace

void afterFirstPaint(QWidget *widget, QObject *context, std::function<void()> then)
{
    new FirstPaintWatch(widget, context, std::move(then));
}
