/*
 * Turns the mouse and keyboard on one output row into reports: in touch mode a click on the power
 * button goes out through clicked, and in jog mode its press and release go out through
 * jogChanged. The other pictures report clicks in either mode. The base row's press, release,
 * leave and click handlers drive this, and m_pressed ties a release or leave to an earlier press,
 * so each jog on gets at most one off. setOn and setLocked only change what is shown and
 * announced.
 */
#include "OutputRow.h"

#include "AccessibleControl.h"

namespace {
constexpr int PowerTag = 1;
constexpr int TaskTag = 4;
constexpr int LockTag = 9;
} // namespace

OutputRow::OutputRow(QWidget *parent) : ChannelRow(parent, ChannelOutput, 14)
{
    m_powerButton = addPicture(QRect(235, 9, 80, 80), PowerTag, QStringLiteral("Power_OFF"), true);
    m_powerButton->setObjectName(QStringLiteral("powerButton"));
    m_tasksButton = addPicture(QRect(116, 44, 40, 40), TaskTag, QStringLiteral("Clock_N"), true);
    m_tasksButton->setObjectName(QStringLiteral("tasksButton"));
    m_lockButton = addPicture(QRect(170, 49, 30, 30), LockTag, QStringLiteral("Unlock"), true);
    m_lockButton->setObjectName(QStringLiteral("lockButton"));
    // Made after the power button so that it lies above it and takes its clicks.
    m_lockCover = addPicture(QRect(235, 9, 80, 80), 0, QStringLiteral("LockBlind"), true);
    m_lockCover->setObjectName(QStringLiteral("lockCover"));
    // Hidden until setLocked(true) shows it.
    m_lockCover->hide();

    // The power button is a toggle named after its channel.
    nameAfterChannel(m_powerButton, "%1");
    AccessibleControl::of(m_powerButton)->setChecked([this] { return m_on; });
    nameAfterChannel(m_tasksButton, QT_TRANSLATE_NOOP("Tavorin", "Timed tasks of %1"));
    nameAfterChannel(m_lockButton, QT_TRANSLATE_NOOP("Tavorin", "Lock %1"));
    AccessibleControl::of(m_lockButton)->setChecked([this] { return m_locked; });
    // The initial false installs the jog-mode hold handler.
    setTouchMode(m_touchMode);
}

void OutputRow::setTouchMode(bool value)
{
    m_touchMode = value;
    // The keyboard follows the mode: Space switches in touch mode and, in
    // jog mode, holds the output on for as long as it is held down. Under
    // the lock it does neither, as the lock's cover stops the mouse.
    AccessibleControl *power = AccessibleControl::of(m_powerButton);
    if (m_touchMode) {
        power->setActivation([this] {
            if (!m_locked)
                onPictureClicked(m_powerButton, PowerTag);
        });
    } else {
        power->setHold([this](bool down) {
            // A release still passes under the lock, so a hold begun before locking still ends and
            // reports off.
            if (m_locked && down)
                return;
            if (down)
                onPicturePressed(m_powerButton);
            else if (m_pressed)
                onPictureReleased(m_powerButton);
        });
    }
}

void OutputRow::showPower(bool on)
{
    m_powerButton->setPicture(on ? QStringLiteral("Power_ON") : QStringLiteral("Power_OFF"));
}

void OutputRow::setOn(bool value)
{
    if (value == m_on)
        return;
    m_on = value;
    showPower(m_on);
    AccessibleControl::announceChecked(m_powerButton);
}

void OutputRow::setLocked(bool value)
{
    if (value == m_locked)
        return;
    m_locked = value;
    m_lockButton->setPicture(m_locked ? QStringLiteral("Lock") : QStringLiteral("Unlock"));
    m_lockCover->setVisible(m_locked);
    AccessibleControl::announceChecked(m_lockButton);
}

void OutputRow::onPicturePressed(TaggedPicture *part)
{
    m_pressed = true;
    if (part == m_powerButton) {
        if (m_touchMode) {
            m_powerButton->setPicture(QStringLiteral("Power_HL"));
        } else {
            // Jog shows on at once, before any answer comes back through setOn; the release or a
            // leave shows off again.
            showPower(true);
            emit jogChanged(index(), true);
        }
    } else if (part == m_tasksButton) {
        m_tasksButton->setPicture(QStringLiteral("Clock_HL"));
    }
}

void OutputRow::onPictureReleased(TaggedPicture *part)
{
    const bool wasDown = m_pressed;
    m_pressed = false;
    // wasDown keeps a release after a leave from sending a second off, because the leave already
    // cleared m_pressed.
    if (part == m_powerButton && !m_touchMode && wasDown) {
        showPower(false);
        emit jogChanged(index(), false);
    } else if (part == m_tasksButton) {
        m_tasksButton->setPicture(QStringLiteral("Clock_N"));
    }
}

void OutputRow::onPictureLeft(TaggedPicture *part)
{
    const bool wasDown = m_pressed;
    m_pressed = false;
    if (part == m_powerButton) {
        // Touch mode drops the highlight back to the known state; jog mode shows off, as the
        // output is no longer held.
        showPower(m_touchMode && m_on);
        // Leaving without a press reports nothing.
        if (!m_touchMode && wasDown)
            emit jogChanged(index(), false);
    } else if (part == m_tasksButton) {
        m_tasksButton->setPicture(QStringLiteral("Clock_N"));
    }
}

void OutputRow::onPictureClicked(QObject *part, int tag)
{
    // Jog mode switches through press and release alone.
    if (tag == PowerTag && !m_touchMode)
        return;
    emit clicked(part, index(), tag, ChannelOutput);
}
