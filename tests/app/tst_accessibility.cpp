// The window as a screen reader meets it: every page, popup and menu, in
// English and in Chinese, walked through Qt's accessibility interfaces, with
// a simulated device open on the panel; and the events that tell a screen
// reader what changed.

#include "PanelHarness.h"

#include "AccessibleControl.h"
#include "ControlPanel.h"
#include "DeviceListView.h"
#include "DeviceRequest.h"
#include "DeviceRow.h"
#include "InfraredRow.h"
#include "Language.h"
#include "MainWindow.h"
#include "OutputRow.h"
#include "SimDevice.h"

#include <QAccessible>
#include <QRegularExpression>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The events the window sent to assistive technologies.
QList<std::pair<QAccessible::Event, QString>> &heard()
{
    // One list for the whole test run. Each test that checks it clears it first.
    static QList<std::pair<QAccessible::Event, QString>> events;
    return events;
}

// An event with no interface is recorded with an empty name.
void recordEvent(QAccessibleEvent *event)
{
    QAccessibleInterface *iface = event->accessibleInterface();
    heard().append({event->type(), iface ? iface->text(QAccessible::Name) : QString()});
}

// Roles that say nothing about what a control does.
bool isVagueRole(QAccessible::Role role)
{
    // These roles are rejected for any control a person can reach or press.
    return role == QAccessible::NoRole || role == QAccessible::Client || role == QAccessible::Pane
           || role == QAccessible::StaticText || role == QAccessible::Graphic
           || role == QAccessible::Grouping;
}

// A control counts when it takes focus or offers a press or toggle action. Plain labels and
// pictures with neither are not checked.
bool isActionable(QAccessibleInterface *iface)
{
    if (iface->state().focusable)
        return true;
    const QAccessibleActionInterface *actions = iface->actionInterface();
    return actions
           && (actions->actionNames().contains(QAccessibleActionInterface::pressAction())
               || actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
}

// Every shown interface below `iface`.
void collect(QAccessibleInterface *iface, QList<QAccessibleInterface *> &out)
{
    // A hidden interface is skipped together with all of its children, so nothing under a hidden
    // parent is checked.
    if (!iface || iface->state().invisible)
        return;
    out.append(iface);
    for (int i = 0; i < iface->childCount(); ++i)
        collect(iface->child(i), out);
}

// An English text of the table left as it was in Chinese.
bool untranslated(const QString &name)
{
    // Splits the name at commas, colons and parentheses, along with the spaces after them, and
    // looks each part up. A part that Language::translate changes is still the English source of a
    // table entry. For example, "Lamp, 02-..., Device Online" yields three parts, and "Device
    // Online" flags the name whenever the table has a translation for it.
    for (const QString &part : name.split(QRegularExpression(u"[,:()]\\s*"_s), Qt::SkipEmptyParts)) {
        const QString text = part.trimmed();
        if (!text.isEmpty() && Language::translate(text) != text)
            return true;
    }
    return false;
}

QString describe(QAccessibleInterface *iface)
{
    // Interfaces without a QObject, such as list items, are described as "item".
    const QObject *object = iface->object();
    return u"%1 (role %2, name \"%3\")"_s.arg(object ? object->objectName() : u"item"_s)
        .arg(int(iface->role()))
        .arg(iface->text(QAccessible::Name));
}

// What a control shows, read from the control itself rather than from its
// accessibility: the state a screen reader must report.
std::optional<bool> shownChecked(const QObject *object)
{
    // Returns no value for controls whose state is not checked. The power, lock and level controls
    // read their state from the parent's property, and an ImageSwitch reads its own "on".
    if (!object)
        return std::nullopt;
    const QString name = object->objectName();
    if (name == u"powerButton")
        return object->parent()->property("on").toBool();
    if (name == u"lockButton")
        return object->parent()->property("locked").toBool();
    if (name == u"levelPicture")
        return object->parent()->property("on").toBool();
    if (object->metaObject()->indexOfProperty("on") >= 0 && object->property("on").isValid()
        && object->inherits("ImageSwitch"))
        return object->property("on").toBool();
    return std::nullopt;
}

} // namespace

