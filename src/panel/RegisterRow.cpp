#include "RegisterRow.h"

#include <QLabel>

RegisterRow::RegisterRow(QWidget *parent) : ChannelRow(parent, 35)
{
    // Tagged like the PWM frequency box, but it takes no clicks.
    m_valueBox = addPicture(QRect(225, 35, 88, 30), 7, QStringLiteral("PWMText_N"), false);
    m_valueBox->setObjectName(QStringLiteral("valueBox"));
    m_valueLabel = addValueLabel(m_valueBox, QStringLiteral("valueLabel"), false);
    m_valueLabel->setText(QStringLiteral("0"));
}

float RegisterRow::value() const
{
    return m_valueLabel->text().toFloat();
}

void RegisterRow::setValue(float value)
{
    m_valueLabel->setText(QString::number(value, 'f', 1));
}

void RegisterRow::onPictureClicked(QObject *part, int tag)
{
    emit clicked(part, index(), tag, ChannelRegister);
}
