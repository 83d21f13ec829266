// program.ini: defaults, loading damaged or hand-edited files, saving, atomic
// writes, and where the files live.
#include "PC1_128_Text.h"
#include "untIni.h"
#include "untPaths.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

TIniDev device(const QString &name, const QString &password = u"pw"_s)
{
    TIniDev dev;
    dev.Name = name;
    dev.MAC = u"0A-1B-2C-3D-4E-5F"_s;
    dev.IP = u"10.77.0.2"_s;
    dev.Port = 8900;
    dev.DevPassword = password;
    dev.DevType = 1;
    dev.CtrlByte = 6;
    dev.Activation = true;
    dev.DevParam.LockArr = {true, false, true};
    dev.DevParam.TouchMode = false;
    return dev;
}

// The record a device section with no keys at all reads as.
TIniDev defaultDevice()
{
    TIniDev dev;
    dev.MAC = u"FF FF FF FF FF FF"_s;
    dev.IP = u"0.0.0.0"_s;
    dev.Port = 8899;
    dev.DevPassword = DefDevPassword;
    return dev;
}

QByteArray enc(const QString &plain)
{
    return SettingsEncrypt(plain).toLatin1();
}

} // namespace

class TestIni : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstStartDefaults();
    void loadDevices_data();
    void loadDevices();
    void hugeListCountsAreBounded();
    void ports_data();
    void ports();
    void rememberedLogin_data();
    void rememberedLogin();
    void saveLogin_data();
    void saveLogin();
    void saveDevicesRoundTrip();
    void deviceKeysInOrder();
    void shrinkingListKeepsOldSections();
    void longRunOfSaves();
    void emptyDeviceListStaysEmpty();
    void feedbackRoundTripAndEmptyWritesNothing();
    void blockEndLineCannotInject();
    void awkwardValuesRoundTrip_data();
    void awkwardValuesRoundTrip();
    void chineseCodePageFileLoads();
    void otherKeysSurviveSaves();
    void failedSaveKeepsOldFile();
    void readOnlyFolderKeepsOldFile();
    void deviceImage();
    void locationRule();
    void fileHelpers();

private:
    QString iniPath() const { return m_dir->path() + u"/program.ini"_s; }
    // A fresh instance over iniPath(), loaded.
    std::unique_ptr<TIniFile> loaded() const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestIni::initTestCase()
{
    SetMachineKey("0A1B2C3D4E5F0000");
}

void TestIni::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    SetAppDataDir(m_dir->path());
    TCPLANPort = 8899;
    TCPRemotePort = 8900;
    UDPSCanPort = 1901;
    LoginAccount = {};
    LoginPassword = {};
}

void TestIni::cleanup()
{
    SetAppDataDir({});
    m_dir.reset();
}

std::unique_ptr<TIniFile> TestIni::loaded() const
{
    auto ini = std::make_unique<TIniFile>(iniPath());
    ini->Load();
    return ini;
}

void TestIni::firstStartDefaults()
{
    QCOMPARE(TIniFile::DefaultPath(), iniPath());
    const auto ini = loaded();
    QVERIFY(ini->LangFlag());
    QCOMPARE(TCPLANPort, 8899);
    QCOMPARE(TCPRemotePort, 8900);
    QCOMPARE(UDPSCanPort, 1901);
    const TIniLogin login = ini->LoadedLogin();
    QVERIFY(!login.RemPss && !login.AutoLog);
    QVERIFY(login.Account.isEmpty() && login.Password.isEmpty());
    QVERIFY(ini->LoadedDevs().isEmpty());
    QVERIFY(ini->LoadedFeedMsgs().isEmpty());
    QVERIFY(ini->ReadLockPassword().isEmpty());
    QCOMPARE(ini->CloudURL(), TIniFile::DefaultCloudURL());
    QVERIFY(QFileInfo(m_dir->path() + u"/devimg"_s).isDir());
    QVERIFY(!QFile::exists(iniPath())); // loading alone writes nothing
}

