// Popups, overlays, the page slide and the one click dispatcher of every
// popup button, the dimmer and the lock screen.

#include "frmMain.h"

#include "untAddRouter.h"
#include "untBusyIndicator.h"
#include "untLang.h"
#include "untShellTags.h"
#include "untShellUi.h"
#include "zelIOTTCPProtocol.h"

#include "Dialogs.h"
#include "untIOTDev.h"

#include <QDateTime>
#include <QEasingCurve>
#include <QComboBox>
#include <QLineEdit>
#include <QPropertyAnimation>

namespace {
// Length of each page slide, in milliseconds.
constexpr int SlideMs = 300;
} // namespace

// The dimmer is raised before the popup, so the popup ends above the dimmer and the dimmer above
// the page; an unknown number does nothing.
void Tfrm_Main::ShowPopup(int n)
{
    QWidget *popup = popupOf(n);
    if (!popup)
        return;
    FDimmer->show();
    FDimmer->raise();
    popup->show();
    popup->raise();
    // Popups that ask for text take the keyboard at once.
    if (n == PopReName || n == PopPassword || n == PopRegister || n == PopAddmini)
        focusFirstBox(popup);
}

// Focus goes to the first line edit in findChildren order that is neither hidden nor disabled;
// with none, focus stays where it was.
void Tfrm_Main::focusFirstBox(QWidget *popup)
{
    const auto boxes = popup->findChildren<QLineEdit *>();
    for (QLineEdit *box : boxes) {
        if (!box->isHidden() && box->isEnabled()) {
            box->setFocus(Qt::PopupFocusReason);
            return;
        }
    }
}

// Closing hides the dimmer too, except for the task-add popup, which sits over the still-open task
// list.
void Tfrm_Main::ClosePopup(int n)
{
    if (QWidget *popup = popupOf(n))
        popup->hide();
    if (n == PopTaskAdd) {
        // The task-add popup returns to the task list.
        popupOf(PopTask)->raise();
        return;
    }
    FDimmer->hide();
}

// The two in-window device menus are hidden by name here besides the popups in FPopups.
void Tfrm_Main::CloseAllPopups()
{
    FDimmer->hide();
    for (QWidget *popup : std::as_const(FPopups))
        popup->hide();
    widget(QStringLiteral("Pop_DevCtrl_Light"))->hide();
    widget(QStringLiteral("Pop_DevCtrl_Red"))->hide();
}

// Both tips pass through LangAuto before display; hiding stops the busy animation, then lowers and
// hides the overlay.
void Tfrm_Main::ShowSearchOverlay(bool show, const QString &tip1, const QString &tip2)
{
    if (show) {
        ctrl<QLabel>(QStringLiteral("lbl_Searching_Tips1"))->setText(LangAuto(tip1));
        ctrl<QLabel>(QStringLiteral("lbl_Searching_Tips2"))->setText(LangAuto(tip2));
        FSearching->show();
        FSearching->raise();
        FSearchBusy->setAnimating(true);
        return;
    }
    FSearchBusy->setAnimating(false);
    FSearching->lower();
    FSearching->hide();
}

// Unlike the search overlay, the loading overlay is only raised when shown and keeps its stacking
// place when hidden.
void Tfrm_Main::ShowLoadingOverlay(bool show)
{
    FMsgBusy->setAnimating(show);
    FMsging->setVisible(show);
    if (show)
        FMsging->raise();
}

void Tfrm_Main::SlideInPage(QWidget *page)
{
    // One slide at a time: a click during a slide takes it over, and only
    // the slide that ends hides the other pages, so the last page clicked
    // is the one left in front.
    if (!FSlide) {
        // The animation is made once, parented to the window, and drives the pos property; only
        // its target page changes between calls.
        FSlide = new QPropertyAnimation(this, QByteArrayLiteral("pos"), this);
        FSlide->setDuration(SlideMs);
        FSlide->setEasingCurve(QEasingCurve::InCirc);
        connect(FSlide, &QPropertyAnimation::finished, this, &Tfrm_Main::slideFinished);
    }
    // stop() does not emit finished, so an interrupted slide hides no pages and its page stays
    // where it was, under the new one.
    FSlide->stop();
    // Each page starts just below the client area and rises to the top at its own x: with
    // ClientHeight 600 it moves from (x, 600) to (x, 0) in 300 ms.
    page->move(page->x(), ClientHeight);
    page->show();
    page->raise();
    FSlide->setTargetObject(page);
    FSlide->setStartValue(QPoint(page->x(), ClientHeight));
    FSlide->setEndValue(QPoint(page->x(), 0));
    FSlide->start();
}

// Every page in FPages except the one that just slid in is hidden, leaving one page shown.
void Tfrm_Main::slideFinished()
{
    const QObject *front = FSlide->targetObject();
    for (QWidget *other : std::as_const(FPages)) {
        if (other != front)
            other->hide();
    }
}

// Clicks use the tag property while PopKeyDown reads enterTag, so a text box can run the same
// action as a button through runPopTag.
void Tfrm_Main::img_PopClick(QObject *Sender)
{
    runPopTag(Sender->property("tag").toInt());
}

void Tfrm_Main::PopKeyDown(QObject *Sender)
{
    runPopTag(Sender->property("enterTag").toInt());
}

