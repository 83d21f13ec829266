// program.ini: defaults, loading damaged or hand-edited files, saving, atomic
// writes, and where the files live.
#include "PC1_128_Text.h"
#include "untIni.h"
#include "untPaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A missing or unreadable file gives an empty array, so a file never written compares as empty.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the bytes exactly as given, with no encoding or line-end change, replacing any earlier
// content. Tests use it to plant hand-edited or damaged files.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Every field is set away from its default, three lock flags among them, so a round trip that
// loses any field fails the comparison.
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
    // Any field not set here keeps TIniDev's own default.
    TIniDev dev;
    dev.MAC = u"FF FF FF FF FF FF"_s;
    dev.IP = u"0.0.0.0"_s;
    dev.Port = 8899;
    dev.DevPassword = DefDevPassword;
    return dev;
}

QByteArray enc(const QString &plain)
{
    // The stored form of a secret under the machine key set at that moment. initTestCase fixes
    // that key, so these strings do not depend on the computer.
    return SettingsEncrypt(plain).toLatin1();
}

// A list long enough that a save takes a while; `tag` tells two apart.
TIniDevs killRoundDevices(char tag)
{
    // 300 devices make a save long enough for killedMidSaveLeavesOldOrNew to stop it midway. The
    // tag letter starts each name, so the A and B lists produce different files.
    TIniDevs devs;
    for (int n = 0; n < 300; ++n)
        devs.append(device(u"%1 device %2"_s.arg(QLatin1Char(tag)).arg(n)));
    return devs;
}

} // namespace

// Each test gets a fresh temporary folder as the program's data folder, so program.ini is absent
// at the start unless the test writes it.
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
    void awkwardValuesRoundTrip_data();
    void awkwardValuesRoundTrip();
    void storedForm_data();
    void storedForm();
    void handEditedFileSurvivesSaves_data();
    void handEditedFileSurvivesSaves();
    void rememberedLoginKeepsBytes_data();
    void rememberedLoginKeepsBytes();
    void chineseCodePageFileLoads();
    void otherKeysSurviveSaves();
    void saveBeforeLoadKeepsTheFile();
    void failedSaveKeepsOldFile();
    void readOnlyFolderKeepsOldFile();
    void fullDiskKeepsOldFile();
    void killedMidSaveLeavesOldOrNew();
    void keyChangeKeepsStoredSecrets();
    void deviceImage();
    void locationRule();
    void fileHelpers();

private:
    // The file lives in the per-test folder that init() sets as the data folder;
    // TIniFile::DefaultPath() must return this same path.
    QString iniPath() const { return m_dir->path() + u"/program.ini"_s; }
    // Runs this program in its own mount namespace after `mount` (sh, with
    // the folder as $1), in one of the child modes below, and expects 0.
    void runChild(const QString &mount, const QString &mode);
    // A fresh instance over iniPath(), loaded.
    std::unique_ptr<TIniFile> loaded() const;

    // Replaced in init() and dropped in cleanup(), which removes the folder and everything a test
    // left in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestIni::initTestCase()
{
    // A fixed machine key, set once before all tests, so enc() and the stored files are the same
    // on every computer.
    SetMachineKey("0A1B2C3D4E5F0000");
}

// The computer's key changed (another adapter came first): the stored
// passwords are unknown, never deciphered into garbage and written back, and
// they stay in the file until new ones are given, so the old key reads them.
void TestIni::keyChangeKeepsStoredSecrets()
{
    // Kept so the usual key can be put back before the final checks.
    const QByteArray firstKey = MachineKey();
    // SaveLogin writes what the global login buffers hold, and this call fills them.
    SetAccountBufs("alice", "secret");
    {
        TIniFile ini(iniPath());
        QVERIFY(ini.SaveDevices({device(u"Pump"_s), device(u"Gate"_s)}));
        QVERIFY(ini.SaveLogin(true, false));
    }
    // A different key from here on: nothing stored so far can be deciphered.
    SetMachineKey("FFFFFFFFFFFF0000");
    // Cleared so that only a successful load could fill them again.
    LoginAccount = {};
    LoginPassword = {};
    {
        auto ini = loaded();
        TIniDevs devs = ini->LoadedDevs();
        QCOMPARE(devs.size(), 2);
        // Each device comes back with no password, but its stored text is kept in SealedPassword
        // for the next save.
        for (const TIniDev &dev : std::as_const(devs)) {
            QCOMPARE(dev.DevPassword, QString());
            QVERIFY(!dev.SealedPassword.isEmpty());
        }
        // The remembered login is unreadable too: both fields come back empty and the global
        // buffer stays untouched.
        QCOMPARE(ini->LoadedLogin().Account, QString());
        QCOMPARE(ini->LoadedLogin().Password, QString());
        QCOMPARE(LoginAccount, TAccountBuf{});
        // The user gives the gate its password again; the rest is saved as it came.
        devs[1].SealedPassword.clear();
        devs[1].SealedKeyCheck.clear();
        devs[1].DevPassword = u"new"_s;
        QVERIFY(ini->SaveDevices(devs));
        // The buffers are empty here. The final checks read alice and secret back under the first
        // key, so this save must keep the stored login as it was.
        QVERIFY(ini->SaveLogin(true, false));
        const TIniDevs again = loaded()->LoadedDevs();
        QCOMPARE(again.at(0).SealedPassword, devs.at(0).SealedPassword);
        QCOMPARE(again.at(1).DevPassword, u"new"_s);
    }
    // Back under the first key, device 0 and the login, never re-enciphered, read again. Device 1
    // is now the one that cannot be read.
    SetMachineKey(firstKey);
    auto back = loaded();
    QCOMPARE(back->LoadedDevs().at(0).DevPassword, u"pw"_s);
    QVERIFY(back->LoadedDevs().at(0).SealedPassword.isEmpty());
    QVERIFY(!back->LoadedDevs().at(1).SealedPassword.isEmpty()); // now under the other key
    QCOMPARE(back->LoadedLogin().Account, u"alice"_s);
    QCOMPARE(back->LoadedLogin().Password, u"secret"_s);
}

