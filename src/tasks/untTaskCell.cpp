/*
 * Draws one task as a skinned label with child widgets at fixed positions. From left to right
 * these are the enable switch, the start time over the command name, seven display-only day
 * switches, and the delete button. Each setter stores the record value and refreshes the child
 * that shows it, and the getters return the stored copies. Clicks on the enable switch are caught
 * by the cell's event filter and, like delete-button clicks, reported through OnClick with a tag.
 * The owner decides what to do and later calls setisON.
 */
#include "untTaskCell.h"

#include "untImgBtn.h"
#include "untImgSwitch.h"
#include "untPlatform.h"
#include "untSkin.h"
#include "untTaskUi.h"

#include <QEvent>
#include <QMouseEvent>

namespace {
// The row of day switches sits between the start time (top 10) and the command line (top 52).
constexpr int DayLeft = 88;
constexpr int DayTop = 33;
// The command line is drawn in mid grey, under the larger start time.
const QColor CommandGrey(128, 128, 128);
} // namespace

TZEL_IOTTaskCell::TZEL_IOTTaskCell(QWidget *AOwner, Byte AID, int AIndex, int ATop)
    : QLabel(AOwner),
      FLbl_Datetime(new QLabel(this)),
      FLbl_CMD(new QLabel(this)),
      FImgSwh_State(new TImageSwitch(this, SkinPixmap(QStringLiteral("Alarm_ON")),
                                     SkinPixmap(QStringLiteral("Alarm_HL")),
                                     SkinPixmap(QStringLiteral("Alarm_OFF")), 15, 16, 50, 50)),
      FImgBtn_DeL(new TImageButton(this, QPixmap(), SkinPixmap(QStringLiteral("Del_N")),
                                   SkinPixmap(QStringLiteral("Del_HL")), 334, 18, 45, 45)),
      FTaskID(AID),
      FIndex(AIndex)
{
    setPixmap(SkinPixmap(QStringLiteral("MsgCell_BG")));
    setScaledContents(true);
    // The left edge is fixed. ATop is only the first position, because the list moves cells
    // whenever it renumbers them.
    setGeometry(CellLeft, ATop, CellWidth, CellHeight);

    FImgSwh_State->setObjectName(QStringLiteral("swh_TaskCell_State"));
    FImgSwh_State->setisClickChange(false);
    // The cell takes the switch's click over, so the switch never redraws
    // or switches itself on release: only setisON changes it.
    FImgSwh_State->installEventFilter(this);

    FLbl_Datetime->setObjectName(QStringLiteral("lbl_TaskCell_DateTime"));
    FLbl_Datetime->setGeometry(86, 10, 220, 24);
    FLbl_Datetime->setFont(UiFont(20));
    FLbl_Datetime->setWordWrap(false);

    FLbl_CMD->setObjectName(QStringLiteral("lbl_TaskCell_CMD"));
    FLbl_CMD->setGeometry(89, 52, 220, 20);
    FLbl_CMD->setFont(UiFont(13));
    QPalette grey = FLbl_CMD->palette();
    grey.setColor(QPalette::WindowText, CommandGrey);
    FLbl_CMD->setPalette(grey);

    FImgBtn_DeL->setObjectName(QStringLiteral("btn_TaskCell_Del"));
    // The delete button has no action of its own: the owner receives TagDelete and decides what
    // happens.
    connect(FImgBtn_DeL, &TImageButton::clicked, this, [this] { emit OnClick(this, TagDelete); });

    buildDays();
    retranslate();
}

void TZEL_IOTTaskCell::buildDays()
{
    for (int d = 0; d < 7; ++d) {
        // With no highlight picture and clicks disabled, these switches only display the task's
        // week.
        auto *day = new TImageSwitch(this, SkinPixmap(QStringLiteral("TaskWeek_N")), QPixmap(),
                                     SkinPixmap(QStringLiteral("Transparent")),
                                     DayLeft + TaskDayStep * d, DayTop, TaskDayWidth,
                                     TaskDayHeight);
        day->setObjectName(QStringLiteral("swh_TaskCell_Week%1").arg(d));
        day->setisCanClick(false);
        // Each day stays off until setWeek copies in the task's week.
        day->setisON(false);
        FImgSwhArr.at(static_cast<std::size_t>(d)) = day;
    }
}

bool TZEL_IOTTaskCell::isON() const
{
    return FImgSwh_State->isON();
}

void TZEL_IOTTaskCell::setisON(bool value)
{
    FImgSwh_State->setisON(value);
}

void TZEL_IOTTaskCell::setDateTime(const QDateTime &value)
{
    FDateTime = value;
    // The label shows TaskTimeFormat, the format the add form uses, while the full value is kept
    // for DateTime.
    FLbl_Datetime->setText(value.toString(TaskTimeFormat));
}

void TZEL_IOTTaskCell::setWeek(const TBools7 &value)
{
    FWeek = value;
    // Switch d shows day d of the week, with Sunday first.
    for (std::size_t d = 0; d < FImgSwhArr.size(); ++d)
        FImgSwhArr.at(d)->setisON(value.at(d));
}

void TZEL_IOTTaskCell::setCMD(const QByteArray &value)
{
    // The value is stored even when its first byte is unknown. In that case the label and the
    // remembered caption keep their previous text.
    FCMD = value;
    if (const char *caption = CommandCaption(value)) {
        // The untranslated pointer is kept so retranslate can rebuild the label in a new language.
        FCmdCaption = caption;
        FLbl_CMD->setText(TaskTr(caption));
    }
}

// Press shows the switch's pressed picture (the switch does that itself);
// a completed click is reported instead of being handed to the switch, so
// the pressed picture stays until the pointer leaves or the state is set.
bool TZEL_IOTTaskCell::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != FImgSwh_State)
        return QLabel::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        // The press is remembered only for the left button. It is passed on (false), so the switch
        // still draws its pressed picture.
        FStatePressed = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        return false;
    }
    // All other events reach the switch unchanged.
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    // A click needs a left press on the switch followed by a left release inside its rectangle.
    // Dragging off before releasing cancels it.
    const bool click = FStatePressed && mouse->button() == Qt::LeftButton
                       && FImgSwh_State->rect().contains(mouse->position().toPoint());
    FStatePressed = false;
    if (click)
        emit OnClick(this, TagState);
    // Every release is consumed, click or not, so the switch never acts on a release itself.
    return true;
}

void TZEL_IOTTaskCell::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QLabel::changeEvent(event);
}

void TZEL_IOTTaskCell::retranslate()
{
    SetDayCaptions(FImgSwhArr);
    // Until a known command has been set, the caption is null and the command label stays as it
    // is.
    if (FCmdCaption)
        FLbl_CMD->setText(TaskTr(FCmdCaption));
}