class tst_Accessibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void tree_data();
    void tree();
    void iconButtons_namedAndTippedInBothLanguages_data();
    void iconButtons_namedAndTippedInBothLanguages();
    void deviceList_itemsSayNameMacAndState();
    void announcements_onlineAndOutputSwitchedByTheDevice();

private:
    void setLanguage(const QString &language);
    QWidget *w(const QString &name) const { return m_harness->named(name); }
    // Shows one scene (a page, a popup, a menu) and returns the widgets whose
    // controls a person meets there.
    QList<QWidget *> showScene(const QString &scene);

    // A single harness and window serve every test. cleanup resets them between tests.
    std::unique_ptr<PanelHarness> m_harness;
};

void tst_Accessibility::initTestCase()
{
    // Cloud pages shown, on a server that is not there (port 1 refuses at once).
    m_harness = std::make_unique<PanelHarness>(SimDeviceConfig{}, u"Cloud=1\nCloudURL=http://127.0.0.1:1"_s);
    QVERIFY(m_harness->selectDevice());
    // One timed task on the device, so that the task list has a cell to walk.
    TimedTask task;
    task.enabled = true;
    // A task starting a day ahead on every week day gives the task list a row to walk.
    task.startTime = QDateTime::currentDateTime().addDays(1);
    task.weekDays.fill(true);
    task.command = DeviceRequest::outputOn(1);
    // Sent through the window as a user would send it. QTRY_COMPARE then waits until the device
    // has stored it.
    m_harness->window().sendRequest(DeviceRequest::addTask(task));
    QTRY_COMPARE(m_harness->device().tasks().size(), 1);
    // The observer is installed only after setup, so the events of the login and of the task are
    // not recorded.
    AccessibleControl::setObserver(recordEvent);
}

void tst_Accessibility::cleanupTestCase()
{
    // The observer is removed before the harness is destroyed.
    AccessibleControl::setObserver({});
    m_harness.reset();
}

void tst_Accessibility::cleanup()
{
    // Each test leaves popups closed, the screen unlocked and the recorded dialogs empty for the
    // next one.
    m_harness->window().closeAllPopups();
    if (m_harness->window().isScreenLocked())
        m_harness->window().setScreenLocked(false);
    m_harness->dialogs().clearShown();
}

void tst_Accessibility::setLanguage(const QString &language)
{
    const bool chinese = language == Language::Chinese;
    // Presses the language button through the left bar's handler, then checks that the language
    // switched.
    m_harness->window().onLeftBarClicked(w(chinese ? u"chineseButton"_s : u"englishButton"_s));
    QCOMPARE(Language::current(), language);
}

