// The cloud side of the main window against tavorin-cloud on 127.0.0.1 (and
// its relay forwarding to a simulated device), plain and over TLS: the pages shown on request,
// the account flows and what is stored at exit, the cloud devices popup and
// the two synchronisations, the Message page, the conversation and the
// anonymous feedback, and a stalled request that leaves the window painting.

#include "AccountDeviceCell.h"
#include "AccountDevices.h"
#include "ActivationCode.h"
#include "AppPaths.h"
#include "CloudPasswordHash.h"
#include "CloudRequestLog.h"
#include "CloudServer.h"
#include "CloudTlsFiles.h"
#include "DeviceListView.h"
#include "DeviceRow.h"
#include "FakeDialogs.h"
#include "FeedbackBubble.h"
#include "ImageButton.h"
#include "Language.h"
#include "MainWindow.h"
#include "MessageCell.h"
#include "NetTestUtil.h"
#include "Platform.h"
#include "SettingsFile.h"
#include "SimServer.h"
#include "Skin.h"
#include "TestCertificate.h"
#include "UserAccount.h"

#include <QAccessible>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Alice's account and password: every startServer creates this account afresh, and most tests log
// in with it or set it as the login state directly.
const QString Alice = u"alice"_s;
const QString AlicePw = u"secret"_s;
// The MAC that the relay tests give to the simulated device, both in the server's store and in the
// device row written to the settings file.
constexpr char SimMac[] = "02-54-56-00-00-01";

// Records the time of every paint of one widget.
class PaintClock : public QObject
{
public:
    explicit PaintClock(QWidget *target) { target->installEventFilter(this); m_clock.start(); }
    // This is the largest difference between two consecutive paint stamps. With fewer than two
    // paints the loop never runs and the result is 0. For example, stamps 10, 40 and 200 give
    // max(30, 160) = 160.
    qint64 longestGap() const
    {
        qint64 gap = 0;
        for (qsizetype i = 1; i < m_times.size(); ++i)
            gap = std::max(gap, m_times.at(i) - m_times.at(i - 1));
        return gap;
    }
    qsizetype frames() const { return m_times.size(); }

protected:
    // Only Paint events are recorded. Returning false lets every event, paints included, reach the
    // widget as usual, so the widget is only watched and never disturbed.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_times.append(m_clock.elapsed());
        return false;
    }

private:
    QElapsedTimer m_clock;
    QList<qint64> m_times;
};
} // namespace

// Each test gets a fresh cloud server holding alice's account, fresh fake dialogs and a fresh
// settings file in a shared temporary directory. A test opens a MainWindow on that file, drives it
// by object names, and checks what the window shows, what the fake dialogs were asked, what
// requests the server logged and what the server or the file holds afterwards.
class tst_MainWindowCloud : public QObject
{
    Q_OBJECT

private slots:
    // The server's TLS configuration is built once from the test certificate and key. Later,
    // startServer applies it only when m_tls is set.
    void initTestCase()
    {
        QVERIFY(m_certificate.isValid());
        QString error;
        const auto tls = CloudTlsFiles::serverConfiguration(m_certificate.certificateFile(),
                                                            m_certificate.keyFile(), &error);
        // The TLS-configuration helper returns an empty optional on failure and fills in the error
        // text. That text becomes the failure reason here.
        QVERIFY2(tls, qPrintable(error));
        m_serverTls = *tls;
    }
    // The login state held by UserAccount is global and outlives each window, so it is cleared for
    // every test. Otherwise a login from an earlier test would carry over.
    void init()
    {
        QVERIFY(m_dir.isValid());
        AppPaths::setDataDir(m_dir.path());
        m_dialogs = std::make_unique<FakeDialogs>();
        m_tls = false;
        startServer();
        UserAccount::clearLogin();
    }
    // Teardown runs in dependency order. The window goes before the settings it was built on. The
    // request log goes before the server it watches. The trust and the dialogs go last. The ini
    // and any device pictures are deleted so that open() writes a new default file in the next
    // test.
    void cleanup()
    {
        m_window.reset();
        m_ini.reset();
        m_sim.reset();
        m_requests.reset();
        m_server.reset();
        m_trust.reset();
        m_dialogs.reset();
        QFile::remove(iniPath());
        QDir(AppPaths::devicePictureDir()).removeRecursively();
        // Puts the global relay port back to a fixed value, so that no test's setting carries over
        // into the next one.
        Ports::relayTcp = 8900;
        Platform::setUrlOpener({});
    }