void TestIni::loadDevices_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<TIniDevs>("expected");

    TIniDev first = device(u"Lamp"_s);
    const QByteArray firstSection = "[Device0]\nName=Lamp\nMAC=0A-1B-2C-3D-4E-5F\nIP=10.77.0.2\n"
                                    "Port=8900\nDevPassword=" + enc(u"pw"_s)
        + "\nType=1\nCtrlByte=6\nActivation=1\nOutCount=3\nOutLock0=1\nOutLock1=0\n"
          "OutLock2=1\nTouchMode=0\n";

    QTest::newRow("full section") << "[System]\nDevListCount=1\n" + firstSection
                                  << TIniDevs{first};
    QTest::newRow("count larger than the sections present")
        << "[System]\nDevListCount=2\n" + firstSection << TIniDevs{first, defaultDevice()};
    QTest::newRow("names in any letter case")
        << QByteArray("[SYSTEM]\ndevlistcount=1\n[device0]\nNAME=Lamp\n")
        << TIniDevs{[] { TIniDev d = defaultDevice(); d.Name = u"Lamp"_s; return d; }()};

    TIniDev gap = defaultDevice();
    gap.DevParam.LockArr = {true, false, true};
    QTest::newRow("lock key missing in the middle")
        << QByteArray("[System]\nDevListCount=1\n[Device0]\nOutCount=3\nOutLock0=1\nOutLock2=7\n")
        << TIniDevs{gap};

    TIniDev odd = defaultDevice();
    odd.DevType = 1;     // 257 keeps its low 8 bits
    odd.CtrlByte = 255;  // so does -1
    odd.Activation = true;
    odd.DevPassword.clear(); // present but empty: no password
    QTest::newRow("bytes keep low 8 bits, bad numbers read as defaults")
        << QByteArray("[System]\nDevListCount=1\n[Device0]\nType=257\nCtrlByte=-1\nActivation=2\n"
                      "Port=lots\nDevPassword=\nOutCount=x\nTouchMode=\n")
        << TIniDevs{odd};
    QTest::newRow("negative count") << QByteArray("[System]\nDevListCount=-3\n[Device0]\nName=A\n")
                                    << TIniDevs{};
    QTest::newRow("unparsable count") << QByteArray("[System]\nDevListCount=two\n") << TIniDevs{};
    TIniDev manyOuts = defaultDevice();
    manyOuts.DevParam.LockArr = TBools(TIniFile::MaxOutCount, false);
    QTest::newRow("huge OutCount is bounded")
        << QByteArray("[System]\nDevListCount=1\n[Device0]\nOutCount=2000000000\n")
        << TIniDevs{manyOuts};
}

void TestIni::loadDevices()
{
    QFETCH(QByteArray, ini);
    QFETCH(TIniDevs, expected);
    writeAll(iniPath(), ini);
    QCOMPARE(loaded()->LoadedDevs(), expected);
}

void TestIni::hugeListCountsAreBounded()
{
    writeAll(iniPath(), "[System]\nDevListCount=2147483647\nFeedListCount=2147483647\n");
    const auto ini = loaded();
    QCOMPARE(ini->LoadedDevs().size(), TIniFile::MaxListCount);
    QCOMPARE(ini->LoadedFeedMsgs().size(), TIniFile::MaxListCount);
    QCOMPARE(ini->LoadedDevs().last(), defaultDevice());
}

void TestIni::ports_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("lan");
    QTest::addColumn<int>("remote");
    QTest::addColumn<int>("udp");
    QTest::newRow("edited") << QByteArray("[System]\nTCPLANPort=18899\nTCPRemotePort= 18900 \nUDPSCanPort=11901\n")
                            << 18899 << 18900 << 11901;
    QTest::newRow("not ports") << QByteArray("[System]\nTCPLANPort=0\nTCPRemotePort=70000\nUDPSCanPort=abc\n")
                               << 8899 << 8900 << 1901;
}

