#include "untIOTPWMCtrl.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QWheelEvent>

namespace {
constexpr int FrequencyTag = 7;
constexpr int DutyTag = 8;

// The wheel scrolls the panel over the slider as over the rest of the row;
// only a drag or a click changes the duty that goes to the device.
class TDutySlider : public QSlider {
public:
    using QSlider::QSlider;

protected:
    void wheelEvent(QWheelEvent *event) override { event->ignore(); }
};
} // namespace

TZEL_IOTPWMCtrl::TZEL_IOTPWMCtrl(QWidget *AOwner) : TIOTCtrlRow(AOwner, 22)
{
    FImg_PWMText = addImage(QRect(225, 20, 88, 30), FrequencyTag, QStringLiteral("PWMText_N"), true);
    FImg_PWMText->setObjectName(QStringLiteral("Img_PWMText"));
    FLbl_PWMText = addBoxText(FImg_PWMText, QStringLiteral("Lbl_PWMText"), true);
    // The text is part of the box: its clicks belong to the box.
    FLbl_PWMText->setAttribute(Qt::WA_TransparentForMouseEvents);
    setPinLv(FPinLv);

    FTrckbr_Duty = new TDutySlider(Qt::Horizontal, this);
    FTrckbr_Duty->setObjectName(QStringLiteral("Trckbr_Duty"));
    FTrckbr_Duty->setGeometry(142, 62, 170, 20);
    FTrckbr_Duty->setRange(0, 100);
    FLbl_PWM = new QLabel(QStringLiteral("0"), this);
    FLbl_PWM->setObjectName(QStringLiteral("Lbl_PWM"));
    FLbl_PWM->setGeometry(115, 60, 25, 24);

    FDutyGate.setSingleShot(true);
    FDutyGate.setInterval(DutyReportMs);
    connect(&FDutyGate, &QTimer::timeout, this, &TZEL_IOTPWMCtrl::reportDuty);
    connect(FTrckbr_Duty, &QSlider::valueChanged, this, [this] {
        if (!FDutyGate.isActive())
            FDutyGate.start();
    });
}

void TZEL_IOTPWMCtrl::setPinLv(qint64 value)
{
    FPinLv = value;
    FLbl_PWMText->setText(QString::number(value) + QStringLiteral(" Hz"));
}

Byte TZEL_IOTPWMCtrl::Duty() const
{
    return static_cast<Byte>(FTrckbr_Duty->value());
}

void TZEL_IOTPWMCtrl::setDuty(Byte value)
{
    FLbl_PWM->setText(QString::number(value));
    if (FDutyGate.isActive())
        return;
    const QSignalBlocker quiet(FTrckbr_Duty);
    FTrckbr_Duty->setValue(value);
}

void TZEL_IOTPWMCtrl::reportDuty()
{
    emit OnPWMEvent(FTrckbr_Duty, PWMIndex, DutyTag, IO_PWM);
}

void TZEL_IOTPWMCtrl::partClick(QObject *part, int tag)
{
    emit OnPWMEvent(part, PWMIndex, tag, IO_PWM);
}