    // There are three ways to start: no setting, Cloud=1 stored in the file, or the pages forced
    // by the --cloud option through setCloudPagesForced. Only the first leaves the cloud pages
    // hidden.
    void cloudPagesOnlyOnRequest_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("forced");
        QTest::addColumn<bool>("shown");
        QTest::newRow("default") << QString() << false << false;
        QTest::newRow("Cloud=1") << u"Cloud=1\n"_s << false << true;
        QTest::newRow("--cloud") << QString() << true << true;
    }
    void cloudPagesOnlyOnRequest()
    {
        QFETCH(QString, setting);
        QFETCH(bool, forced);
        QFETCH(bool, shown);
        // The window is built without show() and without open(), because the forced flag has to be
        // set on the SettingsFile before the MainWindow reads it.
        writeIni(setting);
        m_ini = std::make_unique<SettingsFile>(iniPath());
        m_ini->setCloudPagesForced(forced);
        Ports::routerUdp = freeUdpPort();
        m_window = std::make_unique<MainWindow>(*m_ini, u"127.0.0.1"_s);
        // All four cloud controls follow the same switch. The name is passed as the failure text
        // so that a failure says which control is wrong.
        for (const char *name : {"userTab", "messageTab", "activateButton", "activationLabel"})
            QVERIFY2(w(name)->isHidden() != shown, name);
        // Four entries in their own places, or More moved up into the gap.
        QCOMPARE(w("moreTab")->y(), shown ? 260 : 140);
        // The More page's switch starts in the same state as the pages, whichever of the two
        // sources turned them on.
        QCOMPARE(m_window->findChild<QCheckBox *>(u"cloudPagesCheck"_s)->isChecked(), shown);
        // The search tip points at the User page only where it can be seen.
        QCOMPARE(label("searchTip2Label")->text(),
                 shown ? u"Tip: Login to control remote devices"_s : QString());
    }

    // The More page's switch shows or hides the cloud pages at once and
    // stores the choice.
    void cloudPagesSwitch()
    {
        // An empty extra setting means no Cloud=1 line, so the window opens with the cloud pages
        // hidden. With the plain default, open() would write Cloud=1.
        writeIni(QString());
        open();
        auto *check = m_window->findChild<QCheckBox *>(u"cloudPagesCheck"_s);
        QVERIFY(w("userTab")->isHidden());
        check->setChecked(true);
        QVERIFY(!w("userTab")->isHidden() && !w("messageTab")->isHidden());
        QCOMPARE(w("moreTab")->y(), 260);
        // Each change of the switch is read back from disk through a freshly loaded SettingsFile.
        // The window's own copy is not enough, so the check proves the choice was written to the
        // file.
        QVERIFY(storedSettings()->showsCloudPages());
        check->setChecked(false);
        QVERIFY(w("userTab")->isHidden());
        QCOMPARE(w("moreTab")->y(), 140);
        QVERIFY(!storedSettings()->showsCloudPages());
    }

    // Only an http or https address with a host is taken; it is stored and
    // used at once, and "Test connection" says whether the server answers.
    void cloudServerAddress_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("ftp") << u"ftp://cloud.example.org"_s;
        QTest::newRow("no host") << u"http://"_s;
        QTest::newRow("no scheme") << u"cloud.example.org"_s;
        QTest::newRow("empty") << QString();
    }
    // First, every bad address is refused with the same message, and both the box and the stored
    // setting go back to the server's own address. After that, two valid addresses are each taken
    // and tested.
    void cloudServerAddress()
    {
        QFETCH(QString, typed);
        open();
        const QString good = m_server->baseUrl();
        QLineEdit *url = edit("cloudUrlEdit");
        QCOMPARE(url->text(), good);
        url->setText(typed);
        // Emitting editingFinished directly triggers the same check as leaving the box, without
        // needing focus changes in a test that has no user.
        emit url->editingFinished();
        QCOMPARE(m_dialogs->messages(),
                 QStringList{u"The cloud server address is an http:// or https:// address with a host, "
                             "such as http://cloud.example.org:8080."_s});
        QCOMPARE(url->text(), good);
        QCOMPARE(storedSettings()->cloudUrl(), good);

        // Another address: stored, and the next exchange goes there.
        const QString closed = u"http://127.0.0.1:%1"_s.arg(closedTcpPort());
        url->setText(closed);
        click("testConnectionButton");
        waitIdle();
        QCOMPARE(lastMessage(), u"Connection test failed: cannot reach the cloud server at %1."_s.arg(closed));
        QCOMPARE(storedSettings()->cloudUrl(), closed);
        // A trailing slash is kept verbatim in the stored setting. The reply message shows the
        // address without the slash, so the message is built from `good`.
        url->setText(good + u"/"_s);
        click("testConnectionButton");
        waitIdle();
        QCOMPARE(lastMessage(), u"The cloud server at %1 answers."_s.arg(good));
        QCOMPARE(storedSettings()->cloudUrl(), good + u"/"_s);
    }


    // The limits are counted in bytes, not characters. "abcdefghi" is 9 ASCII bytes. Three Chinese
    // characters are 3 × 3 = 9 UTF-8 bytes. "123456789" is 9 bytes, so all three exceed the limit
    // of 8. Only the wrong-password row passes the local checks and reaches the server.
    void loginRefusals_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("sent");
        QTest::newRow("empty") << Alice << QString() << u"account or password not correct"_s << false;
        QTest::newRow("9 ASCII") << u"abcdefghi"_s << AlicePw << u"Account length requires 1 to 8 bytes!"_s << false;
        QTest::newRow("3 Chinese = 9 bytes") << u"用户名"_s << AlicePw
                                             << u"Account length requires 1 to 8 bytes!"_s << false;
        QTest::newRow("long password") << Alice << u"123456789"_s
                                       << u"Password length requires 1 to 8 bytes!"_s << false;
        QTest::newRow("server refuses") << Alice << u"wrong"_s
                                        << u"account or password not correct"_s << true;
    }
    void loginRefusals()
    {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(bool, sent);
        open();
        login(account, password);
        QCOMPARE(m_dialogs->messages(), QStringList{message});
        // The request count tells the two kinds of refusal apart. A local check sends nothing (0),
        // while the server's refusal costs exactly one request.
        QCOMPARE(m_requests->seenRequests().size(), sent ? 1 : 0);
        // A refused login leaves the title at the program's own name, which is never the account.
        QCOMPARE(title(), u"Tavorin"_s);
    }

    void loginLogOffAndWhatIsStored_data() { plainAndTls(); }
    // The same flow runs in both plain and TLS rows. In the TLS row, serveOverTls replaces init's
    // server with one that uses the certificate, and registers that certificate as trusted before
    // the window opens.
    void loginLogOffAndWhatIsStored()
    {
        QFETCH(bool, tls);
        if (tls)
            serveOverTls();
        open();
        auto *remember = m_window->findChild<QCheckBox *>(u"rememberPasswordCheck"_s);
        auto *autoLogin = m_window->findChild<QCheckBox *>(u"autoLoginCheck"_s);
        // Checking automatic login forces remembering on. Unchecking remembering afterwards is
        // still allowed. The boxes end with both off, so at exit nothing should be stored.
        remember->setChecked(false);
        autoLogin->setChecked(true);
        QVERIFY(remember->isChecked()); // auto login implies remembering
        remember->setChecked(false);    // which may be unchecked again
        autoLogin->setChecked(false);
        // One answer from the maker is added before login. After login the feedback badge should
        // show the count " 1", with its leading space.
        m_server->addAnswer(Alice, u"answer"_s);

        login(Alice, AlicePw);
        QVERIFY(m_dialogs->messages().isEmpty());
        QCOMPARE(title(), Alice);
        QCOMPARE(label("accountNameLabel")->text(), Alice);
        QVERIFY(w("loginPanel")->isHidden());
        QVERIFY(!w("feedbackBadge")->isHidden());
        QCOMPARE(label("feedbackBadgeLabel")->text(), u" 1"_s);
        // Not remembered: the boxes empty, the login state still holds both.
        QVERIFY(edit("loginAccountEdit")->text().isEmpty());
        QCOMPARE(UserAccount::loginAccount(), Alice);
        QCOMPARE(UserAccount::loginPassword(), AlicePw);

        // The fake dialog answers the log-off question with Yes, so the logout goes ahead without
        // a real prompt.
        m_dialogs->answerQuestion(true);
        click("logOutButton");
        QCOMPARE(m_dialogs->questions(), QStringList{u"Are you sure you want to log off?"_s});
        QCOMPARE(title(), u"Unlogged"_s);
        QVERIFY(UserAccount::loginAccount().isEmpty());
        QVERIFY(!remember->isChecked() && !autoLogin->isChecked());
        QVERIFY(!w("loginPanel")->isHidden());
        // The window is destroyed before reading the file, because the remembered login is read
        // back only after the window has closed.
        m_window.reset();
        const RememberedLogin stored = storedLogin();
        QVERIFY(!stored.rememberPassword && !stored.autoLogin);
        QVERIFY(stored.account.isEmpty() && stored.password.isEmpty());
    }

    // Each check box must be at least as wide as its size hint in both languages, otherwise its
    // label would be clipped. The language is reset to English at the end because the selection is
    // global.
    void loginChecksShowTheirWholeText()
    {
        open();
        for (const QString &lang : {Language::English, Language::Chinese}) {
            Language::select(lang);
            for (const char *name : {"rememberPasswordCheck", "autoLoginCheck"}) {
                auto *check = m_window->findChild<QCheckBox *>(QLatin1String(name));
                QVERIFY2(check->sizeHint().width() <= check->width(), name);
            }
        }
        Language::select(Language::English);
    }

    // The "refused" row changes alice's password hash on the server while no window is open. The
    // remembered password then no longer matches, and the automatic login has to fail without
    // showing anything.
    void automaticLoginAtStartIsSilent_data()
    {
        QTest::addColumn<bool>("changedMeanwhile");
        QTest::addColumn<QString>("title");
        QTest::newRow("accepted") << false << Alice;
        QTest::newRow("refused, nothing shown") << true << u"Tavorin"_s;
    }
    void automaticLoginAtStartIsSilent()
    {
        QFETCH(bool, changedMeanwhile);
        QFETCH(QString, title);
        open();
        m_window->findChild<QCheckBox *>(u"autoLoginCheck"_s)->setChecked(true);
        login(Alice, AlicePw);
        if (changedMeanwhile)
            QVERIFY(m_server->store().setPasswordHash(
                m_aliceId, CloudPasswordHash::make(Cloud::passwordDigest(u"changed"_s)), 0));
        m_dialogs->clearShown();
        m_window.reset();
        const RememberedLogin stored = storedLogin();
        QVERIFY(stored.rememberPassword && stored.autoLogin);
        QCOMPARE(stored.account, Alice);

        // Both the in-memory login and the request log are cleared, so the second window's login
        // can come only from the file, and its single request can be counted.
        UserAccount::clearLogin();
        m_requests->clearSeenRequests();
        open();
        // Exactly one request is expected, the automatic login sent by the new window without any
        // click.
        QTRY_COMPARE(m_requests->seenRequests().size(), 1);
        QTRY_COMPARE(this->title(), title);
        QTRY_VERIFY(content()->isEnabled());
        QVERIFY(m_dialogs->shown().isEmpty());
        // The remembered account is the login state either way.
        QCOMPARE(UserAccount::loginAccount(), Alice);
    }

    // While the automatic login runs, the title says so and a cloud click
    // is told why it does nothing.
    void automaticLoginShowsThatItRuns()
    {
        open();
        m_window->findChild<QCheckBox *>(u"autoLoginCheck"_s)->setChecked(true);
        login(Alice, AlicePw);
        m_window.reset();
        // Delaying the login answer by the "slow:800" fault keeps the automatic login in progress
        // long enough to check the title and to try a cloud action before it completes.
        m_server->setFault(u"/api.php/User/login"_s, *CloudFault::parse(u"slow:800"_s));
        open();
        QCOMPARE(title(), u"Logging in..."_s);
        click("changeProfileButton");
        QCOMPARE(m_dialogs->messages(),
                 QStringList{u"A login is under way. Please try again in a moment."_s});
        QTRY_COMPARE(title(), Alice);
    }

    // This test chains the three account forms. First comes registration: a mismatched retype
    // keeps the popup open, a correct one creates the account with its nickname, and a duplicate
    // registration closes the popup with the server's text. Then come a profile change and a
    // password change, each checked on the server.
    void registerChangeInformationAndPassword()
    {
        open();
        click("registerLink");
        QVERIFY(popupShown("registerPopup"));
        setEdits({{"registerAccountEdit", u"bob"_s}, {"registerPasswordEdit", u"pw1"_s},
                  {"registerRetypeEdit", u"pw2"_s}});
        click("registerOkButton");
        QCOMPARE(lastMessage(), u"Two different password!"_s);
        QVERIFY(popupShown("registerPopup"));
        setEdits({{"registerRetypeEdit", u"pw1"_s}, {"registerNicknameEdit", u"Bobby"_s}});
        click("registerOkButton");
        QTRY_COMPARE(lastMessage(), u"Register ok!"_s);
        QVERIFY(!popupShown("registerPopup"));
        // serverAccount returns a default CloudAccount when the name is unknown, so a registration
        // that failed would show up here as an empty nickname.
        QCOMPARE(serverAccount(u"bob"_s).nickname, u"Bobby"_s);
        // Opened again, the form starts empty. A known account: the server's
        // text, and the popup closes all the same.
        ShowPopupByLink();
        for (const char *name : {"registerAccountEdit", "registerPasswordEdit", "registerNicknameEdit"})
            QVERIFY2(edit(name)->text().isEmpty(), name);
        setEdits({{"registerAccountEdit", u"bob"_s}, {"registerPasswordEdit", u"pw1"_s},
                  {"registerRetypeEdit", u"pw1"_s}});
        click("registerOkButton");
        QTRY_VERIFY(!popupShown("registerPopup"));
        // The server's reply for a duplicate account is not spelled out. It only has to differ
        // from the success text and must not be empty.
        QVERIFY(lastMessage() != u"Register ok!"_s && !lastMessage().isEmpty());

        login(u"bob"_s, u"pw1"_s);
        setEdits({{"profileEmailEdit", u"bob@example.org"_s}});
        click("changeProfileButton");
        waitIdle();
        QCOMPARE(lastMessage(), u"User information change ok!"_s);
        QCOMPARE(serverAccount(u"bob"_s).email, u"bob@example.org"_s);

        click("changePasswordButton");
        setEdits({{"accountOldPasswordEdit", u"pw1"_s},
                  {"accountNewPasswordEdit", u"pw9"_s}, {"accountRetypePasswordEdit", u"pw8"_s}});
        // The mismatch is caught on the client, so no waitIdle is needed. Fixing only the retype
        // box then succeeds with the other two boxes left as they were.
        click("passwordOkButton");
        QCOMPARE(lastMessage(), u"Two different password!"_s);
        setEdits({{"accountRetypePasswordEdit", u"pw9"_s}});
        click("passwordOkButton");
        waitIdle();
        QCOMPARE(lastMessage(), u"User password change ok!"_s);
        QVERIFY(!popupShown("passwordPopup"));
        QVERIFY(edit("accountNewPasswordEdit")->text().isEmpty());
        // After the change, the login state carries the new password, and the server's stored hash
        // matches the digest of "pw9".
        QCOMPARE(UserAccount::loginPassword(), u"pw9"_s);
        QVERIFY(CloudPasswordHash::matches(serverAccount(u"bob"_s).passwordHash, Cloud::passwordDigest(u"pw9"_s)));
    }

    // The outcomes covered are: an unknown MAC; carol's device, whose message names the owner in
    // both English and Chinese; a known free device with a wrong password; and the same device
    // with the right one. Each device's password is the one registered on the server below.
    void activationReasons_data()
    {
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown") << u"02-54-56-00-00-77"_s << Language::English << u"x"_s
                                 << u"Device is not in the cloud server!"_s;
        QTest::newRow("other's, en") << u"02-54-56-00-00-21"_s << Language::English << u"velto21"_s
                                     << u"Device has been activated by: carol"_s;
        QTest::newRow("other's, cn") << u"02-54-56-00-00-21"_s << Language::Chinese << u"velto21"_s
                                     << u"设备已被账号：carol 激活"_s;
        QTest::newRow("wrong device password") << u"02-54-56-00-00-20"_s << Language::English << u"velto"_s
                                               << u"wrong device pass!"_s;
        QTest::newRow("free") << u"02-54-56-00-00-20"_s << Language::English << u"velto20"_s
                              << u"Device activation successful!"_s;
    }
    void activationReasons()
    {
        QFETCH(QString, mac);
        QFETCH(QString, lang);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QVERIFY(m_server->addAccount(u"carol"_s, u"pw"_s) > 0);
        QVERIFY(m_server->addDevice(u"02-54-56-00-00-20"_s, u"velto20"_s));
        QVERIFY(m_server->addDevice(u"02-54-56-00-00-21"_s, u"velto21"_s));
        QVERIFY(m_server->activateDevice(u"02-54-56-00-00-21"_s, u"carol"_s));
        // The file holds one device section with the MAC under test. DevListCount is set to 1 so
        // that the window loads that row.
        writeIni(u"Cloud=1\n"_s + storedDevice(mac), 1);
        open();
        Language::select(lang);
        // setLogin sets alice as logged in without a server request. The activation is then the
        // only exchange the test waits for.
        UserAccount::setLogin(Alice, AlicePw);
        devList()->row(0)->setPassword(password); // what the activation proves
        // The row must be selected before Activate, since the button acts on the selected row.
        devList()->handleClick(0, DeviceListView::TagSelect);
        click("activateButton");
        waitIdle();
        // English is restored before the comparison because the language choice is global. The
        // message had already been shown in the language of that row.
        Language::select(Language::English);
        QCOMPARE(lastMessage(), message);
    }

    // A server that does not know the device asks for its password and logs
    // in to it: the row's password goes, and the user sees the outcome.
    void unknownDeviceIsCheckedByTheDeviceItself_data()
    {
        QTest::addColumn<QString>("device"); // the simulated one, none, or one that never answers
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        const QString unreachable = u"The cloud server cannot reach the device!"_s;
        QTest::newRow("right password") << u"sim"_s << u"sim own"_s << u"Device activation successful!"_s;
        QTest::newRow("wrong password") << u"sim"_s << u"velto"_s << u"wrong device pass!"_s;
        QTest::newRow("device not reached") << u"none"_s << u"sim own"_s << unreachable;
        // The client waits while the server waits for the device.
        QTest::newRow("device that never answers") << u"silent"_s << u"sim own"_s << unreachable;
    }
    // With auto-enrol on, a MAC the server does not know is checked by connecting through the
    // relay to the port given for that MAC. The three port choices are the simulator's own port, a
    // listener that accepts but never replies, and a port with nobody listening.
    void unknownDeviceIsCheckedByTheDeviceItself()
    {
        QFETCH(QString, device);
        QFETCH(QString, password);
        QFETCH(QString, message);
        m_server->setAutoEnrol(true);
        m_sim = std::make_unique<SimServer>();
        SimDeviceConfig config;
        config.password = u"sim own"_s;
        QVERIFY(m_sim->addDevice(config));
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        // This picks the relay target for the row. The "silent" listener accepts connections but
        // never reads or answers. closedTcpPort gives a port that refuses connections.
        const quint16 port = device == u"sim"_s ? m_sim->tcpPort(0)
            : device == u"silent"_s            ? silent.serverPort()
                                               : closedTcpPort();
        m_server->addRelayDevice(QHostAddress::LocalHost, port, QLatin1String(SimMac));
        writeIni(u"Cloud=1\n"_s + storedDevice(QLatin1String(SimMac)), 1);
        open();
        UserAccount::setLogin(Alice, AlicePw);
        devList()->row(0)->setPassword(password);
        devList()->handleClick(0, DeviceListView::TagSelect);
        click("activateButton");
        // The long timeout covers the silent device. The client has to keep waiting while the
        // server waits for a device that never replies.
        QTRY_VERIFY_WITH_TIMEOUT(content()->isEnabled(), 10000);
        QCOMPARE(lastMessage(), message);
        // The device is stored only on success, and then it is owned by alice's account id. Every
        // failure row must leave no record.
        const auto stored = m_server->store().device(u"025456000001"_s);
        QCOMPARE(stored.has_value(), message == u"Device activation successful!"_s);
        if (stored)
            QCOMPARE(stored->uid, m_server->store().account(Alice)->id);
    }

    // Codes outside the known table produce no message. Examples are a number followed by text
    // ("9,x") and plain text. The splitter treats spaces outside quotes as separators, like
    // commas, and keeps a quoted "a b" together without the quotes.
    void activationCodeOutsideTheTableShowsNothing()
    {
        QCOMPARE(AccountDevices::activationMessage(u"9,x"_s, Language::English), std::nullopt);
        QCOMPARE(AccountDevices::activationMessage(u"text"_s, Language::English), std::nullopt);
        QCOMPARE(AccountDevices::splitCommaText(u"2,\"a b\" c"_s),
                 QStringList({u"2"_s, u"a b"_s, u"c"_s}));
    }

    // Two owned devices are added, and the popup lists them in the order added. The right-hand
    // side starts on the first device. The rest of the test walks through keyboard selection,
    // changing the name, uploading a picture, removing a device, and a fresh download.
    void cloudDevicesPopup()
    {
        addOwnedDevice(u"02-54-56-00-00-10"_s, u"velto"_s, u"First"_s);
        addOwnedDevice(u"02-54-56-00-00-11"_s, u"velto1"_s, u"Second"_s);
        open();
        login(Alice, AlicePw);
        click("cloudDevicesButton");
        waitIdle();
        QVERIFY(popupShown("cloudDevicesPopup"));
        auto *list = m_window->findChild<QListWidget *>(u"cloudDeviceList"_s);
        QCOMPARE(list->count(), 2);
        QCOMPARE(cell(list, 1)->macText(), u"02-54-56-00-00-11"_s);
        QCOMPARE(label("cloudDeviceMacLabel")->text(), u"02-54-56-00-00-10"_s);
        QCOMPARE(edit("cloudDeviceNameEdit")->text(), u"First"_s);
        // The keyboard: the arrows to a device, Enter shows it.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(label("cloudDeviceMacLabel")->text(), u"02-54-56-00-00-11"_s);
        QTest::keyClick(list, Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(edit("cloudDeviceNameEdit")->text(), u"First"_s);

        // Change: an empty password box leaves the field out; the cell follows.
        setEdits({{"cloudDeviceNameEdit", u"Renamed"_s}});
        click("cloudDeviceChangeButton");
        waitIdle();
        QCOMPARE(lastMessage(), u"Device information has been updated!"_s);
        QCOMPARE(cell(list, 0)->name(), u"Renamed"_s);
        // serverDevice looks the device up by the compact form of the MAC. When there is no match
        // it returns an empty CloudDevice, so a failed update would show up here as an empty name.
        QCOMPARE(serverDevice(u"02-54-56-00-00-10"_s).name, u"Renamed"_s);

        // New picture, then upload: stored on the server and shown in the cell.
        const QString file = m_dir.filePath(u"pick.png"_s);
        QImage picture(40, 40, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QVERIFY(picture.save(file));
        // The fake open-file dialog hands over the saved PNG. "New picture" only picks the file;
        // the server receives it only when Upload is clicked.
        m_dialogs->answerOpenFile(file);
        click("cloudDeviceNewPictureButton");
        click("cloudDeviceUploadButton");
        waitIdle();
        QCOMPARE(lastMessage(), u"Uploaded successfully!"_s);
        QVERIFY(hasOwnPicture(cell(list, 0)));
        QVERIFY(!serverDevice(u"02-54-56-00-00-10"_s).picture.isEmpty());

        // Remove: the cell hides and keeps its place.
        m_dialogs->answerQuestion(true);
        click("cloudDeviceRemoveButton");
        waitIdle();
        QCOMPARE(lastMessage(), u"Device has been removed!"_s);
        // The removed row stays in the list, hidden, so the remaining items keep their indexes:
        // item 1 is still the second device.
        QCOMPARE(list->count(), 2);
        QVERIFY(list->item(0)->isHidden());
        QVERIFY(!list->item(1)->isHidden());
        // The expected uid is 0 both when the device is released on the server and when it is
        // missing, since the default CloudDevice also has uid 0.
        QCOMPARE(serverDevice(u"02-54-56-00-00-10"_s).uid, 0);
        // The removed device leaves the right-hand side, and nothing acts on it.
        QVERIFY(label("cloudDeviceMacLabel")->text().isEmpty());
        QVERIFY(edit("cloudDeviceNameEdit")->text().isEmpty());
        QVERIFY(edit("cloudDevicePasswordEdit")->text().isEmpty());
        // With the removed device cleared from the right-hand side, Change and Upload must each
        // show the selection message and send nothing. The request count taken here must not grow.
        const qsizetype requests = m_requests->seenRequests().size();
        click("cloudDeviceChangeButton");
        QCOMPARE(lastMessage(), u"Please select the device you want to delete!"_s);
        click("cloudDeviceUploadButton");
        QCOMPARE(lastMessage(), u"Please select the device you want to delete!"_s);
        QCOMPARE(m_requests->seenRequests().size(), requests);

        // A fresh download brings the uploaded picture with it.
        click("cloudDevicesFinishButton");
        // Re-activating the device for alice on the server puts it back into her list. The next
        // download then brings the picture stored by the earlier upload.
        QVERIFY(m_server->activateDevice(u"02-54-56-00-00-10"_s, Alice));
        click("cloudDevicesButton");
        waitIdle();
        QTRY_VERIFY(hasOwnPicture(cell(list, 0)));
    }

    // A device added on the server without a name or picture: its MAC and
    // the picture of its type, in the cell and on the right-hand side.
    void cloudDeviceWithoutNameOrPicture()
    {
        // The device is added with an empty name. The cell should show the MAC as its name, and
        // both the cell and the right-hand picture should use the Device_Type1 skin picture.
        addOwnedDevice(u"02-54-56-00-00-12"_s, u"pw"_s, QString());
        open();
        login(Alice, AlicePw);
        click("cloudDevicesButton");
        waitIdle();
        auto *list = m_window->findChild<QListWidget *>(u"cloudDeviceList"_s);
        QTRY_VERIFY(cell(list, 0));
        QCOMPARE(cell(list, 0)->name(), u"02-54-56-00-00-12"_s);
        const QImage typePicture = Skin::pixmap(u"Device_Type1"_s).toImage();
        QCOMPARE(cell(list, 0)->picture().toImage(), typePicture);
        QCOMPARE(label("cloudDevicePicture")->pixmap().toImage(), typePicture);
    }

    // The cells of a long list are built out of order (the rows in view
    // first): a row far down still gets its own change and picture, and its
    // neighbour keeps its own.
    void cloudDevicesFarDownTheList()
    {
        // Each MAC is built from the index i in two hex bytes. For example, i = 299 gives 299 /
        // 256 = 1 and 299 % 256 = 43 = 0x2B, so the last row's MAC is 02-54-56-01-01-2B. Its
        // neighbour, i = 298, is named "Device 298".
        constexpr int Count = 300;
        for (int i = 0; i < Count; ++i) {
            const QString mac = u"02-54-56-01-%1-%2"_s.arg(i / 256, 2, 16, QLatin1Char('0'))
                                    .arg(i % 256, 2, 16, QLatin1Char('0'))
                                    .toUpper();
            addOwnedDevice(mac, u"p"_s, u"Device %1"_s.arg(i));
        }
        open();
        login(Alice, AlicePw);
        click("cloudDevicesButton");
        waitIdle();
        auto *list = m_window->findChild<QListWidget *>(u"cloudDeviceList"_s);
        QCOMPARE(list->count(), Count);
        QListWidgetItem *last = list->item(Count - 1);
        // The row is scrolled into view before clicking, because visualItemRect is only usable for
        // an item inside the viewport.
        list->scrollToItem(last);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(last).center());
        QCOMPARE(label("cloudDeviceMacLabel")->text(), u"02-54-56-01-01-2B"_s);

        setEdits({{"cloudDeviceNameEdit", u"Renamed"_s}});
        click("cloudDeviceChangeButton");
        waitIdle();
        QCOMPARE(lastMessage(), u"Device information has been updated!"_s);
        const QString file = m_dir.filePath(u"far.png"_s);
        QImage picture(40, 40, QImage::Format_RGB32);
        picture.fill(Qt::darkRed);
        QVERIFY(picture.save(file));
        m_dialogs->answerOpenFile(file);
        click("cloudDeviceNewPictureButton");
        click("cloudDeviceUploadButton");
        waitIdle();
        QCOMPARE(lastMessage(), u"Uploaded successfully!"_s);

        // The last cell may be built later than the others, so the test waits until the widget
        // exists. It then checks that the rename and the picture landed on that cell and not on
        // the row before it.
        QTRY_VERIFY(cell(list, Count - 1));
        QCOMPARE(cell(list, Count - 1)->name(), u"Renamed"_s);
        QVERIFY(hasOwnPicture(cell(list, Count - 1)));
        QCOMPARE(cell(list, Count - 2)->name(), u"Device 298"_s);
        QVERIFY(!hasOwnPicture(cell(list, Count - 2)));
    }

    void synchronisedToLocalGoesOnlineThroughTheRelay_data() { plainAndTls(); }
    void synchronisedToLocalGoesOnlineThroughTheRelay()
    {
        QFETCH(bool, tls);
        if (tls)
            serveOverTls();
        QVERIFY(addRelayedSimDevice());
        open();
        login(Alice, AlicePw);
        click("syncToLocalButton");
        waitIdle();
        QCOMPARE(lastMessage(), u"Synchronization is complete!"_s);
        QCOMPARE(devList()->count(), 1);
        DeviceRow *dev = devList()->row(0);
        QCOMPARE(dev->name(), u"Remote one"_s);
        QCOMPARE(dev->route(), LinkRoute::Relay);
        QCOMPARE(dev->relayHost(), u"127.0.0.1"_s);
        QCOMPARE(dev->relayPort(), m_server->relayPort());
        QTRY_COMPARE(dev->linkState(), LinkState::Online);

        // The server goes away and comes back: the row reconnects by itself.
        const quint16 relayPort = m_server->relayPort();
        // Destroying the server closes the relay, so the row's link drops to Disconnected.
        m_server.reset();
        QTRY_COMPARE(dev->linkState(), LinkState::Disconnected);
        QTest::qWait(1500); // at least one retry finds nobody
        // The server restarts on the old relay port because the row still points there. The new
        // server's store is empty apart from alice, so the simulated device must be owned and
        // registered with the relay again.
        startServer(relayPort);
        ownRelayedSimDevice();
        QTRY_COMPARE_WITH_TIMEOUT(dev->linkState(), LinkState::Online, 10000);
    }

    // A server whose certificate this computer does not trust: the login says
    // why it failed, and a relay link to it is refused, never online.
    void untrustedServerIsRefused()
    {
        // TLS without trust: the handshake fails before any HTTP request, so the request log stays
        // empty and the message names the certificate.
        serveOverTls(false);
        open();
        login(Alice, AlicePw);
        QCOMPARE(lastMessage(), u"Login failed: the certificate of the cloud server at %1 is not trusted here "
                                "or names another host."_s.arg(m_server->baseUrl()));
        QVERIFY(m_requests->seenRequests().isEmpty());

        // Online while it is trusted (a new window: the old one keeps its
        // connection to the server), then the same server without the trust.
        m_window.reset();
        // Trust is installed for as long as the optional holds a CertificateTrust. The second
        // window opens while the certificate is trusted.
        m_trust.emplace(m_certificate.certificate());
        open();
        QVERIFY(addRelayedSimDevice());
        login(Alice, AlicePw);
        click("syncToLocalButton");
        waitIdle();
        QCOMPARE(lastMessage(), u"Synchronization is complete!"_s);
        DeviceRow *dev = devList()->row(0);
        QTRY_COMPARE(dev->linkState(), LinkState::Online);
        m_trust.reset();
        int sessions = 0;
        // Each relay session the server decides is counted. With the trust removed, the re-routed
        // link must fail the TLS handshake before the relay ever decides a session, so the count
        // stays at 0.
        connect(&m_server->relay(), &CloudRelay::sessionDecided, this, [&sessions] { ++sessions; });
        // The client's warning is declared in advance, so the expected "TLS refused" line is
        // consumed and not reported as unexpected output.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^127\\.0\\.0\\.1:\\d+: TLS refused: "_s));
        // Setting the route again starts a new connection attempt, which is made without the
        // trust.
        dev->setRoute(LinkRoute::Relay);
        QTRY_COMPARE(dev->linkState(), LinkState::ConnectFailed);
        QCOMPARE(sessions, 0);
    }

    // Asked once with what will change; only the fields the local side
    // really knows and that differ are sent (a picture only when the device
    // has one of its own); reported per device.
    void synchronisedToCloud_data()
    {
        // Each row gives the MACs the cloud holds, the MACs held locally, and whether the first
        // local device has its own picture file. It also gives the expected question, the request
        // paths in order, and the final message. An empty question means none is asked.
        QTest::addColumn<QStringList>("cloudMacs");
        QTest::addColumn<QStringList>("localMacs");
        QTest::addColumn<bool>("ownPicture");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("expectedPaths");
        QTest::addColumn<QString>("message");
        const QString download = u"/api.php/Device/download"_s;
        const QString update = u"/api.php/Device/update"_s;
        const QString mac = u"02-54-56-00-00-30"_s;
        // Two local rows share the cloud's MAC. Only one cloud device changes, as the question's
        // count of 1 shows. The name and password differ ("Local 0" against "Cloud name",
        // "cloudpw" against the row's), so both are sent in one update.
        QTest::newRow("twin, first of two local copies")
            << QStringList{mac} << QStringList{mac, mac} << false
            << u"Change 1 devices in the cloud account? Names: 1, passwords: 1, pictures: 0."_s
            << QStringList{download, update}
            << u"Synchronization is complete!\n02-54-56-00-00-30: the name, the password updated."_s;
        // With its own picture the device needs a second update call, so three requests are
        // expected: the download and two updates.
        QTest::newRow("own picture") << QStringList{mac} << QStringList{mac} << true
            << u"Change 1 devices in the cloud account? Names: 1, passwords: 1, pictures: 1."_s
            << QStringList{download, update, update}
            << u"Synchronization is complete!\n02-54-56-00-00-30: the name, the password, the picture updated."_s;
        QTest::newRow("no twin") << QStringList{mac} << QStringList{u"02-54-56-00-00-31"_s} << false
                                 << QString() << QStringList{download} << u"Synchronization is complete!"_s;
        QTest::newRow("empty cloud list") << QStringList{} << QStringList{u"02-54-56-00-00-31"_s} << false
                                          << QString() << QStringList{download} << u"Synchronization is complete!"_s;
    }
    void synchronisedToCloud()
    {
        QFETCH(QStringList, cloudMacs);
        QFETCH(QStringList, localMacs);
        QFETCH(bool, ownPicture);
        QFETCH(QString, question);
        QFETCH(QStringList, expectedPaths);
        QFETCH(QString, message);
        // Every cloud device starts as "Cloud name" with password "cloudpw", so any local row that
        // matches by MAC differs in both fields.
        for (const QString &mac : cloudMacs)
            addOwnedDevice(mac, u"cloudpw"_s, u"Cloud name"_s);
        QString devices;
        for (int i = 0; i < localMacs.size(); ++i)
            devices += storedDevice(localMacs.at(i), i, u"Local %1"_s.arg(i));
        writeIni(u"Cloud=1\n"_s + devices, int(localMacs.size()));
        // The picture is written as a JPG under the first local MAC in the device picture folder.
        // That makes the first local row the one with a picture of its own.
        if (ownPicture) {
            QImage picture(20, 20, QImage::Format_RGB32);
            picture.fill(Qt::darkBlue);
            QVERIFY(QDir().mkpath(AppPaths::devicePictureDir()));
            QVERIFY(picture.save(AppPaths::devicePictureFile(localMacs.first()), "JPG"));
        }
        open();
        UserAccount::setLogin(Alice, AlicePw);
        // The log is cleared after open() and setLogin, so only the synchronisation's own requests
        // are compared with the expected paths.
        m_requests->clearSeenRequests();
        // A Yes answer is queued only when a question is expected. In the other rows the question
        // list must stay empty.
        if (!question.isEmpty())
            m_dialogs->answerQuestion(true);
        click("syncToCloudButton");
        waitIdle();
        QCOMPARE(m_dialogs->questions(), question.isEmpty() ? QStringList() : QStringList{question});
        QCOMPARE(m_dialogs->messages(), QStringList{message});
        QStringList paths;
        for (const CloudSeenRequest &seen : m_requests->seenRequests())
            paths << QString::fromUtf8(seen.path);
        QCOMPARE(paths, expectedPaths);
        // More than one path means an update was sent. The cloud device must then carry the local
        // name, and it has a picture exactly when the local row had one.
        if (expectedPaths.size() > 1) {
            const CloudDevice stored = serverDevice(cloudMacs.first());
            QCOMPARE(stored.name, u"Local 0"_s);
            QCOMPARE(stored.picture.isEmpty(), !ownPicture);
        }
    }

    // Answered No, nothing is sent after the download.
    void synchronisedToCloudDeclined()
    {
        // The cloud and local names differ, so a question is asked. Answering No must leave only
        // the download in the log and the server's name unchanged.
        addOwnedDevice(u"02-54-56-00-00-30"_s, u"cloudpw"_s, u"Cloud name"_s);
        writeIni(u"Cloud=1\n"_s + storedDevice(u"02-54-56-00-00-30"_s, 0, u"Local 0"_s), 1);
        open();
        UserAccount::setLogin(Alice, AlicePw);
        m_requests->clearSeenRequests();
        m_dialogs->answerQuestion(false);
        click("syncToCloudButton");
        waitIdle();
        QCOMPARE(m_dialogs->questions().size(), 1);
        QVERIFY(m_dialogs->messages().isEmpty());
        QCOMPARE(m_requests->seenRequests().size(), 1);
        QCOMPARE(serverDevice(u"02-54-56-00-00-30"_s).name, u"Cloud name"_s);
    }

    // A device whose stored password this computer cannot read (written
    // under another machine key) sends none: the cloud keeps its own.
    void syncToCloudLeavesAnUnknownPasswordAlone()
    {
        addOwnedDevice(u"02-54-56-00-00-30"_s, u"cloudpw"_s, u"Cloud name"_s);
        // The DevPassword and KeyCheck lines are appended after the device's own lines. The row
        // loads them as a sealed password that this computer cannot open, and the question counts
        // no password to send.
        writeIni(u"Cloud=1\n"_s + storedDevice(u"02-54-56-00-00-30"_s, 0, u"Local 0"_s)
                     + u"DevPassword=kfmnbhcp\nKeyCheck=ojdlfhpa\n"_s, 1);
        open();
        // The row does hold a sealed value, so the count of 0 passwords comes from being unable to
        // read it, not from there being no password.
        QVERIFY(!devList()->row(0)->sealedPassword().isEmpty());
        UserAccount::setLogin(Alice, AlicePw);
        m_dialogs->answerQuestion(true);
        click("syncToCloudButton");
        waitIdle();
        QCOMPARE(m_dialogs->questions(),
                 QStringList{u"Change 1 devices in the cloud account? Names: 1, passwords: 0, pictures: 0."_s});
        QCOMPARE(lastMessage(), u"Synchronization is complete!\n02-54-56-00-00-30: the name updated."_s);
        QCOMPARE(serverDevice(u"02-54-56-00-00-30"_s).name, u"Local 0"_s);
        // The name is updated but the cloud keeps "cloudpw", the password it was created with.
        QCOMPARE(serverDevice(u"02-54-56-00-00-30"_s).password, u"cloudpw"_s);
    }

    // Any failed step of "Synchronized to cloud" ends the run as a failure.
    void syncToCloudStepFailures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("garbled update") << u"badjson"_s
                                        << u"Synchronization failed: the cloud server's reply could not be read."_s;
        QTest::newRow("update refused") << u"refuse:Device busy"_s << u"Device busy"_s;
        QTest::newRow("update refused, no reason")
            << u"refuse:"_s << u"Synchronization failed: the cloud server refused without giving a reason."_s;
        QTest::newRow("server error") << u"http500"_s
                                      << u"Synchronization failed: the cloud server answered with an error."_s;
    }
    // Only the update path is faulted. The download succeeds, the question is answered Yes, and
    // the failure happens at the update step. A refusal that gives a reason shows that reason
    // verbatim ("Device busy"). The other failures use a sentence of their own.
    void syncToCloudStepFailures()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        addOwnedDevice(u"02-54-56-00-00-30"_s, u"cloudpw"_s, u"Cloud name"_s);
        writeIni(u"Cloud=1\n"_s + storedDevice(u"02-54-56-00-00-30"_s, 0, u"Local 0"_s), 1);
        open();
        UserAccount::setLogin(Alice, AlicePw);
        m_server->setFault(u"/api.php/Device/update"_s, *CloudFault::parse(fault));
        m_dialogs->answerQuestion(true);
        click("syncToCloudButton");
        waitIdle();
        QCOMPARE(m_dialogs->messages(), QStringList{message});
    }

    // A failed exchange says what failed and why, and leaves the screen as it was.
    void failuresSaidInWords_data()
    {
        // There are seven actions, each run once with the server stopped and once with it stalled,
        // giving 14 rows. Each entry in `whats` is the prefix for the action at the same index, so
        // the two lists must stay in step.
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("down");
        QTest::addColumn<QString>("what");
        const QStringList actions = {u"login"_s, u"profile"_s, u"feedback"_s, u"anonymous"_s,
                                     u"cloudDevices"_s, u"messages"_s, u"conversation"_s};
        const QStringList whats = {u"Login failed"_s, u"Changing the information failed"_s,
                                   u"Sending the feedback failed"_s, u"Sending the feedback failed"_s,
                                   u"Loading the cloud devices failed"_s, u"Loading the messages failed"_s,
                                   u"Loading the conversation failed"_s};
        for (int i = 0; i < actions.size(); ++i) {
            QTest::addRow("%s, server down", qPrintable(actions.at(i))) << actions.at(i) << true << whats.at(i);
            QTest::addRow("%s, server stalled", qPrintable(actions.at(i))) << actions.at(i) << false << whats.at(i);
        }
    }
    void failuresSaidInWords()
    {
        QFETCH(QString, action);
        QFETCH(bool, down);
        QFETCH(QString, what);
        // The demo data gives the Message page something to show before the failure. The test
        // later checks that the failure leaves that list unchanged.
        QVERIFY(m_server->seedDemo());
        open();
        click("messageTab");
        waitIdle();
        auto *messages = m_window->findChild<QListWidget *>(u"messageList"_s);
        const int shownMessages = messages->count();
        QVERIFY(shownMessages > 0);
        UserAccount::setLogin(Alice, AlicePw);
        // The address is taken while the server still exists, because in the "down" rows m_server
        // is destroyed and the message still names the address.
        const QString url = m_server->baseUrl();
        if (down)
            m_server.reset();
        else
            m_server->setFault(*CloudFault::parse(u"stall"_s));
        m_dialogs->clearShown();

        if (action == u"login") {
            login(Alice, AlicePw);
        } else if (action == u"profile") {
            click("changeProfileButton");
        } else if (action == u"feedback") {
            // The feedback popup is opened directly. The user can be logged in without a server,
            // since setLogin ran earlier.
            m_window->showPopup(MainWindow::PopupFeedback);
            setEdits({{"feedbackEdit", u"Still there?"_s}});
            click("feedbackSendButton");
        } else if (action == u"anonymous") {
            m_window->findChild<QPlainTextEdit *>(u"anonymousFeedbackEdit"_s)->setPlainText(u"Hi"_s);
            click("anonymousFeedbackSendButton");
        } else if (action == u"cloudDevices") {
            click("cloudDevicesButton");
        } else if (action == u"messages") {
            click("messageRefreshButton");
        } else if (action == u"conversation") {
            click("feedbackButton");
        }
        // The content area stays disabled while an exchange is pending. Its return to enabled is
        // the sign that the failure was handled.
        QTRY_VERIFY_WITH_TIMEOUT(content()->isEnabled(), 5000);
        const QString why = down ? u"cannot reach the cloud server at %1"_s.arg(url)
                                 : u"the cloud server did not answer in time"_s;
        QCOMPARE(m_dialogs->messages(), QStringList{u"%1: %2."_s.arg(what, why)});
        QCOMPARE(title(), u"Tavorin"_s);
        QCOMPARE(messages->count(), shownMessages);
        if (action == u"feedback") // kept until it was sent
            QCOMPARE(edit("feedbackEdit")->text(), u"Still there?"_s);
        QVERIFY(!popupShown("cloudDevicesPopup"));
    }

    // The product list is refused while the rest of the demo data loads. The page shows only the
    // News section, its Read buttons open the page through Platform's URL opener, and the page
    // loads again on the next visit once the refusal is lifted.
    void messagePageWithRefusedProducts()
    {
        QVERIFY(m_server->seedDemo());
        m_server->setFault(u"/api.php/Index/productlist"_s, *CloudFault::parse(u"refuse:no"_s));
        open();
        QList<QUrl> opened;
        // The recording opener reports success, so the window has no reason to offer the address.
        Platform::setUrlOpener([&opened](const QUrl &url) { opened << url; return true; });
        click("messageTab");
        waitIdle();
        auto *list = m_window->findChild<QListWidget *>(u"messageList"_s);
        QVERIFY(list->count() > 1);
        QCOMPARE(list->item(0)->text(), u"News"_s);
        auto *news = qobject_cast<MessageCell *>(list->itemWidget(list->item(1)));
        QVERIFY(news);
        // Each "Read" says which message it reads.
        const QString read = QAccessible::queryAccessibleInterface(news->readButton())->text(QAccessible::Name);
        // "Read: " is 6 characters, so a length above 6 means a message title follows the prefix.
        QVERIFY2(read.startsWith(u"Read: "_s) && read.size() > 6, qPrintable(read));
        press(news->readButton());
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().scheme(), u"http"_s);
        // No browser opens it: the user is told, with the address to copy.
        Platform::setUrlOpener([](const QUrl &) { return false; });
        // The fake input dialog is answered with nullopt. The offered address is then checked
        // without anything being entered.
        m_dialogs->answerInput(std::nullopt);
        press(news->readButton());
        const FakeDialogs::Shown offered = m_dialogs->shown().last();
        QCOMPARE(offered.kind, FakeDialogs::Kind::Input);
        QCOMPARE(offered.text, u"No web browser could open the page. Copy its address:"_s);
        // The value offered for copying must lead back to the same address the first press opened.
        QCOMPARE(QUrl::fromUserInput(offered.value), opened.first());

        // The mark stays unset: the next visit loads again, with products now.
        m_server->clearFaults();
        // Leaving and coming back makes the page load again. Since the earlier load had a refused
        // part, it was not marked as loaded.
        click("moreTab");
        click("messageTab");
        waitIdle();
        QCOMPARE(list->item(0)->text(), u"Products"_s);
        // The loaded lists follow a change of language.
        click("chineseButton");
        QCOMPARE(list->item(0)->text(), Language::translate(u"Products"_s));
        QVERIFY(list->item(0)->text() != u"Products"_s);
        click("englishButton");
        // Once a full load has succeeded, a further visit sends no new product-list request.
        // Counting "productlist" paths before and after proves this.
        const int before = productListRequests();
        click("moreTab");
        click("messageTab");
        QCOMPARE(productListRequests(), before);
    }

    // The expected values follow these rules. The label is the text width plus 10, capped at 250
    // (600 → 250, 240 → 250, 30 → 40). A second and third line add 20 each (24 → 64). The bubble
    // is the label plus 50 wide and 20 high. The item is the bubble's height plus 18 (84 → 102, 44
    // → 62).
    void bubbleLayout_data()
    {
        QTest::addColumn<int>("textWidth");
        QTest::addColumn<QSize>("label");
        QTest::addColumn<QSize>("bubble");
        QTest::addColumn<int>("item");
        QTest::newRow("600 wide: three lines") << 600 << QSize(250, 64) << QSize(300, 84) << 102;
        QTest::newRow("240 wide: one full line") << 240 << QSize(250, 24) << QSize(300, 44) << 62;
        QTest::newRow("short") << 30 << QSize(40, 24) << QSize(90, 44) << 62;
    }
    void bubbleLayout()
    {
        QFETCH(int, textWidth);
        QFETCH(QSize, label);
        QFETCH(QSize, bubble);
        QFETCH(int, item);
        // Both sides use a width of 500. Size does not depend on the side; only the x positions
        // differ.
        const BubbleGeometry left = FeedbackBubble::layoutFor(textWidth, BubbleSide::Left, 500);
        const BubbleGeometry right = FeedbackBubble::layoutFor(textWidth, BubbleSide::Right, 500);
        for (const BubbleGeometry &g : {left, right}) {
            QCOMPARE(g.label.size(), label);
            QCOMPARE(g.bubble.size(), bubble);
            QCOMPARE(g.itemHeight, item);
        }
        QCOMPARE(left.bubble.topLeft(), QPoint(18, 18));
        QCOMPARE(left.label.x(), 29);
        // A right-side bubble ends 33 pixels from the right edge. For the 300-wide bubble that is
        // x = 500 − 300 − 33 = 167. The label inside starts at 18, while on the left side it
        // starts at 29.
        QCOMPARE(right.bubble.topLeft(), QPoint(500 - bubble.width() - 33, 18));
        QCOMPARE(right.label.x(), 18);
        // A real bubble measures its own text.
        const FeedbackBubble real(nullptr, u"x"_s.repeated(80), BubbleSide::Right, 500);
        QCOMPARE(real.bubbleGeometry().label.width(), 250);
        QCOMPARE(real.height(), real.bubbleGeometry().itemHeight);
    }

    // The maker's answer comes first, on the left, and the sent question follows on the right. A
    // second window, opened without logging in again, shows the same two bubbles.
    void conversationIsStoredAndRestored()
    {
        m_server->addAnswer(Alice, u"Hello from the maker"_s);
        open();
        login(Alice, AlicePw);
        click("feedbackButton");
        waitIdle();
        QVERIFY(popupShown("feedbackPopup"));
        // Opening the conversation hides the unread badge that the added answer had set.
        QVERIFY(w("feedbackBadge")->isHidden());
        setEdits({{"feedbackEdit", u"My question"_s}});
        click("feedbackSendButton");
        waitIdle();
        QVERIFY(edit("feedbackEdit")->text().isEmpty());
        // An empty text sends nothing.
        const qsizetype requests = m_requests->seenRequests().size();
        click("feedbackSendButton");
        QCOMPARE(m_requests->seenRequests().size(), requests);
        QCOMPARE(bubbles(), (QList<std::pair<QString, BubbleSide>>{
                                {u"Hello from the maker"_s, BubbleSide::Left}, {u"My question"_s, BubbleSide::Right}}));
        QCOMPARE(m_server->store().feedbackOf(m_aliceId).last().msg, u"My question"_s);
        m_window.reset();

        // No login follows, so the bubbles cannot come from a new download in this window.
        open();
        QCOMPARE(bubbles(), (QList<std::pair<QString, BubbleSide>>{
                                {u"Hello from the maker"_s, BubbleSide::Left}, {u"My question"_s, BubbleSide::Right}}));
    }

    // A question asked elsewhere (another computer, the web) stands before
    // its answer, and opening the conversation again adds nothing twice.
    void conversationShowsTheUsersOwnQuestion()
    {
        // The question is stored directly on the server with FromUser, as if it had been sent from
        // somewhere else. The answer is added after it.
        CloudFeedback question;
        question.uid = m_aliceId;
        question.msg = u"Asked elsewhere"_s;
        question.kind = CloudFeedback::FromUser;
        QVERIFY(m_server->store().addFeedback(question) != 0);
        QVERIFY(m_server->addAnswer(Alice, u"Answered"_s));
        open();
        login(Alice, AlicePw);
        const QList<std::pair<QString, BubbleSide>> conversation{{u"Asked elsewhere"_s, BubbleSide::Right},
                                                                 {u"Answered"_s, BubbleSide::Left}};
        // The popup is opened and closed twice. The second opening must show the same two bubbles
        // in the same order, with nothing duplicated.
        for (int opened = 0; opened < 2; ++opened) {
            click("feedbackButton");
            waitIdle();
            QVERIFY(popupShown("feedbackPopup"));
            QCOMPARE(bubbles(), conversation);
            click("feedbackCloseCross");
        }
    }

    void anonymousFeedback()
    {
        open();
        // With no text, the local check shows "Input no content!" and nothing reaches the server.
        click("anonymousFeedbackSendButton");
        QCOMPARE(lastMessage(), u"Input no content!"_s);
        QVERIFY(m_requests->seenRequests().isEmpty());
        m_window->findChild<QPlainTextEdit *>(u"anonymousFeedbackEdit"_s)->setPlainText(u"It works"_s);
        setEdits({{"contactEdit", u"me@example.org"_s}});
        click("anonymousFeedbackSendButton");
        waitIdle();
        QCOMPARE(lastMessage(),
                 u"Thank you for your support, we will solve the problem as soon as possible!"_s);
        const auto stored = m_server->store().anonymousFeedback();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().msg, u"It works"_s);
        QCOMPARE(stored.first().contact, u"me@example.org"_s);
        // The system field sent with the feedback is the window title at the time of sending.
        QCOMPARE(stored.first().system, m_window->windowTitle());
        // The boxes keep their text.
        QCOMPARE(edit("contactEdit")->text(), u"me@example.org"_s);
    }

    void stalledRequestEndsWhileTheWindowPaints()
    {
        m_server->setFault(*CloudFault::parse(u"stall"_s));
        open();
        // The clock watches the loading spinner, which repaints while a request is pending.
        PaintClock clock(w("loadingSpinner"));
        QElapsedTimer elapsed;
        elapsed.start();
        // The login is sent without waiting, so the disabled state and the paints can be observed
        // while the stalled request is pending.
        login(Alice, AlicePw, false);
        QVERIFY(!content()->isEnabled());
        // The title's box does not stand out from the title picture while
        // the window is disabled: the same colour inside its corner as beside it.
        const QImage shot = m_window->grab().toImage();
        const QRect titleRect = w("leftBarTitleLabel")->geometry().translated(
            w("leftBarTitleLabel")->parentWidget()->mapTo(m_window.get(), QPoint()));
        QCOMPARE(shot.pixelColor(titleRect.right() - 1, titleRect.top() + 1),
                 shot.pixelColor(titleRect.right() + 4, titleRect.top() + 1));
        QTRY_VERIFY_WITH_TIMEOUT(content()->isEnabled(), 5000);
        // The client's own time limit must end the stalled request in under 3 seconds.
        QVERIFY2(elapsed.elapsed() < 3000, qPrintable(QString::number(elapsed.elapsed())));
        // More than 10 paints, with no gap of 250 ms or more, show that the event loop kept
        // repainting while the request was pending.
        QVERIFY(clock.frames() > 10);
        QVERIFY2(clock.longestGap() < 250, qPrintable(QString::number(clock.longestGap())));
        QCOMPARE(m_dialogs->messages(),
                 QStringList{u"Login failed: the cloud server did not answer in time."_s});
    }

