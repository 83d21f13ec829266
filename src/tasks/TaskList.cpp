/*
 * Shows the device's task list as a column of TaskCell rows in a scroll area, and owns the
 * add-task form hosted in another widget. Device replies come in through showTasks, which rebuilds
 * all the cells, and applyTaskState, which updates or removes one. placeCells keeps each cell's
 * index equal to its position in the list and its top at 80 times that index. Cell clicks and the
 * Delete key end in onCellClicked, which emits requestReady with a setTaskState payload rather
 * than changing the cell. An event filter on each cell's focusable parts moves focus between tasks
 * with Up and Down.
 */
#include "TaskList.h"

#include "DeviceReplyDecoder.h"
#include "DeviceRequest.h"
#include "Dialogs.h"
#include "NewTaskForm.h"
#include "TaskCell.h"
#include "TaskUi.h"

#include <QKeyEvent>

#include <algorithm>

TaskList::TaskList(QWidget *parent, QWidget *addFormHost)
    : QScrollArea(parent), m_box(new QWidget), m_newTaskForm(new NewTaskForm(addFormHost))
{
    setObjectName(QStringLiteral("taskList"));
    // The cells' controls take the focus, not the area around them.
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_box->setObjectName(QStringLiteral("taskListBox"));
    // The width is 429 (CellLeft + CellWidth); the height grows by 80 per cell in placeCells.
    m_box->resize(TaskCell::CellLeft + TaskCell::CellWidth, 0);
    setWidget(m_box);
    // The popup's background picture shows through the list.
    viewport()->setAutoFillBackground(false);
    m_box->setAutoFillBackground(false);
    TaskUi::fillOwner(parent, this);
}

void TaskList::clear()
{
    // Removing from the end means no remaining cell has to move before it goes.
    while (!m_cells.isEmpty())
        removeCell(count() - 1);
}

TaskCell *TaskList::appendTask(const TimedTask &task)
{
    // A new cell's index is the current count, and its top is 80 px per cell above it: the fourth
    // task gets index 3 at y 240.
    auto *cell = new TaskCell(m_box, task.id, count(),
                                      TaskCell::CellHeight * count());
    cell->setTaskOn(task.enabled);
    cell->setStartTime(task.startTime);
    cell->setWeekDays(task.weekDays);
    cell->setCommand(task.command);
    connect(cell, &TaskCell::clicked, this, &TaskList::onCellClicked);
    // Up and Down go from task to task, Delete removes the task in focus.
    const auto parts = cell->findChildren<QWidget *>();
    for (QWidget *part : parts) {
        // Only parts that Tab can reach get the key filter, since only they can hold focus for Up,
        // Down and Delete.
        if (part->focusPolicy() & Qt::TabFocus)
            part->installEventFilter(this);
    }
    m_cells.append(cell);
    placeCells();
    // Children created after the box is visible stay hidden until they are shown.
    cell->show();
    return cell;
}

void TaskList::showTasks(quint8 count, const TimedTasks &tasks)
{
    // A zero count or an empty list leaves the current cells in place. Otherwise at most count
    // tasks are shown: a count of 3 with five tasks shows three.
    if (count == 0 || tasks.isEmpty())
        return;
    clear();
    for (const TimedTask &task : tasks.first(std::min<qsizetype>(count, tasks.size())))
        appendTask(task);
}

// The cell may be on the call stack (a reply handled inside its click), so
// it goes once control returns to the event loop.
void TaskList::removeCell(int index)
{
    if (index < 0 || index >= count())
        return;
    TaskCell *cell = m_cells.takeAt(index);
    cell->hide();
    // After this, a clicked from the departing cell no longer reaches onCellClicked.
    cell->disconnect(this);
    cell->deleteLater();
    // Later cells move up: removing index 1 of three cells moves the old third cell to index 1 at
    // y 80, and the box shrinks to 160.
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

void TaskList::applyTaskState(quint8 id, TaskState state)
{
    const auto it = std::find_if(m_cells.cbegin(), m_cells.cend(),
                                 [id](const TaskCell *cell) { return cell->taskId() == id; });
    // An id with no cell is ignored; if ids repeat, only the first matching cell is changed.
    if (it == m_cells.cend())
        return;
    switch (state) {
    case TaskState::Deleted: removeCell(static_cast<int>(it - m_cells.cbegin())); break;
    // This reply is what flips the enable switch; the cell never flips it itself.
    case TaskState::On: (*it)->setTaskOn(true); break;
    case TaskState::Off: (*it)->setTaskOn(false); break;
    }
}

std::optional<TimedTask> TaskList::taskFromForm(quint16 output, TimedTask edited) const
{
    const std::optional<QDateTime> start = m_newTaskForm->startTime();
    if (!start) {
        dialogs().message(QStringLiteral("Inpu time is not a valid data and time!"));
        return std::nullopt;
    }
    TimedTask task = TaskInput::makeTask(*start, m_newTaskForm->command(output), m_newTaskForm->weekDays());
    // Only the id comes from edited; everything else is read from the form.
    task.id = edited.id;
    return task;
}

TaskCell *TaskList::cell(int index) const
{
    return index >= 0 && index < count() ? m_cells.at(index) : nullptr;
}

bool TaskList::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QScrollArea::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    auto *part = static_cast<QWidget *>(watched);
    auto *cell = qobject_cast<TaskCell *>(part->parentWidget());
    // A key held with any modifier other than the keypad one is passed on untouched.
    if (!cell || (key->modifiers() & ~Qt::KeypadModifier))
        return false;
    switch (key->key()) {
    case Qt::Key_Delete:
        onCellClicked(cell, TaskCell::TagDelete);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // The same part of the task above or below, if there is one.
        TaskCell *next = this->cell(cell->index() + (key->key() == Qt::Key_Up ? -1 : 1));
        if (QWidget *target = next ? next->findChild<QWidget *>(part->objectName()) : nullptr) {
            target->setFocus(Qt::TabFocusReason);
            ensureWidgetVisible(target);
        }
        return true;
    }
    default:
        return false;
    }
}

// The values are read before the question: the cell may go while it is open.
void TaskList::onCellClicked(TaskCell *cell, int tag)
{
    const quint8 id = cell->taskId();
    if (tag == TaskCell::TagSwitch) {
        // This asks for the opposite of what the switch shows; the switch itself waits for the
        // reply through applyTaskState.
        emit requestReady(DeviceRequest::setTaskState(id, cell->isTaskOn() ? TaskState::Off : TaskState::On));
    } else if (tag == TaskCell::TagDelete) {
        // Only a yes sends the delete request, and the cell stays until the device's reply removes
        // it through applyTaskState.
        if (dialogs().question(QStringLiteral("Are you sure to remove?")))
            emit requestReady(DeviceRequest::setTaskState(id, TaskState::Deleted));
    }
}
