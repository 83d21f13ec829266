#include "ImageButton.h"

#include "AccessibleControl.h"
#include "Platform.h"

#include <QMouseEvent>

ImageButton::ImageButton(QWidget *parent, const QPixmap &hoverPicture, const QPixmap &normalPicture,
                           const QPixmap &pressedPicture, int left, int top, int width, int height)
    : QLabel(parent), m_hoverPicture(hoverPicture), m_normalPicture(normalPicture), m_pressedPicture(pressedPicture), m_caption(new QLabel(this))
{
    setScaledContents(true);
    setPixmap(m_normalPicture);
    setGeometry(left, top, width, height);

    m_caption->setGeometry(5, 0, width - 10, height);
    m_caption->setFont(QFont(Platform::UiFontFamily));
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setWordWrap(false);
    // The caption is part of the button: clicks on it belong to the button.
    m_caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A button to the keyboard and to screen readers too; one without a
    // caption is named by its owner.
    AccessibleControl::of(this)->setActivation([this] { emit clicked(); });
}

void ImageButton::mousePressEvent(QMouseEvent *event)
{
    setPixmap(m_pressedPicture);
    event->accept();
}

void ImageButton::mouseReleaseEvent(QMouseEvent *event)
{
    setPixmap(m_normalPicture);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void ImageButton::enterEvent(QEnterEvent *)
{
    if (!m_hoverPicture.isNull())
        setPixmap(m_pressedPicture);
}

void ImageButton::leaveEvent(QEvent *)
{
    setPixmap(m_normalPicture);
}