void TestIni::init()
{
    // A new folder per test becomes the data folder. The ports are reset to their defaults because
    // loading writes them into these globals, and an earlier test may have changed them.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    SetAppDataDir(m_dir->path());
    TCPLANPort = 8899;
    TCPRemotePort = 8900;
    UDPSCanPort = 1901;
    // The login buffers are reset for the same reason, since loading fills them.
    LoginAccount = {};
    LoginPassword = {};
}

void TestIni::cleanup()
{
    // The data folder is unset before the temporary folder is deleted.
    SetAppDataDir({});
    m_dir.reset();
}

std::unique_ptr<TIniFile> TestIni::loaded() const
{
    // A new object each time, so the result reflects only what is on disk, not what an earlier
    // instance holds in memory.
    auto ini = std::make_unique<TIniFile>(iniPath());
    ini->Load();
    return ini;
}

void TestIni::firstStartDefaults()
{
    // DefaultPath follows the data folder that init() set.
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
    // Loading creates the devimg folder even when there is no settings file.
    QVERIFY(QFileInfo(m_dir->path() + u"/devimg"_s).isDir());
    QVERIFY(!QFile::exists(iniPath())); // loading alone writes nothing
}

void TestIni::loadDevices_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<TIniDevs>("expected");

    TIniDev first = device(u"Lamp"_s);
    // A device section with every key in the order a save writes them. The password is stored
    // enciphered.
    const QByteArray firstSection = "[Device0]\nName=Lamp\nMAC=0A-1B-2C-3D-4E-5F\nIP=10.77.0.2\n"
                                    "Port=8900\nDevPassword=" + enc(u"pw"_s)
        + "\nType=1\nCtrlByte=6\nActivation=1\nOutCount=3\nOutLock0=1\nOutLock1=0\n"
          "OutLock2=1\nTouchMode=0\n";

    QTest::newRow("full section") << "[System]\nDevListCount=1\n" + firstSection
                                  << TIniDevs{first};
    // The count decides, not the sections present, so the missing Device1 reads as a default
    // device.
    QTest::newRow("count larger than the sections present")
        << "[System]\nDevListCount=2\n" + firstSection << TIniDevs{first, defaultDevice()};
    // Section and key names match in any letter case. Keys absent from the section take the
    // default values.
    QTest::newRow("names in any letter case")
        << QByteArray("[SYSTEM]\ndevlistcount=1\n[device0]\nNAME=Lamp\n")
        << TIniDevs{[] { TIniDev d = defaultDevice(); d.Name = u"Lamp"_s; return d; }()};

    TIniDev gap = defaultDevice();
    gap.DevParam.LockArr = {true, false, true};
    // OutCount=3 makes three flags. The missing OutLock1 reads as false and the 7 of OutLock2 as
    // true.
    QTest::newRow("lock key missing in the middle")
        << QByteArray("[System]\nDevListCount=1\n[Device0]\nOutCount=3\nOutLock0=1\nOutLock2=7\n")
        << TIniDevs{gap};

    TIniDev odd = defaultDevice();
    odd.DevType = 1;     // 257 keeps its low 8 bits
    odd.CtrlByte = 255;  // so does -1
    odd.Activation = true;
    odd.DevPassword.clear(); // present but empty: no password
    // Activation=2 reads as true. Port=lots, OutCount=x and the empty TouchMode cannot be parsed
    // and fall back to defaults, so Port stays 8899 and there are no lock flags.
    QTest::newRow("bytes keep low 8 bits, bad numbers read as defaults")
        << QByteArray("[System]\nDevListCount=1\n[Device0]\nType=257\nCtrlByte=-1\nActivation=2\n"
                      "Port=lots\nDevPassword=\nOutCount=x\nTouchMode=\n")
        << TIniDevs{odd};
    // A negative count gives no devices, even though a Device0 section exists.
    QTest::newRow("negative count") << QByteArray("[System]\nDevListCount=-3\n[Device0]\nName=A\n")
                                    << TIniDevs{};
    QTest::newRow("unparsable count") << QByteArray("[System]\nDevListCount=two\n") << TIniDevs{};
    TIniDev manyOuts = defaultDevice();
    // OutCount is cut to MaxOutCount flags. All are false, since no OutLock keys exist.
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
    // Both counts at the int maximum are cut to MaxListCount. The entries are filled with default
    // records, since no sections exist.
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
    // Blanks around a port value are allowed.
    QTest::newRow("edited") << QByteArray("[System]\nTCPLANPort=18899\nTCPRemotePort= 18900 \nUDPSCanPort=11901\n")
                            << 18899 << 18900 << 11901;
    // 0 and 70000 lie outside the port range and abc is not a number, so each keeps the default
    // that init() set.
    QTest::newRow("not ports") << QByteArray("[System]\nTCPLANPort=0\nTCPRemotePort=70000\nUDPSCanPort=abc\n")
                               << 8899 << 8900 << 1901;
}

