// The window under failing devices and a failing cloud server, end to end:
// the real main window in the LAN sandbox, against one tavorin-devsim per row
// (started in the devices' namespace with that row's fault) and an in-process
// tavorin-cloud. Every row checks what the user sees, that the window kept
// painting throughout, and that program.ini kept every key it held.
// Outside the sandbox it refuses to run: the window's search broadcasts.

#include "FakeDialogs.h"
#include "SandboxGuard.h"
#include "TCloudServer.h"
#include "frmMain.h"
#include "untIOTCtrlList.h"
#include "untIOTDev.h"
#include "untIOTDevList.h"
#include "untIOTOutCtrl.h"
#include "untIOTUDP.h"
#include "untIni.h"
#include "untPaths.h"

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

Q_DECLARE_METATYPE(TIOTNETSTATE)

namespace {

constexpr int SkipCode = 77;
constexpr int MaxFrameGapMs = 100;
constexpr int LinkTimeoutMs = 8000;
constexpr int CloudTimeoutMs = 8000;
const QString Account = u"faults"_s;
const QString AccountPassword = u"pw1234"_s;
const QString SyncFailed = u"Synchronization failed!Try again."_s;
const QString SyncDone = u"Synchronization is complete!"_s;

// What the row does once the window is up.
enum class Op {
    PasswordAsked,   // the row ends in "Password error"; a click asks, the answer reconnects
    Panel,           // the device opens and an output switches
    PanelThenClosed, // as Panel, then the device hangs up
    NoAnswer,        // the device is online but answers nothing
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
        connect(&FTick, &QTimer::timeout, this, [this] {
            // Popups and overlays raise themselves; stay in front of them.
            const auto siblings = parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
            if (siblings.constLast() != this)
                raise();
            update();
        });
        FTick.start(TickMs);
        FClock.start();
        show();
    }

    // The longest time without a paint, up to now: the time since the last
    // paint counts as well, so a window that stopped painting shows too.
    qint64 worstGapMs() const { return std::max(FWorst, FClock.elapsed() - FLast); }
    int frames() const { return FFrames; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const qint64 now = FClock.elapsed();
        FWorst = std::max(FWorst, now - FLast);
        FLast = now;
        ++FFrames;
        QPainter(this).fillRect(rect(), FFrames % 2 ? Qt::black : Qt::white);
    }

private:
    QTimer FTick;
    QElapsedTimer FClock;
    qint64 FLast = 0;
    qint64 FWorst = 0;
    int FFrames = 0;
};

// One tavorin-devsim in the devices' namespace of the sandbox.
class DevSim
{
public:
    bool start(const QStringList &args)
    {
        FProcess.setProgram(QStringLiteral(TAVORIN_LAN_SANDBOX));
        FProcess.setArguments(QStringList{u"dev"_s, qEnvironmentVariable("TAVORIN_SANDBOX"),
                                          QStringLiteral(TAVORIN_DEVSIM)}
                              + args);
        FProcess.start();
        const bool ready = QTest::qWaitFor([this] {
            FOut += FProcess.readAllStandardOutput();
            return FOut.contains("search on UDP port") || FProcess.state() == QProcess::NotRunning;
        }, 10000);
        if (!ready || FProcess.state() != QProcess::Running)
            qWarning("tavorin-devsim did not start: %s", FProcess.readAllStandardError().constData());
        return ready && FProcess.state() == QProcess::Running;
    }
    // The lines of --verbose that show bytes the device received.
    int receivedChunks()
    {
        FErr += FProcess.readAllStandardError();
        return int(FErr.count(" <- "));
    }
    ~DevSim()
    {
        if (FProcess.state() == QProcess::NotRunning)
            return;
        FProcess.terminate();
        if (!FProcess.waitForFinished(3000))
            FProcess.kill();
        FProcess.waitForFinished(1000);
    }

private:
    QProcess FProcess;
    QByteArray FOut;
    QByteArray FErr;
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

QWidget *rowBackground(const TZEL_IOTDev *dev)
{
    const auto parts = dev->findChildren<QWidget *>();
    for (QWidget *part : parts) {
        if (part->property("tag").toInt() == TZEL_IOTDev::TagRow)
            return part;
    }
    return nullptr;
}

void click(QWidget *target)
{
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
}

} // namespace

