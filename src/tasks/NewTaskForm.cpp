/*
 * Builds the task-add form inside its owner with fixed geometry and turns its inputs into the
 * parts of a new task. The start time is kept as text in a line edit: resetStartTime and the
 * calendar popup write it, and startTime parses it back. The schedule combo box and the seven day
 * switches mirror each other. applySchedule pushes a chosen style onto the switches, and
 * followDaySwitches derives a style from them without triggering applySchedule again. weekDays and
 * command read the switches and the checked radio, and retranslate sets all visible text, both at
 * construction and on each language change.
 */
#include "NewTaskForm.h"

#include "DeviceReplyDecoder.h"
#include "DeviceRequest.h"
#include "AccessibleControl.h"
#include "ImageSwitch.h"
#include "Platform.h"
#include "Skin.h"
#include "TaskUi.h"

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
// Layout in pixels: labels span x 0 to 130 and are right-aligned, inputs start at 146, and rows
// are 30 high. The day switches sit at y 116, between the combo row at 70 and the command rows
// starting at 150.
constexpr int FieldLeft = 146;
constexpr int LabelWidth = 130;
constexpr int RowHeight = 30;
constexpr int DayTop = 116;
// Day indices run from 0 = Sunday to 6 = Saturday, matching the order of the seven day switches
// and of the WeekDays array that weekDays fills.
constexpr int Sunday = 0;
constexpr int Saturday = 6;

constexpr std::array<const char *, 3> LabelTexts = {
    QT_TRANSLATE_NOOP("Tavorin", "SartTime"),
    QT_TRANSLATE_NOOP("Tavorin", "Week"),
    QT_TRANSLATE_NOOP("Tavorin", "Control"),
};
// Entry i becomes combo item i, and combo indexes are used directly as Schedule values (Everyday 0
// through Custom 4), so this order must match that enum.
constexpr std::array<const char *, 5> WeekStyleTexts = {
    QT_TRANSLATE_NOOP("Tavorin", "Everyday"), QT_TRANSLATE_NOOP("Tavorin", "Once"),
    QT_TRANSLATE_NOOP("Tavorin", "Weekdays"), QT_TRANSLATE_NOOP("Tavorin", "Weekends"),
    QT_TRANSLATE_NOOP("Tavorin", "Custom"),
};
// In the order of newTaskCommand1Radio..newTaskCommand3Radio; the first is chosen at start.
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

NewTaskForm::NewTaskForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("newTaskForm"));
    TaskUi::fillOwner(parent, this);
    buildStartTime();
    buildWeek();
    buildControl();
    // Runs last because it needs every label, combo item and radio to exist already.
    retranslate();
}

// The label ends 16 px left of the field column; top is the y of the row it names.
QLabel *NewTaskForm::fieldLabel(const QString &name, int top)
{
    auto *label = new QLabel(this);
    label->setObjectName(name);
    label->setGeometry(0, top, LabelWidth, RowHeight);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFont(Platform::uiFont(14));
    return label;
}

void NewTaskForm::buildStartTime()
{
    m_fieldLabels[0] = fieldLabel(QStringLiteral("newTaskStartTimeLabel"), 20);
    m_timeEdit = new QLineEdit(this);
    m_timeEdit->setObjectName(QStringLiteral("newTaskStartTimeEdit"));
    m_timeEdit->setGeometry(FieldLeft, 20, 196, RowHeight);

    m_calendarButton = new QToolButton(this);
    m_calendarButton->setObjectName(QStringLiteral("newTaskCalendarButton"));
    m_calendarButton->setGeometry(FieldLeft + 196, 20, RowHeight, RowHeight);
    m_calendarButton->setArrowType(Qt::DownArrow);
    // Tab reaches the button, but clicking it does not take focus from the line edit.
    m_calendarButton->setFocusPolicy(Qt::TabFocus);
    AccessibleControl::of(m_calendarButton)->setToolTip(QStringLiteral("Choose a date"));

    // A real popup: it closes by itself on a click elsewhere.
    m_calendarPopup = new QFrame(this, Qt::Popup);
    m_calendarPopup->setObjectName(QStringLiteral("newTaskCalendarPopup"));
    m_calendarPopup->setFrameShape(QFrame::StyledPanel);
    m_calendar = new QCalendarWidget(m_calendarPopup);
    m_calendar->setObjectName(QStringLiteral("newTaskCalendar"));
    auto *layout = new QVBoxLayout(m_calendarPopup);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_calendar);

    // clicked comes from a mouse click on a day, and activated comes from Enter or a double click;
    // both fill the box and close the popup.
    connect(m_calendarButton, &QToolButton::clicked, this, &NewTaskForm::showCalendar);
    connect(m_calendar, &QCalendarWidget::clicked, this, &NewTaskForm::pickDate);
    connect(m_calendar, &QCalendarWidget::activated, this, &NewTaskForm::pickDate);
}

