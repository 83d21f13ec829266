// Popups, overlays, the page slide and the one click dispatcher of every
// popup button, the dimmer and the lock screen.

#include "DeviceRequest.h"
#include "MainWindow.h"

#include "BusyIndicator.h"
#include "ClickTags.h"
#include "Framing.h"
#include "Language.h"
#include "RouterJoin.h"
#include "ShellUi.h"

#include "DeviceRow.h"
#include "Dialogs.h"

#include <QDateTime>
#include <QEasingCurve>
#include <QComboBox>
#include <QLineEdit>
#include <QPropertyAnimation>

namespace {
// Duration in milliseconds of every page slide; one shared animation uses it for all pages.
constexpr int SlideMs = 300;
} // namespace

// Does nothing when popup(n) gives null. The dimmer is shown and raised before the popup, so the
// popup ends up on top of the dimmer and the dimmer on top of everything else.
void MainWindow::showPopup(int n)
{
    QWidget *shown = popup(n);
    if (!shown)
        return;
    m_dimmer->show();
    m_dimmer->raise();
    shown->show();
    shown->raise();
    // Popups that ask for text take the keyboard at once; the others put
    // it on their first control, so that keys never reach what is behind.
    focusInto(shown);
    // Only these four popups move focus on to a text box; the rest keep the focus that focusInto
    // gave them.
    if (n == PopupRename || n == PopupPassword || n == PopupRegister || n == PopupAddDevice)
        focusFirstBox(shown);
}

// Walks the line edits in findChildren order and focuses the first one that is neither explicitly
// hidden nor disabled. If no box qualifies, the focus stays where it was.
void MainWindow::focusFirstBox(QWidget *popup)
{
    const auto boxes = popup->findChildren<QLineEdit *>();
    for (QLineEdit *box : boxes) {
        if (!box->isHidden() && box->isEnabled()) {
            box->setFocus(Qt::PopupFocusReason);
            return;
        }
    }
}

// Closing the new-task popup leaves the dimmer up, because the task list it came from is still
// open and is raised again. Closing any other popup takes the dimmer down, even if another popup
// is still showing.
void MainWindow::closePopup(int n)
{
    if (QWidget *closing = popup(n))
        closing->hide();
    if (n == PopupNewTask) {
        // The task-add popup returns to the task list.
        popup(PopupTasks)->raise();
        return;
    }
    m_dimmer->hide();
}

// Reached from a click on the dimmer. Besides every popup in m_popups, it also hides the panel and
// infrared menus by name.
void MainWindow::closeAllPopups()
{
    m_dimmer->hide();
    for (QWidget *popup : std::as_const(m_popups))
        popup->hide();
    namedWidget(QStringLiteral("panelMenu"))->hide();
    namedWidget(QStringLiteral("infraredMenu"))->hide();
}

// Both tips go through Language::translate before they are shown. The spinner only animates while
// the overlay is up. On hide, the overlay is lowered first so it gives up its place in the
// stacking order.
void MainWindow::showSearchOverlay(bool show, const QString &tip1, const QString &tip2)
{
    if (show) {
        named<QLabel>(QStringLiteral("searchTip1Label"))->setText(Language::translate(tip1));
        named<QLabel>(QStringLiteral("searchTip2Label"))->setText(Language::translate(tip2));
        m_searchOverlay->show();
        m_searchOverlay->raise();
        m_searchSpinner->setAnimating(true);
        return;
    }
    m_searchSpinner->setAnimating(false);
    m_searchOverlay->lower();
    m_searchOverlay->hide();
}

// The spinner's animation and the overlay's visibility both follow show. The overlay is raised
// only when it is shown.
void MainWindow::showLoadingOverlay(bool show)
{
    m_loadingSpinner->setAnimating(show);
    m_loadingOverlay->setVisible(show);
    if (show)
        m_loadingOverlay->raise();
}

void MainWindow::slideInPage(QWidget *page)
{
    // One slide at a time: a click during a slide takes it over, and only
    // the slide that ends hides the other pages, so the last page clicked
    // is the one left in front.
    if (!m_pageSlide) {
        // Created once on the first slide and parented to the window. It starts with the window as
        // its target, but setTargetObject replaces that before every start.
        m_pageSlide = new QPropertyAnimation(this, QByteArrayLiteral("pos"), this);
        m_pageSlide->setDuration(SlideMs);
        m_pageSlide->setEasingCurve(QEasingCurve::InCirc);
        connect(m_pageSlide, &QPropertyAnimation::finished, this, &MainWindow::slideFinished);
    }
    // stop() does not emit finished, so an interrupted slide never runs slideFinished; only the
    // slide that completes hides the other pages.
    m_pageSlide->stop();
    // The page starts at y = ClientHeight, just below the client area, and rises to y = 0 with its
    // x unchanged. With InCirc over 300 ms, it starts slowly and speeds up.
    page->move(page->x(), ClientHeight);
    page->show();
    page->raise();
    m_pageSlide->setTargetObject(page);
    m_pageSlide->setStartValue(QPoint(page->x(), ClientHeight));
    m_pageSlide->setEndValue(QPoint(page->x(), 0));
    m_pageSlide->start();
}

// Hides every page in m_pages except the animation's current target, which is the page that was
// slid in last.
void MainWindow::slideFinished()
{
    const QObject *front = m_pageSlide->targetObject();
    for (QWidget *other : std::as_const(m_pages)) {
        if (other != front)
            other->hide();
    }
}

// Reads the clicked control's "tag" property. A control without the property gives 0, which
// runPopupTag passes on to runCloudPopupTag.
void MainWindow::onPopupClicked(QObject *sender)
{
    runPopupTag(sender->property("tag").toInt());
}

