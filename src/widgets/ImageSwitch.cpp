/*
 * A clickable picture widget that holds an on/off state. It paints its current picture stretched
 * over itself, with a centred bold caption label on top. A mouse press shows the pressed picture.
 * A left press released inside the control runs click, which sets the state through setOn and
 * emits clicked. Leaving the control puts the state's picture back. The same click is the
 * accessible activation, so keyboard and screen-reader activation take the mouse's path.
 * setClickable adds or removes that activation together with the pointing cursor.
 */
#include "ImageSwitch.h"

#include "AccessibleControl.h"
#include "Platform.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

ImageSwitch::ImageSwitch(QWidget *parent, const QPixmap &onPicture, const QPixmap &pressedPicture,
                           const QPixmap &offPicture, int left, int top, int width, int height)
    : QWidget(parent), m_onPicture(onPicture), m_pressedPicture(pressedPicture), m_offPicture(offPicture),
      m_captionLabel(new QLabel(this))
{
    // m_on starts false, so the switch opens on the off picture without going through setOn.
    showPicture(m_offPicture);
    setGeometry(left, top, width, height);
    setCursor(Qt::PointingHandCursor);

    QFont font(Platform::UiFontFamily);
    font.setBold(true);
    m_captionLabel->setFont(font);
    m_captionLabel->setGeometry(0, 0, width, height);
    m_captionLabel->setAlignment(Qt::AlignCenter);
    m_captionLabel->setWordWrap(false);
    // The label covers the whole control, so without this it would take the clicks meant for the
    // switch's own mouse handlers.
    m_captionLabel->setAttribute(Qt::WA_TransparentForMouseEvents);

    // A toggle button to the keyboard and to screen readers, named by its
    // caption unless its owner names it.
    AccessibleControl *access = AccessibleControl::of(this);
    // The accessible checked state is read live from m_on, so setOn only has to announce changes.
    access->setChecked([this] { return m_on; });
    access->setActivation([this] { click(); });
}

void ImageSwitch::click()
{
    // With flipsOnClick false, setOn gets the current value: nothing is announced, but the state
    // picture is shown again, replacing the pressed one.
    setOn(m_flipsOnClick ? !m_on : m_on);
    emit clicked(this);
}

const QPixmap &ImageSwitch::statePicture() const
{
    return m_on ? m_onPicture : m_offPicture;
}

void ImageSwitch::showPicture(const QPixmap &picture)
{
    m_shown = picture;
    update();
}

void ImageSwitch::setOn(bool value)
{
    const bool changed = value != m_on;
    m_on = value;
    if (changed)
        AccessibleControl::announceChecked(this);
    // When the new state has no picture, the state is still stored and announced, but the shown
    // picture and the caption colour stay as they were.
    if (statePicture().isNull())
        return;
    showPicture(statePicture());
    QPalette palette = m_captionLabel->palette();
    palette.setColor(QPalette::WindowText, m_on ? Qt::white : Qt::black);
    m_captionLabel->setPalette(palette);
}

void ImageSwitch::setClickable(bool value)
{
    if (value == m_clickable)
        return;
    m_clickable = value;
    if (m_clickable) {
        setCursor(Qt::PointingHandCursor);
        AccessibleControl::of(this)->setActivation([this] { click(); });
    } else {
        unsetCursor();
        // Shown only: no stop of its own on the way through the window.
        AccessibleControl::of(this)->setActivation({});
    }
}

void ImageSwitch::paintEvent(QPaintEvent *)
{
    if (m_shown.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), m_shown);
}

void ImageSwitch::mousePressEvent(QMouseEvent *event)
{
    // Only a left press arms a completed click; any other button disarms it.
    m_pressed = event->button() == Qt::LeftButton;
    if (m_clickable && !m_pressedPicture.isNull())
        showPicture(m_pressedPicture);
}

// Releasing the button changes no picture by itself; only a completed click
// (press and release inside the control) does, through isON.
void ImageSwitch::mouseReleaseEvent(QMouseEvent *event)
{
    // position() is in widget coordinates, so rect().contains means the release happened over the
    // control itself.
    const bool completed = m_pressed && event->button() == Qt::LeftButton
                           && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (!completed || !m_clickable)
        return;
    click();
}

void ImageSwitch::leaveEvent(QEvent *)
{
    // Leaving while pressed restores the state picture; a later release outside then does nothing.
    if (m_clickable && !statePicture().isNull())
        showPicture(statePicture());
}
