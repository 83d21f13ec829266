#pragma once
// The device's timed tasks of one output: a scroll box of task cells filling
// the body of the task popup, and the task-add form it builds in the body of
// the task-add popup.
//
// The list asks the device, it never decides: a click on a cell's enable
// switch requests the other state, a click on its delete button asks
// "Are you sure to remove?" and, on Yes, requests the deletion. Requests leave
// through requestReady (the owner passes them to the device); the cells change
// only when the owner applies the device's replies (appendTask, applyTaskState).

#include "DeviceRecords.h"

#include <QList>
#include <QScrollArea>
#include <optional>

class NewTaskForm;
class TaskCell;

class TaskList : public QScrollArea {
    Q_OBJECT
public:
    // Fills parent with the list and addFormHost with the task-add form
    // (neither owner may have a layout yet).
    TaskList(QWidget *parent, QWidget *addFormHost);

    // Removes every cell.
    void clear();
    // Appends a cell for task below the last one.
    TaskCell *appendTask(const TimedTask &task);
    // A task-list reply: when it carries tasks, the list shows the first
    // Count of them (never more than it carries); otherwise it is unchanged.
    void showTasks(quint8 count, const TimedTasks &tasks);
    // Removes the cell at index, if any, and closes the gap.
    void removeCell(int index);
    // Applies a state reply to the first cell showing task id, if any.
    void applyTaskState(quint8 id, TaskState state);

    // `edited` filled from the task-add form for `output` (from 1);
    // fields the form does not set keep their values. Empty (after the
    // message "Inpu time is not a valid data and time!") when the start
    // time cannot be read: such a task would run at once or never.
    std::optional<TimedTask> taskFromForm(quint16 output, TimedTask edited = {}) const;

    // The cell at index; nullptr at or past the end.
    TaskCell *cell(int index) const;
    int count() const { return static_cast<int>(m_cells.size()); }
    NewTaskForm *newTaskForm() const { return m_newTaskForm; }

signals:
    // A request payload for the selected device (DeviceRequest::setTaskState).
    void requestReady(const QByteArray &payload);

protected:
    // The cells' controls: Up and Down move between tasks, Delete removes.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onCellClicked(TaskCell *cell, int tag);
    void placeCells();

    QWidget *m_box;
    NewTaskForm *m_newTaskForm;
    QList<TaskCell *> m_cells;
};