void NewTaskForm::buildWeek()
{
    m_fieldLabels[1] = fieldLabel(QStringLiteral("newTaskScheduleLabel"), 70);
    m_scheduleCombo = new QComboBox(this);
    m_scheduleCombo->setObjectName(QStringLiteral("newTaskScheduleCombo"));
    m_scheduleCombo->setGeometry(FieldLeft, 70, 226, RowHeight);
    // The items start empty, and retranslate gives them their text.
    for (std::size_t i = 0; i < WeekStyleTexts.size(); ++i)
        m_scheduleCombo->addItem(QString());
    // This is set before currentIndexChanged is connected, so building the form does not run
    // applySchedule; instead, the loop below switches all seven days on to match Everyday.
    m_scheduleCombo->setCurrentIndex(Everyday);

    for (int d = 0; d < 7; ++d) {
        auto *day = new ImageSwitch(this, Skin::pixmap(QStringLiteral("TaskWeek_N")),
                                     Skin::pixmap(QStringLiteral("TaskWeek_HL")),
                                     Skin::pixmap(QStringLiteral("Transparent")),
                                     FieldLeft + TaskUi::DayStep * d, DayTop, TaskUi::DayWidth,
                                     TaskUi::DayHeight);
        day->setObjectName(QStringLiteral("newTaskDay%1Switch").arg(d));
        day->setOn(true);
        // Each click on a day derives the combo's style again from all seven switches.
        connect(day, &ImageSwitch::clicked, this, &NewTaskForm::followDaySwitches);
        m_daySwitches.at(static_cast<std::size_t>(d)) = day;
    }
    connect(m_scheduleCombo, &QComboBox::currentIndexChanged, this, &NewTaskForm::applySchedule);
}

void NewTaskForm::buildControl()
{
    m_fieldLabels[2] = fieldLabel(QStringLiteral("newTaskCommandLabel"), 150);
    // Radios that share this parent are auto-exclusive, so checking one unchecks the others. They
    // sit in rows at y 150, 180 and 210.
    for (std::size_t i = 0; i < m_commandRadios.size(); ++i) {
        auto *radio = new QRadioButton(this);
        radio->setObjectName(QStringLiteral("newTaskCommand%1Radio").arg(i + 1));
        radio->setGeometry(FieldLeft, 150 + 30 * static_cast<int>(i), 226, 26);
        radio->setFont(Platform::uiFont(14));
        m_commandRadios.at(i) = radio;
    }
    m_commandRadios[0]->setChecked(true);
}

void NewTaskForm::resetStartTime()
{
    // Local current time plus the lead, written in the same TaskInput format that startTime reads
    // back.
    m_timeEdit->setText(
        QDateTime::currentDateTime().addSecs(StartLeadSeconds).toString(TaskInput::TimeFormat));
}

std::optional<QDateTime> NewTaskForm::startTime() const
{
    return TaskInput::readStartTime(m_timeEdit->text());
}

WeekDays NewTaskForm::weekDays() const
{
    WeekDays week{};
    for (std::size_t d = 0; d < m_daySwitches.size(); ++d)
        week.at(d) = m_daySwitches.at(d)->isOn();
    return week;
}

