#pragma once
// The panel row of one digital input: shows the input's level and reports
// clicks on its background, picture and name through OnInClick.

#include "untIOTCtrlRow.h"

class TZEL_IOTInCtrl : public TIOTCtrlRow {
    Q_OBJECT
    Q_PROPERTY(bool isON READ isON WRITE setisON)
public:
    explicit TZEL_IOTInCtrl(QWidget *AOwner);

    bool isON() const { return FisON; }
    // Shows "Signal_ON"/"Signal_OFF" when the level changes.
    void setisON(bool value);

    int InIndex = 0;

signals:
    void OnInClick(QObject *Sender, int Index, int Tag, TIOTYPE AIOType);

protected:
    void partClick(QObject *part, int tag) override;

private:
    bool FisON = false;
    TCtrlImage *FImg_Signal;
};
