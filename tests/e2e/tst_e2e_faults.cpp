// The window under failing devices and a failing cloud server, end to end:
// the real main window in the LAN sandbox, against one tavorin-devsim per row
// (started in the devices' namespace with that row's fault) and an in-process
// tavorin-cloud. Every row checks what the user sees, that the window kept
// painting throughout, and that program.ini kept every key it held.
// Outside the sandbox it refuses to run: the window's search broadcasts.

#include "AppPaths.h"
#include "CloudLogin.h"
#include "CloudServer.h"
#include "ControlPanel.h"
#include "DeviceListView.h"
#include "DeviceRecords.h"
#include "DeviceRequest.h"
#include "DeviceRow.h"
#include "RowParts.h"
#include "FakeDialogs.h"
#include "LanSearch.h"
#include "MainWindow.h"
#include "OutputRow.h"
#include "Ports.h"
#include "SandboxGuard.h"
#include "SettingsFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(LinkState)

namespace {

constexpr int SkipCode = 77;
constexpr int MaxFrameGapMs = 100;
constexpr int LinkTimeoutMs = 8000;
constexpr int CloudTimeoutMs = 8000;
const QString Account = u"faults"_s;
const QString AccountPassword = u"pw1234"_s;
const QString SyncDone = u"Synchronization is complete!"_s;

// What the row does once the window is up.
enum class Op {
    PasswordAsked,   // the row ends in "Password error"; a click asks, the answer reconnects
    Panel,           // the device opens and an output switches
    PanelThenClosed, // as Panel, then the device hangs up
    NoAnswer,        // the device is online but answers nothing
    ComesBack,       // the device hangs up soon after "OK"; the row reconnects by itself
    AutoLogin,       // the remembered account's silent login at start-up
    LoginClick,      // the Login button of the User page
    SyncDown,        // "Synchronized to local" after a good login
    Relay,           // a cloud device, through the relay
};

// A small square on top of the window, repainted every few milliseconds; it
// keeps the longest time between two of its paints. A UI thread that blocks
// (a synchronous exchange, a nested wait) shows as a long gap.
class FrameMeter : public QWidget
{
public:
    static constexpr int Side = 6;
    static constexpr int TickMs = 10;

    explicit FrameMeter(QWidget *window) : QWidget(window)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(window->width() - Side, 0, Side, Side);
        connect(&m_tick, &QTimer::timeout, this, [this] {
            // Popups and overlays raise themselves; stay in front of them.
            const auto siblings = parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
            if (siblings.constLast() != this)
                raise();
            update();
        });
        m_tick.start(TickMs);
        m_clock.start();
        show();
    }

    // The longest time without a paint, up to now: the time since the last
    // paint counts as well, so a window that stopped painting shows too.
    qint64 worstGapMs() const { return std::max(m_worst, m_clock.elapsed() - m_last); }
    int frames() const { return m_frames; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const qint64 now = m_clock.elapsed();
        m_worst = std::max(m_worst, now - m_last);
        m_last = now;
        ++m_frames;
        QPainter(this).fillRect(rect(), m_frames % 2 ? Qt::black : Qt::white);
    }

private:
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
    int m_frames = 0;
};

// One tavorin-devsim in the devices' namespace of the sandbox.
class DevSim
{
public:
    bool start(const QStringList &args)
    {
        m_process.setProgram(QStringLiteral(TAVORIN_LAN_SANDBOX));
        m_process.setArguments(QStringList{u"dev"_s, qEnvironmentVariable("TAVORIN_SANDBOX"),
                                          QStringLiteral(TAVORIN_DEVSIM)}
                              + args);
        m_process.start();
        const bool ready = QTest::qWaitFor([this] {
            m_out += m_process.readAllStandardOutput();
            return m_out.contains("search on UDP port") || m_process.state() == QProcess::NotRunning;
        }, 10000);
        if (!ready || m_process.state() != QProcess::Running)
            qWarning("tavorin-devsim did not start: %s", m_process.readAllStandardError().constData());
        return ready && m_process.state() == QProcess::Running;
    }
    // The lines of --verbose that show bytes the device received.
    int receivedChunks()
    {
        m_err += m_process.readAllStandardError();
        return int(m_err.count(" <- "));
    }
    ~DevSim()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }

private:
    QProcess m_process;
    QByteArray m_out;
    QByteArray m_err;
};

QString devHost(int host)
{
    return u"10.77.0.%1"_s.arg(host);
}

QString devMAC(int host)
{
    return u"02-54-56-77-01-%1"_s.arg(host, 2, 16, QChar(u'0')).toUpper();
}

// "Section/Key" -> value of every line of the file.
QMap<QString, QString> iniEntries(const QString &path)
{
    QFile file(path);
    QMap<QString, QString> entries;
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    QString section;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0)
            entries.insert(section + u'/' + line.left(eq), line.mid(eq + 1));
    }
    return entries;
}

void click(QWidget *target)
{
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
}

} // namespace

class tst_E2eFaults : public QObject
{
    Q_OBJECT

private slots:
    void faultMatrix_data();
    void faultMatrix();

private:
    void writeIni(const QString &path, int host, quint16 relayPort, const QString &cloudURL,
                  bool autoLogin);
    DeviceRow *row(const QString &mac) const;
    ControlPanel &panel() const { return *m_window->findChild<ControlPanel *>(); }
    DeviceListView &devList() const { return *m_window->findChild<DeviceListView *>(); }
    QWidget *named(const QString &name) const { return m_window->findChild<QWidget *>(name); }
    static void checkRow(const DeviceRow *dev, LinkState state);

    void passwordAsked(DeviceRow *dev, LinkState state);
    void panelWorks(DeviceRow *dev, bool fullRead);
    void noAnswer(DeviceRow *dev, DevSim &sim);
    bool waitForLogin() const;
    void loginClick();
    void syncDown();
    void relay(const QString &mac, LinkState state);

    std::unique_ptr<MainWindow> m_window;
    FakeDialogs *m_dialogs = nullptr;
    CloudServer *m_cloud = nullptr;
};

void tst_E2eFaults::faultMatrix_data()
{
    QTest::addColumn<QStringList>("devsim");
    QTest::addColumn<Op>("op");
    QTest::addColumn<QString>("cloudFault");
    QTest::addColumn<QString>("relayFault");
    QTest::addColumn<LinkState>("state"); // where the device's row ends (device and relay rows)
    QTest::addColumn<QStringList>("messages");

    const QStringList none;
    // The device rows: each device is the row's own, found by the start-up search.
    QTest::newRow("device closes 0.5 s after accepting") << QStringList{u"--close-after"_s, u"500"_s}
        << Op::ComesBack << QString() << QString() << LinkState::Online << none;
    QTest::newRow("device closes after 5 s") << QStringList{u"--close-after"_s, u"5000"_s}
        << Op::PanelThenClosed << QString() << QString() << LinkState::Disconnected << none;
    QTest::newRow("device refuses the password") << QStringList{u"--refuse-password"_s}
        << Op::PasswordAsked << QString() << QString() << LinkState::PasswordError << none;
    QTest::newRow("device splits its replies") << QStringList{u"--split"_s}
        << Op::Panel << QString() << QString() << LinkState::Online << none;
    QTest::newRow("junk before every reply") << QStringList{u"--junk"_s, u"9"_s}
        << Op::Panel << QString() << QString() << LinkState::Online << none;
    QTest::newRow("device stays silent") << QStringList{u"--silent"_s, u"--verbose"_s}
        << Op::NoAnswer << QString() << QString() << LinkState::Online << none;
    QTest::newRow("device drops every 2nd reply")
        << QStringList{u"--drop-every"_s, u"2"_s, u"--change-interval"_s, u"0"_s}
        << Op::Panel << QString() << QString() << LinkState::Online << none;

    // The cloud rows: the start-up login stays silent and keeps the
    // remembered account; the login button and "Synchronized to local" say
    // what failed and why.
    const struct {
        const char *name;
        const char *fault;
        const char *why;
    } httpFaults[] = {
        {"stall", "stall", "the cloud server did not answer in time"},
        {"HTTP 500", "http500", "the cloud server answered with an error"},
        {"malformed JSON", "badjson", "the cloud server's reply could not be read"},
        {"redirect loop", "redirect-loop", "the cloud server answered with an error"},
    };
    for (const auto &f : httpFaults) {
        const QString why = QString::fromLatin1(f.why);
        QTest::addRow("cloud %s, start-up login", f.name) << none << Op::AutoLogin
            << QString::fromLatin1(f.fault) << QString() << LinkState::Disconnected << none;
        QTest::addRow("cloud %s, login button", f.name) << none << Op::LoginClick
            << QString::fromLatin1(f.fault) << QString() << LinkState::Disconnected
            << QStringList{u"Login failed: %1."_s.arg(why)};
        QTest::addRow("cloud %s, sync to local", f.name) << none << Op::SyncDown
            << QString::fromLatin1(f.fault) << QString() << LinkState::Disconnected
            << QStringList{u"Synchronization failed: %1."_s.arg(why)};
    }
    // The relay rows: the device is the account's, reached through the relay.
    QTest::newRow("relay answers NO") << QStringList{u"--search-port"_s, u"0"_s}
        << Op::Relay << QString() << u"no"_s << LinkState::PasswordError << QStringList{SyncDone};
    QTest::newRow("relay closes the link") << QStringList{u"--search-port"_s, u"0"_s}
        << Op::Relay << QString() << u"close:1500"_s << LinkState::Disconnected << QStringList{SyncDone};
}