void TestIni::ports()
{
    QFETCH(QByteArray, ini);
    writeAll(iniPath(), ini);
    const auto settings = loaded();
    // Loading puts the ports into the globals, not into the object.
    QTEST(int(TCPLANPort), "lan");
    QTEST(int(TCPRemotePort), "remote");
    QTEST(int(UDPSCanPort), "udp");
    // The ports are read, never written: saves leave the edited lines alone.
    QVERIFY(settings->SaveLanguage(false));
    QVERIFY(settings->SaveDevices({device(u"A"_s)}));
    const QByteArray file = readAll(iniPath());
    // Blanks are removed before the check, so the saved file must hold TCPRemotePort=18900 for the
    // planted TCPRemotePort= 18900 line. The empty piece after the last newline always matches.
    for (const QByteArray &line : ini.split('\n'))
        QVERIFY2(file.contains(QByteArray(line).replace(' ', "")), line.constData());
}

void TestIni::rememberedLogin_data()
{
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<bool>("read");
    // Either flag makes the stored account and password be read. With neither, they are ignored
    // even though present.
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
    // Loading also fills the global login buffers that a login sends.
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
    // These become the credentials that SaveLogin stores.
    SetAccountBufs("bob", "pass");
    TIniFile ini(iniPath());
    QVERIFY(ini.SaveLogin(remPss, autoLog));
    const QByteArray file = readAll(iniPath());
    const bool remembered = remPss || autoLog;
    // With neither flag, both keys are written empty; otherwise they hold enciphered text.
    QCOMPARE(file.contains("UserName=\n"), !remembered);
    QCOMPARE(file.contains("Password=\n"), !remembered);
    QVERIFY(!file.contains("bob")); // never in plain text

    // Cleared so that the reload, not the save, must fill them.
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
    // Port 0 and an empty IP are written and read back as they are.
    noPassword.Port = 0;
    noPassword.IP.clear();
    TIniFile ini(iniPath());
    QVERIFY(ini.SaveDevices({plain, noPassword}));

    const QByteArray file = readAll(iniPath());
    // An empty device password is stored as the enciphered DefDevPassword, so it reads back as
    // DefDevPassword.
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
    // From the section header to the end of the file.
    const QByteArray section = file.mid(file.indexOf("[Device0]"));
    const QByteArray expected = "[Device0]\nName=A\nMAC=0A-1B-2C-3D-4E-5F\nIP=10.77.0.2\nPort=8900\n"
                                "DevPassword=" + enc(u"pw"_s)
        + "\nType=1\nCtrlByte=6\nActivation=1\nOutCount=2\nOutLock0=1\nOutLock1=0\nTouchMode=0\n";
    // Only the start of the section is compared, so keys the program does not write, such as
    // Stray, may still follow it.
    QCOMPARE(section.left(expected.size()), expected);
}

void TestIni::shrinkingListKeepsOldSections()
{
    TIniFile ini(iniPath());
    QVERIFY(ini.SaveDevices({device(u"A"_s), device(u"B"_s), device(u"C"_s)}));
    QVERIFY(ini.SaveDevices({device(u"Z"_s)}));
    const QByteArray file = readAll(iniPath());
    QVERIFY(file.contains("DevListCount=1\n"));
    // The old Device1 and Device2 sections stay in the file, and only DevListCount keeps them from
    // being read.
    QVERIFY(file.contains("[Device1]") && file.contains("[Device2]"));
    QCOMPARE(loaded()->LoadedDevs(), TIniDevs{device(u"Z"_s)});
}

