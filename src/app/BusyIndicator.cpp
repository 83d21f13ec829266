/*
 * Draws twelve spokes around the widget's centre, the one at m_angle brightest. A timer steps
 * m_angle every 80 ms and asks for a repaint. While the timer is stopped, nothing is drawn.
 */
#include "BusyIndicator.h"

#include <QPainter>

namespace {
constexpr int Spokes = 12;
constexpr int StepMs = 80;
} // namespace

BusyIndicator::BusyIndicator(QWidget *parent) : QWidget(parent)
{
    m_timer.setInterval(StepMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 1) % Spokes;
        update();
    });
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BusyIndicator::setAnimating(bool on)
{
    if (on)
        m_timer.start();
    else
        m_timer.stop();
    // The repaint after a stop clears the spokes, because paintEvent draws nothing once the timer
    // is inactive.
    update();
}

void BusyIndicator::paintEvent(QPaintEvent *)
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
        // The spoke at m_angle is brightest; the others fade behind it.
        const int age = (m_angle - i + Spokes) % Spokes;
        QColor colour(Qt::white);
        colour.setAlphaF(1.0 - age / double(Spokes));
        painter.setPen(QPen(colour, qMax(2.0, side / 16.0), Qt::SolidLine, Qt::RoundCap));
        painter.save();
        painter.rotate(i * 360.0 / Spokes);
        painter.drawLine(QPointF(0, -inner), QPointF(0, -outer));
        painter.restore();
    }
}