void TestIni::ports()
{
    QFETCH(QByteArray, ini);
    writeAll(iniPath(), ini);
    const auto settings = loaded();
    QTEST(int(TCPLANPort), "lan");
    QTEST(int(TCPRemotePort), "remote");
    QTEST(int(UDPSCanPort), "udp");
    // The ports are read, never written: saves leave the edited lines alone.
    QVERIFY(settings->SaveLanguage(false));
    QVERIFY(settings->SaveDevices({device(u"A"_s)}));
    const QByteArray file = readAll(iniPath());
    for (const QByteArray &line : ini.split('\n'))
        QVERIFY2(file.contains(QByteArray(line).replace(' ', "")), line.constData());
}

void TestIni::rememberedLogin_data()
{
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<bool>("read");
    QTest::newRow("remember") << QByteArray("RemPss=1\nAutoLog=0\n") << true;
    QTest::newRow("auto login") << QByteArray("RemPss=0\nAutoLog=1\n") << true;
    QTest::newRow("neither") << QByteArray("RemPss=0\nAutoLog=0\n") << false;
}

void TestIni::rememberedLogin()
{
    QFETCH(QByteArray, flags);
    QFETCH(bool, read);
    writeAll(iniPath(), "[System]\n" + flags + "UserName=" + enc(u"alice"_s) + "\nPassword="
                            + enc(u"secret12"_s) + "\n");
    const TIniLogin login = loaded()->LoadedLogin();
    QCOMPARE(login.Account, read ? u"alice"_s : QString());
    QCOMPARE(login.Password, read ? u"secret12"_s : QString());
    QCOMPARE(UTF8BufToStr(bytesOf(LoginAccount)), read ? u"alice"_s : QString());
    QCOMPARE(UTF8BufToStr(bytesOf(LoginPassword)), read ? u"secret12"_s : QString());
}

void TestIni::saveLogin_data()
{
    QTest::addColumn<bool>("remPss");
    QTest::addColumn<bool>("autoLog");
    QTest::newRow("both cleared") << false << false;
    QTest::newRow("remember") << true << false;
    QTest::newRow("auto login") << false << true;
}

void TestIni::saveLogin()
{
    QFETCH(bool, remPss);
    QFETCH(bool, autoLog);
    SetAccountBufs("bob", "pass");
    TIniFile ini(iniPath());
    QVERIFY(ini.SaveLogin(remPss, autoLog));
    const QByteArray file = readAll(iniPath());
    const bool remembered = remPss || autoLog;
    QCOMPARE(file.contains("UserName=\n"), !remembered);
    QCOMPARE(file.contains("Password=\n"), !remembered);
    QVERIFY(!file.contains("bob")); // never in plain text

    LoginAccount = {};
    LoginPassword = {};
    const TIniLogin login = loaded()->LoadedLogin();
    QCOMPARE(login.RemPss, remPss);
    QCOMPARE(login.AutoLog, autoLog);
    QCOMPARE(login.Account, remembered ? u"bob"_s : QString());
    QCOMPARE(login.Password, remembered ? u"pass"_s : QString());
}

void TestIni::saveDevicesRoundTrip()
{
    TIniDev plain = device(u"Pump"_s);
    TIniDev noPassword = device(u"Gate"_s, QString());
    noPassword.DevParam.LockArr = {};
    noPassword.Port = 0;
    noPassword.IP.clear();
    TIniFile ini(iniPath());
    QVERIFY(ini.SaveDevices({plain, noPassword}));

    const QByteArray file = readAll(iniPath());
    QVERIFY(file.contains("DevPassword=" + enc(DefDevPassword) + "\n"));
    QVERIFY(!file.contains("velto"));

    TIniDev expectedNoPassword = noPassword;
    expectedNoPassword.DevPassword = DefDevPassword;
    QCOMPARE(loaded()->LoadedDevs(), (TIniDevs{plain, expectedNoPassword}));
}

