/*
 * Keeps the cells in FTaskList, in display order, inside FBox, a plain widget that the area
 * scrolls. Every change to the list ends in placeCells: AddCell and Delete do, and so do Init and
 * LoadTasks through them. placeCells renumbers the cells, stacks them 80 pixels apart and resizes
 * FBox to fit. Cell clicks arrive in OnCellClick and leave as SendRequest payloads. The cells
 * change only through AddCell and TaskIDState, when the device's replies are applied.
 */
#include "untTaskList.h"

#include "Dialogs.h"
#include "untTaskAddForm.h"
#include "untTaskCell.h"
#include "untTaskUi.h"
#include "zelGPIOAPI.h"

#include <algorithm>

TZEL_IOTTaskList::TZEL_IOTTaskList(QWidget *AOwner, QWidget *AAddFormHost)
    : QScrollArea(AOwner), FBox(new QWidget), FAddForm(new TTaskAddForm(AAddFormHost))
{
    setObjectName(QStringLiteral("TaskList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FBox->setObjectName(QStringLiteral("TaskList_Box"));
    // The width is 29 + 400 = 429, the cell column plus its left margin. The height stays 0 until
    // cells are placed.
    FBox->resize(TZEL_IOTTaskCell::CellLeft + TZEL_IOTTaskCell::CellWidth, 0);
    setWidget(FBox);
    // The popup's background picture shows through the list.
    viewport()->setAutoFillBackground(false);
    FBox->setAutoFillBackground(false);
    FillOwner(AOwner, this);
}

void TZEL_IOTTaskList::Init()
{
    // Cells are removed from the end, so each placeCells call has no cell to shift.
    while (!FTaskList.isEmpty())
        Delete(Count() - 1);
}

TZEL_IOTTaskCell *TZEL_IOTTaskList::AddCell(const TTaskRcd &ATask)
{
    // For example, with two cells the new one gets index 2 and top 160, and placeCells then makes
    // the box 240 high.
    auto *cell = new TZEL_IOTTaskCell(FBox, ATask.ID, Count(),
                                      TZEL_IOTTaskCell::CellHeight * Count());
    cell->setisON(ATask.Enable);
    cell->setDateTime(ATask.StartTime);
    cell->setWeek(ATask.Week);
    cell->setCMD(ATask.CMD);
    connect(cell, &TZEL_IOTTaskCell::OnClick, this, &TZEL_IOTTaskList::OnCellClick);
    FTaskList.append(cell);
    placeCells();
    cell->show();
    return cell;
}

void TZEL_IOTTaskList::LoadTasks(Byte Count, const TTaskRcds &Tasks)
{
    // A reply with a zero count or no records leaves the current cells in place.
    if (Count == 0 || Tasks.isEmpty())
        return;
    Init();
    // For example, Count 5 with 3 records shows all 3, and Count 2 with 3 records shows the first
    // 2.
    for (const TTaskRcd &task : Tasks.first(std::min<qsizetype>(Count, Tasks.size())))
        AddCell(task);
}

// The cell may be on the call stack (a reply handled inside its click), so
// it goes once control returns to the event loop.
void TZEL_IOTTaskList::Delete(int AIndex)
{
    if (AIndex < 0 || AIndex >= Count())
        return;
    TZEL_IOTTaskCell *cell = FTaskList.takeAt(AIndex);
    cell->hide();
    // Dropping its OnClick connection means the removed cell can no longer reach OnCellClick
    // before it is destroyed.
    cell->disconnect(this);
    cell->deleteLater();
    // For example, deleting index 1 of 3 moves the last cell up to top 80 and gives it index 1.
    placeCells();
}

void TZEL_IOTTaskList::placeCells()
{
    for (int p = 0; p < Count(); ++p) {
        TZEL_IOTTaskCell *cell = FTaskList.at(p);
        cell->setIndex(p);
        cell->move(TZEL_IOTTaskCell::CellLeft, TZEL_IOTTaskCell::CellHeight * p);
    }
    FBox->resize(FBox->width(), TZEL_IOTTaskCell::CellHeight * Count());
}

void TZEL_IOTTaskList::TaskIDState(Byte AID, TTASKSTATE AState)
{
    // Only the first cell with a matching ID is changed.
    const auto it = std::find_if(FTaskList.cbegin(), FTaskList.cend(),
                                 [AID](const TZEL_IOTTaskCell *cell) { return cell->TaskID() == AID; });
    if (it == FTaskList.cend())
        return;
    // A state other than these three leaves the cell unchanged.
    switch (AState) {
    case TASK_STATE_DEL: Delete(static_cast<int>(it - FTaskList.cbegin())); break;
    case TASK_STATE_ON: (*it)->setisON(true); break;
    case TASK_STATE_OFF: (*it)->setisON(false); break;
    }
}

std::optional<TTaskRcd> TZEL_IOTTaskList::AddTask(Word ANowCtrlNum, TTaskRcd ATask) const
{
    const std::optional<QDateTime> start = FAddForm->StartTime();
    if (!start) {
        dialogs().Message(QStringLiteral("Inpu time is not a valid data and time!"));
        return std::nullopt;
    }
    // Only the ID is taken from ATask. The start time, command and week come from the form through
    // MakeTask.
    TTaskRcd task = MakeTask(*start, FAddForm->Command(ANowCtrlNum), FAddForm->Week());
    task.ID = ATask.ID;
    return task;
}

TZEL_IOTTaskCell *TZEL_IOTTaskList::CellItems(int AIndex) const
{
    // A negative index also gives nullptr.
    return AIndex >= 0 && AIndex < Count() ? FTaskList.at(AIndex) : nullptr;
}

// The values are read before the question: the cell may go while it is open.
void TZEL_IOTTaskList::OnCellClick(TZEL_IOTTaskCell *cell, int ATag)
{
    const Byte id = cell->TaskID();
    if (ATag == TZEL_IOTTaskCell::TagState) {
        // The request asks for the opposite of what the switch shows. The switch itself changes
        // only when TaskIDState applies the device's reply.
        emit SendRequest(TZEL_GPIOAPI::Task_Set_State(id, cell->isON() ? TASK_STATE_OFF : TASK_STATE_ON));
    } else if (ATag == TZEL_IOTTaskCell::TagDelete) {
        if (dialogs().Question(QStringLiteral("Are you sure to remove?")))
            emit SendRequest(TZEL_GPIOAPI::Task_Set_State(id, TASK_STATE_DEL));
    }
}