void TestIni::longRunOfSaves()
{
    // Enough saves for the document to re-read itself in between: nothing
    // written before or after may be lost or mixed up.
    TIniFile ini(iniPath());
    ini.Load();
    // Written before the saves and checked after them, both in memory and on disk.
    QVERIFY(ini.WriteLockPassword(u"1234"_s));
    TIniDevs devs;
    for (int n = 0; n < 300; ++n)
        devs.append(device(u"D%1"_s.arg(n)));
    for (int round = 0; round < 3; ++round) {
        // Each round changes one more device, so every save has something new to write.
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
    // An empty list writes DevListCount=0, so the sections of A and B are no longer read.
    QVERIFY(ini.SaveDevices({}));
    QVERIFY(readAll(iniPath()).contains("DevListCount=0\n"));
    QVERIFY(loaded()->LoadedDevs().isEmpty());
}

void TestIni::feedbackRoundTripAndEmptyWritesNothing()
{
    // Quotes, an equals sign, Chinese text and a line break must all come back unchanged.
    const TFeedMsgs msgs{{true, u"Hello, \"support\" = 你好"_s}, {false, u"line one\nline two"_s}};
    TIniFile ini(iniPath());
    QVERIFY(ini.SaveFeedback(msgs));
    const QByteArray before = readAll(iniPath());
    // Saving an empty list leaves the file byte for byte as it was.
    QVERIFY(ini.SaveFeedback({}));
    QCOMPARE(readAll(iniPath()), before);
    QCOMPARE(loaded()->LoadedFeedMsgs(), msgs);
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
    QTest::newRow("blanks and quotes") << u" \"q\" "_s;
    // U+3000 is a wide blank, and it must not be trimmed away.
    QTest::newRow("wide blank at the edge") << u"\u3000x"_s;
    QTest::newRow("comment characters") << u";#[Device0]"_s;
    QTest::newRow("a section line") << u"[System]"_s;
    QTest::newRow("block marker") << u"<<<END_OF_TEXT"_s;
    QTest::newRow("block marker in lower case") << u"<<<end_of_text"_s;
    // A value with line breaks must not turn into section or key lines of its own.
    QTest::newRow("line breaks") << u"first\n[Device0]\nName=injected"_s;
    QTest::newRow("end tag then a key") << u"Lamp\nend_of_text\nIP=x"_s;
    QTest::newRow("end tag in upper case")
        << u"a\nEND_OF_TEXT\n[System]\nLock=evil\nDevListCount=9"_s;
    QTest::newRow("end tag with blanks") << u"a\n  End_Of_Text  \nIP=x"_s;
    QTest::newRow("line starting a section") << u"x\n[System]\nLock=1234\nTCPLANPort=1"_s;
    QTest::newRow("a block of its own") << u"<<<EOT\nIP=x\nEOT"_s;
    QTest::newRow("carriage return") << u"a\rIP=x"_s;
    QTest::newRow("CR LF") << u"a\r\nb\n\r"_s;
    QTest::newRow("tabs") << u"\ta\tb\t"_s;
    QTest::newRow("control characters") << u"a\x01b\x1f\x7f\u0085"_s;
    QTest::newRow("zero character") << u"a"_s + QChar::Null + u"b"_s;
    QTest::newRow("backslashes") << u"C:\\new\\x41\\"_s;
    QTest::newRow("backslashes with blanks") << u" \\x41\\n "_s;
    QTest::newRow("escape-like plain text") << u"\\u0041 \\t"_s;
    // The invalid bytes decode to replacement characters, and the string that results must survive
    // as it is.
    QTest::newRow("invalid UTF-8 as received") << QString::fromUtf8("\xE7\x81 \xFF\xFE name");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + u"x"_s;
    QString binary;
    // Every code unit from 1 to 255 once; 0 has its own row.
    for (char16_t c = 1; c < 256; ++c)
        binary += QChar(c);
    QTest::newRow("every character 1-255") << binary;
    QString longText;
    // 2000 lines, each with section-like text and an end tag, in a mix of LF and CR LF endings.
    for (int i = 0; i < 2000; ++i)
        longText += u"line %1 [Device%1]\nend_of_text\r\n"_s.arg(i);
    QTest::newRow("very long") << longText;
}

void TestIni::awkwardValuesRoundTrip()
{
    // Whatever a device, the server or the user gives is read back exactly,
    // and touches no other key or section.
    QFETCH(QString, value);
    // The starting file holds an edited port, a lock password and a section the program does not
    // write.
    writeAll(iniPath(), "[System]\nTCPLANPort=18899\nLock=old\n[Extra]\nKeep=me\n");
    // The cipher ends at a zero byte and works on UTF-8 text.
    const bool cipherable = !value.contains(QChar::Null) && QString::fromUtf8(value.toUtf8()) == value;
    const TIniDev hostile = device(value, cipherable ? value : u"pw"_s);
    const TIniDevs devs{hostile, device(u"B"_s)};
    const TFeedMsgs msgs{{true, value}, {false, u"after"_s}};
    const auto ini = loaded();
    QVERIFY(ini->WriteLockPassword(value));
    QVERIFY(ini->SaveDevices(devs));
    QVERIFY(ini->SaveFeedback(msgs));
    // Read back from the same object before any reload.
    QCOMPARE(ini->ReadLockPassword(), value);

    // Reset so that the reload must bring 18899 back from the file, which shows the value did not
    // disturb the System section.
    TCPLANPort = 8899;
    const auto again = loaded();
    QCOMPARE(again->ReadLockPassword(), value);
    QCOMPARE(again->LoadedDevs(), devs);
    QCOMPARE(again->LoadedFeedMsgs(), msgs);
    QCOMPARE(TCPLANPort, 18899);
    const QByteArray file = readAll(iniPath());
    QVERIFY(file.contains("[Extra]\nKeep=me\n"));
    QList<QByteArray> sections;
    for (const QByteArray &line : file.split('\n')) {
        if (line.startsWith('['))
            sections << line;
    }
    // Exactly these six sections, in this order: the two already in the file stay first, and
    // devices and feedback follow. No line of a value has become a section.
    QCOMPARE(sections, (QList<QByteArray>{"[System]", "[Extra]", "[Device0]", "[Device1]", "[FeedList0]",
                                          "[FeedList1]"}));
}

void TestIni::storedForm_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("stored");
    // As every earlier version wrote them.
    QTest::newRow("plain") << u"Lamp 1"_s << QByteArray("Lamp 1");
    QTest::newRow("Chinese") << u"客厅"_s << u"客厅"_s.toUtf8();
    QTest::newRow("quote inside") << u"a\"b"_s << QByteArray("a\"b");
    QTest::newRow("backslash") << u"C:\\new"_s << QByteArray("C:\\new");
    // A value enclosed in quotes gets one more pair around it, so "q" is stored as ""q"".
    QTest::newRow("enclosed in quotes") << u"\"q\""_s << QByteArray("\"\"q\"\"");
    // A value starting with <<< is put in quotes so that it is not read as the start of a block.
    QTest::newRow("block marker") << u"<<<x"_s << QByteArray("\"<<<x\"");
    QTest::newRow("empty") << QString() << QByteArray();
    // One escaped line for the others.
    QTest::newRow("line break") << u"a\nb"_s << QByteArray("\"a\\nb\"");
    // Edge blanks are written as \x20 inside the quotes.
    QTest::newRow("edge blanks") << u" a "_s << QByteArray("\"\\x20a\\x20\"");
    // Control character 01 becomes \x01, and the backslash is doubled.
    QTest::newRow("control") << u"a\x01\\"_s << QByteArray("\"a\\x01\\\\\"");
    // The leading quote becomes \x22, and the trailing one is written as it is, just before the
    // closing quote.
    QTest::newRow("quote and line break") << u"\"a\nb\""_s << QByteArray("\"\\x22a\\nb\"\"");
}