void TestIni::deviceKeysInOrder()
{
    // A hand-edited section in another order is rewritten in the documented one.
    writeAll(iniPath(), "[Device0]\nTouchMode=1\nOutLock5=1\nName=old\nStray=1\n");
    TIniFile ini(iniPath());
    ini.Load();
    TIniDev dev = device(u"A"_s);
    dev.DevParam.LockArr = {true, false};
    QVERIFY(ini.SaveDevices({dev}));
    const QByteArray file = readAll(iniPath());
    const QByteArray section = file.mid(file.indexOf("[Device0]"));
    const QByteArray expected = "[Device0]\nName=A\nMAC=0A-1B-2C-3D-4E-5F\nIP=10.77.0.2\nPort=8900\n"
                                "DevPassword=" + enc(u"pw"_s)
        + "\nType=1\nCtrlByte=6\nActivation=1\nOutCount=2\nOutLock0=1\nOutLock1=0\nTouchMode=0\n";
    QCOMPARE(section.left(expected.size()), expected);
}

void TestIni::shrinkingListKeepsOldSections()
{
    TIniFile ini(iniPath());
    QVERIFY(ini.SaveDevices({device(u"A"_s), device(u"B"_s), device(u"C"_s)}));
    QVERIFY(ini.SaveDevices({device(u"Z"_s)}));
    const QByteArray file = readAll(iniPath());
    QVERIFY(file.contains("DevListCount=1\n"));
    QVERIFY(file.contains("[Device1]") && file.contains("[Device2]"));
    QCOMPARE(loaded()->LoadedDevs(), TIniDevs{device(u"Z"_s)});
}

void TestIni::longRunOfSaves()
{
    // Enough saves for the document to re-read itself in between: nothing
    // written before or after may be lost or mixed up.
    TIniFile ini(iniPath());
    ini.Load();
    QVERIFY(ini.WriteLockPassword(u"1234"_s));
    TIniDevs devs;
    for (int n = 0; n < 300; ++n)
        devs.append(device(u"D%1"_s.arg(n)));
    for (int round = 0; round < 3; ++round) {
        devs[round].Name = u"renamed"_s;
        devs[round].DevParam.LockArr.append(true); // its section is rewritten
        QVERIFY(ini.SaveDevices(devs));
    }
    QCOMPARE(ini.ReadLockPassword(), u"1234"_s);
    const auto again = loaded();
    QCOMPARE(again->LoadedDevs(), devs);
    QCOMPARE(again->ReadLockPassword(), u"1234"_s);
}

void TestIni::emptyDeviceListStaysEmpty()
{
    // Removing the last device must not bring the old list back at the next start.
    TIniFile ini(iniPath());
    QVERIFY(ini.SaveDevices({device(u"A"_s), device(u"B"_s)}));
    QVERIFY(ini.SaveDevices({}));
    QVERIFY(readAll(iniPath()).contains("DevListCount=0\n"));
    QVERIFY(loaded()->LoadedDevs().isEmpty());
}

void TestIni::feedbackRoundTripAndEmptyWritesNothing()
{
    const TFeedMsgs msgs{{true, u"Hello, \"support\" = 你好"_s}, {false, u"line one\nline two"_s}};
    TIniFile ini(iniPath());
    QVERIFY(ini.SaveFeedback(msgs));
    const QByteArray before = readAll(iniPath());
    QVERIFY(ini.SaveFeedback({}));
    QCOMPARE(readAll(iniPath()), before);
    QCOMPARE(loaded()->LoadedFeedMsgs(), msgs);
}

void TestIni::blockEndLineCannotInject()
{
    // A multi-line value holding the block's end line must not end the block
    // early and turn the rest of the text into entries.
    const QString text = u"a\nEND_OF_TEXT\n[System]\nLock=evil\nDevListCount=9"_s;
    TIniFile ini(iniPath());
    QVERIFY(ini.SaveFeedback({{false, text}}));
    const auto again = loaded();
    QVERIFY(again->ReadLockPassword().isEmpty());
    QVERIFY(again->LoadedDevs().isEmpty());
    QCOMPARE(again->LoadedFeedMsgs().value(0).Msg,
             u"a\n END_OF_TEXT\n[System]\nLock=evil\nDevListCount=9"_s);
}