void tst_E2eFaults::faultMatrix()
{
    QFETCH(QStringList, devsim);
    QFETCH(Op, op);
    QFETCH(QString, cloudFault);
    QFETCH(QString, relayFault);
    QFETCH(LinkState, state);
    QFETCH(QStringList, messages);

    // Each row has its own device address and MAC, so that a device of an
    // earlier row can never answer for this one.
    static int rowIndex = 0;
    const int host = 2 + rowIndex++;
    const QString mac = devMAC(host);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    AppPaths::setDataDir(dir.path());
    auto cloud = std::make_unique<CloudServer>();
    m_cloud = cloud.get();
    QVERIFY(cloud->listen(QHostAddress::LocalHost, 0));
    QVERIFY(cloud->listenRelay(QHostAddress::LocalHost, 0));
    QVERIFY(cloud->addAccount(Account, AccountPassword) > 0);

    DevSim sim;
    if (!devsim.isEmpty()) {
        QVERIFY(sim.start(devsim + QStringList{u"--addr"_s, devHost(host), u"--mac"_s, mac,
                                                u"--name"_s, u"Fault %1"_s.arg(host),
                                                u"--router-port"_s, u"0"_s}));
    }
    if (op == Op::Relay) {
        QVERIFY(cloud->addDevice(mac, DefaultDevicePassword, u"Relay %1"_s.arg(host)));
        QVERIFY(cloud->activateDevice(mac, Account));
        cloud->addRelayDevice(QHostAddress(devHost(host)), Ports::deviceTcp, mac);
        cloud->setRelayFault(*RelayFault::parse(relayFault));
    }

    const bool cloudRow = op == Op::AutoLogin || op == Op::LoginClick || op == Op::SyncDown
        || op == Op::Relay;
    const QString iniPath = dir.filePath(u"program.ini"_s);
    writeIni(iniPath, op == Op::Relay ? 0 : host, cloud->relayPort(), cloud->baseUrl(),
             cloudRow && op != Op::LoginClick);
    const QMap<QString, QString> before = iniEntries(iniPath);
    if (op == Op::AutoLogin || op == Op::LoginClick)
        cloud->setFault(*CloudFault::parse(cloudFault));

    FakeDialogs dialogs;
    m_dialogs = &dialogs;
    {
        SettingsFile ini(iniPath);
        m_window = std::make_unique<MainWindow>(ini);
        auto closeWindow = qScopeGuard([this] {
            m_window.reset();
            CloudLogin::setFields({}, {});
        });
        QSignalSpy exchanges(m_window->findChild<QNetworkAccessManager *>(), &QNetworkAccessManager::finished);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        if (devsim.isEmpty() || op == Op::Relay) {
            // Nothing of this row answers a search: end it now.
            if (QTimer *searchEnd = m_window->lanSearch()->findChild<QTimer *>())
                searchEnd->setInterval(0);
        }
        FrameMeter meter(m_window.get());

        switch (op) {
        case Op::PasswordAsked:
            passwordAsked(row(mac), state);
            break;
        case Op::Panel:
            panelWorks(row(mac), !devsim.contains(u"--drop-every"_s));
            break;
        case Op::PanelThenClosed:
            panelWorks(row(mac), true);
            QTRY_COMPARE_WITH_TIMEOUT(row(mac)->linkState(), LinkState::Disconnected, LinkTimeoutMs);
            QTRY_VERIFY(!panel().isOpen());
            break;
        case Op::NoAnswer:
            noAnswer(row(mac), sim);
            break;
        case Op::ComesBack:
            QTRY_COMPARE_WITH_TIMEOUT(row(mac)->linkState(), LinkState::Disconnected, LinkTimeoutMs);
            QTRY_COMPARE_WITH_TIMEOUT(row(mac)->linkState(), LinkState::Online, LinkTimeoutMs);
            break;
        case Op::AutoLogin:
            // The login failed, without a word, and the boxes keep the account.
            QTRY_COMPARE_WITH_TIMEOUT(exchanges.size(), 1, CloudTimeoutMs);
            QCOMPARE(m_window->findChild<QLabel *>(u"leftBarTitleLabel"_s)->text(), u"Tavorin"_s);
            QCOMPARE(qobject_cast<QLineEdit *>(named(u"loginAccountEdit"_s))->text(), Account);
            break;
        case Op::LoginClick:
            loginClick();
            break;
        case Op::SyncDown:
            QVERIFY(waitForLogin());
            cloud->setFault(*CloudFault::parse(cloudFault));
            syncDown();
            break;
        case Op::Relay:
            relay(mac, state);
            break;
        }
        if (QTest::currentTestFailed())
            return;
        if (!cloudRow || op == Op::Relay)
            checkRow(row(mac), state);
        QCOMPARE(dialogs.messages(), messages);
        qInfo("longest frame gap %lld ms over %d frames", meter.worstGapMs(), meter.frames());
        QVERIFY2(meter.frames() > 0, "the window did not paint");
        QVERIFY2(meter.worstGapMs() <= MaxFrameGapMs,
                 qPrintable(u"a frame gap of %1 ms"_s.arg(meter.worstGapMs())));
    }
    m_dialogs = nullptr;
    m_cloud = nullptr;

    // Closing saved the file: every key is still there, and only what the
    // devices and the cloud may change has changed.
    const QMap<QString, QString> after = iniEntries(iniPath);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        QVERIFY2(after.contains(it.key()), qPrintable(u"lost "_s + it.key()));
        const bool mayChange = it.key().endsWith(u"/Name") || it.key() == u"System/DevListCount";
        if (!mayChange)
            QCOMPARE(after.value(it.key()), it.value());
    }
    AppPaths::setDataDir({});
}

