/*
 * A spinner of twelve fading spokes: a timer moves the bright spoke on by one every 80 ms, so a
 * full turn takes 960 ms, and each tick repaints.
 */
#include "untBusyIndicator.h"

#include <QPainter>

namespace {
constexpr int Spokes = 12;
constexpr int StepMs = 80;
} // namespace

TBusyIndicator::TBusyIndicator(QWidget *parent) : QWidget(parent)
{
    FTimer.setInterval(StepMs);
    connect(&FTimer, &QTimer::timeout, this, [this] {
        FAngle = (FAngle + 1) % Spokes;
        update();
    });
    // Clicks pass through the spinner to whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TBusyIndicator::setAnimating(bool on)
{
    if (on)
        FTimer.start();
    else
        FTimer.stop();
    // Repaints at once, so stopping clears the spokes right away.
    update();
}

void TBusyIndicator::paintEvent(QPaintEvent *)
{
    if (!isAnimating())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = qMin(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    const qreal outer = side / 2.0 - 2;
    const qreal inner = outer * 0.5;
    for (int i = 0; i < Spokes; ++i) {
        // The spoke at FAngle is brightest; the others fade behind it.
        const int age = (FAngle - i + Spokes) % Spokes;
        QColor colour(Qt::white);
        colour.setAlphaF(1.0 - age / double(Spokes));
        painter.setPen(QPen(colour, qMax(2.0, side / 16.0), Qt::SolidLine, Qt::RoundCap));
        painter.save();
        painter.rotate(i * 360.0 / Spokes);
        painter.drawLine(QPointF(0, -inner), QPointF(0, -outer));
        painter.restore();
    }
}
