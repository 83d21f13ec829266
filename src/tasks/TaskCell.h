#pragma once
// One timed task of the device, shown as a 400 x 80 row of the task list:
// the enable switch, the start time, the week days (shown only), the command
// and the delete button. The cell changes only when its owner sets it from
// a device reply; its two clicks are reported through clicked.

#include "DeviceRecords.h"

#include <QLabel>
#include <array>

class ImageButton;
class ImageSwitch;

class TaskCell : public QLabel {
    Q_OBJECT
public:
    static constexpr int CellLeft = 29;
    static constexpr int CellWidth = 400;
    static constexpr int CellHeight = 80;
    // The tags clicked reports.
    static constexpr int TagSwitch = 1;
    static constexpr int TagDelete = 3;

    TaskCell(QWidget *parent, quint8 id, int index, int top);

    quint8 taskId() const { return m_taskId; }
    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }

    bool isTaskOn() const;
    void setTaskOn(bool value);

    QDateTime startTime() const { return m_startTime; }
    void setStartTime(const QDateTime &value);

    WeekDays weekDays() const { return m_weekDays; }
    void setWeekDays(const WeekDays &value);

    QByteArray command() const { return m_command; }
    // The task as a screen reader names it: its number, start and command.
    QString summary() const;
    // Names the command by its first byte; another byte leaves the text.
    void setCommand(const QByteArray &value);

signals:
    // tag is TagSwitch (the enable switch) or TagDelete (the delete button).
    void clicked(TaskCell *sender, int tag);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildDays();
    void retranslate();

    QByteArray m_command;
    WeekDays m_weekDays{};
    QDateTime m_startTime;
    QLabel *m_timeLabel;
    QLabel *m_commandLabel;
    ImageSwitch *m_onSwitch;
    std::array<ImageSwitch *, 7> m_daySwitches{};
    ImageButton *m_deleteButton;
    const char *m_commandCaption = nullptr;
    quint8 m_taskId;
    int m_index;
    bool m_switchPressed = false;
};
