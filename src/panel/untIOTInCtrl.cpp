/*
 * Adds to the shared row one non-clickable picture that setisON flips between the signal-on and
 * signal-off skins, and forwards every click the row reports through OnInClick, marked as an
 * input.
 */
#include "untIOTInCtrl.h"

TZEL_IOTInCtrl::TZEL_IOTInCtrl(QWidget *AOwner) : TIOTCtrlRow(AOwner, 35)
{
    // Tagged like the output's power button, but it takes no clicks.
    FImg_Signal = addImage(QRect(235, 9, 80, 80), 1, QStringLiteral("Signal_OFF"), false);
    FImg_Signal->setObjectName(QStringLiteral("Img_Signal"));
}

void TZEL_IOTInCtrl::setisON(bool value)
{
    if (value == FisON)
        return;
    FisON = value;
    FImg_Signal->setPicture(FisON ? QStringLiteral("Signal_ON") : QStringLiteral("Signal_OFF"));
}

void TZEL_IOTInCtrl::partClick(QObject *part, int tag)
{
    emit OnInClick(part, InIndex, tag, IO_IN);
}