void TestIni::awkwardValuesRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("comma") << u"a,b,c"_s;
    QTest::newRow("equals") << u"key=value"_s;
    QTest::newRow("quotes") << u"\"quoted\""_s;
    QTest::newRow("one quote") << u"\"half"_s;
    QTest::newRow("Chinese") << u"客厅灯 一号"_s;
    QTest::newRow("leading blanks") << u"  lead"_s;
    QTest::newRow("trailing blanks") << u"trail  "_s;
    QTest::newRow("comment characters") << u";#[Device0]"_s;
    QTest::newRow("block marker") << u"<<<END_OF_TEXT"_s;
    QTest::newRow("line breaks") << u"first\n[Device0]\nName=injected"_s;
}

void TestIni::awkwardValuesRoundTrip()
{
    QFETCH(QString, value);
    TIniFile ini(iniPath());
    QVERIFY(ini.WriteLockPassword(value));
    QVERIFY(ini.SaveDevices({device(value, value)}));
    QCOMPARE(ini.ReadLockPassword(), value);

    const auto again = loaded();
    QCOMPARE(again->ReadLockPassword(), value);
    QCOMPARE(again->LoadedDevs(), TIniDevs{device(value, value)});
    QCOMPARE(again->LoadedDevs().size(), 1);
}

void TestIni::chineseCodePageFileLoads()
{
    QStringEncoder gb18030("GB18030");
    QVERIFY(gb18030.isValid());
    const QByteArray bytes = gb18030.encode(u"[System]\nLanguage=0\nDevListCount=1\n[Device0]\nName=客厅\n"_s);
    QVERIFY(QString(QStringDecoder(QStringDecoder::Utf8).decode(bytes)).contains(QChar::ReplacementCharacter));
    writeAll(iniPath(), bytes);
    const auto ini = loaded();
    QVERIFY(!ini->LangFlag());
    QCOMPARE(ini->LoadedDevs().value(0).Name, u"客厅"_s);

    // The next save writes UTF-8.
    QVERIFY(ini->SaveLanguage(false));
    QVERIFY(readAll(iniPath()).contains(u"Name=客厅"_s.toUtf8()));
}

void TestIni::otherKeysSurviveSaves()
{
    writeAll(iniPath(), "\xEF\xBB\xBF[System]\nCloudURL=http://127.0.0.1:9000\nTCPLANPort=18899\n"
                        "Lock=1234\n[Extra]\nKeep=me\n");
    const auto ini = loaded();
    QCOMPARE(ini->CloudURL(), u"http://127.0.0.1:9000"_s);
    QCOMPARE(ini->ReadLockPassword(), u"1234"_s);
    QVERIFY(ini->WriteLockPassword(QString()));
    QVERIFY(ini->SaveLanguage(false));
    QVERIFY(ini->SaveDevices({device(u"A"_s)}));

    const auto again = loaded();
    QVERIFY(again->ReadLockPassword().isEmpty());
    QVERIFY(!again->LangFlag());
    QCOMPARE(again->CloudURL(), u"http://127.0.0.1:9000"_s);
    QCOMPARE(TCPLANPort, 18899);
    QVERIFY(readAll(iniPath()).contains("[Extra]\nKeep=me\n"));
}

void TestIni::failedSaveKeepsOldFile()
{
    // A file-size limit makes every write past it fail, as a full disk does,
    // and holds even for root.
    TIniFile ini(iniPath());
    QVERIFY(ini.SaveDevices({device(u"A"_s)}));
    const QByteArray before = readAll(iniPath());

    rlimit old{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = old;
    tight.rlim_cur = 64;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &tight), 0);
    const bool saved = ini.SaveDevices({device(u"A"_s), device(u"B"_s), device(u"C"_s)});
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!saved);
    QCOMPARE(readAll(iniPath()), before);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{u"program.ini"_s});
    // Once the disk has room again the next save writes everything.
    QVERIFY(ini.SaveLanguage(true));
    QCOMPARE(loaded()->LoadedDevs().size(), 3);
}