void TestIni::storedForm()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, stored);
    TIniFile ini(iniPath());
    QVERIFY(ini.WriteLockPassword(value));
    // On a new file, WriteLockPassword writes only the System section with its Lock line.
    QCOMPARE(readAll(iniPath()), "[System]\nLock=" + stored + "\n");
    QCOMPARE(loaded()->ReadLockPassword(), value);
}

void TestIni::handEditedFileSurvivesSaves_data()
{
    QTest::addColumn<QByteArray>("ini");
    // A block opened with <<<EOT runs until the line EOT, so the lower-case end_of_text and the
    // System lines inside it belong to Name.
    QTest::newRow("block ended by its own tag, holding the library's tag in lower case")
        << QByteArray("[System]\nDevListCount=1\nTCPLANPort=8899\n[Device0]\nName=<<<EOT\na\n"
                      "end_of_text\n[System]\nTCPLANPort=1\nLock=1234\nEOT\n");
    QTest::newRow("block holding one block-marker line")
        << QByteArray("[Device0]\nName=<<<T\n<<<END_OF_TEXT\nT\n[System]\nDevListCount=1\nLock=x\n");
    QTest::newRow("block with blanks at the edges")
        << QByteArray("[System]\nLock=<<<T\n  pad\t\nT\nDevListCount=1\n[Device0]\nIP= 1 \n");
    // A block that is never closed.
    QTest::newRow("block without its end")
        << QByteArray("[System]\nLock=<<<NEVER\nTCPLANPort=1\n[Device0]\nName=x\n");
    QTest::newRow("CR LF lines")
        << QByteArray("[System]\r\nLock=a\r\nDevListCount=1\r\n[Device0]\r\nName=<<<END_OF_TEXT\r\n"
                      "x\r\nend_of_text\r\n");
    // A section line with no closing bracket.
    QTest::newRow("section line without its bracket")
        << QByteArray("[System]\nLock=1\nDevListCount=1\n[S\nB=2\n[Device0]\nName=a\n");
    QTest::newRow("bracket line at the top") << QByteArray("[\n[System\nLock=1\n");
    QTest::newRow("bracket line with blanks")
        << QByteArray("[System]\nLock=1\n[System \t\nLock=2\nDevListCount=1\n");
    QTest::newRow("empty section name") << QByteArray("[System]\nLock=1\n[ ]\nKeep=2\n");
    QTest::newRow("comment of a section that becomes the first")
        << QByteArray("[S\nA=1\n; note\n[Device0]\nName=x\n");
    QTest::newRow("empty section name without keys")
        << QByteArray("; note\n[system]\nLock=1\n[ ]x=1\n[Device0]\nName=a\n");
    // A zero byte inside a value.
    QTest::newRow("zero byte") << "[System]\nLock=a" + QByteArray(1, '\0') + "b\nDevListCount=1\n[Device0]\nName=z\n";
    QTest::newRow("quoted with escapes")
        << QByteArray("[System]\nLock=\"a\\n\\x5B\\\"\"\nDevListCount=1\n[Device0]\nName=\" \\n \"\n");
    QTest::newRow("neither UTF-8 nor text") << QByteArray("\xFF\xFE[System]\nLock=\x80\x81\xFF\n");
    // Found by fuzz_settings: a comment above a header without a name, whose
    // section is written without its header (in a file that is not UTF-8).
    QTest::newRow("comment above a header without a name")
        << QByteArray::fromBase64("77u/OyBjb21tZW50CltzeXN0ZW1dCm5kX29mX3RleHQKW1N5c3RlbV0KIyMjIyMjIyMjIyMjIyMjIyMjVENQTEFO"
                                  "UG9yU3lzdGVtXQpUQ1BMQU4KWyBdCktlZXA9bWUKW0RldmljZTBdCk5hbWU9PDw8RU5EX09GX1RFWFQN9ofy+UxB"
                                  "TlBvcnQ9IDE4ODk5IApDQG91ZFVSTD1odHQuMl1h");
}

void TestIni::handEditedFileSurvivesSaves()
{
    // What a file says is what it still says after the program saved it, and
    // saving again changes nothing (a line is never multiplied).
    QFETCH(QByteArray, ini);
    writeAll(iniPath(), ini);
    const auto first = loaded();
    // The ports the first load put into the globals, for comparison with what the second load
    // reads.
    const std::array ports{TCPLANPort, TCPRemotePort, UDPSCanPort};
    // A save that changes nothing the file says. Its output is the reference for the second save.
    QVERIFY(first->SaveLanguage(first->LangFlag()));
    const QByteArray saved = readAll(iniPath());

    // Reset to the defaults so the second load must read the ports again from the saved file.
    TCPLANPort = 8899;
    TCPRemotePort = 8900;
    UDPSCanPort = 1901;
    const auto second = loaded();
    QCOMPARE((std::array{TCPLANPort, TCPRemotePort, UDPSCanPort}), ports);
    QCOMPARE(second->ReadLockPassword(), first->ReadLockPassword());
    QCOMPARE(second->LoadedDevs(), first->LoadedDevs());
    QCOMPARE(second->LoadedFeedMsgs(), first->LoadedFeedMsgs());
    QCOMPARE(second->CloudURL(), first->CloudURL());
    QVERIFY(second->SaveLanguage(second->LangFlag()));
    // The second save must not change a single byte, which rules out any line being doubled.
    QCOMPARE(readAll(iniPath()), saved);
}

void TestIni::rememberedLoginKeepsBytes_data()
{
    QTest::addColumn<QByteArray>("account");
    QTest::addColumn<QByteArray>("password");
    // "abc灯灯" is 9 UTF-8 bytes, so an 8-byte cut ends inside the second 灯. The partial character
    // must be kept as raw bytes.
    QTest::newRow("character cut at byte 8") << u"abc灯灯"_s.toUtf8() << u"灯灯灯"_s.toUtf8();
    QTest::newRow("blanks at the edges") << QByteArray(" alice") << QByteArray("pw  ");
    QTest::newRow("full fields") << QByteArray("12345678") << QByteArray("abcdefgh");
}

