// The timed tasks of one output: opening its list, the device's replies to
// the list, to a state change and to an add, and the add itself, which reads
// the popup when OK is pressed, sets the device clock and sends the task only
// when the clock was set.

#include "DeviceRecords.h"
#include "DeviceRequest.h"
#include "MainWindow.h"

#include "ControlPanel.h"
#include "NewTaskForm.h"
#include "TaskList.h"

#include "Dialogs.h"

#include <QTimer>

#include <utility>

namespace {
constexpr quint8 TaskListFull = 255;
// How long the device may take to answer the clock before an add.
constexpr int TaskClockTimeoutMs = 3000;
const QString ClockFailedText = QStringLiteral("Failed to set the time, please check your hardware!");
} // namespace

void MainWindow::createTaskList()
{
    m_taskList = new TaskList(namedWidget(QStringLiteral("tasksBody")),
                                       namedWidget(QStringLiteral("newTaskBody")));
    connect(m_taskList, &TaskList::requestReady, this, &MainWindow::sendRequest);
    m_taskClockTimer = new QTimer(this);
    m_taskClockTimer->setObjectName(QStringLiteral("taskClockTimer"));
    m_taskClockTimer->setSingleShot(true);
    m_taskClockTimer->setInterval(TaskClockTimeoutMs);
    connect(m_taskClockTimer, &QTimer::timeout, this, [this] {
        if (std::exchange(m_pendingTask, std::nullopt))
            dialogs().message(ClockFailedText);
    });
}

void MainWindow::setClockThenAddTask()
{
    // The popup is read now: an unreadable time keeps it open with the text.
    // The output is the one whose clock opened the task list.
    m_pendingTask = m_taskList->taskFromForm(quint16(m_controlPanel->lastClicked().index + 1));
    if (!m_pendingTask)
        return;
    sendRequest(DeviceRequest::setClock(QDateTime::currentDateTime()));
    m_taskClockTimer->start();
    closePopup(PopupNewTask);
}

void MainWindow::openTaskList(int index)
{
    m_taskList->clear();
    sendRequest(DeviceRequest::readTasks(quint8(index + 1)));
    showPopup(PopupTasks);
}

void MainWindow::openNewTask()
{
    m_taskList->newTaskForm()->resetStartTime();
    showPopup(PopupNewTask);
}

void MainWindow::closeTasks()
{
    closePopup(PopupTasks);
    m_taskList->clear();
}

void MainWindow::onTaskList(quint8, quint8 count, const TimedTasks &tasks)
{
    m_taskList->showTasks(count, tasks);
}

void MainWindow::onClockSet(quint8 code, bool ok, const QDateTime &)
{
    if (!answersLastRequest(code))
        return;
    m_taskClockTimer->stop();
    const std::optional<TimedTask> task = std::exchange(m_pendingTask, std::nullopt);
    if (!ok) {
        dialogs().message(ClockFailedText);
        return;
    }
    if (task)
        sendRequest(DeviceRequest::addTask(*task));
}

void MainWindow::onTaskAdded(quint8, quint8 id, const TimedTask &task)
{
    if (id == TaskListFull) {
        dialogs().message(QStringLiteral("Task list was full!"));
        return;
    }
    m_taskList->appendTask(task);
}

void MainWindow::onTaskStateChanged(quint8, quint8 n, TaskState state)
{
    m_taskList->applyTaskState(n, state);
}
