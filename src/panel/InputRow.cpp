/*
 * Builds an input channel's row around one non-clickable level picture showing Signal_ON or
 * Signal_OFF, exposed to screen readers as a read-only indicator that is checked while on. setOn
 * updates the picture and announces the change; onPictureClicked forwards any part click the base
 * row reports, with kind ChannelInput.
 */
#include "InputRow.h"

#include "AccessibleControl.h"

#include <QCoreApplication>

InputRow::InputRow(QWidget *parent) : ChannelRow(parent, ChannelInput, 35)
{
    // Tagged like the output's power button, but it takes no clicks.
    m_levelPicture = addPicture(QRect(235, 9, 80, 80), 1, QStringLiteral("Signal_OFF"), false);
    m_levelPicture->setObjectName(QStringLiteral("levelPicture"));
    // A read-only indicator named after its channel, reachable with the arrows.
    AccessibleControl *level = AccessibleControl::of(m_levelPicture);
    level->setRole(QAccessible::Indicator);
    nameAfterChannel(m_levelPicture, "%1");
    // Read from m_on each time they are asked, so they never need refreshing.
    level->setChecked([this] { return m_on; });
    level->setValue([this] {
        return QCoreApplication::translate("Tavorin", m_on ? QT_TRANSLATE_NOOP("Tavorin", "On")
                                                           : QT_TRANSLATE_NOOP("Tavorin", "Off"));
    });
    level->setReadOnly(true);
}

void InputRow::setOn(bool value)
{
    // Returning early keeps the screen reader from hearing a change that did not happen.
    if (value == m_on)
        return;
    m_on = value;
    m_levelPicture->setPicture(m_on ? QStringLiteral("Signal_ON") : QStringLiteral("Signal_OFF"));
    AccessibleControl::announceChecked(m_levelPicture);
}

void InputRow::onPictureClicked(QObject *part, int tag)
{
    emit clicked(part, index(), tag, ChannelInput);
}
