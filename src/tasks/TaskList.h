#pragma once
// The device's timed tasks of one output: a scroll box of task cells filling
// the body of the task popup, and the task-add form it builds in the body of
// the task-add popup.
//
// The list asks the device, it never decides: a click on a cell's enable
// switch requests the other state, a click on its delete button asks
// "Are you sure to remove?" and, on Yes, requests the deletion. Requests leave
// through requestReady (the owner passes them to the device); the cells change
// only when the owner applies the device's replies (AddCell, applyTaskState).

#include "DeviceRecords.h"

#include <QList>
#include <QScrollArea>
#include <optional>

class NewTaskForm;
class TaskCell;

class TaskList : public QScrollArea {
    Q_OBJECT
public:
    // Fills AOwner with the list and AAddFormHost with the task-add form
    // (neither owner may have a layout yet).
    TaskList(QWidget *AOwner, QWidget *AAddFormHost);

    // Removes every cell.
    void clear();
    // Appends a cell for ATask below the last one.
    TaskCell *appendTask(const TimedTask &ATask);
    // A task-list reply: when it carries tasks, the list shows the first
    // Count of them (never more than it carries); otherwise it is unchanged.
    void showTasks(quint8 Count, const TimedTasks &Tasks);
    // Removes the cell at AIndex, if any, and closes the gap.
    void removeCell(int AIndex);
    // Applies a state reply to the first cell showing task AID, if any.
    void applyTaskState(quint8 AID, TaskState AState);

    // ATask filled from the task-add form for output ANowCtrlNum (from 1);
    // fields the form does not set keep their values. Empty (after the
    // message "Inpu time is not a valid data and time!") when the start
    // time cannot be read: such a task would run at once or never.
    std::optional<TimedTask> taskFromForm(quint16 ANowCtrlNum, TimedTask ATask = {}) const;

    // The cell at AIndex; nullptr at or past the end.
    TaskCell *cell(int AIndex) const;
    int count() const { return static_cast<int>(m_cells.size()); }
    NewTaskForm *newTaskForm() const { return m_newTaskForm; }

signals:
    // A request payload for the selected device (DeviceRequest::setTaskState).
    void requestReady(const QByteArray &payload);

private:
    void onCellClicked(TaskCell *cell, int ATag);
    void placeCells();

    QWidget *m_box;
    NewTaskForm *m_newTaskForm;
    QList<TaskCell *> m_cells;
};
