#include "PwmRow.h"

#include "AccessibleControl.h"

#include <QCoreApplication>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QWheelEvent>

namespace {
constexpr int FrequencyTag = 7;
constexpr int DutyTag = 8;

// The wheel scrolls the panel over the slider as over the rest of the row;
// only a drag or a click changes the duty that goes to the device.
class DutySlider : public QSlider {
public:
    using QSlider::QSlider;

protected:
    void wheelEvent(QWheelEvent *event) override { event->ignore(); }
};
} // namespace

PwmRow::PwmRow(QWidget *parent) : ChannelRow(parent, ChannelPwm, 22)
{
    m_frequencyBox = addPicture(QRect(225, 20, 88, 30), FrequencyTag, QStringLiteral("PWMText_N"), true);
    m_frequencyBox->setObjectName(QStringLiteral("frequencyBox"));
    m_frequencyLabel = addValueLabel(m_frequencyBox, QStringLiteral("frequencyLabel"), true);
    // The text is part of the box: its clicks belong to the box.
    m_frequencyLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    setFrequencyHz(m_frequencyHz);

    m_dutySlider = new DutySlider(Qt::Horizontal, this);
    m_dutySlider->setObjectName(QStringLiteral("dutySlider"));
    m_dutySlider->setGeometry(142, 62, 170, 20);
    m_dutySlider->setRange(0, 100);
    m_dutyLabel = new QLabel(QStringLiteral("0"), this);
    m_dutyLabel->setObjectName(QStringLiteral("dutyLabel"));
    m_dutyLabel->setGeometry(115, 60, 25, 24);
    // The slider takes Tab and the arrow keys as Qt's sliders do; a move by
    // the keys is reported as a drag is.
    m_dutySlider->setFocusPolicy(Qt::TabFocus);
    nameAfterChannel(m_frequencyBox, QT_TRANSLATE_NOOP("Tavorin", "Frequency of %1"));
    AccessibleControl::of(m_frequencyBox)->setValue([this] { return m_frequencyLabel->text(); });

    m_dutyReportTimer.setSingleShot(true);
    m_dutyReportTimer.setInterval(DutyReportMs);
    connect(&m_dutyReportTimer, &QTimer::timeout, this, &PwmRow::reportDuty);
    connect(m_dutySlider, &QSlider::valueChanged, this, [this] {
        if (!m_dutyReportTimer.isActive())
            m_dutyReportTimer.start();
    });
}

void PwmRow::setFrequencyHz(qint64 value)
{
    m_frequencyHz = value;
    m_frequencyLabel->setText(QString::number(value) + QStringLiteral(" Hz"));
}

void PwmRow::channelLabelChanged()
{
    m_dutySlider->setAccessibleName(
        QCoreApplication::translate("Tavorin", "Duty of %1 (%)").arg(channelLabel()));
}

quint8 PwmRow::duty() const
{
    return static_cast<quint8>(m_dutySlider->value());
}

void PwmRow::setDuty(quint8 value)
{
    m_dutyLabel->setText(QString::number(value));
    if (m_dutyReportTimer.isActive())
        return;
    const QSignalBlocker quiet(m_dutySlider);
    m_dutySlider->setValue(value);
}

void PwmRow::reportDuty()
{
    emit clicked(m_dutySlider, index(), DutyTag, ChannelPwm);
}

void PwmRow::onPictureClicked(QObject *part, int tag)
{
    emit clicked(part, index(), tag, ChannelPwm);
}