// The stored file of every row: the system keys the program reads, one key
// only a person wrote, the row's device with panel options, a device that
// never answers, a feedback message and, for the cloud rows, the remembered
// account with automatic login.
void tst_E2eFaults::writeIni(const QString &path, int host, quint16 relayPort, const QString &cloudURL,
                             bool autoLogin)
{
    QString text = u"[System]\nLanguage=0\nTCPLANPort=8899\nTCPRemotePort=%1\nUDPSCanPort=1901\n"
                   "CloudURL=%2\nCloud=1\nNote=kept by hand\n"_s
                       .arg(relayPort)
                       .arg(cloudURL);
    QStringList devices;
    if (host > 0)
        devices << u"Name=Stored %1\nMAC=%2\nIP=0.0.0.0\nPort=0\nType=1\nCtrlByte=6\nActivation=0\n"
                   "OutCount=2\nOutLock0=0\nOutLock1=1\nTouchMode=1\n"_s.arg(host).arg(devMAC(host));
    devices << u"Name=Away\nMAC=02-54-56-77-01-FE\nIP=0.0.0.0\nPort=0\nType=1\nCtrlByte=6\n"
               "Activation=0\nOutCount=0\nTouchMode=0\n"_s;
    text += u"DevListCount=%1\nFeedListCount=1\n"_s.arg(devices.size());
    for (int i = 0; i < devices.size(); ++i)
        text += u"[Device%1]\n"_s.arg(i) + devices.at(i);
    text += u"[FeedList0]\nText=kept feedback\nType=1\n"_s;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    file.close();
    // The account is stored enciphered: the program's own writer does it.
    SettingsFile ini(path);
    ini.load();
    if (autoLogin)
        CloudLogin::setFields(Account.toUtf8(), AccountPassword.toUtf8());
    QVERIFY(ini.saveLogin(autoLogin, autoLogin));
    CloudLogin::setFields({}, {});
}

