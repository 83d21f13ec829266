#pragma once
// Runs a step once a widget has been painted for the first time and that
// frame has gone to the screen: work that would delay the first frame waits
// behind it.

#include <QObject>

#include <functional>

class QWidget;

// `then` runs once, from the event loop, after `widget`'s first paint;
// never when `context` is gone by then.
void afterFirstPaint(QWidget *widget, QObject *context, std::function<void()> then);