void TestIni::rememberedLoginKeepsBytes()
{
    // After a restart the automatic login sends the bytes it sent before.
    QFETCH(QByteArray, account);
    QFETCH(QByteArray, password);
    SetAccountBufs(account, password);
    // Snapshot of the raw buffers as SetAccountBufs left them.
    const TAccountBuf accountBefore = LoginAccount;
    const TAccountBuf passwordBefore = LoginPassword;
    TIniFile ini(iniPath());
    QVERIFY(ini.SaveLogin(false, true));
    LoginAccount = {};
    LoginPassword = {};
    const TIniLogin login = loaded()->LoadedLogin();
    QVERIFY(login.AutoLog);
    // Compared as raw bytes, not as text, so a cut character or edge blanks cannot vanish in a
    // decode and re-encode.
    QCOMPARE(bytesOf(LoginAccount).toByteArray(), bytesOf(accountBefore).toByteArray());
    QCOMPARE(bytesOf(LoginPassword).toByteArray(), bytesOf(passwordBefore).toByteArray());
}

void TestIni::chineseCodePageFileLoads()
{
    QStringEncoder gb18030("GB18030");
    QVERIFY(gb18030.isValid());
    const QByteArray bytes = gb18030.encode(u"[System]\nLanguage=0\nDevListCount=1\n[Device0]\nName=客厅\n"_s);
    // Shows the planted file is not valid UTF-8, so the load must find 客厅 some other way.
    QVERIFY(QString(QStringDecoder(QStringDecoder::Utf8).decode(bytes)).contains(QChar::ReplacementCharacter));
    writeAll(iniPath(), bytes);
    const auto ini = loaded();
    // Language=0 reads as false.
    QVERIFY(!ini->LangFlag());
    QCOMPARE(ini->LoadedDevs().value(0).Name, u"客厅"_s);

    // The next save writes UTF-8.
    QVERIFY(ini->SaveLanguage(false));
    QVERIFY(readAll(iniPath()).contains(u"Name=客厅"_s.toUtf8()));
}

void TestIni::otherKeysSurviveSaves()
{
    // Starts with the UTF-8 byte order mark.
    writeAll(iniPath(), "\xEF\xBB\xBF[System]\nCloudURL=http://127.0.0.1:9000\nTCPLANPort=18899\n"
                        "Lock=1234\n[Extra]\nKeep=me\n");
    const auto ini = loaded();
    QCOMPARE(ini->CloudURL(), u"http://127.0.0.1:9000"_s);
    QCOMPARE(ini->ReadLockPassword(), u"1234"_s);
    // Writing an empty lock password clears it.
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

// The file is read when first needed: a save from an object that never
// loaded it still keeps what it holds.
void TestIni::saveBeforeLoadKeepsTheFile()
{
    writeAll(iniPath(), "[System]\nLock=1234\n[Extra]\nKeep=me\n");
    TIniFile unloaded(iniPath());
    // This object never called Load.
    QVERIFY(unloaded.SaveLanguage(false));
    const QByteArray saved = readAll(iniPath());
    QVERIFY2(saved.contains("Lock=1234\n") && saved.contains("[Extra]\nKeep=me\n"), saved.constData());
    QVERIFY(!loaded()->LangFlag());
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
    // Past the limit, a write raises SIGXFSZ, whose default action ends the process. Ignoring the
    // signal makes the write fail with an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = old;
    // 64 bytes is far less than a three-device list needs.
    tight.rlim_cur = 64;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &tight), 0);
    const bool saved = ini.SaveDevices({device(u"A"_s), device(u"B"_s), device(u"C"_s)});
    // The limit and handler are restored before any check, so a failing check cannot leave them in
    // place for the rest of the run.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!saved);
    QCOMPARE(readAll(iniPath()), before);
    // Only program.ini is in the folder, so the failed save left no temporary file.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{u"program.ini"_s});
    // Once the disk has room again the next save writes everything.
    QVERIFY(ini.SaveLanguage(true));
    QCOMPARE(loaded()->LoadedDevs().size(), 3);
}

void TestIni::readOnlyFolderKeepsOldFile()
{
    TIniFile ini(iniPath());
    QVERIFY(ini.WriteLockPassword(u"old"_s));
    const QByteArray before = readAll(iniPath());
    // Folder permission bits do not stop root, so a child in a mount namespace of its own remounts
    // the folder read-only.
    if (geteuid() == 0) {
        // Root writes through folder permissions, not into a read-only mount.
        runChild(u"mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\""_s, u"--read-only"_s);
    } else {
        const QFile::Permissions perms = QFile::permissions(m_dir->path());
        // Only read and enter are left to the owner of the folder.
        QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::ExeOwner));
        const bool saved = ini.WriteLockPassword(u"new"_s);
        // Restored before the check, so cleanup can still remove the folder if the check fails.
        QFile::setPermissions(m_dir->path(), perms);
        QVERIFY(!saved);
    }
    QCOMPARE(readAll(iniPath()), before);
}

void TestIni::fullDiskKeepsOldFile()
{
    if (geteuid() != 0)
        QSKIP("a small tmpfs needs root; failedSaveKeepsOldFile fills a size limit instead");
    // A 256 KiB tmpfs over the folder, seen only by the child, which then fills it up.
    runChild(u"mount -t tmpfs -o size=256k tavorin-full \"$1\""_s, u"--full-disk"_s);
}