QList<QWidget *> tst_Accessibility::showScene(const QString &scene)
{
    MainWindow &window = m_harness->window();
    // Waits for the page's slide to end; the caller checks what shows.
    const auto page = [&](const QString &tab, const QString &pageName) {
        window.onLeftBarClicked(w(tab));
        (void)QTest::qWaitFor([&] { return w(pageName)->isVisible() && w(pageName)->y() == 0; });
        return QList<QWidget *>{w(u"leftBar"_s), w(pageName)};
    };
    if (scene == u"devicePage") {
        QList<QWidget *> scope = page(u"deviceTab"_s, u"devicePage"_s);
        // Reopens the panel if a previous scene closed it. tree then checks that it is open.
        if (!m_harness->panel().isOpen())
            m_harness->selectDevice();
        return scope;
    }
    if (scene == u"userPage")
        return page(u"userTab"_s, u"userPage"_s);
    if (scene == u"messagePage") {
        QList<QWidget *> scope = page(u"messageTab"_s, u"messagePage"_s);
        (void)QTest::qWaitFor([this] { return w(u"loadingOverlay"_s)->isHidden(); });
        return scope;
    }
    if (scene == u"morePage")
        return page(u"moreTab"_s, u"morePage"_s);
    if (scene == u"lockScreen") {
        window.setScreenLocked(true);
        return {w(u"lockScreen"_s)};
    }
    // Popups and menus open over the device page, as the user opens them.
    showScene(u"devicePage"_s);
    if (scene == u"tasksPopup") {
        PanelHarness::click(PanelHarness::part(m_harness->panel().outputRow(0), "tasksButton"));
        (void)QTest::qWaitFor([this] { return w(u"taskList"_s)->findChild<QWidget *>(u"taskOnSwitch"_s); });
    } else if (scene == u"panelMenu") {
        PanelHarness::click(w(u"panelMenuButton"_s));
    } else if (scene == u"infraredMenu") {
        PanelHarness::click(PanelHarness::part(m_harness->panel().infraredRow(0), "editButton"));
    } else {
        static const QHash<QString, int> popups = {
            {u"newTaskPopup"_s, MainWindow::PopupNewTask},
            {u"passwordPopup"_s, MainWindow::PopupPassword},
            {u"registerPopup"_s, MainWindow::PopupRegister},
            {u"deviceSettingsPopup"_s, MainWindow::PopupDeviceSettings},
            {u"cloudDevicesPopup"_s, MainWindow::PopupCloudDevices},
            {u"renamePopup"_s, MainWindow::PopupRename},
            {u"feedbackPopup"_s, MainWindow::PopupFeedback},
            {u"infraredLearnPopup"_s, MainWindow::PopupInfraredLearn},
            {u"addDevicePopup"_s, MainWindow::PopupAddDevice},
        };
        window.showPopup(popups.value(scene));
    }
    // Each popup scene's name is also the object name of its widget, which becomes the single root
    // walked.
    return {w(scene)};
}

void tst_Accessibility::tree_data()
{
    QTest::addColumn<QString>("scene");
    QTest::addColumn<QString>("language");
    // There are 17 scenes and 2 languages, giving 34 rows.
    const QStringList scenes = {
        u"devicePage"_s, u"userPage"_s, u"messagePage"_s, u"morePage"_s, u"lockScreen"_s,
        u"tasksPopup"_s, u"newTaskPopup"_s, u"passwordPopup"_s, u"registerPopup"_s,
        u"deviceSettingsPopup"_s, u"cloudDevicesPopup"_s, u"renamePopup"_s, u"feedbackPopup"_s,
        u"infraredLearnPopup"_s, u"addDevicePopup"_s, u"panelMenu"_s, u"infraredMenu"_s,
    };
    for (const QString &language : {Language::English, Language::Chinese}) {
        for (const QString &scene : scenes)
            QTest::addRow("%s %s", qPrintable(scene), qPrintable(language)) << scene << language;
    }
}

