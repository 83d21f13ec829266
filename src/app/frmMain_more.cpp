// The left bar's page switch, the More page, the lock screen and the
// language switch.

#include "frmMain.h"

#include "untImgSwitch.h"
#include "untIni.h"
#include "untLang.h"
#include "untPlatform.h"
#include "untShellTags.h"
#include "untShellUi.h"

#include "Dialogs.h"

#include <QCoreApplication>
#include <QLineEdit>

namespace {
// The empty-password text serves twice: for an empty new password in lockClick and for a wrong
// entry in unlockScreenClick.
const QString LockCaption = QStringLiteral("Lock screen");
const QString LockPrompt = QStringLiteral("Lock password");
const QString LockEmptyText = QStringLiteral("Please enter the lock screen password!");
const QString LockCanceledText =
    QStringLiteral("The lock screen password function has been canceled!");
const QString LockSaveFailedText = QStringLiteral("Failed to save the lock screen password!");
} // namespace

void Tfrm_Main::img_MainSettingClick(QObject *Sender)
{
    // Tab buttons and language buttons share this handler and are told apart only by their tag
    // property; a sender without one reads as 0.
    const int tag = Sender->property("tag").toInt();
    const bool language = tag == LangCN || tag == LangEN;
    // A language button does nothing when its language is already chosen,
    // whichever control chose it; a tab does nothing when it is current.
    if (language ? FLangSwitch->isON() == (tag == LangCN) : tag == FNowMainPage)
        return;
    // Both fields change on a language click too, so FNowMainPage then holds LangCN or LangEN
    // rather than a tab.
    FLastMainPage = FNowMainPage;
    FNowMainPage = Byte(tag);
    // Only a tab click leaves the device page and moves the tab highlight; a language click goes
    // straight to showPage, which flips the switch.
    if (!language) {
        leaveDevicePage();
        selectTab(tag);
    }
    showPage(tag);
}

// The user page runs userPageShown before its slide starts, while the message page calls
// showMessagePage after its slide has started; a language tag sets the switch instead of sliding a
// page.
void Tfrm_Main::showPage(int tag)
{
    switch (tag) {
    case TabDevice:
        SlideInPage(widget(QStringLiteral("rctngl_Dev_Back")));
        break;
    case TabUser:
        userPageShown();
        SlideInPage(widget(QStringLiteral("rctngl_User_Back")));
        break;
    case TabMessage:
        SlideInPage(widget(QStringLiteral("rctngl_Msg_Back")));
        showMessagePage();
        break;
    case TabMore:
        SlideInPage(widget(QStringLiteral("rctngl_More_Back")));
        break;
    case LangCN:
    case LangEN:
        // The switch is set first because swh_Msg_Lang_StateSwitch reads the language from the
        // switch's state, not from the tag.
        FLangSwitch->setisON(tag == LangCN);
        swh_Msg_Lang_StateSwitch();
        break;
    default:
        break;
    }
}

void Tfrm_Main::Img_MorClick(QObject *Sender)
{
    switch (Sender->property("tag").toInt()) {
    case MoreAboutUs:
        // The About page is a fixed path under the configured cloud URL, opened outside the
        // window.
        OpenURL(FIni.CloudURL() + QStringLiteral("/index.php/Page/detail/item/about"));
        break;
    case MoreLock:
        lockClick();
        break;
    case MoreUnlockScreen:
        unlockScreenClick();
        break;
    case MoreFeedback:
        sendAnonymousFeedback();
        break;
    default:
        break;
    }
}