class TestE2EFaults : public QObject
{
    Q_OBJECT

private slots:
    void faultMatrix_data();
    void faultMatrix();

private:
    void writeIni(const QString &path, int host, quint16 relayPort, const QString &cloudURL,
                  bool autoLogin);
    TZEL_IOTDev *row(const QString &mac) const;
    TZEL_IOTCtrlList &panel() const { return *FWindow->findChild<TZEL_IOTCtrlList *>(); }
    TZEL_IOTDevList &devList() const { return *FWindow->findChild<TZEL_IOTDevList *>(); }
    QWidget *named(const QString &name) const { return FWindow->findChild<QWidget *>(name); }
    static void checkRow(const TZEL_IOTDev *dev, TIOTNETSTATE state);

    void passwordAsked(TZEL_IOTDev *dev, TIOTNETSTATE state);
    void panelWorks(TZEL_IOTDev *dev, bool fullRead);
    void noAnswer(TZEL_IOTDev *dev, DevSim &sim);
    bool waitForLogin() const;
    void loginClick();
    void syncDown();
    void relay(const QString &mac, TIOTNETSTATE state);

    std::unique_ptr<Tfrm_Main> FWindow;
    FakeDialogs *FDialogs = nullptr;
    TCloudServer *FCloud = nullptr;
};

void TestE2EFaults::faultMatrix_data()
{
    QTest::addColumn<QStringList>("devsim");
    QTest::addColumn<Op>("op");
    QTest::addColumn<QString>("cloudFault");
    QTest::addColumn<QString>("relayFault");
    QTest::addColumn<TIOTNETSTATE>("state"); // where the device's row ends (device and relay rows)
    QTest::addColumn<QStringList>("messages");

    const QStringList none;
    // The device rows: each device is the row's own, found by the start-up search.
    QTest::newRow("device closes after 0.5 s") << QStringList{u"--close-after"_s, u"500"_s}
        << Op::PasswordAsked << QString() << QString() << NET_PSDERR << none;
    QTest::newRow("device closes after 5 s") << QStringList{u"--close-after"_s, u"5000"_s}
        << Op::PanelThenClosed << QString() << QString() << NET_DISCNNT << none;
    QTest::newRow("device refuses the password") << QStringList{u"--refuse-password"_s}
        << Op::PasswordAsked << QString() << QString() << NET_PSDERR << none;
    QTest::newRow("device splits its replies") << QStringList{u"--split"_s}
        << Op::Panel << QString() << QString() << NET_OK << none;
    QTest::newRow("junk before every reply") << QStringList{u"--junk"_s, u"9"_s}
        << Op::Panel << QString() << QString() << NET_OK << none;
    QTest::newRow("device stays silent") << QStringList{u"--silent"_s, u"--verbose"_s}
        << Op::NoAnswer << QString() << QString() << NET_OK << none;
    QTest::newRow("device drops every 2nd reply")
        << QStringList{u"--drop-every"_s, u"2"_s, u"--change-interval"_s, u"0"_s}
        << Op::Panel << QString() << QString() << NET_OK << none;

    // The cloud rows: a login (a GET, at start-up or by the button) ends
    // silently, and the start-up one keeps the remembered account;
    // "Synchronized to local" (a form POST) reads a failed exchange as a
    // refusal with no text.
    const struct {
        const char *name;
        const char *fault;
        bool postMessage;
    } httpFaults[] = {
        {"stall", "stall", true},
        {"HTTP 500", "http500", true},
        {"malformed JSON", "badjson", false}, // a reply that is no object is an error, not a refusal
        {"redirect loop", "redirect-loop", true},
    };
    for (const auto &f : httpFaults) {
        QTest::addRow("cloud %s, start-up login", f.name) << none << Op::AutoLogin
            << QString::fromLatin1(f.fault) << QString() << NET_DISCNNT << none;
        QTest::addRow("cloud %s, login button", f.name) << none << Op::LoginClick
            << QString::fromLatin1(f.fault) << QString() << NET_DISCNNT << none;
        QTest::addRow("cloud %s, sync to local", f.name) << none << Op::SyncDown
            << QString::fromLatin1(f.fault) << QString() << NET_DISCNNT
            << (f.postMessage ? QStringList{SyncFailed} : none);
    }
    // The relay rows: the device is the account's, reached through the relay.
    QTest::newRow("relay answers NO") << QStringList{u"--search-port"_s, u"0"_s}
        << Op::Relay << QString() << u"no"_s << NET_PSDERR << QStringList{SyncDone};
    QTest::newRow("relay closes the link") << QStringList{u"--search-port"_s, u"0"_s}
        << Op::Relay << QString() << u"close:1500"_s << NET_DISCNNT << QStringList{SyncDone};
}

