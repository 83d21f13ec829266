/*
 * Builds the task-add form at fixed positions and reads it back for the task list. The constructor
 * lays out three rows: a start time with a calendar popup, a week style with seven day switches,
 * and three command radios. It then sets every text through retranslate, which runs again on each
 * language change. The combo box and the day switches drive each other: choosing a style sets the
 * switches, and toggling a switch selects the style that describes them. StartTime, Week and
 * Command read the current choices when a task is built from the form.
 */
#include "untTaskAddForm.h"

#include "untImgSwitch.h"
#include "untPlatform.h"
#include "untSkin.h"
#include "untTaskUi.h"
#include "zelGPIOAPI.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Left edge of every input. Labels take the 130 pixels before it, right-aligned, which leaves a
// 16-pixel gap.
constexpr int FieldLeft = 146;
constexpr int LabelWidth = 130;
constexpr int RowHeight = 30;
// Below the week combo box, which spans 70 to 100.
constexpr int DayTop = 116;
// Day indices as used by FDays and TBools7: Sunday is 0 and Saturday is 6, the same order as the
// day captions.
constexpr int Sunday = 0;
constexpr int Saturday = 6;

// Item i labels row i in FLabels: start time, week, control.
constexpr std::array<const char *, 3> LabelTexts = {
    QT_TRANSLATE_NOOP("Tavorin", "SartTime"),
    QT_TRANSLATE_NOOP("Tavorin", "Week"),
    QT_TRANSLATE_NOOP("Tavorin", "Control"),
};
// Item i is combo box item i, so this order must match the WeekStyle values, Everyday 0 through
// Custom 4.
constexpr std::array<const char *, 5> WeekStyleTexts = {
    QT_TRANSLATE_NOOP("Tavorin", "Everyday"), QT_TRANSLATE_NOOP("Tavorin", "Once"),
    QT_TRANSLATE_NOOP("Tavorin", "Weekdays"), QT_TRANSLATE_NOOP("Tavorin", "Weekends"),
    QT_TRANSLATE_NOOP("Tavorin", "Custom"),
};
// In the order of rb_PopTaskAdd_Ctrl1..3; the first is chosen at start.
constexpr std::array<const char *, 3> ControlTexts = {
    QT_TRANSLATE_NOOP("Tavorin", "Turn ON"),
    QT_TRANSLATE_NOOP("Tavorin", "Turn OFF"),
    QT_TRANSLATE_NOOP("Tavorin", "Turn Reverse"),
};

bool isWeekend(int day)
{
    return day == Sunday || day == Saturday;
}
} // namespace

TTaskAddForm::TTaskAddForm(QWidget *AOwner) : QWidget(AOwner)
{
    setObjectName(QStringLiteral("frm_PopTaskAdd"));
    // The form fills its host first. The texts come last, because retranslate touches every widget
    // the build steps create.
    FillOwner(AOwner, this);
    buildStartTime();
    buildWeek();
    buildControl();
    retranslate();
}

QLabel *TTaskAddForm::fieldLabel(const QString &name, int top)
{
    // The label is 130 wide and ends where the input column starts. Its text is set later by
    // retranslate.
    auto *label = new QLabel(this);
    label->setObjectName(name);
    label->setGeometry(0, top, LabelWidth, RowHeight);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFont(UiFont(14));
    return label;
}

void TTaskAddForm::buildStartTime()
{
    FLabels[0] = fieldLabel(QStringLiteral("lbl_PopTaskAdd_DateTime"), 20);
    FEdt_DateTime = new QLineEdit(this);
    FEdt_DateTime->setObjectName(QStringLiteral("edt_PopTaskAdd_DateTime"));
    FEdt_DateTime->setGeometry(FieldLeft, 20, 196, RowHeight);

    FBtn_DropDown = new QToolButton(this);
    FBtn_DropDown->setObjectName(QStringLiteral("DDEdtBtn_PopTaskAdd_DateTime"));
    // A square button at row height, placed right after the 196-wide edit box.
    FBtn_DropDown->setGeometry(FieldLeft + 196, 20, RowHeight, RowHeight);
    FBtn_DropDown->setArrowType(Qt::DownArrow);

    // A real popup: it closes by itself on a click elsewhere.
    FPop_DateTime = new QFrame(this, Qt::Popup);
    FPop_DateTime->setObjectName(QStringLiteral("Pop_PopTaskAdd_DateTime"));
    FPop_DateTime->setFrameShape(QFrame::StyledPanel);
    FCal_DateTime = new QCalendarWidget(FPop_DateTime);
    FCal_DateTime->setObjectName(QStringLiteral("cal_PopTaskAdd_DateTime"));
    auto *layout = new QVBoxLayout(FPop_DateTime);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(FCal_DateTime);

    connect(FBtn_DropDown, &QToolButton::clicked, this, &TTaskAddForm::showCalendar);
    // Both a click and an activation (double-click or Enter) write the date and close the popup.
    connect(FCal_DateTime, &QCalendarWidget::clicked, this, &TTaskAddForm::pickDate);
    connect(FCal_DateTime, &QCalendarWidget::activated, this, &TTaskAddForm::pickDate);
}