DeviceRow *tst_E2eFaults::row(const QString &mac) const
{
    DeviceListView &list = devList();
    for (int i = 0; i < list.count(); ++i) {
        if (list.row(i)->macText() == mac)
            return list.row(i);
    }
    return nullptr;
}

// What the user sees on the row: the state text and the link picture.
void tst_E2eFaults::checkRow(const DeviceRow *dev, LinkState state)
{
    QVERIFY(dev);
    QCOMPARE(dev->linkState(), state);
    QCOMPARE(dev->stateCaption(), DeviceRow::stateText(state));
    const bool lan = dev->route() == LinkRoute::Lan;
    const QString online = lan ? u"WifiOnLine"_s : u"NetOnLine"_s;
    const QString offline = lan ? u"WifiOffLine"_s : u"NetOffLine"_s;
    QCOMPARE(dev->linkPictureName(), state == LinkState::Online ? online : offline);
}

void tst_E2eFaults::passwordAsked(DeviceRow *dev, LinkState state)
{
    QVERIFY(dev);
    QTRY_COMPARE_WITH_TIMEOUT(dev->linkState(), state, LinkTimeoutMs);
    QCOMPARE(dev->route(), LinkRoute::Lan);
    checkRow(dev, state);
    // A click asks for the password; the answer reconnects, and the device
    // fails the same way again.
    QSignalSpy states(dev, &DeviceRow::linkStateChanged);
    m_dialogs->answerInput(dev->password());
    clickRowPart(dev, RowPart::Background);
    QCOMPARE(m_dialogs->pendingAnswers(), 0);
    QCOMPARE(m_dialogs->shown().constLast().caption, u"Please input device password"_s);
    QTRY_VERIFY_WITH_TIMEOUT(states.size() >= 2 && dev->linkState() == state, LinkTimeoutMs);
    QCOMPARE(states.first().at(1).value<LinkState>(), LinkState::Connecting);
    QTRY_VERIFY(!panel().isOpen());
}

void tst_E2eFaults::panelWorks(DeviceRow *dev, bool fullRead)
{
    QVERIFY(dev);
    QTRY_COMPARE_WITH_TIMEOUT(dev->linkState(), LinkState::Online, LinkTimeoutMs);
    QCOMPARE(dev->route(), LinkRoute::Lan);
    clickRowPart(dev, RowPart::Background);
    ControlPanel &list = panel();
    QTRY_VERIFY_WITH_TIMEOUT(list.isOpen() && list.outputCount() == 4, LinkTimeoutMs);
    if (fullRead) {
        // The read sequence ran to its end: every kind was asked and answered.
        QTRY_COMPARE_WITH_TIMEOUT(DeviceRequest::lastSentCode, quint8(0), LinkTimeoutMs);
        QCOMPARE(list.inputCount(), 4);
    }
    OutputRow *out = list.outputRow(0);
    QVERIFY(!out->isOn());
    click(out->findChild<QWidget *>(u"powerButton"_s));
    QTRY_VERIFY_WITH_TIMEOUT(out->isOn(), LinkTimeoutMs);
}

