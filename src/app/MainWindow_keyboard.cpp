// The window without a mouse: the focus ring, where Tab goes (the open
// popup, the lock screen or the left bar and the page in front), focus into
// a popup and back to the control that opened it, the window's shortcuts, and
// the names screen readers give the window's own controls.

#include "MainWindow.h"
#include "ShowHideWatcher.h"
#include "TagButton.h"

#include "AccessibleControl.h"
#include "ClickTags.h"
#include "ControlPanel.h"
#include "DeviceListView.h"
#include "FocusRing.h"
#include "ImageSwitch.h"
#include "ShellUi.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QShortcut>

#include <algorithm>

namespace {

// The word a label's name ends with, and the kinds of field it may name.
const QString LabelSuffix = QStringLiteral("Label");
const QStringList FieldSuffixes = {QStringLiteral("Edit"), QStringLiteral("Spin"),
                                   QStringLiteral("Combo"), QStringLiteral("Check")};

// The left bar's tabs from the top, with their captions.
const QList<QPair<QString, QString>> &tabCaptions()
{
    static const QList<QPair<QString, QString>> tabs = {
        {QStringLiteral("deviceTab"), QStringLiteral("Device")},
        {QStringLiteral("userTab"), QStringLiteral("User")},
        {QStringLiteral("messageTab"), QStringLiteral("Message")},
        {QStringLiteral("moreTab"), QStringLiteral("More")},
    };
    return tabs;
}

bool isScrolledContent(const QWidget *viewport)
{
    const auto *area = qobject_cast<const QAbstractScrollArea *>(viewport->parentWidget());
    return area && area->viewport() == viewport;
}

// Shown, or brought into view by scrolling to it: a control that only a
// container's edge hides (the control panel parked beside the page) is not.
bool isReachable(const QWidget *w)
{
    QRect area = w->rect();
    for (const QWidget *child = w, *parent = w->parentWidget(); parent && !child->isWindow();
         child = parent, parent = parent->parentWidget()) {
        area.translate(child->pos());
        if (isScrolledContent(parent)) {
            area = parent->rect();
            continue;
        }
        area &= parent->rect();
        if (area.isEmpty())
            return false;
    }
    return true;
}

// A popup's bottom bar of buttons (OK, Cancel...).
bool isInButtonBar(const QWidget *w)
{
    return w->parentWidget() && w->parentWidget()->objectName().endsWith(QStringLiteral("ButtonBar"));
}

bool isTabStop(const QWidget *w)
{
    return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisible()
           && w->isEnabled() && isReachable(w);
}

} // namespace

void MainWindow::setUpKeyboard()
{
    new FocusRing(m_canvas);
    // On a screen smaller than the window the canvas scrolls to the focus,
    // however it moved (Tab, the arrows, a popup opening).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && m_canvas->isAncestorOf(now))
            m_canvasArea->ensureWidgetVisible(now, 0, 0);
    });
    nameControls();
    const QList<QPair<QKeySequence, std::function<void()>>> shortcuts = {
        {QKeySequence(Qt::Key_F5), [this] { searchAgain(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_R), [this] { searchAgain(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_1), [this] { showTabByNumber(1); }},
        {QKeySequence(Qt::CTRL | Qt::Key_2), [this] { showTabByNumber(2); }},
        {QKeySequence(Qt::CTRL | Qt::Key_3), [this] { showTabByNumber(3); }},
        {QKeySequence(Qt::CTRL | Qt::Key_4), [this] { showTabByNumber(4); }},
        {QKeySequence(Qt::CTRL | Qt::Key_L), [this] {
             if (acceptsShortcut())
                 lockWithPassword();
         }},
        // Closing the window is the program's one way out; it saves as the
        // window manager's close does.
        {QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { close(); }},
    };
    for (const auto &[keys, action] : shortcuts) {
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, action);
    }
    for (QWidget *popup : m_popups + QList<QWidget *>{namedWidget(QStringLiteral("panelMenu")),
                                                     namedWidget(QStringLiteral("infraredMenu"))})
        new ShowHideWatcher(popup, [this, popup] {
            if (popup->isHidden())
                returnFocusFrom(popup);
        });
}

