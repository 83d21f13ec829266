/*
 * Builds an infrared slot's row from two clickable pictures, a send button and an edit button, and
 * swaps their skin pictures as the pointer presses, releases or leaves them. The send button's
 * resting picture follows m_learned. Clicks go out through clicked with the row's index and kind
 * ChannelInfrared, tag 10 for send and 11 for edit.
 */
#include "InfraredRow.h"

#include "AccessibleControl.h"

#include <QCoreApplication>

InfraredRow::InfraredRow(QWidget *parent) : ChannelRow(parent, ChannelInfrared, 14)
{
    m_sendButton = addPicture(QRect(235, 9, 80, 80), 10, QStringLiteral("IR_UN"), true);
    m_sendButton->setObjectName(QStringLiteral("sendButton"));
    m_editButton = addPicture(QRect(116, 44, 40, 40), 11, QStringLiteral("Edit_N"), true);
    m_editButton->setObjectName(QStringLiteral("editButton"));
    nameAfterChannel(m_sendButton, "%1");
    // Computed when asked, so it follows setLearned: empty when learned, "Not learned" otherwise.
    AccessibleControl::of(m_sendButton)->setValue([this] {
        return m_learned ? QString() : QCoreApplication::translate("Tavorin", "Not learned");
    });
    nameAfterChannel(m_editButton, QT_TRANSLATE_NOOP("Tavorin", "Edit %1"));
}

void InfraredRow::setLearned(bool value)
{
    // A fresh row is not learned and already shows IR_UN, so setLearned(false) on it changes
    // nothing.
    if (value == m_learned)
        return;
    m_learned = value;
    // Only the send button depends on m_learned.
    showRest(m_sendButton);
}

void InfraredRow::showRest(TaggedPicture *part)
{
    if (part == m_sendButton)
        m_sendButton->setPicture(m_learned ? QStringLiteral("IR_N") : QStringLiteral("IR_UN"));
    else if (part == m_editButton)
        m_editButton->setPicture(QStringLiteral("Edit_N"));
}

void InfraredRow::onPicturePressed(TaggedPicture *part)
{
    if (part == m_sendButton)
        m_sendButton->setPicture(QStringLiteral("IR_HL"));
    else if (part == m_editButton)
        m_editButton->setPicture(QStringLiteral("Edit_HL2"));
}

void InfraredRow::onPictureReleased(TaggedPicture *part)
{
    showRest(part);
}

void InfraredRow::onPictureLeft(TaggedPicture *part)
{
    showRest(part);
}

void InfraredRow::onPictureClicked(QObject *part, int tag)
{
    emit clicked(part, index(), tag, ChannelInfrared);
}
