#pragma once
// Mouse gestures on one part of a panel row, delivered the way Qt delivers
// them to the part under the pointer.

#include "ChannelRow.h"

#include <QMouseEvent>
#include <QTest>

inline QWidget *part(QWidget *row, const QString &name)
{
    auto *found = row->findChild<QWidget *>(name);
    if (!found)
        qFatal("row has no part %s", qPrintable(name));
    return found;
}

inline QString pictureOf(QWidget *row, const QString &name)
{
    return static_cast<TaggedPicture *>(part(row, name))->pictureName();
}

inline void press(QWidget *widget) { QTest::mousePress(widget, Qt::LeftButton); }
inline void release(QWidget *widget) { QTest::mouseRelease(widget, Qt::LeftButton); }
inline void click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton); }

// Moving off the part with the button still held.
inline void dragOff(QWidget *widget)
{
    const QPointF outside(widget->width() + 5, widget->height() / 2);
    QMouseEvent move(QEvent::MouseMove, outside, widget->mapToGlobal(outside), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

// The release of a press that was dragged off the part.
inline void releaseOutside(QWidget *widget)
{
    QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(widget->width() + 5, 1));
}

inline void leave(QWidget *widget)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}