// Each request is wrapped by FramePack before it reaches the current device; with no current
// device it is dropped.
void Tfrm_Main::TCPSend(const QByteArray &ABuf)
{
    if (TZEL_IOTDev *dev = nowDev())
        dev->TCPSend(zelIOTTCPProtocol::FramePack(ABuf));
}

void Tfrm_Main::runPopTag(int tag)
{
    // A tag listed here never reaches runCloudPopTag, so tags must not overlap between the two
    // switches.
    switch (tag) {
    case PopDimmer: CloseAllPopups(); break;
    case PopTaskAddOpen: popTaskAdd(); break;
    case PopTaskClose: popTaskClose(); break;
    case PopTaskAddOK: popTaskSetTime(); break;
    case PopTaskAddCancel: ClosePopup(PopTaskAdd); break;
    case PopAllOn: TCPSend(TZEL_GPIOAPI::Out_Set_ON_All()); break;
    case PopAllOff: TCPSend(TZEL_GPIOAPI::Out_Set_OFF_All()); break;
    case PopReNameOK: popRename(); break;
    case PopReNameCancel: ClosePopup(PopReName); break;
    case PopTouchMode: switchTouchMode(); break;
    case PopPasswordCancel: popClosePassword(); break;
    case PopRegisterCancel: ClosePopup(PopRegister); break;
    case PopDevName: devNameChange(); break;
    case PopDevPassword: devPasswordChange(); break;
    case PopDevInfoClose: ClosePopup(PopDevInfo); break;
    case PopCloudDevFinish: ClosePopup(PopCloudDev); break;
    case PopDevNewImage: PickPicture(ctrl<QLabel>(QStringLiteral("rctngl_Pop_DevInfo_NewImg"))); break;
    case PopDevImageChange: devPictureChange(); break;
    case PopDevIO: devIOChange(); break;
    case PopCloudDevNewImage: PickPicture(ctrl<QLabel>(QStringLiteral("rctngl_Pop_CloudDev_img"))); break;
    case PopFeedClose: ClosePopup(PopFeedList); break;
    case PopLockUnlock: lockUnlockClick(); break;
    // Sends the save command; its reply is handled by onSys_Save.
    case PopStartMode: TCPSend(TZEL_GPIOAPI::Sys_Set_Save()); break;
    case PopRedStudy1: popRedStudy(1); break;
    case PopRedStudy2: popRedStudy(2); break;
    case PopRedStudy3: popRedStudy(3); break;
    case PopRedStudyCancel: ClosePopup(PopRedStudy); break;
    case PopRedCreate: TCPSend(TZEL_GPIOAPI::Red_Create()); break;
    case PopRedRelearn: popRedMenuRelearn(); break;
    case PopRedRemove: popRedMenuRemove(); break;
    case PopAddminiAdd: popAddminiAdd(); break;
    case PopAddminiCancel: ClosePopup(PopAddmini); break;
    case PopRouterSearch: AddRouter->Search(); break;
    case PopRouterAdd: popRouterAdd(); break;
    // The account, activation, cloud devices and feedback (frmMain_cloud.cpp).
    default: runCloudPopTag(tag); break;
    }
}

// TmpIOName, TmpIOType and TmpIndex were stored by renameCtrl; only the name text is replaced, and
// the zero-based index becomes the device's one-based number.
void Tfrm_Main::popRename()
{
    TmpIOName.Name = ctrl<QLineEdit>(QStringLiteral("edt_Pop_Input_Text"))->text();
    TCPSend(TZEL_GPIOAPI::Name_Set_One(TmpIOType, Byte(TmpIndex + 1), TmpIOName));
    ClosePopup(PopReName);
}

void Tfrm_Main::popClosePassword()
{
    // All three password boxes are cleared on close, so nothing typed remains when the popup opens
    // again.
    ClosePopup(PopPassword);
    for (const QString &name : {QStringLiteral("edt_PopPassword_OldPassword"),
                                QStringLiteral("edt_PopPassword_NewPassword"),
                                QStringLiteral("edt_PopPassword_Retype")})
        ctrl<QLineEdit>(name)->clear();
}

// The learn request goes to the slot in RedStudyNum with the button's value of 1, 2 or 3.
void Tfrm_Main::popRedStudy(Byte times)
{
    TCPSend(TZEL_GPIOAPI::Red_Study(RedStudyNum, times));
    ClosePopup(PopRedStudy);
}

// Relearning swaps the infrared menu for the learn popup; the slot number stays in RedStudyNum for
// popRedStudy.
void Tfrm_Main::popRedMenuRelearn()
{
    ShowPopup(PopRedStudy);
    widget(QStringLiteral("Pop_DevCtrl_Red"))->hide();
}

void Tfrm_Main::popRedMenuRemove()
{
    TCPSend(TZEL_GPIOAPI::Red_Remove(RedStudyNum));
    widget(QStringLiteral("Pop_DevCtrl_Red"))->hide();
}

void Tfrm_Main::popRouterAdd()
{
    // An empty SSID text in the router box stops here, before AddRouter is asked to add.
    if (ctrl<QComboBox>(QStringLiteral("edt_Pop_DevInfo_RouterSearch"))->currentText().isEmpty()) {
        dialogs().Message(QStringLiteral("Input SSID name first!"));
        return;
    }
    AddRouter->Add();
}