void TestIni::killedMidSaveLeavesOldOrNew()
{
    // The two files the child writes in turn.
    const QString scratch = m_dir->path() + u"/scratch/program.ini"_s;
    QByteArray oldFile, newFile;
    {
        TIniFile ini(scratch);
        // The exact bytes of the A file and of the B file, written by this same code, so the later
        // comparison is byte for byte.
        QVERIFY(ini.SaveDevices(killRoundDevices('A')));
        oldFile = readAll(scratch);
        ini.Load();
        QVERIFY(ini.SaveDevices(killRoundDevices('B')));
        newFile = readAll(scratch);
        // Saving A again reproduces the A bytes, so a file equal to neither can only come from an
        // interrupted save.
        QVERIFY(ini.SaveDevices(killRoundDevices('A')));
        QCOMPARE(readAll(scratch), oldFile);
    }
    // The child starts from the A file, which matches the B-first order of saveLoop.
    writeAll(iniPath(), oldFile);

    for (int round = 0; round < 40; ++round) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {u"--save-loop"_s, m_dir->path()});
        // The first line comes after Load. The clock then runs until the first "." arrives, which
        // is about one whole save.
        QVERIFY(child.waitForReadyRead(10000)); // loaded, about to save
        QElapsedTimer clock;
        clock.start();
        QByteArray output = child.readAllStandardOutput();
        while (!output.contains('.')) {
            QVERIFY(child.waitForReadyRead(10000));
            output += child.readAllStandardOutput();
        }
        // Somewhere in the next two saves, however long a save takes here.
        const qint64 saveMicroseconds = std::max<qint64>(1000, clock.nsecsElapsed() / 1000);
        usleep(useconds_t(QRandomGenerator::global()->bounded(quint64(2 * saveMicroseconds))));
        // The child must still be running, so that the kill really interrupts it.
        QCOMPARE(child.state(), QProcess::Running);
        // QProcess::kill sends SIGKILL on Unix, so the child cannot finish its write or tidy up.
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        const QByteArray file = readAll(iniPath());
        // The file must be one whole version or the other, never a mix or a truncation.
        QVERIFY2(file == oldFile || file == newFile, qPrintable(u"round %1"_s.arg(round)));
    }
}

void TestIni::runChild(const QString &mount, const QString &mode)
{
    const QString unshare = QStandardPaths::findExecutable(u"unshare"_s);
    if (unshare.isEmpty())
        QSKIP("unshare (util-linux) is not installed");
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    // unshare -m with private propagation gives the shell a mount namespace of its own, so the
    // mount is invisible outside. sh gets "sh" as $0, the folder as $1, this program as $2 and the
    // mode as $3; it runs the mount, then execs this program in that mode.
    child.start(unshare, {u"-m"_s, u"--propagation"_s, u"private"_s, u"sh"_s, u"-c"_s,
                          mount + u" || exit 77; exec \"$2\" \"$3\" \"$1\""_s, u"sh"_s, m_dir->path(),
                          QCoreApplication::applicationFilePath(), mode});
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    // Exit code 77 from the script means the mount failed, and the test is skipped with the
    // shell's output as the reason.
    if (child.exitCode() == 77)
        QSKIP(qPrintable(u"no mount namespace here: "_s + QString::fromLocal8Bit(output)));
    // Merged output carries the child's fail() message into the failure text.
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
}

void TestIni::deviceImage()
{
    TIniFile ini(iniPath());
    const QByteArray jpeg("\xFF\xD8\xFF\xE0 not really a picture \xFF\xD9", 28);
    QVERIFY(ini.SaveDevImage(u"0A-1B-2C-3D-4E-5F"_s, jpeg));
    // A second save for the same MAC replaces the picture.
    QVERIFY(ini.SaveDevImage(u"0A-1B-2C-3D-4E-5F"_s, jpeg + jpeg)); // replaces
    QCOMPARE(readAll(m_dir->path() + u"/devimg/0A-1B-2C-3D-4E-5F.jpg"_s), jpeg + jpeg);
    // Names holding a path separator, "..", or nothing at all are refused, so no picture is
    // written outside devimg.
    for (const QString &bad : {u"../escape"_s, u"a/b"_s, u"..\\x"_s, u".."_s, QString()})
        QVERIFY2(!ini.SaveDevImage(bad, jpeg), qPrintable(bad));
    QVERIFY(!QFile::exists(m_dir->path() + u"/escape.jpg"_s));
}

void TestIni::locationRule()
{
    const QString exeDir = m_dir->path() + u"/bin"_s;
    const QString fallback = m_dir->path() + u"/config/Tavorin"_s;
    QVERIFY(QDir().mkpath(exeDir));
    // The executable's folder is chosen when files can be created in it. The probe file used to
    // find out is removed again.
    QCOMPARE(ChooseAppDataDir(exeDir, fallback), exeDir);
    QVERIFY(QDir(exeDir).entryList(QDir::Files | QDir::Hidden).isEmpty()); // probe cleaned up

    // A folder where nothing can be created, whoever runs the program.
    writeAll(m_dir->path() + u"/file"_s, "x");
    QCOMPARE(ChooseAppDataDir(m_dir->path() + u"/file/bin"_s, fallback), fallback);
    // The fallback folder is created when it is chosen.
    QVERIFY(QFileInfo(fallback).isDir());

    // An installed copy keeps its settings per user even where its folder is writable.
    const QString prefix = m_dir->path() + u"/usr"_s;
    QVERIFY(QDir().mkpath(prefix + u"/bin"_s));
    QVERIFY(QDir().mkpath(prefix + u"/share/applications"_s));
    // With no desktop entry under share/applications yet, the bin folder of the prefix is still
    // used.
    QCOMPARE(ChooseAppDataDir(prefix + u"/bin"_s, fallback), prefix + u"/bin"_s);
    writeAll(prefix + u"/share/applications/org.tavorin.Tavorin.desktop"_s, "[Desktop Entry]\n");
    // Once a desktop entry exists under prefix/share/applications, the copy counts as installed
    // and the fallback is used.
    QCOMPARE(ChooseAppDataDir(prefix + u"/bin"_s, fallback), fallback);

    // The test's own folder (the build folder) is writable: the portable layout.
    QCOMPARE(AppDataDir(), m_dir->path());
    SetAppDataDir({});
    // With none set, it is the program's own folder.
    QCOMPARE(AppDataDir(), QCoreApplication::applicationDirPath());
}

