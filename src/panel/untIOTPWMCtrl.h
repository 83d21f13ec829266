#pragma once
// The panel row of one PWM channel: the frequency box (click: change it), the
// duty slider and the duty the device reported. Slider moves are reported at
// most once per 100 ms, and the position the slider comes to rest at is
// always reported, 100 ms after the move.

#include "untIOTCtrlRow.h"

#include <QTimer>

class QLabel;
class QSlider;

class TZEL_IOTPWMCtrl : public TIOTCtrlRow {
    Q_OBJECT
    Q_PROPERTY(qint64 PinLv READ PinLv WRITE setPinLv)
    Q_PROPERTY(Byte Duty READ Duty WRITE setDuty)
public:
    static constexpr int DutyReportMs = 100;

    explicit TZEL_IOTPWMCtrl(QWidget *AOwner);

    // The frequency in Hz shown in the box ("715 Hz" at first).
    qint64 PinLv() const { return FPinLv; }
    void setPinLv(qint64 value);
    // The slider position.
    Byte Duty() const;
    // Shows the duty in the label and moves the slider without reporting it;
    // while a move of the user's waits to be reported the slider stays where
    // the user put it.
    void setDuty(Byte value);

    int PWMIndex = 0;

signals:
    void OnPWMEvent(QObject *Sender, int Index, int Tag, TIOTYPE AIOType);

protected:
    void partClick(QObject *part, int tag) override;

private:
    void reportDuty();

    qint64 FPinLv = 715;
    TCtrlImage *FImg_PWMText;
    QLabel *FLbl_PWMText;
    QSlider *FTrckbr_Duty;
    QLabel *FLbl_PWM;
    QTimer FDutyGate;
};
