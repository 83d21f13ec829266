/*
 * Draws one device task as a fixed row: a background picture, an enable switch, time and command
 * labels, seven display-only day switches and a delete button. The owner pushes every value
 * through the setters, which store the value and update the matching label or switches. Mouse
 * clicks on the enable switch are caught by the event filter. Like Space on the switch and the
 * delete button, they only emit clicked with a tag and leave any state change to the owner.
 * Screen-reader names are built on demand from summary, and retranslate reapplies the day captions
 * and the stored command caption.
 */
#include "TaskCell.h"

#include "AccessibleControl.h"
#include "ImageButton.h"
#include "ImageSwitch.h"
#include "Platform.h"
#include "Skin.h"
#include "TaskUi.h"

#include <QEvent>
#include <QMouseEvent>

namespace {
// Day switches start at x 88, y 33 within the cell and step right by TaskUi::DayStep.
constexpr int DayLeft = 88;
constexpr int DayTop = 33;
const QColor CommandGrey(128, 128, 128);
} // namespace

TaskCell::TaskCell(QWidget *parent, quint8 id, int index, int top)
    : QLabel(parent),
      m_timeLabel(new QLabel(this)),
      m_commandLabel(new QLabel(this)),
      m_onSwitch(new ImageSwitch(this, Skin::pixmap(QStringLiteral("Alarm_ON")),
                                     Skin::pixmap(QStringLiteral("Alarm_HL")),
                                     Skin::pixmap(QStringLiteral("Alarm_OFF")), 15, 16, 50, 50)),
      m_deleteButton(new ImageButton(this, QPixmap(), Skin::pixmap(QStringLiteral("Del_N")),
                                   Skin::pixmap(QStringLiteral("Del_HL")), 334, 18, 45, 45)),
      m_taskId(id),
      m_index(index)
{
    setPixmap(Skin::pixmap(QStringLiteral("MsgCell_BG")));
    setScaledContents(true);
    // The cell is placed in the list's column at the caller's top, with its background picture
    // stretched to 400 x 80.
    setGeometry(CellLeft, top, CellWidth, CellHeight);

    m_onSwitch->setObjectName(QStringLiteral("taskOnSwitch"));
    m_onSwitch->setFlipsOnClick(false);
    // The cell takes the switch's click over, so the switch never redraws
    // or switches itself on release: only setisON changes it.
    m_onSwitch->installEventFilter(this);

    m_timeLabel->setObjectName(QStringLiteral("taskStartTimeLabel"));
    m_timeLabel->setGeometry(86, 10, 220, 24);
    m_timeLabel->setFont(Platform::uiFont(20));
    m_timeLabel->setWordWrap(false);

    m_commandLabel->setObjectName(QStringLiteral("taskCommandLabel"));
    m_commandLabel->setGeometry(89, 52, 220, 20);
    m_commandLabel->setFont(Platform::uiFont(13));
    QPalette grey = m_commandLabel->palette();
    grey.setColor(QPalette::WindowText, CommandGrey);
    m_commandLabel->setPalette(grey);

    m_deleteButton->setObjectName(QStringLiteral("taskDeleteButton"));
    // Delete only reports the click; the owner decides whether the task goes.
    connect(m_deleteButton, &ImageButton::clicked, this, [this] { emit clicked(this, TagDelete); });

    // Space on the switch asks the device, as the click does; the cell is
    // named by its task so that two cells never sound alike.
    AccessibleControl *onSwitch = AccessibleControl::of(m_onSwitch);
    onSwitch->setActivation([this] { emit clicked(this, TagSwitch); });
    onSwitch->setNameFunction([this] { return summary(); });
    AccessibleControl *remove = AccessibleControl::of(m_deleteButton);
    remove->setNameFunction([this] { return TaskUi::translate("Delete task %1").arg(summary()); });
    remove->setToolTip(QStringLiteral("Delete task"), {QKeySequence(QKeySequence::Delete)});

    buildDays();
    retranslate();
}

void TaskCell::buildDays()
{
    for (int d = 0; d < 7; ++d) {
        auto *day = new ImageSwitch(this, Skin::pixmap(QStringLiteral("TaskWeek_N")), QPixmap(),
                                     Skin::pixmap(QStringLiteral("Transparent")),
                                     DayLeft + TaskUi::DayStep * d, DayTop, TaskUi::DayWidth,
                                     TaskUi::DayHeight);
        day->setObjectName(QStringLiteral("taskDay%1Switch").arg(d));
        // Display-only: clicks don't change these switches, and they all stay off until
        // setWeekDays.
        day->setClickable(false);
        day->setOn(false);
        m_daySwitches.at(static_cast<std::size_t>(d)) = day;
    }
}

bool TaskCell::isTaskOn() const
{
    return m_onSwitch->isOn();
}

void TaskCell::setTaskOn(bool value)
{
    m_onSwitch->setOn(value);
}

void TaskCell::setStartTime(const QDateTime &value)
{
    m_startTime = value;
    // Shown in the same TaskInput format the add form uses.
    m_timeLabel->setText(value.toString(TaskInput::TimeFormat));
}

void TaskCell::setWeekDays(const WeekDays &value)
{
    m_weekDays = value;
    for (std::size_t d = 0; d < m_daySwitches.size(); ++d)
        m_daySwitches.at(d)->setOn(value.at(d));
}

void TaskCell::setCommand(const QByteArray &value)
{
    m_command = value;
    // An unknown command gives a null caption: the payload is still stored, but the label and the
    // caption that retranslate uses keep their previous values.
    if (const char *caption = TaskUi::commandCaption(value)) {
        m_commandCaption = caption;
        m_commandLabel->setText(TaskUi::translate(caption));
    }
}

// Press shows the switch's pressed picture (the switch does that itself);
// a completed click is reported instead of being handed to the switch, so
// the pressed picture stays until the pointer leaves or the state is set.
bool TaskCell::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_onSwitch)
        return QLabel::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        // A non-left press clears the flag, so a later left release on its own is not a click. The
        // press is passed on so the switch draws its pressed state.
        m_switchPressed = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        return false;
    }
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    // A click needs a left press and a left release inside the switch. Pressing, dragging off and
    // releasing outside reports nothing.
    const bool click = m_switchPressed && mouse->button() == Qt::LeftButton
                       && m_onSwitch->rect().contains(mouse->position().toPoint());
    m_switchPressed = false;
    if (click)
        emit clicked(this, TagSwitch);
    // Every release is swallowed, even one that is not a click, so the switch never handles a
    // release itself.
    return true;
}

QString TaskCell::summary() const
{
    // Built from the task id and the current text of the time and command labels, so the name
    // follows any retranslation.
    return QStringLiteral("%1: %2, %3")
        .arg(m_taskId)
        .arg(m_timeLabel->text(), m_commandLabel->text());
}

void TaskCell::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QLabel::changeEvent(event);
}

void TaskCell::retranslate()
{
    TaskUi::setDayCaptions(m_daySwitches);
    // The time label is never translated, and the command label is only retranslated once a known
    // caption has been set.
    if (m_commandCaption)
        m_commandLabel->setText(TaskUi::translate(m_commandCaption));
}
