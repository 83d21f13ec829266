/*
 * Runs a callback once, just after a widget's first paint. An event filter parented to the widget
 * waits for that paint, queues the call and then deletes itself.
 */
#include "untFirstPaint.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

class TFirstPaintWatch : public QObject
{
public:
    TFirstPaintWatch(QWidget *widget, QObject *context, std::function<void()> then)
        : QObject(widget), FContext(context), FThen(std::move(then))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            // Removed at the first paint, so the callback is queued only once.
            watched->removeEventFilter(this);
            // Queued: the frame this paint belongs to is flushed first.
            QMetaObject::invokeMethod(this, [this] {
                // Skipped when the context object was destroyed in the meantime.
                if (FContext)
                    FThen();
                deleteLater();
            }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QObject> FContext;
    std::function<void()> FThen;
};

} // namespace

void AfterFirstPaint(QWidget *widget, QObject *context, std::function<void()> then)
{
    new TFirstPaintWatch(widget, context, std::move(then));
}
