#include "ImageButton.h"

#include "Platform.h"

#include <QMouseEvent>

ImageButton::ImageButton(QWidget *AOwner, const QPixmap &ABit_E, const QPixmap &ABit_N,
                           const QPixmap &ABit_HL, int ALeft, int ATop, int AWidth, int AHeight)
    : QLabel(AOwner), m_hoverPicture(ABit_E), m_normalPicture(ABit_N), m_pressedPicture(ABit_HL), m_caption(new QLabel(this))
{
    setScaledContents(true);
    setPixmap(m_normalPicture);
    setGeometry(ALeft, ATop, AWidth, AHeight);

    m_caption->setGeometry(5, 0, AWidth - 10, AHeight);
    m_caption->setFont(QFont(Platform::UiFontFamily));
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setWordWrap(false);
    // The caption is part of the button: clicks on it belong to the button.
    m_caption->setAttribute(Qt::WA_TransparentForMouseEvents);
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
