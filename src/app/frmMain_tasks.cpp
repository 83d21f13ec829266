// The timed tasks of one output: opening its list, the device's replies to
// the list, to a state change and to an add, and the add itself, which sets
// the device clock first and sends the task only when the clock was set.

#include "frmMain.h"

#include "untIOTCtrlList.h"
#include "untTaskAddForm.h"
#include "untTaskList.h"

#include "Dialogs.h"

namespace {
constexpr Byte TaskListFull = 255;
} // namespace

void Tfrm_Main::createTaskList()
{
    IOTTaskList = new TZEL_IOTTaskList(widget(QStringLiteral("img_PopTask_Back")),
                                       widget(QStringLiteral("img_PopTaskAdd_Back")));
    connect(IOTTaskList, &TZEL_IOTTaskList::SendRequest, this, &Tfrm_Main::TCPSend);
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
    if (!isOk) {
        dialogs().Message(QStringLiteral("Failed to set the time, please check your hardware!"));
        return;
    }
    // The output whose clock opened the task list.
    if (const auto task = IOTTaskList->AddTask(Word(IOTCtrlList->NowCtrl.TypeIndex + 1)))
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