void MainWindow::nameControls()
{
    // Fields are named by the label in front of them.
    const auto labels = findChildren<QLabel *>();
    for (QLabel *label : labels) {
        const QString name = label->objectName();
        if (!name.endsWith(LabelSuffix))
            continue;
        const QString base = name.chopped(LabelSuffix.size());
        for (const QString &suffix : FieldSuffixes) {
            if (QWidget *field = namedWidget(base + suffix)) {
                label->setBuddy(field);
                break;
            }
        }
    }
    named<QLabel>(QStringLiteral("lockPromptLabel"))->setBuddy(namedWidget(QStringLiteral("lockPasswordEdit")));
    // Boxes and lists without a label in front are named by what they hold.
    const QList<QPair<QString, QString>> unlabelled = {
        {QStringLiteral("feedbackEdit"), QStringLiteral("Feedback")},
        {QStringLiteral("feedbackList"), QStringLiteral("Feedback Information")},
        {QStringLiteral("messageList"), QStringLiteral("Message list")},
        {QStringLiteral("cloudDeviceList"), QStringLiteral("Cloud devices")},
    };
    for (const auto &[name, english] : unlabelled)
        ShellUi::setSourceAccessibleName(namedWidget(name), english);
    ShellUi::setSourceAccessibleName(named<QComboBox>(QStringLiteral("ssidCombo"))->lineEdit(),
                                     QStringLiteral("SSID Name:"));
    // The switch is named by its row: its caption is the Chinese button's.
    const auto *languageLabel = named<QLabel>(QStringLiteral("languageLabel"));
    AccessibleControl::of(m_languageSwitch)->setNameFunction([languageLabel] { return languageLabel->text(); });
    // Tab leaves the memo; it never types a tab into a feedback text.
    named<QPlainTextEdit>(QStringLiteral("anonymousFeedbackEdit"))->setTabChangesFocus(true);

    for (QWidget *popup : std::as_const(m_popups)) {
        AccessibleControl *dialog = AccessibleControl::of(popup);
        dialog->setRole(QAccessible::Dialog);
        const auto *title = named<QLabel>(popup->objectName() + QStringLiteral("Caption"));
        dialog->setNameFunction([title] { return title->text(); });
    }
    for (const QString &menu : {QStringLiteral("panelMenu"), QStringLiteral("infraredMenu")})
        AccessibleControl::of(namedWidget(menu))->setRole(QAccessible::PopupMenu);
    // The crosses are "Close window": "Close" alone reads in Chinese as "Turn OFF" does.
    const auto buttons = findChildren<TagButton *>();
    for (TagButton *button : buttons) {
        if (!button->objectName().endsWith(QStringLiteral("CloseCross")))
            continue;
        AccessibleControl::of(button)->setToolTip(QStringLiteral("Close window"), {QKeySequence(Qt::Key_Escape)});
    }
    // The dimmer closes the popups for the mouse; Escape does for the keyboard.
    AccessibleControl::of(m_dimmer)->setName(QStringLiteral("Close window"));
    m_dimmer->setFocusPolicy(Qt::NoFocus);

    // The device settings popup has four "Change" buttons: each says what it changes.
    const QList<QPair<QString, QString>> changes = {
        {QStringLiteral("deviceNameChangeButton"), QStringLiteral("Change device name")},
        {QStringLiteral("devicePasswordChangeButton"), QStringLiteral("Change device password")},
        {QStringLiteral("ioSplitChangeButton"), QStringLiteral("Change IO setting")},
        {QStringLiteral("devicePictureChangeButton"), QStringLiteral("Change the picture")},
    };
    for (const auto &[button, name] : changes)
        AccessibleControl::of(namedWidget(button))->setName(name);

    nameLeftBar();
    AccessibleControl *lock = AccessibleControl::of(namedWidget(QStringLiteral("lockScreenButton")));
    lock->setToolTip(QStringLiteral("Lock"), {QKeySequence(Qt::CTRL | Qt::Key_L)});
    const QList<QKeySequence> searchKeys = {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)};
    AccessibleControl::of(namedWidget(QStringLiteral("refreshButton")))->setToolTip(QStringLiteral("Search again"), searchKeys);
    AccessibleControl *refresh = AccessibleControl::of(namedWidget(QStringLiteral("messageRefreshButton")));
    refresh->setToolTip(QStringLiteral("Refresh"), searchKeys);
    refresh->setActivation([this] { refreshMessages(); });
    QWidget *registerLink = namedWidget(QStringLiteral("registerLink"));
    AccessibleControl *link = AccessibleControl::of(registerLink);
    link->setRole(QAccessible::Link);
    link->setActivation([this, registerLink] { onUserPageClicked(registerLink); });
}

void MainWindow::nameLeftBar()
{
    AccessibleControl *bar = AccessibleControl::of(namedWidget(QStringLiteral("leftBar")));
    bar->setRole(QAccessible::PageTabList);
    bar->setName(QStringLiteral("Pages"));
    // The shortcuts count the tabs the bar shows, from the top.
    int number = 0;
    for (const auto &[name, caption] : tabCaptions()) {
        QWidget *tab = namedWidget(name);
        AccessibleControl *access = AccessibleControl::of(tab);
        access->setRole(QAccessible::PageTab);
        access->setSelected([tab] { return tab->property("selected").toBool(); });
        if (tab->isHidden())
            continue;
        ++number;
        access->setToolTip(caption, {QKeySequence(Qt::CTRL | (Qt::Key_0 + number))});
    }
    for (const auto &[name, language] : {std::pair{QStringLiteral("chineseButton"), QStringLiteral("Chinese language")},
                                         std::pair{QStringLiteral("englishButton"), QStringLiteral("English language")}}) {
        // "CN" and "EN" say little to a listener.
        AccessibleControl *access = AccessibleControl::of(namedWidget(name));
        access->setName(language);
        const bool chinese = name == u"chineseButton";
        access->setChecked([this, chinese] { return m_languageSwitch->isOn() == chinese; });
    }
}

