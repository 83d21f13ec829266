#pragma once
// The device's timed tasks of one output: a scroll box of task cells filling
// the body of the task popup, and the task-add form it builds in the body of
// the task-add popup.
//
// The list asks the device, it never decides: a click on a cell's enable
// switch requests the other state, a click on its delete button asks
// "Are you sure to remove?" and, on Yes, requests the deletion. Requests leave
// through SendRequest (the owner passes them to the device); the cells change
// only when the owner applies the device's replies (AddCell, TaskIDState).

#include "untPublic.h"

#include <QList>
#include <QScrollArea>
#include <optional>

class TTaskAddForm;
class TZEL_IOTTaskCell;

class TZEL_IOTTaskList : public QScrollArea {
    Q_OBJECT
public:
    // Fills AOwner with the list and AAddFormHost with the task-add form
    // (neither owner may have a layout yet).
    TZEL_IOTTaskList(QWidget *AOwner, QWidget *AAddFormHost);

    // Removes every cell.
    void Init();
    // Appends a cell for ATask below the last one.
    TZEL_IOTTaskCell *AddCell(const TTaskRcd &ATask);
    // A task-list reply: when it carries tasks, the list shows the first
    // Count of them (never more than it carries); otherwise it is unchanged.
    void LoadTasks(Byte Count, const TTaskRcds &Tasks);
    // Removes the cell at AIndex, if any, and closes the gap.
    void Delete(int AIndex);
    // Applies a state reply to the first cell showing task AID, if any.
    void TaskIDState(Byte AID, TTASKSTATE AState);

    // ATask filled from the task-add form for output ANowCtrlNum (from 1);
    // fields the form does not set keep their values. Empty (after the
    // message "Inpu time is not a valid data and time!") when the start
    // time cannot be read: such a task would run at once or never.
    std::optional<TTaskRcd> AddTask(Word ANowCtrlNum, TTaskRcd ATask = {}) const;

    // The cell at AIndex; nullptr at or past the end.
    TZEL_IOTTaskCell *CellItems(int AIndex) const;
    int Count() const { return static_cast<int>(FTaskList.size()); }
    TTaskAddForm *AddForm() const { return FAddForm; }

signals:
    // A request payload for the selected device (Task_Set_State).
    void SendRequest(const QByteArray &payload);

private:
    void OnCellClick(TZEL_IOTTaskCell *cell, int ATag);
    void placeCells();

    QWidget *FBox;
    TTaskAddForm *FAddForm;
    QList<TZEL_IOTTaskCell *> FTaskList;
};
