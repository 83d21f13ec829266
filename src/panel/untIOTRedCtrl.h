#pragma once
// The panel row of one infrared slot: the infrared button (send the learned
// code, or learn when the slot has none) and the edit button (re-learn or
// remove). Clicks are reported through OnRedClick.

#include "untIOTCtrlRow.h"

class TZEL_IOTRedCtrl : public TIOTCtrlRow {
    Q_OBJECT
    Q_PROPERTY(bool isStudied READ isStudied WRITE setisStudied)
public:
    explicit TZEL_IOTRedCtrl(QWidget *AOwner);

    bool isStudied() const { return FStudied; }
    // A learned slot shows "IR_N", one without a code "IR_UN".
    void setisStudied(bool value);

    int RedIndex = 0;

signals:
    void OnRedClick(QObject *Sender, int Index, int Tag, TIOTYPE AIOType);

protected:
    void partDown(TCtrlImage *part) override;
    void partUp(TCtrlImage *part) override;
    void partLeave(TCtrlImage *part) override;
    void partClick(QObject *part, int tag) override;

private:
    void showRest(TCtrlImage *part);

    bool FStudied = false;
    TCtrlImage *FImg_Power;
    TCtrlImage *FTmg_Edit;
};