QList<QWidget *> MainWindow::visibleTabs() const
{
    QList<QWidget *> tabs;
    for (const auto &[name, caption] : tabCaptions()) {
        if (QWidget *tab = namedWidget(name); !tab->isHidden())
            tabs.append(tab);
    }
    std::sort(tabs.begin(), tabs.end(), [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
    return tabs;
}

bool MainWindow::acceptsShortcut() const
{
    // What the mouse cannot reach now (under a popup or the lock), the keys do not either.
    return m_built && !isScreenLocked() && m_dimmer->isHidden() && m_content->isEnabled();
}

void MainWindow::showTabByNumber(int number)
{
    const QList<QWidget *> tabs = visibleTabs();
    if (!acceptsShortcut() || number < 1 || number > tabs.size())
        return;
    onLeftBarClicked(tabs.at(number - 1));
    // The keyboard goes on from the tab, into the page it shows.
    tabs.at(number - 1)->setFocus(Qt::ShortcutFocusReason);
}

void MainWindow::searchAgain()
{
    if (!acceptsShortcut())
        return;
    if (m_currentPage == TabDevice)
        m_deviceList->handleClick(-1, DeviceListView::TagRefresh);
    else if (m_currentPage == TabMessage)
        refreshMessages();
}

QWidget *MainWindow::focusScope() const
{
    if (!m_built)
        return nullptr;
    if (isScreenLocked())
        return m_lockScreen;
    // The popup or menu in front: the last shown of the content's children.
    const QList<QWidget *> menus = {namedWidget(QStringLiteral("panelMenu")),
                                    namedWidget(QStringLiteral("infraredMenu"))};
    const QObjectList &stack = m_content->children();
    for (auto it = stack.crbegin(); it != stack.crend(); ++it) {
        auto *w = qobject_cast<QWidget *>(*it);
        if (w && !w->isHidden() && (m_popups.contains(w) || menus.contains(w)))
            return w;
    }
    return m_content;
}

QList<QWidget *> MainWindow::tabStops(const QWidget *scope) const
{
    // A page sliding out stays shown until the new one is in place.
    QList<const QWidget *> otherPages;
    for (int i = 0; i < m_pages.size(); ++i) {
        if (i + 1 != m_currentPage)
            otherPages.append(m_pages.at(i));
    }
    const auto onOtherPage = [&otherPages](const QWidget *w) {
        return std::any_of(otherPages.cbegin(), otherPages.cend(),
                           [w](const QWidget *page) { return page->isAncestorOf(w); });
    };
    QList<QWidget *> stops;
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (scope->isAncestorOf(w) && isTabStop(w) && !onOtherPage(w))
            stops.append(w);
    }
    // A popup's body may be filled after its buttons were built (the task
    // rows, the task form): the buttons still come last, as they read.
    if (m_popups.contains(scope))
        std::stable_partition(stops.begin(), stops.end(), [](const QWidget *w) { return !isInButtonBar(w); });
    return stops;
}

bool MainWindow::focusNextPrevChild(bool next)
{
    // Tab during a slide (a page's, the panel's) goes to where the controls
    // will be, not past those still outside the page.
    if (m_pageSlide && m_pageSlide->state() == QAbstractAnimation::Running)
        m_pageSlide->setCurrentTime(m_pageSlide->duration());
    if (m_controlPanel)
        m_controlPanel->finishSlide();
    const QWidget *scope = focusScope();
    if (!scope)
        return QWidget::focusNextPrevChild(next);
    const QList<QWidget *> stops = tabStops(scope);
    if (stops.isEmpty())
        return true;
    // A field's inner editor has the focus for the field itself.
    const QWidget *focused = focusWidget();
    const auto at = std::find_if(stops.cbegin(), stops.cend(), [focused](const QWidget *stop) {
        return stop == focused || (focused && stop->isAncestorOf(focused));
    });
    qsizetype to = 0;
    if (at == stops.cend())
        to = next ? 0 : stops.size() - 1;
    else
        to = ((at - stops.cbegin()) + (next ? 1 : -1) + stops.size()) % stops.size();
    stops.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void MainWindow::focusInto(QWidget *popup)
{
    // The control that opened the popup gets the focus back when it closes.
    QWidget *opener = focusWidget();
    if (opener && !popup->isAncestorOf(opener))
        m_popupOpeners.insert(popup, opener);
    if (QWidget *focused = focusWidget(); focused && popup->isAncestorOf(focused))
        return;
    const QList<QWidget *> stops = tabStops(popup);
    if (!stops.isEmpty())
        stops.first()->setFocus(Qt::PopupFocusReason);
}

void MainWindow::returnFocusFrom(QWidget *popup)
{
    // Qt has moved the focus on already; the opener takes it back if it is
    // where Tab goes now (a popup under the closed one, or the page).
    const QPointer<QWidget> opener = m_popupOpeners.take(popup);
    const QWidget *scope = focusScope();
    if (opener && scope && scope->isAncestorOf(opener) && isTabStop(opener))
        opener->setFocus(Qt::PopupFocusReason);
}