QByteArray NewTaskForm::command(quint16 output) const
{
    // Only the low 8 bits of output reach the request, so 300 becomes 44.
    const auto channel = static_cast<quint8>(output);
    // The checked radio decides: the first gives on, the second gives off, and anything else gives
    // toggle.
    if (m_commandRadios[0]->isChecked())
        return DeviceRequest::outputOn(channel);
    if (m_commandRadios[1]->isChecked())
        return DeviceRequest::outputOff(channel);
    return DeviceRequest::outputToggle(channel);
}

// The calendar opens on the date in the box (today when it cannot be read).
void NewTaskForm::showCalendar()
{
    const std::optional<QDateTime> start = startTime();
    m_calendar->setSelectedDate(start ? start->date() : QDate::currentDate());
    m_calendarPopup->adjustSize();
    // The popup is a top-level window, so the edit's bottom-left corner is mapped to screen
    // coordinates to place the popup just below the box. adjustSize runs first so the popup has
    // the calendar's size.
    m_calendarPopup->move(m_timeEdit->mapToGlobal(QPoint(0, m_timeEdit->height())));
    m_calendarPopup->show();
    // The arrows pick a day, Enter takes it, Escape closes the popup.
    m_calendar->setFocus(Qt::PopupFocusReason);
}

// The picked day at midnight, plus the usual lead of 120 s.
void NewTaskForm::pickDate(QDate date)
{
    // Midnight is taken in UTC, so a picked day shows as 00:02 in the box's format.
    m_timeEdit->setText(QDateTime(date, QTime(0, 0), QTimeZone::utc())
                               .addSecs(StartLeadSeconds)
                               .toString(TaskInput::TimeFormat));
    m_calendarPopup->hide();
}

void NewTaskForm::applySchedule(int style)
{
    // Custom keeps whatever the switches show. Once falls through with every flag false, so all
    // seven days go off. Weekdays turns days 1 to 5 on and days 0 and 6 off.
    if (style == Custom)
        return;
    for (std::size_t d = 0; d < m_daySwitches.size(); ++d) {
        const bool weekend = isWeekend(static_cast<int>(d));
        const bool on = style == Everyday || (style == Weekdays && !weekend)
                        || (style == Weekends && weekend);
        m_daySwitches.at(d)->setOn(on);
    }
}

// The style that names the switches as they are; the switches are left alone.
void NewTaskForm::followDaySwitches()
{
    int work = 0;
    int weekend = 0;
    for (std::size_t d = 0; d < m_daySwitches.size(); ++d) {
        if (m_daySwitches.at(d)->isOn())
            ++(isWeekend(static_cast<int>(d)) ? weekend : work);
    }
    // Example: Monday to Friday on gives work 5 and weekend 0, so Weekdays. Saturday and Sunday
    // alone give Weekends. A mix such as Monday only stays Custom.
    int style = Custom;
    if (work + weekend == 7)
        style = Everyday;
    else if (work + weekend == 0)
        style = Once;
    else if (work == 5 && weekend == 0)
        style = Weekdays;
    else if (work == 0 && weekend == 2)
        style = Weekends;
    // Blocking the signal keeps applySchedule from running for this change, so the derived style
    // never rewrites the switches.
    const QSignalBlocker blocker(m_scheduleCombo);
    m_scheduleCombo->setCurrentIndex(style);
}

void NewTaskForm::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void NewTaskForm::retranslate()
{
    // Index i pairs each label, combo item and radio with entry i of its matching text array.
    for (std::size_t i = 0; i < m_fieldLabels.size(); ++i)
        m_fieldLabels.at(i)->setText(TaskUi::translate(LabelTexts.at(i)));
    for (std::size_t i = 0; i < WeekStyleTexts.size(); ++i)
        m_scheduleCombo->setItemText(static_cast<int>(i), TaskUi::translate(WeekStyleTexts.at(i)));
    TaskUi::setDayCaptions(m_daySwitches);
    for (std::size_t i = 0; i < m_commandRadios.size(); ++i)
        m_commandRadios.at(i)->setText(TaskUi::translate(ControlTexts.at(i)));
}