void tst_E2eFaults::noAnswer(DeviceRow *dev, DevSim &sim)
{
    QVERIFY(dev);
    QTRY_COMPARE_WITH_TIMEOUT(dev->linkState(), LinkState::Online, LinkTimeoutMs);
    const int chunks = sim.receivedChunks();
    clickRowPart(dev, RowPart::Background);
    // The IO request reached the device; nothing comes back, so no panel.
    QTRY_VERIFY_WITH_TIMEOUT(sim.receivedChunks() > chunks, LinkTimeoutMs);
    QTest::qWait(1000);
    QVERIFY(!panel().isOpen());
    QVERIFY(dev->isSelected());
}

bool tst_E2eFaults::waitForLogin() const
{
    const auto title = m_window->findChild<QLabel *>(u"leftBarTitleLabel"_s);
    return QTest::qWaitFor([title] { return title->text() == Account; }, CloudTimeoutMs);
}

void tst_E2eFaults::loginClick()
{
    click(named(u"userTab"_s));
    qobject_cast<QLineEdit *>(named(u"loginAccountEdit"_s))->setText(Account);
    qobject_cast<QLineEdit *>(named(u"loginPasswordEdit"_s))->setText(AccountPassword);
    click(named(u"loginButton"_s));
    // The loading overlay covers the page until the exchange has failed; then
    // the login panel is still in front, without a word.
    QWidget *overlay = named(u"loadingOverlay"_s);
    QVERIFY(overlay->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(overlay->isHidden(), CloudTimeoutMs);
    QVERIFY(named(u"userPage"_s)->isEnabled());
    QCOMPARE(m_window->findChild<QLabel *>(u"leftBarTitleLabel"_s)->text(), u"Tavorin"_s);
    QWidget *loginPanel = named(u"loginPanel"_s);
    QCOMPARE(loginPanel->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).constLast(),
             loginPanel);
}

void tst_E2eFaults::syncDown()
{
    const int devices = devList().count();
    click(named(u"userTab"_s));
    click(named(u"syncToLocalButton"_s));
    // The loading overlay stays until the exchange has ended, then the
    // window takes input again.
    QWidget *overlay = named(u"loadingOverlay"_s);
    QVERIFY(overlay->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(overlay->isHidden(), CloudTimeoutMs);
    QVERIFY(named(u"userPage"_s)->isEnabled());
    QCOMPARE(devList().count(), devices);
}

void tst_E2eFaults::relay(const QString &mac, LinkState state)
{
    QVERIFY(waitForLogin());
    click(named(u"userTab"_s));
    click(named(u"syncToLocalButton"_s));
    QTRY_VERIFY_WITH_TIMEOUT(row(mac), CloudTimeoutMs);
    DeviceRow *dev = row(mac);
    QCOMPARE(dev->route(), LinkRoute::Relay);
    QCOMPARE(dev->relayHost(), u"127.0.0.1"_s);
    QCOMPARE(dev->relayPort(), m_cloud->relayPort());
    if (state == LinkState::Disconnected) // the relay lets the password through before it hangs up
        QTRY_COMPARE_WITH_TIMEOUT(dev->linkState(), LinkState::Online, LinkTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(dev->linkState(), state, LinkTimeoutMs);
    QTRY_VERIFY(named(u"loadingOverlay"_s)->isHidden());
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (!insideLanSandbox()) {
        std::puts("SKIP: broadcasts, so it runs only inside scripts/lan-sandbox");
        return SkipCode;
    }
    tst_E2eFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_faults.moc"
