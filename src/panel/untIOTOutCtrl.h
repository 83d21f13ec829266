#pragma once
// The panel row of one output (relay). It only shows state and reports what
// the user does: clicks through OnOutClick, and in jog mode the press and
// release of the power button through OnOutJogMode. The device is asked by
// the main window; its answers come back through isOn.

#include "untIOTCtrlRow.h"

class TZEL_IOTOutCtrl : public TIOTCtrlRow {
    Q_OBJECT
    Q_PROPERTY(bool isOn READ isOn WRITE setisOn)
    Q_PROPERTY(bool isLock READ isLock WRITE setisLock)
    Q_PROPERTY(bool TouchMode READ TouchMode WRITE setTouchMode)
public:
    explicit TZEL_IOTOutCtrl(QWidget *AOwner);

    bool isOn() const { return FisON; }
    // Shows "Power_ON"/"Power_OFF" when the state changes; an equal value
    // leaves even a pressed look in place.
    void setisOn(bool value);
    bool isLock() const { return FisLock; }
    // A locked output shows "Lock" and lays the cover over its power button.
    void setisLock(bool value);
    // true: a click switches the output; false: jog (on while held).
    bool TouchMode() const { return FTouchMode; }
    void setTouchMode(bool value) { FTouchMode = value; }

    int OutIndex = 0;

signals:
    void OnOutClick(QObject *Sender, int Index, int Tag, TIOTYPE AIOType);
    void OnOutJogMode(int Index, bool isOn);

protected:
    void partDown(TCtrlImage *part) override;
    void partUp(TCtrlImage *part) override;
    void partLeave(TCtrlImage *part) override;
    void partClick(QObject *part, int tag) override;

private:
    void showPower(bool on);

    bool FDown = false;
    bool FTouchMode = false;
    bool FisON = false;
    bool FisLock = false;
    TCtrlImage *FImg_Power;
    TCtrlImage *FTmg_Task;
    TCtrlImage *FTmg_Lock;
    TCtrlImage *FImg_LockBlind;
};