void TestIni::readOnlyFolderKeepsOldFile()
{
    if (geteuid() == 0)
        QSKIP("root writes into read-only folders; failedSaveKeepsOldFile covers the failure");
    TIniFile ini(iniPath());
    QVERIFY(ini.WriteLockPassword(u"old"_s));
    const QByteArray before = readAll(iniPath());
    QFile::Permissions perms = QFile::permissions(m_dir->path());
    QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::ExeOwner));
    const bool saved = ini.WriteLockPassword(u"new"_s);
    QFile::setPermissions(m_dir->path(), perms);
    QVERIFY(!saved);
    QCOMPARE(readAll(iniPath()), before);
}

void TestIni::deviceImage()
{
    TIniFile ini(iniPath());
    const QByteArray jpeg("\xFF\xD8\xFF\xE0 not really a picture \xFF\xD9", 28);
    QVERIFY(ini.SaveDevImage(u"0A-1B-2C-3D-4E-5F"_s, jpeg));
    QVERIFY(ini.SaveDevImage(u"0A-1B-2C-3D-4E-5F"_s, jpeg + jpeg)); // replaces
    QCOMPARE(readAll(m_dir->path() + u"/devimg/0A-1B-2C-3D-4E-5F.jpg"_s), jpeg + jpeg);
    for (const QString &bad : {u"../escape"_s, u"a/b"_s, u"..\\x"_s, u".."_s, QString()})
        QVERIFY2(!ini.SaveDevImage(bad, jpeg), qPrintable(bad));
    QVERIFY(!QFile::exists(m_dir->path() + u"/escape.jpg"_s));
}

void TestIni::locationRule()
{
    const QString exeDir = m_dir->path() + u"/bin"_s;
    const QString fallback = m_dir->path() + u"/config/Tavorin"_s;
    QVERIFY(QDir().mkpath(exeDir));
    QCOMPARE(ChooseAppDataDir(exeDir, fallback), exeDir);
    QVERIFY(QDir(exeDir).entryList(QDir::Files | QDir::Hidden).isEmpty()); // probe cleaned up

    // A folder where nothing can be created, whoever runs the program.
    writeAll(m_dir->path() + u"/file"_s, "x");
    QCOMPARE(ChooseAppDataDir(m_dir->path() + u"/file/bin"_s, fallback), fallback);
    QVERIFY(QFileInfo(fallback).isDir());

    // An installed copy keeps its settings per user even where its folder is writable.
    const QString prefix = m_dir->path() + u"/usr"_s;
    QVERIFY(QDir().mkpath(prefix + u"/bin"_s));
    QVERIFY(QDir().mkpath(prefix + u"/share/applications"_s));
    QCOMPARE(ChooseAppDataDir(prefix + u"/bin"_s, fallback), prefix + u"/bin"_s);
    writeAll(prefix + u"/share/applications/org.tavorin.Tavorin.desktop"_s, "[Desktop Entry]\n");
    QCOMPARE(ChooseAppDataDir(prefix + u"/bin"_s, fallback), fallback);

    // The test's own folder (the build folder) is writable: the portable layout.
    QCOMPARE(AppDataDir(), m_dir->path());
    SetAppDataDir({});
    QCOMPARE(AppDataDir(), QCoreApplication::applicationDirPath());
}

void TestIni::fileHelpers()
{
    QCOMPARE(DevImgDir(), m_dir->path() + u"/devimg"_s);
    QVERIFY(QFileInfo(DevImgDir()).isDir());
    QCOMPARE(DevImgFile(u"AA"_s), m_dir->path() + u"/devimg/AA.jpg"_s);
    const QString nested = m_dir->path() + u"/a/b/c"_s;
    QCOMPARE(ForceDir(nested), nested);
    QVERIFY(QFileInfo(nested).isDir());
    writeAll(m_dir->path() + u"/f.jpg"_s, "x");
    QCOMPARE(ExistingFile(m_dir->path() + u"/f.jpg"_s), m_dir->path() + u"/f.jpg"_s);
    QCOMPARE(ExistingFile(m_dir->path() + u"/missing.jpg"_s), QString());
    QCOMPARE(ExistingFile(nested), QString()); // a folder is not a file
}

QTEST_GUILESS_MAIN(TestIni)
#include "tst_ini.moc"
