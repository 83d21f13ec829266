// The infrared flow: sending a learned code, learning into a slot (the
// device reports progress; the window shows it in the search overlay and
// watches for silence), adding and removing slots.

#include "DeviceRequest.h"
#include "MainWindow.h"

#include "ControlPanel.h"
#include "InfraredRow.h"

#include <QTimer>

namespace {
// A slot-added report with this value adds nothing to the panel.
constexpr quint8 NoInfraredSlot = 255;
constexpr quint8 RemoveDone = 1;

// These are the result byte values of a learn report. Any other value shows no text but still
// starts the message timer, because it is not Running.
enum class LearnState : quint8 {
    Running = 0,
    Success = 1,
    Failure = 2,
    Overtime = 3,
};
} // namespace

void MainWindow::createInfraredTimers()
{
    m_infraredLearnTimer = new QTimer(this);
    m_infraredLearnTimer->setObjectName(QStringLiteral("infraredLearnTimer"));
    m_infraredLearnTimer->setInterval(InfraredLearnTimeoutMs);
    connect(m_infraredLearnTimer, &QTimer::timeout, this, &MainWindow::onInfraredLearnTimeout);
    m_infraredMessageTimer = new QTimer(this);
    m_infraredMessageTimer->setObjectName(QStringLiteral("infraredMessageTimer"));
    m_infraredMessageTimer->setInterval(InfraredMessageMs);
    connect(m_infraredMessageTimer, &QTimer::timeout, this, &MainWindow::onInfraredMessageTimeout);
}

// createInfraredTimers must have run first, because both timers are used here.
void MainWindow::setInfraredTimeoutsForTesting(int studyMs, int closeMs)
{
    m_infraredLearnTimer->setInterval(studyMs);
    m_infraredMessageTimer->setInterval(closeMs);
}

void MainWindow::onInfraredButton(int index)
{
    InfraredRow *red = m_controlPanel->infraredRow(index);
    if (!red)
        return;
    if (red->isLearned()) {
        // Device slots start at 1, so list index 0 sends slot 1.
        sendRequest(DeviceRequest::sendInfrared(quint8(index + 1)));
        return;
    }
    // The slot is kept for the learn popup and the infrared menu to act on.
    m_learnSlot = quint8(index + 1);
    showPopup(PopupInfraredLearn);
}

void MainWindow::onInfraredEdit(QObject *sender, int index)
{
    auto *anchor = qobject_cast<QWidget *>(sender);
    if (!anchor)
        return;
    m_learnSlot = quint8(index + 1);
    showMenuLeftOf(namedWidget(QStringLiteral("infraredMenu")), anchor);
}

void MainWindow::onInfraredSlotAdded(quint8, quint8 slot)
{
    if (slot != NoInfraredSlot)
        m_controlPanel->addInfraredSlot(slot);
}

void MainWindow::onInfraredLearnReported(quint8, quint8 slot, quint8 result)
{
    // Every report stops the wait, so the timeout fires only after a full interval without any
    // report.
    m_infraredLearnTimer->stop();
    switch (LearnState(result)) {
    case LearnState::Running: showSearchOverlay(true, QStringLiteral("Infrared studying ...")); break;
    case LearnState::Success:
        showSearchOverlay(true, QStringLiteral("Infrared study success!"));
        // Converts the slot back to the panel's zero-based index.
        if (InfraredRow *red = m_controlPanel->infraredRow(int(slot) - 1))
            red->setLearned(true);
        break;
    case LearnState::Failure: showSearchOverlay(true, QStringLiteral("Infrared study failure!")); break;
    case LearnState::Overtime: showSearchOverlay(true, QStringLiteral("Infrared study overtime!")); break;
    default: break;
    }
    // Every running report starts a new wait; any other report ends the
    // learning and its message stays for a moment.
    if (LearnState(result) == LearnState::Running)
        m_infraredLearnTimer->start();
    else
        m_infraredMessageTimer->start();
}

// Silence for the whole learn interval is shown like an overtime report from the device, and the
// message then closes on its own timer.
void MainWindow::onInfraredLearnTimeout()
{
    showSearchOverlay(true, QStringLiteral("Infrared study overtime!"));
    m_infraredLearnTimer->stop();
    m_infraredMessageTimer->start();
}

void MainWindow::onInfraredMessageTimeout()
{
    // Hides the overlay that the learn messages used.
    showSearchOverlay(false);
    m_infraredMessageTimer->stop();
}

void MainWindow::onInfraredSlotRemoved(quint8, quint8 slot, quint8 result)
{
    // The slot is removed from the panel only when the device reports success; any other result
    // leaves it.
    if (result == RemoveDone)
        m_controlPanel->removeInfraredSlot(slot);
}
