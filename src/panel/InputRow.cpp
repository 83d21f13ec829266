#include "InputRow.h"

InputRow::InputRow(QWidget *parent) : ChannelRow(parent, 35)
{
    // Tagged like the output's power button, but it takes no clicks.
    m_levelPicture = addPicture(QRect(235, 9, 80, 80), 1, QStringLiteral("Signal_OFF"), false);
    m_levelPicture->setObjectName(QStringLiteral("levelPicture"));
}

void InputRow::setOn(bool value)
{
    if (value == m_on)
        return;
    m_on = value;
    m_levelPicture->setPicture(m_on ? QStringLiteral("Signal_ON") : QStringLiteral("Signal_OFF"));
}

void InputRow::onPictureClicked(QObject *part, int tag)
{
    emit clicked(part, index(), tag, ChannelInput);
}
