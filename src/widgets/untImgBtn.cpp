/*
 * A label showing one of three pixmaps by mouse state, with a caption on top that lets the mouse
 * pass through. It rests on the normal picture and shows the highlight while pressed. A left
 * release inside the label emits clicked.
 */
#include "untImgBtn.h"

#include "untPlatform.h"

#include <QMouseEvent>

TImageButton::TImageButton(QWidget *AOwner, const QPixmap &ABit_E, const QPixmap &ABit_N,
                           const QPixmap &ABit_HL, int ALeft, int ATop, int AWidth, int AHeight)
    : QLabel(AOwner), FBit_E(ABit_E), FBit_N(ABit_N), FBit_HL(ABit_HL), FLbl_Text(new QLabel(this))
{
    setScaledContents(true);
    setPixmap(FBit_N);
    setGeometry(ALeft, ATop, AWidth, AHeight);

    // The caption is inset 5 px from each side of the button.
    FLbl_Text->setGeometry(5, 0, AWidth - 10, AHeight);
    FLbl_Text->setFont(QFont(UiFontFamily));
    FLbl_Text->setAlignment(Qt::AlignCenter);
    FLbl_Text->setWordWrap(false);
    // The caption is part of the button: clicks on it belong to the button.
    FLbl_Text->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TImageButton::mousePressEvent(QMouseEvent *event)
{
    setPixmap(FBit_HL);
    // Accepting the press keeps it from reaching the parent widget.
    event->accept();
}

void TImageButton::mouseReleaseEvent(QMouseEvent *event)
{
    setPixmap(FBit_N);
    // A release outside the button restores the normal picture but emits nothing; button() is the
    // button that was released.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void TImageButton::enterEvent(QEnterEvent *)
{
    // Entering shows the highlight picture, but only when an enter pixmap was given.
    if (!FBit_E.isNull())
        setPixmap(FBit_HL);
}

void TImageButton::leaveEvent(QEvent *)
{
    setPixmap(FBit_N);
}