void TestE2EFaults::faultMatrix()
{
    QFETCH(QStringList, devsim);
    QFETCH(Op, op);
    QFETCH(QString, cloudFault);
    QFETCH(QString, relayFault);
    QFETCH(TIOTNETSTATE, state);
    QFETCH(QStringList, messages);

    // Each row has its own device address and MAC, so that a device of an
    // earlier row can never answer for this one.
    static int rowIndex = 0;
    const int host = 2 + rowIndex++;
    const QString mac = devMAC(host);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SetAppDataDir(dir.path());
    auto cloud = std::make_unique<TCloudServer>();
    FCloud = cloud.get();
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
        QVERIFY(cloud->addDevice(mac, DefDevPassword, u"Relay %1"_s.arg(host)));
        QVERIFY(cloud->activateDevice(mac, Account));
        cloud->addRelayDevice(QHostAddress(devHost(host)), TCPLANPort, mac);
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
    FDialogs = &dialogs;
    {
        TIniFile ini(iniPath);
        FWindow = std::make_unique<Tfrm_Main>(ini);
        auto closeWindow = qScopeGuard([this] {
            FWindow.reset();
            SetAccountBufs({}, {});
        });
        QSignalSpy exchanges(FWindow->findChild<QNetworkAccessManager *>(), &QNetworkAccessManager::finished);
        FWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
        if (devsim.isEmpty() || op == Op::Relay) {
            // Nothing of this row answers a search: end it now.
            if (QTimer *searchEnd = FWindow->searcher()->findChild<QTimer *>())
                searchEnd->setInterval(0);
        }
        FrameMeter meter(FWindow.get());

        switch (op) {
        case Op::PasswordAsked:
            passwordAsked(row(mac), state);
            break;
        case Op::Panel:
            panelWorks(row(mac), !devsim.contains(u"--drop-every"_s));
            break;
        case Op::PanelThenClosed:
            panelWorks(row(mac), true);
            QTRY_COMPARE_WITH_TIMEOUT(row(mac)->NetState(), NET_DISCNNT, LinkTimeoutMs);
            QTRY_VERIFY(!panel().Appeared());
            break;
        case Op::NoAnswer:
            noAnswer(row(mac), sim);
            break;
        case Op::AutoLogin:
            // The login failed, without a word, and the boxes keep the account.
            QTRY_COMPARE_WITH_TIMEOUT(exchanges.size(), 1, CloudTimeoutMs);
            QCOMPARE(FWindow->findChild<QLabel *>(u"lbl_MainSetting_Title_Info"_s)->text(), u"Tavorin"_s);
            QCOMPARE(qobject_cast<QLineEdit *>(named(u"edt_User_Login_Account"_s))->text(), Account);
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
    FDialogs = nullptr;
    FCloud = nullptr;

    // Closing saved the file: every key is still there, and only what the
    // devices and the cloud may change has changed.
    const QMap<QString, QString> after = iniEntries(iniPath);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        QVERIFY2(after.contains(it.key()), qPrintable(u"lost "_s + it.key()));
        const bool mayChange = it.key().endsWith(u"/Name") || it.key() == u"System/DevListCount";
        if (!mayChange)
            QCOMPARE(after.value(it.key()), it.value());
    }
    SetAppDataDir({});
}

// The stored file of every row: the system keys the program reads, one key
// only a person wrote, the row's device with panel options, a device that
// never answers, a feedback message and, for the cloud rows, the remembered
// account with automatic login.
void TestE2EFaults::writeIni(const QString &path, int host, quint16 relayPort, const QString &cloudURL,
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
    TIniFile ini(path);
    ini.Load();
    if (autoLogin)
        SetAccountBufs(Account.toUtf8(), AccountPassword.toUtf8());
    QVERIFY(ini.SaveLogin(autoLogin, autoLogin));
    SetAccountBufs({}, {});
}

TZEL_IOTDev *TestE2EFaults::row(const QString &mac) const
{
    TZEL_IOTDevList &list = devList();
    for (int i = 0; i < list.DevCount(); ++i) {
        if (list.FGetIOTDev(i)->DevMACStr() == mac)
            return list.FGetIOTDev(i);
    }
    return nullptr;
}

// What the user sees on the row: the state text and the link picture.
void TestE2EFaults::checkRow(const TZEL_IOTDev *dev, TIOTNETSTATE state)
{
    QVERIFY(dev);
    QCOMPARE(dev->NetState(), state);
    QCOMPARE(dev->findChild<QLabel *>(u"FLbl_TCPState"_s)->text(), TZEL_IOTDev::StateText(state));
    const bool lan = dev->NetStyle() == NET_LAN;
    const QString online = lan ? u"WifiOnLine"_s : u"NetOnLine"_s;
    const QString offline = lan ? u"WifiOffLine"_s : u"NetOffLine"_s;
    QCOMPARE(dev->NetImageName(), state == NET_OK ? online : offline);
}

void TestE2EFaults::passwordAsked(TZEL_IOTDev *dev, TIOTNETSTATE state)
{
    QVERIFY(dev);
    QTRY_COMPARE_WITH_TIMEOUT(dev->NetState(), state, LinkTimeoutMs);
    QCOMPARE(dev->NetStyle(), NET_LAN);
    checkRow(dev, state);
    // A click asks for the password; the answer reconnects, and the device
    // fails the same way again.
    QSignalSpy states(dev, &TZEL_IOTDev::OnIOTDevState);
    FDialogs->answerInput(dev->DevPasswordStr());
    click(rowBackground(dev));
    QCOMPARE(FDialogs->pendingAnswers(), 0);
    QCOMPARE(FDialogs->shown().constLast().caption, u"Please input device password"_s);
    QTRY_VERIFY_WITH_TIMEOUT(states.size() >= 2 && dev->NetState() == state, LinkTimeoutMs);
    QCOMPARE(states.first().at(1).value<TIOTNETSTATE>(), NET_CNNTING);
    QTRY_VERIFY(!panel().Appeared());
}

void TestE2EFaults::panelWorks(TZEL_IOTDev *dev, bool fullRead)
{
    QVERIFY(dev);
    QTRY_COMPARE_WITH_TIMEOUT(dev->NetState(), NET_OK, LinkTimeoutMs);
    QCOMPARE(dev->NetStyle(), NET_LAN);
    click(rowBackground(dev));
    TZEL_IOTCtrlList &list = panel();
    QTRY_VERIFY_WITH_TIMEOUT(list.Appeared() && list.OutCount() == 4, LinkTimeoutMs);
    if (fullRead) {
        // The read sequence ran to its end: every kind was asked and answered.
        QTRY_COMPARE_WITH_TIMEOUT(LastCMD, Byte(0), LinkTimeoutMs);
        QCOMPARE(list.InCount(), 4);
    }
    TZEL_IOTOutCtrl *out = list.OutItems(0);
    QVERIFY(!out->isOn());
    click(out->findChild<QWidget *>(u"Img_Power"_s));
    QTRY_VERIFY_WITH_TIMEOUT(out->isOn(), LinkTimeoutMs);
}

void TestE2EFaults::noAnswer(TZEL_IOTDev *dev, DevSim &sim)
{
    QVERIFY(dev);
    QTRY_COMPARE_WITH_TIMEOUT(dev->NetState(), NET_OK, LinkTimeoutMs);
    const int chunks = sim.receivedChunks();
    click(rowBackground(dev));
    // The IO request reached the device; nothing comes back, so no panel.
    QTRY_VERIFY_WITH_TIMEOUT(sim.receivedChunks() > chunks, LinkTimeoutMs);
    QTest::qWait(1000);
    QVERIFY(!panel().Appeared());
    QVERIFY(dev->ClickState());
}

bool TestE2EFaults::waitForLogin() const
{
    const auto title = FWindow->findChild<QLabel *>(u"lbl_MainSetting_Title_Info"_s);
    return QTest::qWaitFor([title] { return title->text() == Account; }, CloudTimeoutMs);
}

void TestE2EFaults::loginClick()
{
    click(named(u"img_Setting"_s));
    qobject_cast<QLineEdit *>(named(u"edt_User_Login_Account"_s))->setText(Account);
    qobject_cast<QLineEdit *>(named(u"edt_User_Login_Password"_s))->setText(AccountPassword);
    click(named(u"img_User_Login_Login"_s));
    // The loading overlay covers the page until the exchange has failed; then
    // the login panel is still in front, without a word.
    QWidget *overlay = named(u"img_Msging_back"_s);
    QVERIFY(overlay->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(overlay->isHidden(), CloudTimeoutMs);
    QVERIFY(named(u"rctngl_User_Back"_s)->isEnabled());
    QCOMPARE(FWindow->findChild<QLabel *>(u"lbl_MainSetting_Title_Info"_s)->text(), u"Tavorin"_s);
    QWidget *loginPanel = named(u"rctngl_User_LoginBack"_s);
    QCOMPARE(loginPanel->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).constLast(),
             loginPanel);
}

void TestE2EFaults::syncDown()
{
    const int devices = devList().DevCount();
    click(named(u"img_Setting"_s));
    click(named(u"img_User_Down"_s));
    // The loading overlay stays until the exchange has ended, then the
    // window takes input again.
    QWidget *overlay = named(u"img_Msging_back"_s);
    QVERIFY(overlay->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(overlay->isHidden(), CloudTimeoutMs);
    QVERIFY(named(u"rctngl_User_Back"_s)->isEnabled());
    QCOMPARE(devList().DevCount(), devices);
}

void TestE2EFaults::relay(const QString &mac, TIOTNETSTATE state)
{
    QVERIFY(waitForLogin());
    click(named(u"img_Setting"_s));
    click(named(u"img_User_Down"_s));
    QTRY_VERIFY_WITH_TIMEOUT(row(mac), CloudTimeoutMs);
    TZEL_IOTDev *dev = row(mac);
    QCOMPARE(dev->NetStyle(), NET_REMOTE);
    QCOMPARE(dev->NetIPStr(), u"127.0.0.1"_s);
    QCOMPARE(dev->NetPort(), FCloud->relayPort());
    if (state == NET_DISCNNT) // the relay lets the password through before it hangs up
        QTRY_COMPARE_WITH_TIMEOUT(dev->NetState(), NET_OK, LinkTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(dev->NetState(), state, LinkTimeoutMs);
    QTRY_VERIFY(named(u"img_Msging_back"_s)->isHidden());
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (!insideLanSandbox()) {
        std::puts("SKIP: broadcasts, so it runs only inside scripts/lan-sandbox");
        return SkipCode;
    }
    TestE2EFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_faults.moc"
