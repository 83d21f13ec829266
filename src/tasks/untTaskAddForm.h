#pragma once
// The body of the task-add popup: start time (typed, or picked in a calendar
// drop-down), the week style combo box and the seven day switches kept in
// step both ways, and the three commands. Its choices stay between openings;
// only ResetStartTime, called at each opening, changes the start time.

#include "untPublic.h"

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
class TImageSwitch;

class TTaskAddForm : public QWidget {
    Q_OBJECT
public:
    enum WeekStyle { Everyday = 0, Once = 1, Weekdays = 2, Weekends = 3, Custom = 4 };
    // The start time proposed at each opening and after a calendar pick.
    static constexpr int StartLeadSeconds = 120;

    // Fills AOwner (which must have no layout yet).
    explicit TTaskAddForm(QWidget *AOwner);

    // Sets the start time to now + 120 s.
    void ResetStartTime();

    // The start time as typed; empty when ReadTaskStartTime cannot read it.
    std::optional<QDateTime> StartTime() const;
    TBools7 Week() const;
    // The payload of the chosen output command for output ANowCtrlNum (from 1).
    QByteArray Command(Word ANowCtrlNum) const;

    TImageSwitch *DaySwitch(int day) const { return FDays.at(static_cast<std::size_t>(day)); }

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
    void applyWeekStyle(int style);
    void followDaySwitches();

    QLineEdit *FEdt_DateTime;
    QToolButton *FBtn_DropDown;
    QFrame *FPop_DateTime;
    QCalendarWidget *FCal_DateTime;
    QComboBox *FCbb_WeekStyle;
    std::array<TImageSwitch *, 7> FDays{};
    std::array<QRadioButton *, 3> FRb_Ctrl{};
    std::array<QLabel *, 3> FLabels{};
};
