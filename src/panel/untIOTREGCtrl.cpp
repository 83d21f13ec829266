/*
 * Adds a non-clickable value box with a centred label to the shared row. setREG writes the value
 * with one decimal place, REG reads it back from the label, and the row's clicks go out through
 * OnREGEvent.
 */
#include "untIOTREGCtrl.h"

#include <QLabel>

TZEL_IOTREGCtrl::TZEL_IOTREGCtrl(QWidget *AOwner) : TIOTCtrlRow(AOwner, 35)
{
    // Tagged like the PWM frequency box, but it takes no clicks.
    FImg_REGText = addImage(QRect(225, 35, 88, 30), 7, QStringLiteral("PWMText_N"), false);
    FImg_REGText->setObjectName(QStringLiteral("Img_REGText"));
    FLbl_REGText = addBoxText(FImg_REGText, QStringLiteral("Lbl_REGText"), false);
    FLbl_REGText->setText(QStringLiteral("0"));
}

float TZEL_IOTREGCtrl::REG() const
{
    return FLbl_REGText->text().toFloat();
}

void TZEL_IOTREGCtrl::setREG(float value)
{
    FLbl_REGText->setText(QString::number(value, 'f', 1));
}

void TZEL_IOTREGCtrl::partClick(QObject *part, int tag)
{
    emit OnREGEvent(part, REGIndex, tag, IO_REG);
}