void TTaskAddForm::buildWeek()
{
    FLabels[1] = fieldLabel(QStringLiteral("lbl_PopTaskAdd_Week"), 70);
    FCbb_WeekStyle = new QComboBox(this);
    FCbb_WeekStyle->setObjectName(QStringLiteral("cbb_PopTaskAdd_WeekStyle"));
    FCbb_WeekStyle->setGeometry(FieldLeft, 70, 226, RowHeight);
    // These items are empty placeholders that retranslate fills in, so the item count follows
    // WeekStyleTexts.
    for (std::size_t i = 0; i < WeekStyleTexts.size(); ++i)
        FCbb_WeekStyle->addItem(QString());
    // This index is set before currentIndexChanged is connected, so applyWeekStyle does not run
    // here. The loop below switches every day on to match Everyday.
    FCbb_WeekStyle->setCurrentIndex(Everyday);

    for (int d = 0; d < 7; ++d) {
        // Each switch sits 28 pixels right of the one before it. For example, Wednesday (3) is at
        // 146 + 3 × 28 = 230.
        auto *day = new TImageSwitch(this, SkinPixmap(QStringLiteral("TaskWeek_N")),
                                     SkinPixmap(QStringLiteral("TaskWeek_HL")),
                                     SkinPixmap(QStringLiteral("Transparent")),
                                     FieldLeft + TaskDayStep * d, DayTop, TaskDayWidth,
                                     TaskDayHeight);
        day->setObjectName(QStringLiteral("swh_PopTaskAdd_Week%1").arg(d));
        day->setisON(true);
        // Toggling any day switch recomputes the combo box style.
        connect(day, &TImageSwitch::OnSwhClick, this, &TTaskAddForm::followDaySwitches);
        FDays.at(static_cast<std::size_t>(d)) = day;
    }
    connect(FCbb_WeekStyle, &QComboBox::currentIndexChanged, this, &TTaskAddForm::applyWeekStyle);
}

void TTaskAddForm::buildControl()
{
    FLabels[2] = fieldLabel(QStringLiteral("lbl_PopTaskAdd_Ctrl"), 150);
    for (std::size_t i = 0; i < FRb_Ctrl.size(); ++i) {
        auto *radio = new QRadioButton(this);
        radio->setObjectName(QStringLiteral("rb_PopTaskAdd_Ctrl%1").arg(i + 1));
        radio->setGeometry(FieldLeft, 150 + 30 * static_cast<int>(i), 226, 26);
        radio->setFont(UiFont(14));
        FRb_Ctrl.at(i) = radio;
    }
    // Turn ON is the default command.
    FRb_Ctrl[0]->setChecked(true);
}

void TTaskAddForm::ResetStartTime()
{
    // Local time now plus 120 s, in TaskTimeFormat. For example, at 09:59:00 the box shows
    // 10:01:00 on the same day.
    FEdt_DateTime->setText(
        QDateTime::currentDateTime().addSecs(StartLeadSeconds).toString(TaskTimeFormat));
}

std::optional<QDateTime> TTaskAddForm::StartTime() const
{
    // The typed text is parsed by ReadTaskStartTime. showCalendar reads the box the same way.
    return ReadTaskStartTime(FEdt_DateTime->text());
}

TBools7 TTaskAddForm::Week() const
{
    TBools7 week{};
    // Index d of the result is the state of switch d, with Sunday first.
    for (std::size_t d = 0; d < FDays.size(); ++d)
        week.at(d) = FDays.at(d)->isON();
    return week;
}

