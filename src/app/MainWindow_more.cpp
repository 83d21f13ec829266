// The left bar's page switch, the More page, the lock screen and the
// language switch.

#include "MainWindow.h"

#include "ClickTags.h"
#include "ImageSwitch.h"
#include "Language.h"
#include "SettingsFile.h"
#include "ShellUi.h"

#include "Dialogs.h"

#include <QCoreApplication>
#include <QLineEdit>

namespace {
const QString LockCaption = QStringLiteral("Lock screen");
const QString LockPrompt = QStringLiteral("Lock password");
const QString LockEmptyText = QStringLiteral("Please enter the lock screen password!");
const QString LockCanceledText =
    QStringLiteral("The lock screen password function has been canceled!");
const QString LockSaveFailedText = QStringLiteral("Failed to save the lock screen password!");
} // namespace

void MainWindow::onLeftBarClicked(QObject *sender)
{
    if (!m_built)
        return;
    const int tag = sender->property("tag").toInt();
    const bool language = tag == LangCN || tag == LangEN;
    // A language button does nothing when its language is already chosen,
    // whichever control chose it; a tab does nothing when it is current.
    if (language ? m_languageSwitch->isOn() == (tag == LangCN) : tag == m_currentPage)
        return;
    // A language is no page: the page in front stays current, so its
    // controls, its shortcuts and its open device stay as they were.
    if (!language) {
        m_previousPage = m_currentPage;
        m_currentPage = quint8(tag);
        leaveDevicePage();
        selectTab(tag);
    }
    showPage(tag);
}

void MainWindow::showPage(int tag)
{
    switch (tag) {
    case TabDevice:
        slideInPage(namedWidget(QStringLiteral("devicePage")));
        break;
    case TabUser:
        userPageShown();
        slideInPage(namedWidget(QStringLiteral("userPage")));
        break;
    case TabMessage:
        slideInPage(namedWidget(QStringLiteral("messagePage")));
        showMessagePage();
        break;
    case TabMore:
        slideInPage(namedWidget(QStringLiteral("morePage")));
        break;
    case LangCN:
    case LangEN:
        m_languageSwitch->setOn(tag == LangCN);
        onLanguageSwitchClicked();
        break;
    default:
        break;
    }
}

void MainWindow::onMorePageClicked(QObject *sender)
{
    switch (sender->property("tag").toInt()) {
    case MoreAboutUs:
        openInBrowser(m_settings.cloudUrl() + QStringLiteral("/index.php/Page/detail/item/about"));
        break;
    case MoreLock:
        lockWithPassword();
        break;
    case MoreUnlockScreen:
        removeLockPassword();
        break;
    case MoreFeedback:
        sendAnonymousFeedback();
        break;
    case MoreTestConnection:
        testCloudConnection();
        break;
    default:
        break;
    }
}

void MainWindow::lockWithPassword()
{
    if (!m_settings.lockPassword().isEmpty()) {
        setScreenLocked(true);
        return;
    }
    const std::optional<QString> entry = dialogs().getText(LockCaption, LockPrompt, {});
    if (!entry)
        return;
    if (entry->isEmpty()) {
        dialogs().message(LockEmptyText);
        return;
    }
    // Only a password that reached the file is one to remember and lock with.
    if (!m_settings.saveLockPassword(*entry)) {
        dialogs().message(LockSaveFailedText);
        return;
    }
    const QString reminder = Language::current() == Language::Chinese
        ? QStringLiteral("请牢记锁屏密码：")
        : QStringLiteral("Please remember to lock screen password:");
    dialogs().message(reminder + *entry);
    setScreenLocked(true);
}

void MainWindow::removeLockPassword()
{
    const QString stored = m_settings.lockPassword();
    if (stored.isEmpty()) {
        dialogs().message(LockCanceledText);
        return;
    }
    const std::optional<QString> entry = dialogs().getText(LockCaption, LockPrompt, {});
    if (!entry)
        return;
    if (*entry != stored) {
        dialogs().message(LockEmptyText);
        return;
    }
    if (!m_settings.saveLockPassword({})) {
        dialogs().message(LockSaveFailedText);
        return;
    }
    dialogs().message(LockCanceledText);
}

void MainWindow::unlockFromLockScreen()
{
    auto *edit = named<QLineEdit>(QStringLiteral("lockPasswordEdit"));
    const QString entry = edit->text();
    edit->clear();
    if (entry != m_settings.lockPassword()) {
        dialogs().message(QStringLiteral("Input lock screen password error!"));
        return;
    }
    setScreenLocked(false);
}

void MainWindow::setScreenLocked(bool aBool)
{
    // The window under the lock takes no input, not even by the keyboard.
    m_content->setEnabled(!aBool);
    m_lockScreen->setVisible(aBool);
    if (aBool) {
        m_lockScreen->raise();
        named<QLineEdit>(QStringLiteral("lockPasswordEdit"))->setFocus();
    } else {
        m_lockScreen->lower();
    }
}

bool MainWindow::isScreenLocked() const
{
    return !m_lockScreen->isHidden();
}

void MainWindow::onLanguageSwitchClicked()
{
    const bool chinese = m_languageSwitch->isOn();
    applyLanguageColors(chinese);
    setWindowTitle(chinese ? QStringLiteral("Tavorin for Windows V1.2.2")
                           : QStringLiteral("Tavorin mini for Windows V1.2.2"));
    const QString unlogged = QStringLiteral("Unlogged");
    const QString unloggedCn = QStringLiteral("未登录");
    if (chinese && m_titleLabel->text() == unlogged)
        m_titleLabel->setText(unloggedCn);
    else if (!chinese && m_titleLabel->text() == unloggedCn)
        m_titleLabel->setText(unlogged);
    Language::select(chinese ? Language::Chinese : Language::English);
    // The panel, the task list and the task-add form follow the posted
    // language change; deliver it now so that the whole window switches at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    retranslateUi();
}

void MainWindow::retranslateUi()
{
    ShellUi::retranslateTree(this);
}
