#pragma once
// The panel row of one PWM channel: the frequency box (click: change it), the
// duty slider and the duty the device reported. Slider moves are reported at
// most once per 100 ms, and the position the slider comes to rest at is
// always reported, 100 ms after the move.

#include "ChannelRow.h"

#include <QTimer>

class QLabel;
class QSlider;

class PwmRow : public ChannelRow {
    Q_OBJECT
    Q_PROPERTY(qint64 frequencyHz READ frequencyHz WRITE setFrequencyHz)
    Q_PROPERTY(quint8 duty READ duty WRITE setDuty)
public:
    static constexpr int DutyReportMs = 100;

    explicit PwmRow(QWidget *parent);

    // The frequency in Hz shown in the box ("715 Hz" at first).
    qint64 frequencyHz() const { return m_frequencyHz; }
    void setFrequencyHz(qint64 value);
    // The slider position.
    quint8 duty() const;
    // Shows the duty in the label and moves the slider without reporting it;
    // while a move of the user's waits to be reported the slider stays where
    // the user put it.
    void setDuty(quint8 value);

signals:
    void clicked(QObject *sender, int index, int tag, ChannelKind kind);

protected:
    void onPictureClicked(QObject *part, int tag) override;
    void channelLabelChanged() override;

private:
    void reportDuty();

    qint64 m_frequencyHz = 715;
    TaggedPicture *m_frequencyBox;
    QLabel *m_frequencyLabel;
    QSlider *m_dutySlider;
    QLabel *m_dutyLabel;
    QTimer m_dutyReportTimer;
};