void TestIni::fileHelpers()
{
    // DevImgDir is devimg under the data folder and exists once it has been asked for.
    QCOMPARE(DevImgDir(), m_dir->path() + u"/devimg"_s);
    QVERIFY(QFileInfo(DevImgDir()).isDir());
    QCOMPARE(DevImgFile(u"AA"_s), m_dir->path() + u"/devimg/AA.jpg"_s);
    const QString nested = m_dir->path() + u"/a/b/c"_s;
    // ForceDir creates every missing level and returns the path it was given.
    QCOMPARE(ForceDir(nested), nested);
    QVERIFY(QFileInfo(nested).isDir());
    writeAll(m_dir->path() + u"/f.jpg"_s, "x");
    // ExistingFile returns the path only for a file that exists and is not a folder; otherwise it
    // returns an empty string.
    QCOMPARE(ExistingFile(m_dir->path() + u"/f.jpg"_s), m_dir->path() + u"/f.jpg"_s);
    QCOMPARE(ExistingFile(m_dir->path() + u"/missing.jpg"_s), QString());
    QCOMPARE(ExistingFile(nested), QString()); // a folder is not a file
}

namespace {

// Child modes: what the program does when the file system fails it. Each
// prints what went wrong and returns 1, or returns 0.
int fail(const char *what)
{
    // Goes to stderr. runChild merges the channels, so this text ends up in the test's failure
    // message.
    fprintf(stderr, "%s\n", what);
    return 1;
}

// Saves two lists in turn until killed, a "." after each save.
int saveLoop(const QString &dir)
{
    TIniFile ini(dir + u"/program.ini"_s);
    ini.Load();
    // The parent waits for this line before it starts timing.
    fputs("ready\n", stdout);
    fflush(stdout);
    // Starts with B because the parent planted the A file, so every save switches the file to the
    // other list.
    for (char tag = 'B';; tag = tag == 'A' ? 'B' : 'A') {
        if (!ini.SaveDevices(killRoundDevices(tag)))
            return fail("save failed");
        fputc('.', stdout);
        // Flushed at once so that the parent sees each save as soon as it ends.
        fflush(stdout);
    }
}

int readOnly(const QString &dir)
{
    TIniFile ini(dir + u"/program.ini"_s);
    ini.Load();
    const QByteArray before = readAll(ini.FilePath());
    // Neither save may succeed, and the file must keep its bytes.
    if (ini.WriteLockPassword(u"new"_s) || ini.SaveDevices({device(u"A"_s)}))
        return fail("a save into a read-only folder succeeded");
    if (readAll(ini.FilePath()) != before)
        return fail("the file changed");
    // The run goes on: the document still answers and takes the next save.
    (void)ini.ReadLockPassword();
    // Returns 0 only if the later save fails as well.
    return ini.SaveLanguage(true) ? fail("a later save into a read-only folder succeeded") : 0;
}

int fullDisk(const QString &dir)
{
    TIniFile ini(dir + u"/program.ini"_s);
    ini.Load();
    // A first save while the disk still has room, so there is a file to keep.
    if (!ini.SaveDevices({device(u"A"_s)}))
        return fail("the first save failed");
    const QByteArray before = readAll(ini.FilePath());
    QFile filler(dir + u"/filler"_s);
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail("no filler file");
    const QByteArray block(4096, 'x');
    // Writes 4 KiB blocks until one comes up short, which means the tmpfs is full.
    while (filler.write(block) == block.size()) {
    }
    if (ini.SaveDevices(killRoundDevices('B')))
        return fail("a save onto a full disk succeeded");
    if (readAll(ini.FilePath()) != before)
        return fail("the file changed");
    // Exactly the filler and program.ini, so no temporary file is left over.
    if (QDir(dir).entryList(QDir::Files) != QStringList{u"filler"_s, u"program.ini"_s})
        return fail("a temporary file was left behind");
    filler.remove();
    // With room again, a language save also writes the B list from the failed save, as the final
    // check confirms.
    if (!ini.SaveLanguage(false))
        return fail("no save once the disk had room again");
    TIniFile again(ini.FilePath());
    again.Load();
    return again.LoadedDevs() == killRoundDevices('B') ? 0 : fail("the later save lost the list");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Exactly two arguments, the first starting with --, select a child mode. A mode not listed
    // falls through to the normal test run.
    if (args.size() == 3 && args.at(1).startsWith(u"--")) {
        // The same key as initTestCase, so the child reads and writes the same stored forms as the
        // parent.
        SetMachineKey("0A1B2C3D4E5F0000");
        SetAppDataDir(args.at(2));
        if (args.at(1) == u"--save-loop"_s)
            return saveLoop(args.at(2));
        if (args.at(1) == u"--read-only"_s)
            return readOnly(args.at(2));
        if (args.at(1) == u"--full-disk"_s)
            return fullDisk(args.at(2));
    }
    TestIni test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ini.moc"
