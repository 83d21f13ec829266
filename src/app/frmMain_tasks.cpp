// The timed tasks of one output: opening its list, the device's replies to
// the list, to a state change and to an add, and the add itself, which reads
// the popup when OK is pressed, sets the device clock and sends the task only
// when the clock was set.

#include "frmMain.h"

#include "untIOTCtrlList.h"
#include "untTaskAddForm.h"
#include "untTaskList.h"

#include "Dialogs.h"

#include <QTimer>

#include <utility>

namespace {
constexpr Byte TaskListFull = 255;
// How long the device may take to answer the clock before an add.
constexpr int TaskClockTimeoutMs = 3000;
const QString ClockFailedText = QStringLiteral("Failed to set the time, please check your hardware!");
} // namespace

void Tfrm_Main::createTaskList()
{
    IOTTaskList = new TZEL_IOTTaskList(widget(QStringLiteral("img_PopTask_Back")),
                                       widget(QStringLiteral("img_PopTaskAdd_Back")));
    connect(IOTTaskList, &TZEL_IOTTaskList::SendRequest, this, &Tfrm_Main::TCPSend);
    tmr_TaskClock = new QTimer(this);
    tmr_TaskClock->setObjectName(QStringLiteral("tmr_TaskClock"));
    tmr_TaskClock->setSingleShot(true);
    tmr_TaskClock->setInterval(TaskClockTimeoutMs);
    connect(tmr_TaskClock, &QTimer::timeout, this, [this] {
        if (std::exchange(FPendingTask, std::nullopt))
            dialogs().Message(ClockFailedText);
    });
}

void Tfrm_Main::popTaskSetTime()
{
    // The popup is read now: an unreadable time keeps it open with the text.
    // The output is the one whose clock opened the task list.
    FPendingTask = IOTTaskList->AddTask(Word(IOTCtrlList->NowCtrl.TypeIndex + 1));
    if (!FPendingTask)
        return;
    TCPSend(TZEL_GPIOAPI::Task_Set_Time(QDateTime::currentDateTime()));
    tmr_TaskClock->start();
    ClosePopup(PopTaskAdd);
}

void Tfrm_Main::openTaskList(int Index)
{
    IOTTaskList->Init();
    TCPSend(TZEL_GPIOAPI::Task_Get_List(Byte(Index + 1)));
    ShowPopup(PopTask);
}

void Tfrm_Main::popTaskAdd()
{
    IOTTaskList->AddForm()->ResetStartTime();
    ShowPopup(PopTaskAdd);
}

void Tfrm_Main::popTaskClose()
{
    ClosePopup(PopTask);
    IOTTaskList->Init();
}

void Tfrm_Main::onTask_List(Byte, Byte Count, const TTaskRcds &Tasks)
{
    IOTTaskList->LoadTasks(Count, Tasks);
}

void Tfrm_Main::onTask_SetTime(Byte CMD, bool isOk, const QDateTime &)
{
    if (!AnswersLastCMD(CMD))
        return;
    tmr_TaskClock->stop();
    const std::optional<TTaskRcd> task = std::exchange(FPendingTask, std::nullopt);
    if (!isOk) {
        dialogs().Message(ClockFailedText);
        return;
    }
    if (task)
        TCPSend(TZEL_GPIOAPI::Task_Set_Add(*task));
}

void Tfrm_Main::onTask_Add(Byte, Byte ID, const TTaskRcd &ATask)
{
    if (ID == TaskListFull) {
        dialogs().Message(QStringLiteral("Task list was full!"));
        return;
    }
    IOTTaskList->AddCell(ATask);
}

void Tfrm_Main::onTask_State(Byte, Byte N, TTASKSTATE State)
{
    IOTTaskList->TaskIDState(N, State);
}