// With a stored password the screen locks at once; otherwise a new one is asked for, saved and
// shown to the user before locking.
void Tfrm_Main::lockClick()
{
    if (!FIni.ReadLockPassword().isEmpty()) {
        LockScreen(true);
        return;
    }
    // An empty optional ends here without any message, unlike a confirmed empty string, which is
    // refused below.
    const std::optional<QString> entry = dialogs().Input(LockCaption, LockPrompt, {});
    if (!entry)
        return;
    if (entry->isEmpty()) {
        dialogs().Message(LockEmptyText);
        return;
    }
    // Only a password that reached the file is one to remember and lock with.
    if (!FIni.WriteLockPassword(*entry)) {
        dialogs().Message(LockSaveFailedText);
        return;
    }
    // The reminder's wording follows the current language, and the password itself is appended to
    // it.
    const QString reminder = LangCurrent() == LangCn
        ? QStringLiteral("请牢记锁屏密码：")
        : QStringLiteral("Please remember to lock screen password:");
    dialogs().Message(reminder + *entry);
    LockScreen(true);
}

// Removes the lock password, but only after the user types the stored one again.
void Tfrm_Main::unlockScreenClick()
{
    const QString stored = FIni.ReadLockPassword();
    if (stored.isEmpty()) {
        dialogs().Message(LockCanceledText);
        return;
    }
    const std::optional<QString> entry = dialogs().Input(LockCaption, LockPrompt, {});
    if (!entry)
        return;
    if (*entry != stored) {
        dialogs().Message(LockEmptyText);
        return;
    }
    // An empty stored password means no lock, which the checks in lockClick and at the top of this
    // method rely on.
    if (!FIni.WriteLockPassword({})) {
        dialogs().Message(LockSaveFailedText);
        return;
    }
    dialogs().Message(LockCanceledText);
}

void Tfrm_Main::lockUnlockClick()
{
    // The box is cleared before the comparison, so the entry is gone from the lock screen whether
    // it was right or wrong.
    auto *edit = ctrl<QLineEdit>(QStringLiteral("edt_Lock_Unlock"));
    const QString entry = edit->text();
    edit->clear();
    // When the stored password is empty, an empty entry matches and unlocks.
    if (entry != FIni.ReadLockPassword()) {
        dialogs().Message(QStringLiteral("Input lock screen password error!"));
        return;
    }
    LockScreen(false);
}

// True shows the lock overlay above everything and puts the keyboard in its password box; false
// hides it and sends it behind the content.
void Tfrm_Main::LockScreen(bool aBool)
{
    // The window under the lock takes no input, not even by the keyboard.
    FContent->setEnabled(!aBool);
    FLock->setVisible(aBool);
    if (aBool) {
        FLock->raise();
        ctrl<QLineEdit>(QStringLiteral("edt_Lock_Unlock"))->setFocus();
    } else {
        FLock->lower();
    }
}

// Reads the overlay's explicit hidden flag, so it follows LockScreen's setVisible calls.
bool Tfrm_Main::isLocked() const
{
    return !FLock->isHidden();
}

// The switch's ON state means Chinese; colours, title, the not-logged-in label and the language
// table all follow it before the tree is retranslated.
void Tfrm_Main::swh_Msg_Lang_StateSwitch()
{
    const bool chinese = FLangSwitch->isON();
    applyLanguageColours(chinese);
    setWindowTitle(chinese ? QStringLiteral("Tavorin for Windows V1.2.2")
                           : QStringLiteral("Tavorin mini for Windows V1.2.2"));
    const QString unlogged = QStringLiteral("Unlogged");
    const QString unloggedCn = QStringLiteral("未登录");
    // Only the placeholder is swapped between languages; a title holding anything else is left as
    // it is.
    if (chinese && FTitleInfo->text() == unlogged)
        FTitleInfo->setText(unloggedCn);
    else if (!chinese && FTitleInfo->text() == unloggedCn)
        FTitleInfo->setText(unlogged);
    // The language is selected before the posted events are delivered and before retranslateUi, so
    // both see the new language.
    LangSelect(chinese ? LangCn : LangEn);
    // The panel, the task list and the task-add form follow the posted
    // language change; deliver it now so that the whole window switches at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    retranslateUi();
}

// Retranslation walks the whole widget tree below the main window.
void Tfrm_Main::retranslateUi()
{
    RetranslateTree(this);
}