private:
    CloudDevice serverDevice(const QString &mac) const
    {
        // The store is keyed by MacAddress::compact of the dashed MAC. A miss returns a default
        // CloudDevice, so callers see empty fields and uid 0 and do not need to handle an empty
        // optional.
        return m_server->store().device(MacAddress::compact(mac)).value_or(CloudDevice{});
    }
    // A missing account returns a default CloudAccount, so its fields compare as empty.
    CloudAccount serverAccount(const QString &account) const
    {
        return m_server->store().account(account).value_or(CloudAccount{});
    }
    void ShowPopupByLink() { click("registerLink"); }
    // The shared _data function for tests that run once over http and once over https. Each test
    // reads the "tls" column itself and calls serveOverTls when it is set.
    static void plainAndTls()
    {
        QTest::addColumn<bool>("tls");
        QTest::newRow("http") << false;
        QTest::newRow("https") << true;
    }
    // A new server, with TLS after serveOverTls(), and alice's account.
    void startServer(quint16 relayPort = 0)
    {
        // The log refers to the server it was built on, so it is dropped before m_server is
        // replaced. Otherwise it would outlive the old server.
        m_requests.reset();
        m_server = std::make_unique<CloudServer>();
        m_requests = std::make_unique<CloudRequestLog>(*m_server);
        // TLS is applied before listen, so that baseUrl reports https from the start.
        if (m_tls)
            m_server->setTls(m_serverTls);
        QVERIFY(m_server->listen(QHostAddress::LocalHost, 0));
        // A relayPort of 0 lets the system choose a port. A restart passes the old port instead,
        // so that rows already pointing at it find the new relay.
        QVERIFY(m_server->listenRelay(QHostAddress::LocalHost, relayPort));
        // addAccount returns the new id, and a positive id means success. The id is kept for store
        // lookups by uid.
        m_aliceId = m_server->addAccount(Alice, AlicePw);
        QVERIFY(m_aliceId > 0);
    }
    // The server anew with TLS; the window trusts its certificate when `trusted`.
    void serveOverTls(bool trusted = true)
    {
        // m_tls must be set before startServer runs, since that function reads it. It also stays
        // set for any later restart within the same test.
        m_tls = true;
        if (trusted)
            m_trust.emplace(m_certificate.certificate());
        startServer();
        QVERIFY(m_server->baseUrl().startsWith(u"https://"_s));
    }
    // Counts the logged requests whose path contains "productlist". Comparing two counts shows
    // whether a page visit fetched the products again.
    int productListRequests() const
    {
        int n = 0;
        for (const CloudSeenRequest &seen : m_requests->seenRequests())
            n += seen.path.contains("productlist") ? 1 : 0;
        return n;
    }
    QString iniPath() const { return m_dir.filePath(u"program.ini"_s); }
    static QString storedDevice(const QString &mac, int n = 0, const QString &name = u"Dev"_s)
    {
        return u"[Device%1]\nName=%2\nMAC=%3\nIP=0.0.0.0\nPort=0\nType=1\nCtrlByte=6\n"_s.arg(n).arg(name, mac);
    }
    // The file holds a [System] section with a free UDP port, the current server's relay port and
    // base URL, and the device count. extra is appended after these, so device sections go at the
    // end. m_server must exist, and the devices argument must match the number of sections in
    // extra.
    void writeIni(const QString &extra = u"Cloud=1\n"_s, int devices = 0)
    {
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The .arg calls run in order: the scan port, the relay port, the URL, the device count,
        // then the extra text.
        file.write(u"[System]\nLanguage=0\nUDPSCanPort=%1\nTCPRemotePort=%2\nCloudURL=%3\nDevListCount=%4\n%5"_s
                       .arg(freeUdpPort())
                       .arg(m_server->relayPort())
                       .arg(m_server->baseUrl())
                       .arg(devices)
                       .arg(extra)
                       .toUtf8());
    }
    void open()
    {
        // cleanup deletes the ini, so the first open() in a test writes the default with Cloud=1.
        // A test that wrote its own file keeps it, and so does a second window opened in the same
        // test.
        if (!QFile::exists(iniPath()))
            writeIni();
        m_ini = std::make_unique<SettingsFile>(iniPath());
        // A free router UDP port is chosen for each window, so a new window does not collide with
        // the port a previous one used.
        Ports::routerUdp = freeUdpPort();
        m_window = std::make_unique<MainWindow>(*m_ini, u"127.0.0.1"_s);
        m_window->show();
        // Dialogs shown while the window was being built are cleared, so each check starts from
        // what the test's own actions caused.
        m_dialogs->clearShown();
    }
    // A simulated device of Alice's, reached through the server's relay.
    bool addRelayedSimDevice()
    {
        // The simulator gets one device with default settings. If adding it fails, the caller's
        // QVERIFY stops the test before anything is added on the server.
        m_sim = std::make_unique<SimServer>();
        if (!m_sim->addDevice(SimDeviceConfig()))
            return false;
        ownRelayedSimDevice();
        return true;
    }
    // Alice owns the simulated device, and the server's relay reaches it.
    void ownRelayedSimDevice()
    {
        // The device password given to the server is the default simulator device's password, so a
        // login through the relay is accepted.
        addOwnedDevice(QLatin1String(SimMac), SimDeviceConfig().password, u"Remote one"_s);
        m_server->addRelayDevice(QHostAddress::LocalHost, m_sim->tcpPort(0), QLatin1String(SimMac));
    }
    void addOwnedDevice(const QString &mac, const QString &pass, const QString &name)
    {
        QVERIFY(m_server->addDevice(mac, pass, name));
        QVERIFY(m_server->activateDevice(mac, Alice));
    }
    // The User page is opened only when it is hidden, since clicking its tab again is not needed.
    // With wait set to false, the caller can observe the window while the reply is still pending.
    void login(const QString &account, const QString &password, bool wait = true)
    {
        if (w("userPage")->isHidden())
            click("userTab");
        setEdits({{"loginAccountEdit", account}, {"loginPasswordEdit", password}});
        click("loginButton");
        if (wait)
            waitIdle();
    }
    // The content area's enabled state is the window's sign that no exchange is pending. QTRY
    // polls it using the test framework's default time limit.
    void waitIdle() { QTRY_VERIFY(content()->isEnabled()); }
    // Each call reads the file from disk again, so the checks see what the window wrote, not any
    // copy it holds in memory.
    std::unique_ptr<SettingsFile> storedSettings() const
    {
        auto ini = std::make_unique<SettingsFile>(iniPath());
        ini->load();
        return ini;
    }
    // The probe listens on a port the system chooses and is destroyed on return. The returned port
    // had no other listener a moment ago, so a connection to it is refused.
    static quint16 closedTcpPort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        return probe.serverPort();
    }
    RememberedLogin storedLogin() const
    {
        SettingsFile ini(iniPath());
        ini.load();
        return ini.rememberedLogin();
    }
    // Each item of feedbackList is read as a FeedbackBubble, and its text and side are returned in
    // list order.
    QList<std::pair<QString, BubbleSide>> bubbles() const
    {
        auto *list = m_window->findChild<QListWidget *>(u"feedbackList"_s);
        QList<std::pair<QString, BubbleSide>> out;
        for (int i = 0; i < list->count(); ++i) {
            auto *bubble = qobject_cast<FeedbackBubble *>(list->itemWidget(list->item(i)));
            out.append({bubble->text(), bubble->side()});
        }
        return out;
    }
    // Not the picture of the device's type (all test devices are of type 1).
    static bool hasOwnPicture(const AccountDeviceCell *c)
    {
        // A null picture does not count as its own picture, and neither does a picture equal to
        // the type-1 skin image.
        return !c->picture().isNull()
            && c->picture().toImage() != Skin::pixmap(u"Device_Type1"_s).toImage();
    }
    // Returns the custom widget placed in item i. The result is null when the item has no widget
    // yet, which is why the tests wait on it with QTRY.
    static AccountDeviceCell *cell(QListWidget *list, int i)
    {
        return qobject_cast<AccountDeviceCell *>(list->itemWidget(list->item(i)));
    }
    bool popupShown(const char *name) const { return !w(name)->isHidden(); }
    // Returns the most recent message from the fake dialogs, or an empty string if none was shown.
    QString lastMessage() const
    {
        const QStringList shown = m_dialogs->messages();
        return shown.isEmpty() ? QString() : shown.last();
    }
    QString title() const { return label("leftBarTitleLabel")->text(); }
    QWidget *content() const { return w("content"); }
    DeviceListView *devList() const { return m_window->findChild<DeviceListView *>(); }
    // All control lookups go by object name anywhere under the window. A missing name returns
    // null.
    QWidget *w(const char *name) const { return m_window->findChild<QWidget *>(QLatin1String(name)); }
    QLabel *label(const char *name) const { return m_window->findChild<QLabel *>(QLatin1String(name)); }
    QLineEdit *edit(const char *name) const
    {
        return m_window->findChild<QLineEdit *>(QLatin1String(name));
    }
    // Each box is looked up by name and filled in turn. A name that does not match a QLineEdit
    // fails the test with that name, instead of crashing on a null pointer.
    void setEdits(const QList<std::pair<const char *, QString>> &values)
    {
        for (const auto &[name, value] : values) {
            QLineEdit *box = edit(name);
            QVERIFY2(box, name);
            box->setText(value);
        }
    }
    // A press and release delivered to the control itself, wherever the
    // page that holds it is in its slide.
    void click(const char *name)
    {
        QWidget *target = w(name);
        QVERIFY2(target, name);
        press(target);
    }
    // The press carries LeftButton as the held button and the release carries none, as in a real
    // click. sendEvent delivers both synchronously, so the click's slot has run by the time press
    // returns.
    static void press(QWidget *target)
    {
        // The point is the centre of the target in its own coordinates, and its global position is
        // derived from that point.
        const QPointF at = target->rect().center();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(target, &event);
        }
    }

    // The temporary directory is shared by all tests. It holds the ini and the picture files, and
    // cleanup removes what a test leaves behind.
    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    QSslConfiguration m_serverTls;
    bool m_tls = false;
    // While this optional holds a CertificateTrust, the test certificate is trusted. Resetting it
    // withdraws the trust, as the untrusted-server test relies on.
    std::optional<CertificateTrust> m_trust;
    // alice's id on the current server, set again by every startServer.
    qint64 m_aliceId = 0;
    std::unique_ptr<FakeDialogs> m_dialogs;
    // The unique pointers are destroyed in cleanup in the reverse order of their dependencies. In
    // the "down" rows and in the restart test, m_server is null until startServer runs again.
    std::unique_ptr<CloudServer> m_server;
    std::unique_ptr<CloudRequestLog> m_requests;
    std::unique_ptr<SimServer> m_sim;
    std::unique_ptr<SettingsFile> m_ini;
    std::unique_ptr<MainWindow> m_window;
};

QTEST_MAIN(tst_MainWindowCloud)
#include "tst_mainwindow_cloud.moc"
