/*
 * Builds the output row on the shared row: a power button, a task clock, a lock picture, and a
 * cover over the power button that setisLock shows. The pointer handlers only change pictures,
 * except in jog mode (TouchMode false). There, a press on the power button emits OnOutJogMode
 * true, and a release or leaving emits false. FDown records whether a press is still under way, so
 * the end of a jog is reported once.
 */
#include "untIOTOutCtrl.h"

namespace {
constexpr int PowerTag = 1;
constexpr int TaskTag = 4;
constexpr int LockTag = 9;
} // namespace

TZEL_IOTOutCtrl::TZEL_IOTOutCtrl(QWidget *AOwner) : TIOTCtrlRow(AOwner, 14)
{
    FImg_Power = addImage(QRect(235, 9, 80, 80), PowerTag, QStringLiteral("Power_OFF"), true);
    FImg_Power->setObjectName(QStringLiteral("Img_Power"));
    FTmg_Task = addImage(QRect(116, 44, 40, 40), TaskTag, QStringLiteral("Clock_N"), true);
    FTmg_Task->setObjectName(QStringLiteral("Tmg_Task"));
    FTmg_Lock = addImage(QRect(170, 49, 30, 30), LockTag, QStringLiteral("Unlock"), true);
    FTmg_Lock->setObjectName(QStringLiteral("Tmg_Lock"));
    // Made after the power button so that it lies above it and takes its clicks.
    FImg_LockBlind = addImage(QRect(235, 9, 80, 80), 0, QStringLiteral("LockBlind"), true);
    FImg_LockBlind->setObjectName(QStringLiteral("Img_LockBlind"));
    // Hidden until setisLock(true). While it is shown, presses land on the cover rather than on
    // the power button, so no jog starts, and its clicks go out with tag 0.
    FImg_LockBlind->hide();
}

void TZEL_IOTOutCtrl::showPower(bool on)
{
    FImg_Power->setPicture(on ? QStringLiteral("Power_ON") : QStringLiteral("Power_OFF"));
}

void TZEL_IOTOutCtrl::setisOn(bool value)
{
    if (value == FisON)
        return;
    FisON = value;
    showPower(FisON);
}

void TZEL_IOTOutCtrl::setisLock(bool value)
{
    if (value == FisLock)
        return;
    FisLock = value;
    FTmg_Lock->setPicture(FisLock ? QStringLiteral("Lock") : QStringLiteral("Unlock"));
    FImg_LockBlind->setVisible(FisLock);
}

void TZEL_IOTOutCtrl::partDown(TCtrlImage *part)
{
    FDown = true;
    if (part == FImg_Power) {
        if (FTouchMode) {
            FImg_Power->setPicture(QStringLiteral("Power_HL"));
        } else {
            showPower(true);
            emit OnOutJogMode(OutIndex, true);
        }
    } else if (part == FTmg_Task) {
        FTmg_Task->setPicture(QStringLiteral("Clock_HL"));
    }
}

void TZEL_IOTOutCtrl::partUp(TCtrlImage *part)
{
    // Leaving clears FDown, so a release after the pointer has left emits no second jog end.
    const bool wasDown = FDown;
    FDown = false;
    if (part == FImg_Power && !FTouchMode && wasDown) {
        showPower(false);
        emit OnOutJogMode(OutIndex, false);
    } else if (part == FTmg_Task) {
        FTmg_Task->setPicture(QStringLiteral("Clock_N"));
    }
}

void TZEL_IOTOutCtrl::partLeave(TCtrlImage *part)
{
    const bool wasDown = FDown;
    FDown = false;
    if (part == FImg_Power) {
        // Touch mode falls back to the stored state. Jog mode shows off, because the held output
        // is let go.
        showPower(FTouchMode && FisON);
        if (!FTouchMode && wasDown)
            emit OnOutJogMode(OutIndex, false);
    } else if (part == FTmg_Task) {
        FTmg_Task->setPicture(QStringLiteral("Clock_N"));
    }
}

void TZEL_IOTOutCtrl::partClick(QObject *part, int tag)
{
    // Jog mode switches through press and release alone.
    if (tag == PowerTag && !FTouchMode)
        return;
    emit OnOutClick(part, OutIndex, tag, IO_OUT);
}