QByteArray TTaskAddForm::Command(Word ANowCtrlNum) const
{
    // The output number is narrowed to a byte for the command builders.
    const auto channel = static_cast<Byte>(ANowCtrlNum);
    // The radios are tested in the order ON, then OFF. When neither is checked, the third command
    // (reverse) is built.
    if (FRb_Ctrl[0]->isChecked())
        return TZEL_GPIOAPI::Out_Set_ON(channel);
    if (FRb_Ctrl[1]->isChecked())
        return TZEL_GPIOAPI::Out_Set_OFF(channel);
    return TZEL_GPIOAPI::Out_Set_NOT(channel);
}

// The calendar opens on the date in the box (today when it cannot be read).
void TTaskAddForm::showCalendar()
{
    const std::optional<QDateTime> start = StartTime();
    FCal_DateTime->setSelectedDate(start ? start->date() : QDate::currentDate());
    // The popup is sized before it is moved, then placed in screen coordinates under the edit
    // box's bottom-left corner.
    FPop_DateTime->adjustSize();
    FPop_DateTime->move(FEdt_DateTime->mapToGlobal(QPoint(0, FEdt_DateTime->height())));
    FPop_DateTime->show();
}

// The picked day at midnight, plus the usual lead of 120 s.
void TTaskAddForm::pickDate(QDate date)
{
    // The date is built in UTC and printed in that same spec, so the text shows the picked day's
    // midnight plus the lead. For example, picking the 5th gives 00:02:00 on the 5th.
    FEdt_DateTime->setText(QDateTime(date, QTime(0, 0), QTimeZone::utc())
                               .addSecs(StartLeadSeconds)
                               .toString(TaskTimeFormat));
    FPop_DateTime->hide();
}

void TTaskAddForm::applyWeekStyle(int style)
{
    // Custom leaves the switches as they are, so the user can set them one by one.
    if (style == Custom)
        return;
    for (std::size_t d = 0; d < FDays.size(); ++d) {
        const bool weekend = isWeekend(static_cast<int>(d));
        // For example, Weekdays turns days 1 to 5 on and days 0 and 6 off. Once matches no branch,
        // so every switch goes off.
        const bool on = style == Everyday || (style == Weekdays && !weekend)
                        || (style == Weekends && weekend);
        FDays.at(d)->setisON(on);
    }
}

// The style that names the switches as they are; the switches are left alone.
void TTaskAddForm::followDaySwitches()
{
    // These count the switched-on days, split into working days (1 to 5) and weekend days (0 and
    // 6).
    int work = 0;
    int weekend = 0;
    for (std::size_t d = 0; d < FDays.size(); ++d) {
        if (FDays.at(d)->isON())
            ++(isWeekend(static_cast<int>(d)) ? weekend : work);
    }
    int style = Custom;
    // For example, Saturday plus Sunday gives work 0 and weekend 2, which is Weekends. Monday plus
    // Saturday fits no pattern and stays Custom.
    if (work + weekend == 7)
        style = Everyday;
    else if (work + weekend == 0)
        style = Once;
    else if (work == 5 && weekend == 0)
        style = Weekdays;
    else if (work == 0 && weekend == 2)
        style = Weekends;
    // Blocking currentIndexChanged keeps applyWeekStyle from rewriting the switches the user has
    // just set.
    const QSignalBlocker blocker(FCbb_WeekStyle);
    FCbb_WeekStyle->setCurrentIndex(style);
}

void TTaskAddForm::changeEvent(QEvent *event)
{
    // All texts are rewritten whenever the application's language changes.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void TTaskAddForm::retranslate()
{
    for (std::size_t i = 0; i < FLabels.size(); ++i)
        FLabels.at(i)->setText(TaskTr(LabelTexts.at(i)));
    for (std::size_t i = 0; i < WeekStyleTexts.size(); ++i)
        FCbb_WeekStyle->setItemText(static_cast<int>(i), TaskTr(WeekStyleTexts.at(i)));
    // The task cells use the same caption helper for their day switches.
    SetDayCaptions(FDays);
    for (std::size_t i = 0; i < FRb_Ctrl.size(); ++i)
        FRb_Ctrl.at(i)->setText(TaskTr(ControlTexts.at(i)));
}