// Every control a person can reach or press has a role that says what it
// is, a name in the language shown and the state the control shows; no two
// of one scene share a name unless they do the same thing.
void tst_Accessibility::tree()
{
    QFETCH(QString, scene);
    QFETCH(QString, language);
    setLanguage(language);
    const QList<QWidget *> scope = showScene(scene);
    for (const QWidget *root : scope)
        QVERIFY2(root->isVisible(), qPrintable(root->objectName()));
    if (scene == u"devicePage")
        QVERIFY(m_harness->panel().isOpen());
    if (scene == u"tasksPopup")
        QVERIFY(w(u"taskList"_s)->findChild<QWidget *>(u"taskOnSwitch"_s));

    QList<QAccessibleInterface *> nodes;
    for (QWidget *root : scope)
        collect(QAccessible::queryAccessibleInterface(root), nodes);
    QHash<QString, QAccessibleInterface *> byName;
    int controls = 0;
    for (QAccessibleInterface *iface : std::as_const(nodes)) {
        // Disabled controls are skipped, and so are those neither focusable nor pressable.
        if (!isActionable(iface) || iface->state().disabled)
            continue;
        ++controls;
        const QString name = iface->text(QAccessible::Name);
        QVERIFY2(!isVagueRole(iface->role()), qPrintable(describe(iface)));
        QVERIFY2(!name.trimmed().isEmpty(), qPrintable(describe(iface)));
        // Only the Chinese pass checks for English left in names and tooltips. In English every
        // part would compare equal or be flagged wrongly.
        if (language == Language::Chinese) {
            QVERIFY2(!untranslated(name), qPrintable(describe(iface)));
            const auto *widget = qobject_cast<const QWidget *>(iface->object());
            const QString tip = widget ? widget->toolTip() : QString();
            QVERIFY2(!untranslated(tip), qPrintable(describe(iface) + u", tip "_s + tip));
        }
        // For every control whose shown state is known, the interface must be checkable and report
        // the same checked value.
        if (const std::optional<bool> checked = shownChecked(iface->object())) {
            QVERIFY2(iface->state().checkable, qPrintable(describe(iface)));
            QCOMPARE(bool(iface->state().checked), *checked);
        }
        // A repeated name passes only when both objects carry equal "tag" properties, or when one
        // is the direct parent of the other.
        if (QAccessibleInterface *other = byName.value(name)) {
            // The close cross and the Close button of one popup do one
            // thing; an editable box's editor is part of the box.
            const QObject *one = iface->object();
            const QObject *two = other->object();
            const QVariant tag = one ? one->property("tag") : QVariant();
            const bool sameAction = tag.isValid() && two && tag == two->property("tag");
            const bool partOf = one && two && (one->parent() == two || two->parent() == one);
            QVERIFY2(sameAction || partOf, qPrintable(describe(iface) + u" and "_s + describe(other)));
        }
        // Replaces any earlier entry, so a third control with the name is compared with the
        // second.
        byName.insert(name, iface);
    }
    // A scene with no reachable control at all fails, which catches a scene that did not open.
    QVERIFY2(controls > 0, qPrintable(scene));
    // A popup is a dialog named by its title.
    if (scene.endsWith(u"Popup")) {
        QAccessibleInterface *dialog = QAccessible::queryAccessibleInterface(scope.first());
        QCOMPARE(dialog->role(), QAccessible::Dialog);
        QVERIFY(!dialog->text(QAccessible::Name).isEmpty());
    }
}

void tst_Accessibility::iconButtons_namedAndTippedInBothLanguages_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("chinese");
    QTest::addColumn<QString>("shortcut");
    // Each tooltip must start with the accessible name and, when a shortcut is given, contain its
    // text.
    QTest::newRow("refresh") << u"refreshButton"_s << u"Search again"_s << u"重新搜索"_s << u"F5"_s;
    QTest::newRow("add") << u"addDeviceButton"_s << u"Add Device"_s << u"添加设备"_s << QString();
    QTest::newRow("remove") << u"removeModeButton"_s << u"Remove devices"_s << u"删除设备"_s << u"Del"_s;
    QTest::newRow("edit") << u"deviceSettingsButton"_s << u"Device setting"_s << u"设备设置"_s << QString();
    QTest::newRow("lamp") << u"panelMenuButton"_s << u"Menu"_s << u"菜 单"_s << QString();
    QTest::newRow("message refresh") << u"messageRefreshButton"_s << u"Refresh"_s << u"刷 新"_s << u"F5"_s;
    QTest::newRow("lock") << u"lockScreenButton"_s << u"Lock"_s << u"锁 定"_s << u"Ctrl+L"_s;
    QTest::newRow("close cross") << u"tasksCloseCross"_s << u"Close window"_s << u"关闭窗口"_s << u"Esc"_s;
    QTest::newRow("device tab") << u"deviceTab"_s << u"Device"_s << u"设 备"_s << u"Ctrl+1"_s;
}

