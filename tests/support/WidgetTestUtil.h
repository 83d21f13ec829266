#pragma once
// Small helpers for widget tests: pointer enter/leave events and picture
// comparison by content.

#include <QCoreApplication>
#include <QEnterEvent>
#include <QPixmap>
#include <QWidget>

inline void sendEnter(QWidget *widget)
{
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(widget, &enter);
}

inline void sendLeave(QWidget *widget)
{
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &leave);
}

// True when both pictures exist and hold the same pixels.
inline bool samePicture(const QPixmap &a, const QPixmap &b)
{
    return !a.isNull() && !b.isNull() && a.toImage() == b.toImage();
}
