#pragma once
// The panel row of one register: a read-only value with one decimal place.
// Clicks on the background, picture and name are reported through
// OnREGEvent; the value box takes no clicks.

#include "untIOTCtrlRow.h"

class QLabel;

class TZEL_IOTREGCtrl : public TIOTCtrlRow {
    Q_OBJECT
    Q_PROPERTY(float REG READ REG WRITE setREG)
public:
    explicit TZEL_IOTREGCtrl(QWidget *AOwner);

    // The value as shown (so 3.14159 reads back as 3.1).
    float REG() const;
    void setREG(float value);

    int REGIndex = 0;

signals:
    void OnREGEvent(QObject *Sender, int Index, int Tag, TIOTYPE AIOType);

protected:
    void partClick(QObject *part, int tag) override;

private:
    TCtrlImage *FImg_REGText;
    QLabel *FLbl_REGText;
};
