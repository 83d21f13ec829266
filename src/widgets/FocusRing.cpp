/*
 * Draws a focus ring over the focused control inside one area widget. An application-wide event
 * filter switches keyboard mode on at the first key press and off at the first mouse press. Each
 * focus change rebuilds the list of widgets from the focused control up to the area, and any move,
 * resize, show, hide or property change on one of them places the ring again, clipped to what its
 * ancestors let show.
 */
#include "FocusRing.h"

#include "Skin.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QVariant>

#include <algorithm>

namespace {
// Corner radius of the outer line; the inner white line uses one less.
constexpr int Radius = 5;
const char *const RingRectProperty = "focusRingRect";
} // namespace

FocusRing::FocusRing(QWidget *area) : QWidget(area)
{
    setObjectName(QStringLiteral("focusRing"));
    // Mouse events pass through the ring to the controls beneath it, and the ring never takes the
    // focus itself.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    // An application filter sees key and mouse presses on every widget, not only on the area.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { follow(now); });
}

FocusRing::~FocusRing() = default;

bool FocusRing::isWatched(const QObject *object) const
{
    return std::any_of(m_watched.cbegin(), m_watched.cend(),
                       [object](const QPointer<QWidget> &w) { return w.data() == object; });
}

void FocusRing::follow(QWidget *focused)
{
    m_watched.clear();
    m_target = focused;
    // Scrolling, a page sliding in or a popup moving moves an ancestor,
    // not the control: the ring watches the whole line up to the window.
    for (QWidget *w = focused; w && w != parentWidget() && !w->isWindow(); w = w->parentWidget())
        m_watched.append(w);
    place();
}

QRect FocusRing::visibleRect(const QWidget *target) const
{
    const QVariant own = target->property(RingRectProperty);
    QRect area = own.isValid() ? own.toRect() : target->rect();
    // The ring sits outside the control: with Width 3 and Gap 1 a 20×10 control gives a 28×18
    // rectangle.
    area.adjust(-(Width + Gap), -(Width + Gap), Width + Gap, Width + Gap);
    QRect visible(target->mapTo(parentWidget(), area.topLeft()), area.size());
    // Each ancestor clips the rectangle to its own bounds, so a control scrolled half out of view
    // gets only its visible part ringed.
    for (const QWidget *w = target->parentWidget(); w && w != parentWidget(); w = w->parentWidget())
        visible &= QRect(w->mapTo(parentWidget(), QPoint(0, 0)), w->size());
    return visible & parentWidget()->rect();
}

void FocusRing::place()
{
    QWidget *target = m_target;
    // The ring shows only in keyboard mode, for a visible target inside the area.
    const bool showable = m_keyboard && target && target->isVisible()
                          && parentWidget()->isAncestorOf(target);
    const QRect area = showable ? visibleRect(target) : QRect();
    // An empty rectangle, or one no wider or taller than the two line widths (6 px), leaves
    // nothing inside the ring, so it is hidden.
    if (area.width() <= 2 * Width || area.height() <= 2 * Width) {
        hide();
        return;
    }
    setGeometry(area);
    show();
    // Raised every time, so controls added later never cover the ring.
    raise();
    update();
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (!m_keyboard) {
            m_keyboard = true;
            place();
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (m_keyboard) {
            m_keyboard = false;
            hide();
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::DynamicPropertyChange:
        // DynamicPropertyChange catches a new "focusRingRect"; Move and Resize of any ancestor
        // catch scrolling.
        if (m_keyboard && isWatched(watched))
            place();
        break;
    default:
        break;
    }
    // The filter never consumes an event; it only watches.
    return false;
}

void FocusRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Orange for the ring, with a white edge inside it so that it shows on
    // the skin's blues, on white popups and on pictures alike.
    const QRectF outer = QRectF(rect()).adjusted(Width / 2.0, Width / 2.0, -Width / 2.0, -Width / 2.0);
    painter.setPen(QPen(SkinColor::Orange, Width));
    painter.drawRoundedRect(outer, Radius, Radius);
    painter.setPen(QPen(Qt::white, 1));
    // The white line is inset a further half width plus half a pixel, so it lies just inside the
    // orange line.
    painter.drawRoundedRect(outer.adjusted(Width / 2.0 + 0.5, Width / 2.0 + 0.5, -Width / 2.0 - 0.5,
                                           -Width / 2.0 - 0.5),
                            Radius - 1, Radius - 1);
}
