/*
 * Builds the infrared row with two clickable parts: the infrared button and the edit button. A
 * press swaps in a highlight picture, a release or leaving restores the resting picture through
 * showRest, and clicks go out through OnRedClick, marked as infrared.
 */
#include "untIOTRedCtrl.h"

TZEL_IOTRedCtrl::TZEL_IOTRedCtrl(QWidget *AOwner) : TIOTCtrlRow(AOwner, 14)
{
    FImg_Power = addImage(QRect(235, 9, 80, 80), 10, QStringLiteral("IR_UN"), true);
    FImg_Power->setObjectName(QStringLiteral("Img_Power"));
    FTmg_Edit = addImage(QRect(116, 44, 40, 40), 11, QStringLiteral("Edit_N"), true);
    FTmg_Edit->setObjectName(QStringLiteral("Tmg_Edit"));
}

void TZEL_IOTRedCtrl::setisStudied(bool value)
{
    if (value == FStudied)
        return;
    FStudied = value;
    showRest(FImg_Power);
}

// The infrared button's resting picture follows FStudied, so this serves both the end of a press
// and a change of the learned flag.
void TZEL_IOTRedCtrl::showRest(TCtrlImage *part)
{
    if (part == FImg_Power)
        FImg_Power->setPicture(FStudied ? QStringLiteral("IR_N") : QStringLiteral("IR_UN"));
    else if (part == FTmg_Edit)
        FTmg_Edit->setPicture(QStringLiteral("Edit_N"));
}

void TZEL_IOTRedCtrl::partDown(TCtrlImage *part)
{
    if (part == FImg_Power)
        FImg_Power->setPicture(QStringLiteral("IR_HL"));
    else if (part == FTmg_Edit)
        FTmg_Edit->setPicture(QStringLiteral("Edit_HL2"));
}

void TZEL_IOTRedCtrl::partUp(TCtrlImage *part)
{
    showRest(part);
}

void TZEL_IOTRedCtrl::partLeave(TCtrlImage *part)
{
    showRest(part);
}

void TZEL_IOTRedCtrl::partClick(QObject *part, int tag)
{
    emit OnRedClick(part, RedIndex, tag, IO_Red);
}
