#pragma once
// The body of the task-add popup: start time (typed, or picked in a calendar
// drop-down), the week style combo box and the seven day switches kept in
// step both ways, and the three commands. Its choices stay between openings;
// only resetStartTime, called at each opening, changes the start time.

#include "DeviceRecords.h"

#include <QWidget>
#include <array>
#include <optional>

class QCalendarWidget;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;
class ImageSwitch;

class NewTaskForm : public QWidget {
    Q_OBJECT
public:
    enum Schedule { Everyday = 0, Once = 1, Weekdays = 2, Weekends = 3, Custom = 4 };
    // The start time proposed at each opening and after a calendar pick.
    static constexpr int StartLeadSeconds = 120;

    // Fills parent (which must have no layout yet).
    explicit NewTaskForm(QWidget *parent);

    // Sets the start time to now + 120 s.
    void resetStartTime();

    // The start time as typed; empty when TaskInput::readStartTime cannot read it.
    std::optional<QDateTime> startTime() const;
    WeekDays weekDays() const;
    // The payload of the chosen output command for `output` (from 1).
    QByteArray command(quint16 output) const;

    ImageSwitch *daySwitch(int day) const { return m_daySwitches.at(static_cast<std::size_t>(day)); }

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildStartTime();
    void buildWeek();
    void buildControl();
    QLabel *fieldLabel(const QString &name, int top);
    void retranslate();

    void showCalendar();
    void pickDate(QDate date);
    void applySchedule(int style);
    void followDaySwitches();

    QLineEdit *m_timeEdit;
    QToolButton *m_calendarButton;
    QFrame *m_calendarPopup;
    QCalendarWidget *m_calendar;
    QComboBox *m_scheduleCombo;
    std::array<ImageSwitch *, 7> m_daySwitches{};
    std::array<QRadioButton *, 3> m_commandRadios{};
    std::array<QLabel *, 3> m_fieldLabels{};
};
