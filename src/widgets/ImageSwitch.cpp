#include "ImageSwitch.h"

#include "Platform.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

ImageSwitch::ImageSwitch(QWidget *AOwner, const QPixmap &ABit_ON, const QPixmap &ABit_HL,
                           const QPixmap &ABit_OFF, int ALeft, int ATop, int AWidth, int AHeight)
    : QWidget(AOwner), m_onPicture(ABit_ON), m_pressedPicture(ABit_HL), m_offPicture(ABit_OFF),
      m_captionLabel(new QLabel(this))
{
    showPicture(m_offPicture);
    setGeometry(ALeft, ATop, AWidth, AHeight);
    setCursor(Qt::PointingHandCursor);

    QFont font(Platform::UiFontFamily);
    font.setBold(true);
    m_captionLabel->setFont(font);
    m_captionLabel->setGeometry(0, 0, AWidth, AHeight);
    m_captionLabel->setAlignment(Qt::AlignCenter);
    m_captionLabel->setWordWrap(false);
    m_captionLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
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
    m_on = value;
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
    if (m_clickable)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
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
    m_pressed = event->button() == Qt::LeftButton;
    if (m_clickable && !m_pressedPicture.isNull())
        showPicture(m_pressedPicture);
}

// Releasing the button changes no picture by itself; only a completed click
// (press and release inside the control) does, through isON.
void ImageSwitch::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton
                       && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (!click || !m_clickable)
        return;
    setOn(m_flipsOnClick ? !m_on : m_on);
    emit clicked(this);
}

void ImageSwitch::leaveEvent(QEvent *)
{
    if (m_clickable && !statePicture().isNull())
        showPicture(statePicture());
}
