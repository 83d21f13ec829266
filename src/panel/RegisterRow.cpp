/*
 * Shows one register as a read-only accessible indicator whose value is kept as the label's text,
 * with one decimal place.
 */
#include "RegisterRow.h"

#include "AccessibleControl.h"

#include <QLabel>

RegisterRow::RegisterRow(QWidget *parent) : ChannelRow(parent, ChannelRegister, 35)
{
    // Tagged like the PWM frequency box, but it takes no clicks.
    m_valueBox = addPicture(QRect(225, 35, 88, 30), 7, QStringLiteral("PWMText_N"), false);
    m_valueBox->setObjectName(QStringLiteral("valueBox"));
    m_valueLabel = addValueLabel(m_valueBox, QStringLiteral("valueLabel"), false);
    m_valueLabel->setText(QStringLiteral("0"));
    AccessibleControl *access = AccessibleControl::of(m_valueBox);
    access->setRole(QAccessible::Indicator);
    nameAfterChannel(m_valueBox, "%1");
    access->setValue([this] { return m_valueLabel->text(); });
    access->setReadOnly(true);
}

float RegisterRow::value() const
{
    // Read back from the text, so the result is the rounded value; text that does not parse gives
    // 0.
    return m_valueLabel->text().toFloat();
}

void RegisterRow::setValue(float value)
{
    const QString text = QString::number(value, 'f', 1);
    // Compared as text: 2.04 after 2.0 both show "2.0", so nothing is repainted or announced.
    if (text == m_valueLabel->text())
        return;
    m_valueLabel->setText(text);
    AccessibleControl::announceValue(m_valueBox, text);
}

void RegisterRow::onPictureClicked(QObject *part, int tag)
{
    emit clicked(part, index(), tag, ChannelRegister);
}
