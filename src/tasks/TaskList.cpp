#include "TaskList.h"

#include "DeviceReplyDecoder.h"
#include "DeviceRequest.h"
#include "Dialogs.h"
#include "NewTaskForm.h"
#include "TaskCell.h"
#include "TaskUi.h"

#include <algorithm>

TaskList::TaskList(QWidget *AOwner, QWidget *AAddFormHost)
    : QScrollArea(AOwner), m_box(new QWidget), m_newTaskForm(new NewTaskForm(AAddFormHost))
{
    setObjectName(QStringLiteral("taskList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_box->setObjectName(QStringLiteral("taskListBox"));
    m_box->resize(TaskCell::CellLeft + TaskCell::CellWidth, 0);
    setWidget(m_box);
    // The popup's background picture shows through the list.
    viewport()->setAutoFillBackground(false);
    m_box->setAutoFillBackground(false);
    TaskUi::fillOwner(AOwner, this);
}

void TaskList::clear()
{
    while (!m_cells.isEmpty())
        removeCell(count() - 1);
}

TaskCell *TaskList::appendTask(const TimedTask &ATask)
{
    auto *cell = new TaskCell(m_box, ATask.id, count(),
                                      TaskCell::CellHeight * count());
    cell->setTaskOn(ATask.enabled);
    cell->setStartTime(ATask.startTime);
    cell->setWeekDays(ATask.weekDays);
    cell->setCommand(ATask.command);
    connect(cell, &TaskCell::clicked, this, &TaskList::onCellClicked);
    m_cells.append(cell);
    placeCells();
    cell->show();
    return cell;
}

void TaskList::showTasks(quint8 Count, const TimedTasks &Tasks)
{
    if (Count == 0 || Tasks.isEmpty())
        return;
    clear();
    for (const TimedTask &task : Tasks.first(std::min<qsizetype>(Count, Tasks.size())))
        appendTask(task);
}

// The cell may be on the call stack (a reply handled inside its click), so
// it goes once control returns to the event loop.
void TaskList::removeCell(int AIndex)
{
    if (AIndex < 0 || AIndex >= count())
        return;
    TaskCell *cell = m_cells.takeAt(AIndex);
    cell->hide();
    cell->disconnect(this);
    cell->deleteLater();
    placeCells();
}

void TaskList::placeCells()
{
    for (int p = 0; p < count(); ++p) {
        TaskCell *cell = m_cells.at(p);
        cell->setIndex(p);
        cell->move(TaskCell::CellLeft, TaskCell::CellHeight * p);
    }
    m_box->resize(m_box->width(), TaskCell::CellHeight * count());
}

void TaskList::applyTaskState(quint8 AID, TaskState AState)
{
    const auto it = std::find_if(m_cells.cbegin(), m_cells.cend(),
                                 [AID](const TaskCell *cell) { return cell->taskId() == AID; });
    if (it == m_cells.cend())
        return;
    switch (AState) {
    case TaskState::Deleted: removeCell(static_cast<int>(it - m_cells.cbegin())); break;
    case TaskState::On: (*it)->setTaskOn(true); break;
    case TaskState::Off: (*it)->setTaskOn(false); break;
    }
}

std::optional<TimedTask> TaskList::taskFromForm(quint16 ANowCtrlNum, TimedTask ATask) const
{
    const std::optional<QDateTime> start = m_newTaskForm->startTime();
    if (!start) {
        dialogs().message(QStringLiteral("Inpu time is not a valid data and time!"));
        return std::nullopt;
    }
    TimedTask task = TaskInput::makeTask(*start, m_newTaskForm->command(ANowCtrlNum), m_newTaskForm->weekDays());
    task.id = ATask.id;
    return task;
}

TaskCell *TaskList::cell(int AIndex) const
{
    return AIndex >= 0 && AIndex < count() ? m_cells.at(AIndex) : nullptr;
}

// The values are read before the question: the cell may go while it is open.
void TaskList::onCellClicked(TaskCell *cell, int ATag)
{
    const quint8 id = cell->taskId();
    if (ATag == TaskCell::TagSwitch) {
        emit requestReady(DeviceRequest::setTaskState(id, cell->isTaskOn() ? TaskState::Off : TaskState::On));
    } else if (ATag == TaskCell::TagDelete) {
        if (dialogs().question(QStringLiteral("Are you sure to remove?")))
            emit requestReady(DeviceRequest::setTaskState(id, TaskState::Deleted));
    }
}