void tst_Accessibility::iconButtons_namedAndTippedInBothLanguages()
{
    QFETCH(QString, button);
    QFETCH(QString, english);
    QFETCH(QString, chinese);
    QFETCH(QString, shortcut);
    QWidget *control = w(button);
    QVERIFY(control);
    // The same widget is checked in English and then in Chinese, so its name and tooltip must
    // follow the language change.
    for (const auto &[language, text] : {std::pair{Language::English, english}, std::pair{Language::Chinese, chinese}}) {
        setLanguage(language);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(control);
        QCOMPARE(iface->text(QAccessible::Name), text);
        QVERIFY2(control->toolTip().startsWith(text), qPrintable(control->toolTip()));
        if (!shortcut.isEmpty())
            QVERIFY2(control->toolTip().contains(shortcut), qPrintable(control->toolTip()));
    }
}

void tst_Accessibility::deviceList_itemsSayNameMacAndState()
{
    setLanguage(Language::English);
    showScene(u"devicePage"_s);
    DeviceListView &list = m_harness->devList();
    // The row area is the list interface, with one child per device row.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(list.rowArea());
    QCOMPARE(iface->role(), QAccessible::List);
    QCOMPARE(iface->childCount(), list.count());
    const int index = m_harness->session()->listIndex();
    QAccessibleInterface *item = iface->child(index);
    QCOMPARE(item->role(), QAccessible::ListItem);
    // An item's name is the device name, its MAC text and its link state, joined by commas.
    QCOMPARE(item->text(QAccessible::Name),
             u"%1, %2, Device Online"_s.arg(m_harness->session()->name(), m_harness->session()->macText()));
    QVERIFY(item->state().selected);
    QCOMPARE(iface->indexOfChild(item), index);
    QCOMPARE(item->parent(), iface);

    // The keyboard's row is the focused item.
    list.rowArea()->setFocus();
    list.setCurrentIndex(index);
    QCOMPARE(iface->focusChild(), item);
    QVERIFY(item->state().focused);

    setLanguage(Language::Chinese);
    // The item interface fetched earlier gives its new text after the language change.
    QVERIFY2(item->text(QAccessible::Name).endsWith(u"设备在线"_s), qPrintable(item->text(QAccessible::Name)));
}

void tst_Accessibility::announcements_onlineAndOutputSwitchedByTheDevice()
{
    setLanguage(Language::English);
    showScene(u"devicePage"_s);
    heard().clear();
    // An output switched by the device itself (a timed task) is announced on its power button.
    OutputRow *out = m_harness->panel().outputRow(1);
    const bool before = out->isOn();
    // The reply names output 2, and the QCOMPARE that follows confirms it is row 1. The event is
    // checked against the power button's name as it reads after the switch.
    m_harness->window().replyDecoder()->outputChanged(0xF0, 2, !before);
    QCOMPARE(out->isOn(), !before);
    const QString power = QAccessible::queryAccessibleInterface(PanelHarness::part(out, "powerButton"))
                              ->text(QAccessible::Name);
    QVERIFY2(heard().contains(std::pair{QAccessible::StateChanged, power}), qPrintable(power));

    // A device that comes online is announced by its item in the list.
    heard().clear();
    DeviceRow *dev = m_harness->session();
    // Going offline first makes the change to online happen even if the device was already online.
    dev->setLinkState(LinkState::Offline);
    dev->setLinkState(LinkState::Online);
    const QString online = DeviceListView::rowSummary(dev);
    QVERIFY(online.endsWith(u"Device Online"_s));
    QVERIFY2(heard().contains(std::pair{QAccessible::NameChanged, online}), qPrintable(online));
}

// Builds the QApplication that the widget tests need and runs every private slot in order.
QTEST_MAIN(tst_Accessibility)
#include "tst_accessibility.moc"