// Same dispatch as a click, but it uses the separate "enterTag" property, so Enter can trigger a
// different action than a click on the same control.
void MainWindow::onPopupEnterPressed(QObject *sender)
{
    runPopupTag(sender->property("enterTag").toInt());
}

// Wraps the payload with Framing::packRequest and sends it to the selected device row. With no row
// selected, the request is dropped without any message.
void MainWindow::sendRequest(const QByteArray &payload)
{
    if (DeviceRow *dev = selectedRow())
        dev->sendFrame(Framing::packRequest(payload));
}

// Maps each popup tag to its action. Any tag not listed here, including 0, falls through to
// runCloudPopupTag.
void MainWindow::runPopupTag(int tag)
{
    switch (tag) {
    case PopDimmer: closeAllPopups(); break;
    case PopNewTaskOpen: openNewTask(); break;
    case PopTasksClose: closeTasks(); break;
    case PopNewTaskOk: setClockThenAddTask(); break;
    case PopNewTaskCancel: closePopup(PopupNewTask); break;
    case PopAllOn: sendRequest(DeviceRequest::allOutputsOn()); break;
    case PopAllOff: sendRequest(DeviceRequest::allOutputsOff()); break;
    case PopRenameOk: renameFromPopup(); break;
    case PopRenameCancel: closePopup(PopupRename); break;
    case PopTouchMode: switchTouchMode(); break;
    case PopPasswordCancel: closePasswordPopup(); break;
    case PopRegisterCancel: closePopup(PopupRegister); break;
    case PopDeviceName: changeDeviceName(); break;
    case PopDevicePassword: changeDevicePassword(); break;
    case PopDeviceSettingsClose: closePopup(PopupDeviceSettings); break;
    case PopCloudDevicesFinish: closePopup(PopupCloudDevices); break;
    case PopDeviceNewPicture: pickPicture(named<QLabel>(QStringLiteral("deviceSettingsPicture"))); break;
    case PopDevicePictureChange: changeDevicePicture(); break;
    case PopDeviceIOSplit: changeIOSplit(); break;
    case PopCloudDeviceNewPicture: pickPicture(named<QLabel>(QStringLiteral("cloudDevicePicture"))); break;
    case PopFeedbackClose: closePopup(PopupFeedback); break;
    case PopLockUnlock: unlockFromLockScreen(); break;
    case PopStartMode: sendRequest(DeviceRequest::saveSettings()); break;
    // The three learn buttons pass the number of times, 1, 2 or 3, to learnInfrared for the
    // current m_learnSlot.
    case PopLearnOnce: startInfraredLearning(1); break;
    case PopLearnTwice: startInfraredLearning(2); break;
    case PopLearnThrice: startInfraredLearning(3); break;
    case PopLearnCancel: closePopup(PopupInfraredLearn); break;
    case PopInfraredAdd: sendRequest(DeviceRequest::addInfraredSlot()); break;
    case PopInfraredRelearn: relearnInfraredSlot(); break;
    case PopInfraredRemove: removeInfraredSlot(); break;
    case PopAddDeviceOk: addDeviceByHand(); break;
    case PopAddDeviceCancel: closePopup(PopupAddDevice); break;
    case PopRouterSearch: m_routerJoin->search(); break;
    case PopRouterJoin: joinRouter(); break;
    // The account, activation, cloud devices and feedback (MainWindow_cloud.cpp).
    default: runCloudPopupTag(tag); break;
    }
}

// Puts the edited text into m_renameName, keeping its other fields, and sends it for m_renameKind
// with the index plus one, so row 0 goes out as 1. The popup closes without waiting for a reply.
void MainWindow::renameFromPopup()
{
    m_renameName.text = named<QLineEdit>(QStringLiteral("newNameEdit"))->text();
    sendRequest(DeviceRequest::setChannelName(m_renameKind, quint8(m_renameIndex + 1), m_renameName));
    closePopup(PopupRename);
}

// The three password boxes are emptied after closing, so the next time the popup opens it shows no
// old input.
void MainWindow::closePasswordPopup()
{
    closePopup(PopupPassword);
    for (const QString &name : {QStringLiteral("accountOldPasswordEdit"),
                                QStringLiteral("accountNewPasswordEdit"),
                                QStringLiteral("accountRetypePasswordEdit")})
        named<QLineEdit>(name)->clear();
}

// Sends the learn request for m_learnSlot, then closes the learn popup without waiting for the
// device.
void MainWindow::startInfraredLearning(quint8 times)
{
    sendRequest(DeviceRequest::learnInfrared(m_learnSlot, times));
    closePopup(PopupInfraredLearn);
}

// Sends nothing itself: it opens the learn popup, whose once, twice and thrice buttons send the
// request.
void MainWindow::relearnInfraredSlot()
{
    showPopup(PopupInfraredLearn);
    namedWidget(QStringLiteral("infraredMenu"))->hide();
}

// Sends the removal for m_learnSlot at once, with no confirmation step, and hides the infrared
// menu.
void MainWindow::removeInfraredSlot()
{
    sendRequest(DeviceRequest::removeInfraredSlot(m_learnSlot));
    namedWidget(QStringLiteral("infraredMenu"))->hide();
}

// Checks the SSID combo's current text: if it is empty, a message is shown and the join is not
// attempted.
void MainWindow::joinRouter()
{
    if (named<QComboBox>(QStringLiteral("ssidCombo"))->currentText().isEmpty()) {
        dialogs().message(QStringLiteral("Input SSID name first!"));
        return;
    }
    m_routerJoin->join();
}
