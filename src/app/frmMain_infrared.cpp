// The infrared flow: sending a learned code, learning into a slot (the
// device reports progress; the window shows it in the search overlay and
// watches for silence), adding and removing slots.

#include "frmMain.h"

#include "untIOTCtrlList.h"
#include "untIOTRedCtrl.h"

#include <QTimer>

namespace {
// A creation reply with this slot number adds no button.
constexpr Byte NoInfraredSlot = 255;
constexpr Byte RemoveDone = 1;

// Codes in the third byte of a learning report.
enum StudyState : Byte {
    StudyRunning = 0,
    StudySuccess = 1,
    StudyFailure = 2,
    StudyOvertime = 3,
};
} // namespace

// tmr_Red watches for silence while learning runs; tmr_RedClose keeps the final message up for a
// moment, then hides the overlay.
void Tfrm_Main::createInfraredTimers()
{
    tmr_Red = new QTimer(this);
    tmr_Red->setObjectName(QStringLiteral("tmr_Red"));
    tmr_Red->setInterval(RedStudyTimeoutMs);
    connect(tmr_Red, &QTimer::timeout, this, &Tfrm_Main::tmr_RedTimer);
    tmr_RedClose = new QTimer(this);
    tmr_RedClose->setObjectName(QStringLiteral("tmr_RedClose"));
    tmr_RedClose->setInterval(RedCloseMs);
    connect(tmr_RedClose, &QTimer::timeout, this, &Tfrm_Main::tmr_RedCloseTimer);
}

void Tfrm_Main::setInfraredTimeoutsForTesting(int studyMs, int closeMs)
{
    tmr_Red->setInterval(studyMs);
    tmr_RedClose->setInterval(closeMs);
}

// Buttons are counted from 0 and device slots from 1, so button 0 is slot 1. A learned slot is
// sent; an unlearned one opens the learning popup for that slot.
void Tfrm_Main::redButtonClick(int Index)
{
    TZEL_IOTRedCtrl *red = IOTCtrlList->RedItems(Index);
    if (!red)
        return;
    if (red->isStudied()) {
        TCPSend(TZEL_GPIOAPI::Red_Send(Byte(Index + 1)));
        return;
    }
    RedStudyNum = Byte(Index + 1);
    ShowPopup(PopRedStudy);
}

void Tfrm_Main::redEditClick(QObject *Sender, int Index)
{
    auto *anchor = qobject_cast<QWidget *>(Sender);
    if (!anchor)
        return;
    // Kept for whichever menu action follows.
    RedStudyNum = Byte(Index + 1);
    showMenuLeftOf(widget(QStringLiteral("Pop_DevCtrl_Red")), anchor);
}

void Tfrm_Main::onRed_Create(Byte, Byte aN)
{
    if (aN != NoInfraredSlot)
        IOTCtrlList->AddRed(aN);
}

// Each report stops the silence watch first. On success, slot aN marks button aN - 1 as learned.
// An unknown code shows nothing new but still starts the close timer.
void Tfrm_Main::onRed_Study(Byte, Byte aN, Byte aM)
{
    tmr_Red->stop();
    switch (aM) {
    case StudyRunning: ShowSearchOverlay(true, QStringLiteral("Infrared studying ...")); break;
    case StudySuccess:
        ShowSearchOverlay(true, QStringLiteral("Infrared study success!"));
        if (TZEL_IOTRedCtrl *red = IOTCtrlList->RedItems(int(aN) - 1))
            red->setisStudied(true);
        break;
    case StudyFailure: ShowSearchOverlay(true, QStringLiteral("Infrared study failure!")); break;
    case StudyOvertime: ShowSearchOverlay(true, QStringLiteral("Infrared study overtime!")); break;
    default: break;
    }
    // Every running report starts a new wait; any other report ends the
    // learning and its message stays for a moment.
    if (aM == StudyRunning)
        tmr_Red->start();
    else
        tmr_RedClose->start();
}

// No report came within the learning timeout after the last running report, so it is treated as
// overtime and closes like any other ending.
void Tfrm_Main::tmr_RedTimer()
{
    ShowSearchOverlay(true, QStringLiteral("Infrared study overtime!"));
    tmr_Red->stop();
    tmr_RedClose->start();
}

void Tfrm_Main::tmr_RedCloseTimer()
{
    ShowSearchOverlay(false);
    tmr_RedClose->stop();
}

// The slot is removed only when the device reports the removal done.
void Tfrm_Main::onRed_Remove(Byte, Byte aN, Byte aM)
{
    if (aM == RemoveDone)
        IOTCtrlList->RemoveRed(aN);
}
