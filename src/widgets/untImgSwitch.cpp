/*
 * A switch widget that paints its current picture itself, stretched over the widget, under a
 * centred bold caption. The ON and OFF pictures follow the stored state. A press shows the
 * highlight picture. A completed left click goes through setisON, which either flips or keeps the
 * state, and then emits OnSwhClick. Leaving the widget shows the state's picture again.
 */
#include "untImgSwitch.h"

#include "untPlatform.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

TImageSwitch::TImageSwitch(QWidget *AOwner, const QPixmap &ABit_ON, const QPixmap &ABit_HL,
                           const QPixmap &ABit_OFF, int ALeft, int ATop, int AWidth, int AHeight)
    : QWidget(AOwner), FBit_ON(ABit_ON), FBit_HL(ABit_HL), FBit_OFF(ABit_OFF),
      FLbl_Text(new QLabel(this))
{
    // FisON starts false, so the OFF picture is shown first.
    showPicture(FBit_OFF);
    setGeometry(ALeft, ATop, AWidth, AHeight);
    setCursor(Qt::PointingHandCursor);

    QFont font(UiFontFamily);
    font.setBold(true);
    FLbl_Text->setFont(font);
    FLbl_Text->setGeometry(0, 0, AWidth, AHeight);
    FLbl_Text->setAlignment(Qt::AlignCenter);
    FLbl_Text->setWordWrap(false);
    FLbl_Text->setAttribute(Qt::WA_TransparentForMouseEvents);
}

const QPixmap &TImageSwitch::statePicture() const
{
    return FisON ? FBit_ON : FBit_OFF;
}

void TImageSwitch::showPicture(const QPixmap &picture)
{
    FShown = picture;
    update();
}

void TImageSwitch::setisON(bool value)
{
    FisON = value;
    // The state is stored even when its picture is null; the shown picture and the caption colour
    // then stay as they were.
    if (statePicture().isNull())
        return;
    showPicture(statePicture());
    QPalette palette = FLbl_Text->palette();
    palette.setColor(QPalette::WindowText, FisON ? Qt::white : Qt::black);
    FLbl_Text->setPalette(palette);
}

void TImageSwitch::setisCanClick(bool value)
{
    // Returning early on an unchanged value keeps an existing cursor from being reset.
    if (value == FisCanClick)
        return;
    FisCanClick = value;
    if (FisCanClick)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void TImageSwitch::paintEvent(QPaintEvent *)
{
    // With no picture nothing is drawn.
    if (FShown.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), FShown);
}

void TImageSwitch::mousePressEvent(QMouseEvent *event)
{
    // Only a left press here arms a click, so a press that began outside the widget or with
    // another button never completes one.
    FPressed = event->button() == Qt::LeftButton;
    // The highlight appears for any button that is pressed, not only the left one.
    if (FisCanClick && !FBit_HL.isNull())
        showPicture(FBit_HL);
}

// Releasing the button changes no picture by itself; only a completed click
// (press and release inside the control) does, through isON.
void TImageSwitch::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = FPressed && event->button() == Qt::LeftButton
                       && rect().contains(event->position().toPoint());
    FPressed = false;
    if (!click || !FisCanClick)
        return;
    // When isClickChange is false, setisON(FisON) still shows the state picture again, which
    // replaces the highlight.
    setisON(FisClickChange ? !FisON : FisON);
    emit OnSwhClick(this);
}

void TImageSwitch::leaveEvent(QEvent *)
{
    // This restores the state picture if the pointer leaves while a press still shows the
    // highlight.
    if (FisCanClick && !statePicture().isNull())
        showPicture(statePicture());
}
