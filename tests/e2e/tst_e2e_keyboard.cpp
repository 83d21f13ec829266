// The main window driven by key events alone in the LAN sandbox: the
// start-up search finds tavorin-devsim at 10.77.0.2, and the keyboard selects
// it, switches an output on and off, sets a PWM duty, adds a timed task,
// changes the language and locks and unlocks the window. Each step is
// checked in the window (which shows what the device answered) and in
// program.ini, and the device's state at the end is read by tavorin-cli once
// the window has closed (waiting for tavorin-cli here would stall the window).
// e2e_keyboard_xvfb drives the real program the same way from outside.
// Outside the sandbox it refuses to run: it broadcasts.

#include "AppPaths.h"
#include "ControlPanel.h"
#include "DeviceListView.h"
#include "DeviceRequest.h"
#include "DeviceRow.h"
#include "FakeDialogs.h"
#include "Language.h"
#include "MainWindow.h"
#include "OutputRow.h"
#include "PwmRow.h"
#include "SandboxGuard.h"
#include "SettingsFile.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
constexpr int SkipCode = 77;
constexpr int LinkMs = 8000;
const QString DeviceHost = u"10.77.0.2"_s;
} // namespace

class tst_E2eKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void keysOnly();

private:
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {});
    bool tabTo(const QString &name);
    // What tavorin-cli reads from the device (JSON), or its error.
    QString cli(const QStringList &arguments) const;

    MainWindow *m_window = nullptr;
    QString m_cliSettings;
};

void tst_E2eKeyboard::key(Qt::Key k, Qt::KeyboardModifiers modifiers)
{
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : m_window;
    QTest::keyClick(target, k, modifiers);
}

bool tst_E2eKeyboard::tabTo(const QString &name)
{
    for (int step = 0; step < 80; ++step) {
        if (QApplication::focusWidget() && QApplication::focusWidget()->objectName() == name)
            return true;
        key(Qt::Key_Tab);
    }
    qWarning("Tab never reaches %s", qPrintable(name));
    return false;
}

QString tst_E2eKeyboard::cli(const QStringList &arguments) const
{
    QProcess process;
    process.start(QStringLiteral(TAVORIN_CLI), arguments + QStringList{u"--json"_s, u"--settings"_s, m_cliSettings});
    if (!process.waitForFinished(10000))
        return u"timed out"_s;
    return QString::fromUtf8(process.readAllStandardOutput());
}

void tst_E2eKeyboard::keysOnly()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    AppPaths::setDataDir(dir.path());
    m_cliSettings = dir.filePath(u"cli.ini"_s);
    const QString iniPath = dir.filePath(u"program.ini"_s);
    QFile file(iniPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[System]\nLanguage=0\n");
    file.close();
    const auto saved = [&iniPath] {
        QFile ini(iniPath);
        return ini.open(QIODevice::ReadOnly) ? ini.readAll() : QByteArray();
    };

    FakeDialogs dialogs;
    SettingsFile settings(iniPath);
    auto owned = std::make_unique<MainWindow>(settings);
    MainWindow &window = *owned;
    m_window = &window;
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *list = window.findChild<DeviceListView *>();
    QTRY_VERIFY_WITH_TIMEOUT(list->count() == 1 && list->row(0)->linkState() == LinkState::Online, LinkMs);
    QTRY_VERIFY_WITH_TIMEOUT(window.findChild<QWidget *>(u"searchOverlay"_s)->isHidden(), LinkMs);

    // Select the device: Tab to the list, Enter on its row.
    QVERIFY(tabTo(u"rowHost"_s));
    key(Qt::Key_Home);
    key(Qt::Key_Return);
    auto *panel = window.findChild<ControlPanel *>();
    QTRY_VERIFY_WITH_TIMEOUT(panel->isOpen() && panel->outputCount() > 0 && DeviceRequest::lastSentCode == 0, LinkMs);
    QTRY_COMPARE(panel->x() + panel->width(), window.findChild<QWidget *>(u"devicePage"_s)->width());

    // Output 1 on, off and on again; the row shows the device's answers.
    QVERIFY(tabTo(u"powerButton"_s));
    OutputRow *output1 = panel->outputRow(0);
    for (const bool on : {true, false, true}) {
        key(Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(output1->isOn(), on, LinkMs);
    }

    // PWM 1 to 3 % with the slider's arrows.
    QVERIFY(tabTo(u"dutySlider"_s));
    for (int i = 0; i < 3; ++i)
        key(Qt::Key_Right);
    QTRY_COMPARE_WITH_TIMEOUT(panel->pwmRow(0)->findChild<QLabel *>(u"dutyLabel"_s)->text(), u"3"_s, LinkMs);

    // A timed task for output 1.
    QVERIFY(tabTo(u"tasksButton"_s));
    key(Qt::Key_Space);
    QTRY_VERIFY(window.findChild<QWidget *>(u"tasksPopup"_s)->isVisible());
    QVERIFY(tabTo(u"tasksAddButton"_s));
    key(Qt::Key_Space);
    QVERIFY(tabTo(u"newTaskOkButton"_s));
    key(Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(window.findChild<QWidget *>(u"taskList"_s)->findChild<QWidget *>(u"taskOnSwitch"_s), LinkMs);
    key(Qt::Key_Escape);

    // Chinese, from the More page.
    key(Qt::Key_2, Qt::ControlModifier);
    QVERIFY(tabTo(u"languageSwitch"_s));
    key(Qt::Key_Space);
    QCOMPARE(Language::current(), Language::Chinese);

    // Lock with Ctrl+L, unlock with the password typed into the lock screen.
    dialogs.answerInput(u"e2e"_s);
    key(Qt::Key_L, Qt::ControlModifier);
    QVERIFY(window.isScreenLocked());
    QCOMPARE(dialogs.messages().size(), 1);
    QVERIFY(saved().contains("Lock=e2e"));
    QTest::keyClicks(QApplication::focusWidget(), u"e2e"_s);
    key(Qt::Key_Return);
    QVERIFY(!window.isScreenLocked());

    // Ctrl+Q closes the window; at its end it keeps the language.
    key(Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!window.isVisible());
    m_window = nullptr;
    owned.reset();
    QVERIFY2(saved().contains("Language=1"), saved().constData());

    // The device as the keys left it.
    const QString status = cli({u"status"_s, DeviceHost});
    QVERIFY2(status.contains(u"{\"n\":1,\"name\":\"Output 1\",\"on\":true}"_s), qPrintable(status));
    QVERIFY2(status.contains(u"\"pwm\":[{\"duty\":3,\"freq\":1000,\"n\":1,"_s), qPrintable(status));
    const QString tasks = cli({u"tasks"_s, DeviceHost, u"1"_s});
    QVERIFY2(tasks.contains(u"\"action\":\"on\""_s), qPrintable(tasks));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (!insideLanSandbox()) {
        std::puts("SKIP: broadcasts, so it runs only inside scripts/lan-sandbox");
        return SkipCode;
    }
    tst_E2eKeyboard test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_keyboard.moc"
