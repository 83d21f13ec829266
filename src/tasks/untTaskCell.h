#pragma once
// One timed task of the device, shown as a 400 x 80 row of the task list:
// the enable switch, the start time, the week days (shown only), the command
// and the delete button. The cell changes only when its owner sets it from
// a device reply; its two clicks are reported through OnClick.

#include "untPublic.h"

#include <QLabel>
#include <array>

class TImageButton;
class TImageSwitch;

class TZEL_IOTTaskCell : public QLabel {
    Q_OBJECT
public:
    static constexpr int CellLeft = 29;
    static constexpr int CellWidth = 400;
    static constexpr int CellHeight = 80;
    // The tags OnClick reports.
    static constexpr int TagState = 1;
    static constexpr int TagDelete = 3;

    TZEL_IOTTaskCell(QWidget *AOwner, Byte AID, int AIndex, int ATop);

    Byte TaskID() const { return FTaskID; }
    int Index() const { return FIndex; }
    void setIndex(int AIndex) { FIndex = AIndex; }

    bool isON() const;
    void setisON(bool value);

    QDateTime DateTime() const { return FDateTime; }
    void setDateTime(const QDateTime &value);

    TBools7 Week() const { return FWeek; }
    void setWeek(const TBools7 &value);

    QByteArray CMD() const { return FCMD; }
    // Names the command by its first byte; another byte leaves the text.
    void setCMD(const QByteArray &value);

signals:
    // ATag is TagState (the enable switch) or TagDelete (the delete button).
    void OnClick(TZEL_IOTTaskCell *Sender, int ATag);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildDays();
    void retranslate();

    QByteArray FCMD;
    TBools7 FWeek{};
    QDateTime FDateTime;
    QLabel *FLbl_Datetime;
    QLabel *FLbl_CMD;
    TImageSwitch *FImgSwh_State;
    std::array<TImageSwitch *, 7> FImgSwhArr{};
    TImageButton *FImgBtn_DeL;
    const char *FCmdCaption = nullptr;
    Byte FTaskID;
    int FIndex;
    bool FStatePressed = false;
};
