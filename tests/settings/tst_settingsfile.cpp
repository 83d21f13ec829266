// program.ini: defaults, loading damaged or hand-edited files, saving, atomic
// writes, and where the files live.
#include "AppPaths.h"
#include "CloudLogin.h"
#include "DeviceRecords.h"
#include "Ports.h"
#include "SettingsCipher.h"
#include "SettingsFile.h"
#include "StoredDevice.h"
#include "Wire.h"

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
#include <limits>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A file that cannot be opened reads as an empty array, the same as an empty file.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed check here returns from this helper only; the calling test carries on with the failure
// already recorded.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Every field gets a value that differs from the one a missing key reads as (port 8900 rather than
// 8899, type 1, capabilities 6, three locks), so a round trip that drops a field shows up.
StoredDevice device(const QString &name, const QString &password = u"pw"_s)
{
    StoredDevice dev;
    dev.name = name;
    dev.macText = u"0A-1B-2C-3D-4E-5F"_s;
    dev.host = u"10.77.0.2"_s;
    dev.port = 8900;
    dev.password = password;
    dev.deviceType = 1;
    dev.capabilities = 6;
    dev.activated = true;
    dev.panelOptions.outputLocks = {true, false, true};
    dev.panelOptions.touchMode = false;
    return dev;
}

// The record a device section with no keys at all reads as.
StoredDevice defaultDevice()
{
    // Fields not set here keep StoredDevice's own defaults; missing or unparsable keys are
    // expected to read as this record.
    StoredDevice dev;
    dev.macText = u"FF FF FF FF FF FF"_s;
    dev.host = u"0.0.0.0"_s;
    dev.port = 8899;
    dev.password = DefaultDevicePassword;
    return dev;
}

QByteArray enc(const QString &plain)
{
    // Builds the bytes the file holds for an enciphered value under the current machine key, so
    // expected files need no fixed ciphertext.
    return SettingsCipher::encrypt(plain).toLatin1();
}

// [System] and device sections "D0".."D39", `inLast` added to the last
// section a start reads before the rest, `tail` after them all.
QByteArray storedList(const QByteArray &inLast, const QByteArray &tail)
{
    // Forty sections Device0 to Device39 named D0 to D39; the last MAC byte is n + 16 in hex, 10
    // for n = 0 up to 37 for n = 39, so it always has two digits.
    QByteArray text = "[System]\nLanguage=1\nDevListCount=40\n";
    for (int n = 0; n < 40; ++n) {
        text += "[Device" + QByteArray::number(n) + "]\nName=D" + QByteArray::number(n)
            + "\nMAC=0A-1B-2C-3D-4E-" + QByteArray::number(n + 16, 16) + "\n";
        // `inLast` goes at the end of the last section of the first part; the rows below expect
        // that section's name to be "D31".
        if (n == SettingsFile::FirstReadDevices - 1)
            text += inLast;
    }
    return text + tail;
}

// A list long enough that a save takes a while; `tag` tells two apart.
StoredDevices killRoundDevices(char tag)
{
    // Three hundred records whose names start with the tag, such as "A device 0" to "A device
    // 299", so the two lists differ in every record and a mix of them shows.
    StoredDevices devs;
    for (int n = 0; n < 300; ++n)
        devs.append(device(u"%1 device %2"_s.arg(QLatin1Char(tag)).arg(n)));
    return devs;
}

} // namespace

class tst_SettingsFile : public QObject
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
    void devicesInParts_data();
    void devicesInParts();
    void firstRecordsReadBeforeTheRest_data();
    void firstRecordsReadBeforeTheRest();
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
    // The settings file inside this test's own temporary folder.
    QString iniPath() const { return m_dir->path() + u"/program.ini"_s; }
    // Runs this program in its own mount namespace after `mount` (sh, with
    // the folder as $1), in one of the child modes below, and expects 0.
    void runChild(const QString &mount, const QString &mode);
    // A fresh instance over iniPath(), loaded.
    std::unique_ptr<SettingsFile> loaded() const;

    // A new folder is made for each test function in init() and removed in cleanup().
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_SettingsFile::initTestCase()
{
    // A fixed key makes enc() and every file written in the tests agree; the child modes in main()
    // set the same key.
    SettingsCipher::setMachineKey("0A1B2C3D4E5F0000");
}

// The computer's key changed (another adapter came first): the stored
// passwords are unknown, never deciphered into garbage and written back, and
// they stay in the file until new ones are given, so the old key reads them.
void tst_SettingsFile::keyChangeKeepsStoredSecrets()
{
    // Kept so the first key can be restored at the end.
    const QByteArray firstKey = SettingsCipher::machineKey();
    CloudLogin::setFields("alice", "secret");
    {
        SettingsFile ini(iniPath());
        QVERIFY(ini.saveDevices({device(u"Pump"_s), device(u"Gate"_s)}));
        QVERIFY(ini.saveLogin(true, false));
    }
    // From here on the stored passwords belong to a key that is no longer current.
    SettingsCipher::setMachineKey("FFFFFFFFFFFF0000");
    // Cleared so the login read below can only come from the file.
    CloudLogin::account = {};
    CloudLogin::password = {};
    {
        auto ini = loaded();
        StoredDevices devs = ini->devices();
        QCOMPARE(devs.size(), 2);
        for (const StoredDevice &dev : std::as_const(devs)) {
            // Under the wrong key the password reads as empty while sealedPassword keeps the
            // stored form, so a save can write it back unchanged.
            QCOMPARE(dev.password, QString());
            QVERIFY(!dev.sealedPassword.isEmpty());
        }
        QCOMPARE(ini->rememberedLogin().account, QString());
        QCOMPARE(ini->rememberedLogin().password, QString());
        QCOMPARE(CloudLogin::account, CloudLogin::Field{});
        // The user gives the gate its password again; the rest is saved as it came.
        devs[1].sealedPassword.clear();
        devs[1].sealedKeyCheck.clear();
        devs[1].password = u"new"_s;
        QVERIFY(ini->saveDevices(devs));
        // The login fields are empty here, and a later load under the first key still finds alice
        // and secret, so this save did not overwrite the stored login.
        QVERIFY(ini->saveLogin(true, false));
        const StoredDevices again = loaded()->devices();
        QCOMPARE(again.at(0).sealedPassword, devs.at(0).sealedPassword);
        QCOMPARE(again.at(1).password, u"new"_s);
    }
    // Under the first key device 0 is deciphered again and its sealed field is empty, while device
    // 1 now holds a password sealed under the other key.
    SettingsCipher::setMachineKey(firstKey);
    auto back = loaded();
    QCOMPARE(back->devices().at(0).password, u"pw"_s);
    QVERIFY(back->devices().at(0).sealedPassword.isEmpty());
    QVERIFY(!back->devices().at(1).sealedPassword.isEmpty()); // now under the other key
    QCOMPARE(back->rememberedLogin().account, u"alice"_s);
    QCOMPARE(back->rememberedLogin().password, u"secret"_s);
}

// Runs before each test function and each data row; load() writes the file's ports into the Ports
// globals, so they go back to 8899, 8900 and 1901 every time.
void tst_SettingsFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    AppPaths::setDataDir(m_dir->path());
    Ports::deviceTcp = 8899;
    Ports::relayTcp = 8900;
    Ports::searchUdp = 1901;
    CloudLogin::account = {};
    CloudLogin::password = {};
}

void tst_SettingsFile::cleanup()
{
    // The data folder is cleared before the temporary folder it points into is deleted.
    AppPaths::setDataDir({});
    m_dir.reset();
}

// A new object each time, so nothing kept in memory by an earlier instance can make a check pass.
std::unique_ptr<SettingsFile> tst_SettingsFile::loaded() const
{
    auto ini = std::make_unique<SettingsFile>(iniPath());
    ini->load();
    return ini;
}

// With no file present, load gives every default, creates the devimg folder, and writes no
// settings file.
void tst_SettingsFile::firstStartDefaults()
{
    QCOMPARE(SettingsFile::defaultPath(), iniPath());
    const auto ini = loaded();
    QVERIFY(ini->isChinese());
    QCOMPARE(Ports::deviceTcp, 8899);
    QCOMPARE(Ports::relayTcp, 8900);
    QCOMPARE(Ports::searchUdp, 1901);
    const RememberedLogin login = ini->rememberedLogin();
    QVERIFY(!login.rememberPassword && !login.autoLogin);
    QVERIFY(login.account.isEmpty() && login.password.isEmpty());
    QVERIFY(ini->devices().isEmpty());
    QVERIFY(ini->feedbackMessages().isEmpty());
    QVERIFY(ini->lockPassword().isEmpty());
    QCOMPARE(ini->cloudUrl(), SettingsFile::defaultCloudUrl());
    QVERIFY(QFileInfo(m_dir->path() + u"/devimg"_s).isDir());
    QVERIFY(!QFile::exists(iniPath())); // loading alone writes nothing
}

void tst_SettingsFile::loadDevices_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<StoredDevices>("expected");

    StoredDevice first = device(u"Lamp"_s);
    const QByteArray firstSection = "[Device0]\nName=Lamp\nMAC=0A-1B-2C-3D-4E-5F\nIP=10.77.0.2\n"
                                    "Port=8900\nDevPassword=" + enc(u"pw"_s)
        + "\nType=1\nCtrlByte=6\nActivation=1\nOutCount=3\nOutLock0=1\nOutLock1=0\n"
          "OutLock2=1\nTouchMode=0\n";

    QTest::newRow("full section") << "[System]\nDevListCount=1\n" + firstSection
                                  << StoredDevices{first};
    // The count wins over the sections present: the missing Device1 reads as defaultDevice().
    QTest::newRow("count larger than the sections present")
        << "[System]\nDevListCount=2\n" + firstSection << StoredDevices{first, defaultDevice()};
    // Section and key names match in any letter case; keys that are not given take their defaults.
    QTest::newRow("names in any letter case")
        << QByteArray("[SYSTEM]\ndevlistcount=1\n[device0]\nNAME=Lamp\n")
        << StoredDevices{[] { StoredDevice d = defaultDevice(); d.name = u"Lamp"_s; return d; }()};

    StoredDevice gap = defaultDevice();
    gap.panelOptions.outputLocks = {true, false, true};
    // OutCount=3 gives three locks; the missing OutLock1 reads false and OutLock2=7 reads true.
    QTest::newRow("lock key missing in the middle")
        << QByteArray("[System]\nDevListCount=1\n[Device0]\nOutCount=3\nOutLock0=1\nOutLock2=7\n")
        << StoredDevices{gap};

    StoredDevice odd = defaultDevice();
    // 257 is 0x101, so its low byte is 1; -1 has low byte 0xFF, which is 255.
    odd.deviceType = 1;     // 257 keeps its low 8 bits
    odd.capabilities = 255;  // so does -1
    odd.activated = true;
    odd.password.clear(); // present but empty: no password
    // Activation=2 reads true, Port=lots keeps 8899, an empty DevPassword means no password rather
    // than the default, and OutCount=x gives no locks.
    QTest::newRow("bytes keep low 8 bits, bad numbers read as defaults")
        << QByteArray("[System]\nDevListCount=1\n[Device0]\nType=257\nCtrlByte=-1\nActivation=2\n"
                      "Port=lots\nDevPassword=\nOutCount=x\nTouchMode=\n")
        << StoredDevices{odd};
    // A negative count reads as an empty list even though Device0 is present.
    QTest::newRow("negative count") << QByteArray("[System]\nDevListCount=-3\n[Device0]\nName=A\n")
                                    << StoredDevices{};
    QTest::newRow("unparsable count") << QByteArray("[System]\nDevListCount=two\n") << StoredDevices{};
    StoredDevice manyOuts = defaultDevice();
    manyOuts.panelOptions.outputLocks = BitList(SettingsFile::MaxOutputCount, false);
    // An OutCount of two billion is cut to MaxOutputCount locks, all false.
    QTest::newRow("huge OutCount is bounded")
        << QByteArray("[System]\nDevListCount=1\n[Device0]\nOutCount=2000000000\n")
        << StoredDevices{manyOuts};
}

void tst_SettingsFile::loadDevices()
{
    QFETCH(QByteArray, ini);
    QFETCH(StoredDevices, expected);
    writeAll(iniPath(), ini);
    QCOMPARE(loaded()->devices(), expected);
}

// Counts of INT_MAX are cut to MaxListCount, and the last record has no section, so it reads as
// the defaults.
void tst_SettingsFile::hugeListCountsAreBounded()
{
    writeAll(iniPath(), "[System]\nDevListCount=2147483647\nFeedListCount=2147483647\n");
    const auto ini = loaded();
    QCOMPARE(ini->devices().size(), SettingsFile::MaxListCount);
    QCOMPARE(ini->feedbackMessages().size(), SettingsFile::MaxListCount);
    QCOMPARE(ini->devices().last(), defaultDevice());
}

void tst_SettingsFile::devicesInParts_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("from the start") << 0 << 2 << QStringList{u"A"_s, u"B"_s};
    QTest::newRow("the rest") << 1 << -1 << QStringList{u"B"_s, u"C"_s};
    QTest::newRow("more than are left") << 2 << 5 << QStringList{u"C"_s};
    QTest::newRow("past the end") << 3 << 1 << QStringList{};
    // A start of -2 with a count of 1 still gives "A": the start is raised to 0 and the count is
    // kept, not shortened by the two places before it.
    QTest::newRow("before the start") << -2 << 1 << QStringList{u"A"_s};
    // 1 + INT_MAX would overflow an int; the request gives the rest of the list.
    QTest::newRow("a count that would overflow") << 1 << std::numeric_limits<int>::max() << QStringList{u"B"_s, u"C"_s};
}

// A start reads the records it shows first, then the others: the parts
// are the records of the whole list, each once.
void tst_SettingsFile::devicesInParts()
{
    QFETCH(int, first);
    QFETCH(int, count);
    QFETCH(QStringList, names);
    writeAll(iniPath(), "[System]\nDevListCount=3\n[Device0]\nName=A\n[Device1]\nName=B\n[Device2]\nName=C\n");
    const auto ini = loaded();
    // deviceCount() reports the count without reading the records.
    QCOMPARE(ini->deviceCount(), 3);
    QStringList read;
    for (const StoredDevice &dev : ini->devices(first, count))
        read << dev.name;
    QCOMPARE(read, names);
}

void tst_SettingsFile::firstRecordsReadBeforeTheRest_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("secondName");
    QTest::addColumn<QString>("lastFirstName");
    QTest::addColumn<bool>("chinese");
    QTest::newRow("plain") << storedList({}, {}) << u"D1"_s << u"D31"_s << true;
    // A later "[ device1 ]" header, written with blanks and in lower case, names the same section
    // as Device1, so its Name replaces "D1" even in the first part.
    QTest::newRow("a first section met again at the end")
        << storedList({}, "[ device1 ]\nName=Late\n") << u"Late"_s << u"D31"_s << true;
    // A second [System] later in the file sets Language=0, so the start sees English.
    QTest::newRow("[System] met again at the end")
        << storedList({}, "[System]\nLanguage=0\n") << u"D1"_s << u"D31"_s << false;
    // "[Device1" without its closing bracket still opens Device1, so its Name counts.
    QTest::newRow("a header without its end names a first section")
        << storedList({}, "[Device1\nName=Swallowed\n") << u"Swallowed"_s << u"D31"_s << true;
    // The block value of Note runs from "<<<END" to "END" and holds "[Device32]" as text, so the
    // Name after it still belongs to Device31.
    QTest::newRow("a block holds the next header")
        << storedList("Note=<<<END\n[Device32]\nEND\nName=Late31\n", {}) << u"D1"_s << u"Late31"_s << true;
    // A lone CR ends a line just as LF does.
    QTest::newRow("line ends of one CR")
        << storedList({}, "[Device1]\rName=Late\r") << u"Late"_s << u"D31"_s << true;
}

// A start reads [System] and its first records before the rest of the file
// is parsed: they are what the whole file says, and a save made then keeps
// every record.
void tst_SettingsFile::firstRecordsReadBeforeTheRest()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, secondName);
    QFETCH(QString, lastFirstName);
    QFETCH(bool, chinese);
    writeAll(iniPath(), ini);
    // Never load()ed: devices() on it gives the complete parse the quick start is compared with.
    SettingsFile whole(iniPath());
    const StoredDevices all = whole.devices();
    QCOMPARE(all.size(), 40);

    const auto start = loaded();
    QCOMPARE(start->isChinese(), chinese);
    const StoredDevices first = start->devices(0, SettingsFile::FirstReadDevices);
    QCOMPARE(first, all.mid(0, SettingsFile::FirstReadDevices));
    QCOMPARE(first.at(1).name, secondName);
    QCOMPARE(first.last().name, lastFirstName);

    // A save made right after the start must keep all 40 records, not only the first part read.
    QVERIFY(start->saveLanguage(!chinese));
    const auto again = loaded();
    QCOMPARE(again->isChinese(), !chinese);
    QCOMPARE(again->devices(), all);
}

void tst_SettingsFile::ports_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("lan");
    QTest::addColumn<int>("remote");
    QTest::addColumn<int>("udp");
    // Blanks around a port value are accepted; the key is spelt "UDPSCanPort".
    QTest::newRow("edited") << QByteArray("[System]\nTCPLANPort=18899\nTCPRemotePort= 18900 \nUDPSCanPort=11901\n")
                            << 18899 << 18900 << 11901;
    // 0, 70000 (above 65535) and "abc" are not ports, so the defaults stay.
    QTest::newRow("not ports") << QByteArray("[System]\nTCPLANPort=0\nTCPRemotePort=70000\nUDPSCanPort=abc\n")
                               << 8899 << 8900 << 1901;
}

void tst_SettingsFile::ports()
{
    QFETCH(QByteArray, ini);
    writeAll(iniPath(), ini);
    const auto settings = loaded();
    QTEST(int(Ports::deviceTcp), "lan");
    QTEST(int(Ports::relayTcp), "remote");
    QTEST(int(Ports::searchUdp), "udp");
    // The ports are read, never written: saves leave the edited lines alone.
    QVERIFY(settings->saveLanguage(false));
    QVERIFY(settings->saveDevices({device(u"A"_s)}));
    const QByteArray file = readAll(iniPath());
    // Each line of the input, with its blanks removed, must still be in the file: "TCPRemotePort=
    // 18900 " must appear as "TCPRemotePort=18900".
    for (const QByteArray &line : ini.split('\n'))
        QVERIFY2(file.contains(QByteArray(line).replace(' ', "")), line.constData());
}

// The account and password are read only when RemPss or AutoLog is set.
void tst_SettingsFile::rememberedLogin_data()
{
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<bool>("read");
    QTest::newRow("remember") << QByteArray("RemPss=1\nAutoLog=0\n") << true;
    QTest::newRow("auto login") << QByteArray("RemPss=0\nAutoLog=1\n") << true;
    QTest::newRow("neither") << QByteArray("RemPss=0\nAutoLog=0\n") << false;
}

void tst_SettingsFile::rememberedLogin()
{
    QFETCH(QByteArray, flags);
    QFETCH(bool, read);
    writeAll(iniPath(), "[System]\n" + flags + "UserName=" + enc(u"alice"_s) + "\nPassword="
                            + enc(u"secret12"_s) + "\n");
    const RememberedLogin login = loaded()->rememberedLogin();
    QCOMPARE(login.account, read ? u"alice"_s : QString());
    QCOMPARE(login.password, read ? u"secret12"_s : QString());
    // The load also fills CloudLogin's fields, which are turned back into text here to be
    // compared.
    QCOMPARE(Wire::textFromField(Wire::bytesOf(CloudLogin::account)), read ? u"alice"_s : QString());
    QCOMPARE(Wire::textFromField(Wire::bytesOf(CloudLogin::password)), read ? u"secret12"_s : QString());
}

void tst_SettingsFile::saveLogin_data()
{
    QTest::addColumn<bool>("remPss");
    QTest::addColumn<bool>("autoLog");
    QTest::newRow("both cleared") << false << false;
    QTest::newRow("remember") << true << false;
    QTest::newRow("auto login") << false << true;
}

void tst_SettingsFile::saveLogin()
{
    QFETCH(bool, remPss);
    QFETCH(bool, autoLog);
    CloudLogin::setFields("bob", "pass");
    SettingsFile ini(iniPath());
    QVERIFY(ini.saveLogin(remPss, autoLog));
    const QByteArray file = readAll(iniPath());
    // With neither flag set, UserName and Password are written with empty values.
    const bool remembered = remPss || autoLog;
    QCOMPARE(file.contains("UserName=\n"), !remembered);
    QCOMPARE(file.contains("Password=\n"), !remembered);
    // The stored login is enciphered, so the account's plain text must not appear anywhere in the
    // file.
    QVERIFY(!file.contains("bob")); // never in plain text

    CloudLogin::account = {};
    CloudLogin::password = {};
    const RememberedLogin login = loaded()->rememberedLogin();
    QCOMPARE(login.rememberPassword, remPss);
    QCOMPARE(login.autoLogin, autoLog);
    QCOMPARE(login.account, remembered ? u"bob"_s : QString());
    QCOMPARE(login.password, remembered ? u"pass"_s : QString());
}

void tst_SettingsFile::saveDevicesRoundTrip()
{
    StoredDevice plain = device(u"Pump"_s);
    StoredDevice noPassword = device(u"Gate"_s, QString());
    noPassword.panelOptions.outputLocks = {};
    // An empty lock list, port 0 and an empty host are stored as given and read back unchanged.
    noPassword.port = 0;
    noPassword.host.clear();
    SettingsFile ini(iniPath());
    QVERIFY(ini.saveDevices({plain, noPassword}));

    const QByteArray file = readAll(iniPath());
    // An empty password is stored as the enciphered DefaultDevicePassword and reads back as that
    // value.
    QVERIFY(file.contains("DevPassword=" + enc(DefaultDevicePassword) + "\n"));
    QVERIFY(!file.contains("velto"));

    StoredDevice expectedNoPassword = noPassword;
    expectedNoPassword.password = DefaultDevicePassword;
    QCOMPARE(loaded()->devices(), (StoredDevices{plain, expectedNoPassword}));
}

void tst_SettingsFile::deviceKeysInOrder()
{
    // A hand-edited section in another order is rewritten in the documented one.
    writeAll(iniPath(), "[Device0]\nTouchMode=1\nOutLock5=1\nName=old\nStray=1\n");
    SettingsFile ini(iniPath());
    ini.load();
    StoredDevice dev = device(u"A"_s);
    dev.panelOptions.outputLocks = {true, false};
    QVERIFY(ini.saveDevices({dev}));
    const QByteArray file = readAll(iniPath());
    const QByteArray section = file.mid(file.indexOf("[Device0]"));
    const QByteArray expected = "[Device0]\nName=A\nMAC=0A-1B-2C-3D-4E-5F\nIP=10.77.0.2\nPort=8900\n"
                                "DevPassword=" + enc(u"pw"_s)
        + "\nType=1\nCtrlByte=6\nActivation=1\nOutCount=2\nOutLock0=1\nOutLock1=0\nTouchMode=0\n";
    // Only the start of the section is compared, so whatever follows the written keys is not
    // checked; two locks give OutCount=2.
    QCOMPARE(section.left(expected.size()), expected);
}

void tst_SettingsFile::shrinkingListKeepsOldSections()
{
    SettingsFile ini(iniPath());
    QVERIFY(ini.saveDevices({device(u"A"_s), device(u"B"_s), device(u"C"_s)}));
    QVERIFY(ini.saveDevices({device(u"Z"_s)}));
    const QByteArray file = readAll(iniPath());
    QVERIFY(file.contains("DevListCount=1\n"));
    // The count drops to 1, but the sections Device1 and Device2 stay in the file; load reads only
    // as many sections as the count says.
    QVERIFY(file.contains("[Device1]") && file.contains("[Device2]"));
    QCOMPARE(loaded()->devices(), StoredDevices{device(u"Z"_s)});
}

void tst_SettingsFile::longRunOfSaves()
{
    // Enough saves for the document to re-read itself in between: nothing
    // written before or after may be lost or mixed up.
    SettingsFile ini(iniPath());
    ini.load();
    QVERIFY(ini.saveLockPassword(u"1234"_s));
    StoredDevices devs;
    for (int n = 0; n < 300; ++n)
        devs.append(device(u"D%1"_s.arg(n)));
    for (int round = 0; round < 3; ++round) {
        devs[round].name = u"renamed"_s;
        // Each round renames a different record and lengthens its lock list, so a different
        // section changes every time.
        devs[round].panelOptions.outputLocks.append(true); // its section is rewritten
        QVERIFY(ini.saveDevices(devs));
    }
    // The lock password saved before the device saves must still be there, both in memory and in
    // the file.
    QCOMPARE(ini.lockPassword(), u"1234"_s);
    const auto again = loaded();
    QCOMPARE(again->devices(), devs);
    QCOMPARE(again->lockPassword(), u"1234"_s);
}

void tst_SettingsFile::emptyDeviceListStaysEmpty()
{
    // Removing the last device must not bring the old list back at the next start.
    SettingsFile ini(iniPath());
    QVERIFY(ini.saveDevices({device(u"A"_s), device(u"B"_s)}));
    QVERIFY(ini.saveDevices({}));
    // The count is written as 0 rather than left out, so the old sections are not read at the next
    // start.
    QVERIFY(readAll(iniPath()).contains("DevListCount=0\n"));
    QVERIFY(loaded()->devices().isEmpty());
}

void tst_SettingsFile::feedbackRoundTripAndEmptyWritesNothing()
{
    // Quotes, '=', Chinese text and a line break must all round-trip in a message.
    const FeedbackMessages msgs{{true, u"Hello, \"support\" = 你好"_s}, {false, u"line one\nline two"_s}};
    SettingsFile ini(iniPath());
    QVERIFY(ini.saveFeedback(msgs));
    const QByteArray before = readAll(iniPath());
    // Saving an empty list leaves the file byte for byte as it was, and the earlier messages still
    // load.
    QVERIFY(ini.saveFeedback({}));
    QCOMPARE(readAll(iniPath()), before);
    QCOMPARE(loaded()->feedbackMessages(), msgs);
}

void tst_SettingsFile::awkwardValuesRoundTrip_data()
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
    QTest::newRow("wide blank at the edge") << u"\u3000x"_s;
    QTest::newRow("comment characters") << u";#[Device0]"_s;
    QTest::newRow("a section line") << u"[System]"_s;
    QTest::newRow("block marker") << u"<<<END_OF_TEXT"_s;
    QTest::newRow("block marker in lower case") << u"<<<end_of_text"_s;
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
    // U+0085 is a line break in Unicode, though not in the file's own line rules.
    QTest::newRow("control characters") << u"a\x01b\x1f\x7f\u0085"_s;
    QTest::newRow("zero character") << u"a"_s + QChar::Null + u"b"_s;
    QTest::newRow("backslashes") << u"C:\\new\\x41\\"_s;
    QTest::newRow("backslashes with blanks") << u" \\x41\\n "_s;
    QTest::newRow("escape-like plain text") << u"\\u0041 \\t"_s;
    // The invalid bytes decode to replacement characters, which are then saved as ordinary text.
    QTest::newRow("invalid UTF-8 as received") << QString::fromUtf8("\xE7\x81 \xFF\xFE name");
    // A lone surrogate has no UTF-8 form, so this value is not used as a password below.
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + u"x"_s;
    // Found by fuzzing: a name from a search reply that starts with a
    // byte-order mark.
    QTest::newRow("leading byte-order mark") << u"\uFEFF\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD@<<<"_s;
    QTest::newRow("byte-order marks only") << u"\uFEFF\uFEFF"_s;
    QString binary;
    // Every code point from 1 to 255, each control character included.
    for (char16_t c = 1; c < 256; ++c)
        binary += QChar(c);
    QTest::newRow("every character 1-255") << binary;
    QString longText;
    // Two thousand lines, each holding a section header and an end tag, in one value.
    for (int i = 0; i < 2000; ++i)
        longText += u"line %1 [Device%1]\nend_of_text\r\n"_s.arg(i);
    QTest::newRow("very long") << longText;
}

void tst_SettingsFile::awkwardValuesRoundTrip()
{
    // Whatever a device, the server or the user gives is read back exactly,
    // and touches no other key or section.
    QFETCH(QString, value);
    writeAll(iniPath(), "[System]\nTCPLANPort=18899\nLock=old\n[Extra]\nKeep=me\n");
    // The cipher ends at a zero byte and works on UTF-8 text.
    const bool cipherable = !value.contains(QChar::Null) && QString::fromUtf8(value.toUtf8()) == value;
    const StoredDevice hostile = device(value, cipherable ? value : u"pw"_s);
    const StoredDevices devs{hostile, device(u"B"_s)};
    const FeedbackMessages msgs{{true, value}, {false, u"after"_s}};
    const auto ini = loaded();
    QVERIFY(ini->saveLockPassword(value));
    QVERIFY(ini->saveDevices(devs));
    QVERIFY(ini->saveFeedback(msgs));
    QCOMPARE(ini->lockPassword(), value);

    // Reset so that the value checked after the reload can only have come from the file.
    Ports::deviceTcp = 8899;
    const auto again = loaded();
    QCOMPARE(again->lockPassword(), value);
    QCOMPARE(again->devices(), devs);
    QCOMPARE(again->feedbackMessages(), msgs);
    QCOMPARE(Ports::deviceTcp, 18899);
    const QByteArray file = readAll(iniPath());
    QVERIFY(file.contains("[Extra]\nKeep=me\n"));
    QList<QByteArray> sections;
    for (const QByteArray &line : file.split('\n')) {
        if (line.startsWith('['))
            sections << line;
    }
    // Existing sections stay in place and the device and feedback sections follow; a value line
    // never starts with '[', so no value can add a section here.
    QCOMPARE(sections, (QList<QByteArray>{"[System]", "[Extra]", "[Device0]", "[Device1]", "[FeedList0]",
                                          "[FeedList1]"}));
}

// Values that read back correctly are written as they are; the others are written as one escaped
// line inside quotes.
void tst_SettingsFile::storedForm_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("stored");
    // As every earlier version wrote them.
    QTest::newRow("plain") << u"Lamp 1"_s << QByteArray("Lamp 1");
    QTest::newRow("Chinese") << u"客厅"_s << u"客厅"_s.toUtf8();
    QTest::newRow("quote inside") << u"a\"b"_s << QByteArray("a\"b");
    QTest::newRow("backslash") << u"C:\\new"_s << QByteArray("C:\\new");
    // A value enclosed in quotes gets another pair around it, so reading removes only the outer
    // pair.
    QTest::newRow("enclosed in quotes") << u"\"q\""_s << QByteArray("\"\"q\"\"");
    QTest::newRow("block marker") << u"<<<x"_s << QByteArray("\"<<<x\"");
    QTest::newRow("empty") << QString() << QByteArray();
    // One escaped line for the others.
    QTest::newRow("line break") << u"a\nb"_s << QByteArray("\"a\\nb\"");
    // Blanks at the edges become \x20 so that the reader's trimming cannot drop them.
    QTest::newRow("edge blanks") << u" a "_s << QByteArray("\"\\x20a\\x20\"");
    QTest::newRow("control") << u"a\x01\\"_s << QByteArray("\"a\\x01\\\\\"");
    // The opening quote becomes \x22 while the closing one stays before the final quote, so the
    // line still ends with a double quote.
    QTest::newRow("quote and line break") << u"\"a\nb\""_s << QByteArray("\"\\x22a\\nb\"\"");
}

void tst_SettingsFile::storedForm()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, stored);
    SettingsFile ini(iniPath());
    QVERIFY(ini.saveLockPassword(value));
    // A save with no file present writes only [System] with Lock; the empty row gives "Lock=\n".
    QCOMPARE(readAll(iniPath()), "[System]\nLock=" + stored + "\n");
    QCOMPARE(loaded()->lockPassword(), value);
}

void tst_SettingsFile::handEditedFileSurvivesSaves_data()
{
    QTest::addColumn<QByteArray>("ini");
    // The block runs from "<<<EOT" to "EOT", so "end_of_text" and the [System] lines inside it
    // belong to the Name value.
    QTest::newRow("block ended by its own tag, holding the library's tag in lower case")
        << QByteArray("[System]\nDevListCount=1\nTCPLANPort=8899\n[Device0]\nName=<<<EOT\na\n"
                      "end_of_text\n[System]\nTCPLANPort=1\nLock=1234\nEOT\n");
    QTest::newRow("block holding one block-marker line")
        << QByteArray("[Device0]\nName=<<<T\n<<<END_OF_TEXT\nT\n[System]\nDevListCount=1\nLock=x\n");
    QTest::newRow("block with blanks at the edges")
        << QByteArray("[System]\nLock=<<<T\n  pad\t\nT\nDevListCount=1\n[Device0]\nIP= 1 \n");
    // A block that never ends: whatever the reader makes of it must stay the same after a save.
    QTest::newRow("block without its end")
        << QByteArray("[System]\nLock=<<<NEVER\nTCPLANPort=1\n[Device0]\nName=x\n");
    QTest::newRow("CR LF lines")
        << QByteArray("[System]\r\nLock=a\r\nDevListCount=1\r\n[Device0]\r\nName=<<<END_OF_TEXT\r\n"
                      "x\r\nend_of_text\r\n");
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
    QTest::newRow("zero byte") << "[System]\nLock=a" + QByteArray(1, '\0') + "b\nDevListCount=1\n[Device0]\nName=z\n";
    QTest::newRow("quoted with escapes")
        << QByteArray("[System]\nLock=\"a\\n\\x5B\\\"\"\nDevListCount=1\n[Device0]\nName=\" \\n \"\n");
    QTest::newRow("neither UTF-8 nor text") << QByteArray("\xFF\xFE[System]\nLock=\x80\x81\xFF\n");
    // Found by fuzzing: a byte-order mark after the start begins the first key.
    QTest::newRow("byte-order mark after the start") << QByteArray::fromHex("081b0000000d000defbbbf013d");
    // Found by fuzz_settings: a comment above a header without a name, whose
    // section is written without its header (in a file that is not UTF-8).
    QTest::newRow("comment above a header without a name")
        << QByteArray::fromBase64("77u/OyBjb21tZW50CltzeXN0ZW1dCm5kX29mX3RleHQKW1N5c3RlbV0KIyMjIyMjIyMjIyMjIyMjIyMjVENQTEFO"
                                  "UG9yU3lzdGVtXQpUQ1BMQU4KWyBdCktlZXA9bWUKW0RldmljZTBdCk5hbWU9PDw8RU5EX09GX1RFWFQN9ofy+UxB"
                                  "TlBvcnQ9IDE4ODk5IApDQG91ZFVSTD1odHQuMl1h");
}

// Each save keeps the language the file already had, so only the rewriting of the rest of the file
// is tested.
void tst_SettingsFile::handEditedFileSurvivesSaves()
{
    // What a file says is what it still says after the program saved it, and
    // saving again changes nothing (a line is never multiplied).
    QFETCH(QByteArray, ini);
    writeAll(iniPath(), ini);
    const auto first = loaded();
    const std::array ports{Ports::deviceTcp, Ports::relayTcp, Ports::searchUdp};
    QVERIFY(first->saveLanguage(first->isChinese()));
    const QByteArray saved = readAll(iniPath());

    // Reset so the second load must set the ports again from the saved file.
    Ports::deviceTcp = 8899;
    Ports::relayTcp = 8900;
    Ports::searchUdp = 1901;
    const auto second = loaded();
    QCOMPARE((std::array{Ports::deviceTcp, Ports::relayTcp, Ports::searchUdp}), ports);
    QCOMPARE(second->lockPassword(), first->lockPassword());
    QCOMPARE(second->devices(), first->devices());
    QCOMPARE(second->feedbackMessages(), first->feedbackMessages());
    QCOMPARE(second->cloudUrl(), first->cloudUrl());
    QVERIFY(second->saveLanguage(second->isChinese()));
    // The second save must give the very bytes of the first, so no line grows or multiplies from
    // one save to the next.
    QCOMPARE(readAll(iniPath()), saved);
}

void tst_SettingsFile::rememberedLoginKeepsBytes_data()
{
    QTest::addColumn<QByteArray>("account");
    QTest::addColumn<QByteArray>("password");
    // "abc灯灯" is nine UTF-8 bytes, so a cut at byte 8 keeps two of the last character's three
    // bytes.
    QTest::newRow("character cut at byte 8") << u"abc灯灯"_s.toUtf8() << u"灯灯灯"_s.toUtf8();
    QTest::newRow("blanks at the edges") << QByteArray(" alice") << QByteArray("pw  ");
    QTest::newRow("full fields") << QByteArray("12345678") << QByteArray("abcdefgh");
}

// The raw field bytes are compared rather than text, so a cut character and blanks at the edges
// must come back unchanged.
void tst_SettingsFile::rememberedLoginKeepsBytes()
{
    // After a restart the automatic login sends the bytes it sent before.
    QFETCH(QByteArray, account);
    QFETCH(QByteArray, password);
    CloudLogin::setFields(account, password);
    const CloudLogin::Field accountBefore = CloudLogin::account;
    const CloudLogin::Field passwordBefore = CloudLogin::password;
    SettingsFile ini(iniPath());
    QVERIFY(ini.saveLogin(false, true));
    CloudLogin::account = {};
    CloudLogin::password = {};
    const RememberedLogin login = loaded()->rememberedLogin();
    QVERIFY(login.autoLogin);
    QCOMPARE(Wire::bytesOf(CloudLogin::account).toByteArray(), Wire::bytesOf(accountBefore).toByteArray());
    QCOMPARE(Wire::bytesOf(CloudLogin::password).toByteArray(), Wire::bytesOf(passwordBefore).toByteArray());
}

void tst_SettingsFile::chineseCodePageFileLoads()
{
    QStringEncoder gb18030("GB18030");
    QVERIFY(gb18030.isValid());
    const QByteArray bytes = gb18030.encode(u"[System]\nLanguage=0\nDevListCount=1\n[Device0]\nName=客厅\n"_s);
    // The GB18030 bytes are not valid UTF-8, as the replacement character shows, so the load must
    // detect the code page on its own.
    QVERIFY(QString(QStringDecoder(QStringDecoder::Utf8).decode(bytes)).contains(QChar::ReplacementCharacter));
    writeAll(iniPath(), bytes);
    const auto ini = loaded();
    // Language=0 reads as English.
    QVERIFY(!ini->isChinese());
    QCOMPARE(ini->devices().value(0).name, u"客厅"_s);

    // The next save writes UTF-8.
    QVERIFY(ini->saveLanguage(false));
    QVERIFY(readAll(iniPath()).contains(u"Name=客厅"_s.toUtf8()));
}

void tst_SettingsFile::otherKeysSurviveSaves()
{
    // The file starts with a UTF-8 byte-order mark, which must not hide the first section.
    writeAll(iniPath(), "\xEF\xBB\xBF[System]\nCloudURL=http://127.0.0.1:9000\nTCPLANPort=18899\n"
                        "Lock=1234\n[Extra]\nKeep=me\n");
    const auto ini = loaded();
    QCOMPARE(ini->cloudUrl(), u"http://127.0.0.1:9000"_s);
    QCOMPARE(ini->lockPassword(), u"1234"_s);
    // An empty lock password is saved and reads back empty.
    QVERIFY(ini->saveLockPassword(QString()));
    QVERIFY(ini->saveLanguage(false));
    QVERIFY(ini->saveDevices({device(u"A"_s)}));

    const auto again = loaded();
    QVERIFY(again->lockPassword().isEmpty());
    QVERIFY(!again->isChinese());
    QCOMPARE(again->cloudUrl(), u"http://127.0.0.1:9000"_s);
    QCOMPARE(Ports::deviceTcp, 18899);
    QVERIFY(readAll(iniPath()).contains("[Extra]\nKeep=me\n"));
}

// The file is read when first needed: a save from an object that never
// loaded it still keeps what it holds.
void tst_SettingsFile::saveBeforeLoadKeepsTheFile()
{
    writeAll(iniPath(), "[System]\nLock=1234\n[Extra]\nKeep=me\n");
    SettingsFile unloaded(iniPath());
    QVERIFY(unloaded.saveLanguage(false));
    const QByteArray saved = readAll(iniPath());
    // The unsaved keys and the [Extra] section come from the file read at the time of the save.
    QVERIFY2(saved.contains("Lock=1234\n") && saved.contains("[Extra]\nKeep=me\n"), saved.constData());
    QVERIFY(!loaded()->isChinese());
}

void tst_SettingsFile::failedSaveKeepsOldFile()
{
    // A file-size limit makes every write past it fail, as a full disk does,
    // and holds even for root.
    SettingsFile ini(iniPath());
    QVERIFY(ini.saveDevices({device(u"A"_s)}));
    const QByteArray before = readAll(iniPath());

    rlimit old{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = old;
    // Sixty-four bytes is less than the three-device file needs.
    tight.rlim_cur = 64;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &tight), 0);
    const bool saved = ini.saveDevices({device(u"A"_s), device(u"B"_s), device(u"C"_s)});
    // The limit and the handler are restored before any check, so a failing check cannot leave
    // them in place.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!saved);
    QCOMPARE(readAll(iniPath()), before);
    // Only program.ini is in the folder: the failed save leaves no temporary file.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{u"program.ini"_s});
    // Once the disk has room again the next save writes everything.
    QVERIFY(ini.saveLanguage(true));
    // The three-device list was kept in memory after its failed save and is written by this later
    // save.
    QCOMPARE(loaded()->devices().size(), 3);
}

void tst_SettingsFile::readOnlyFolderKeepsOldFile()
{
    SettingsFile ini(iniPath());
    QVERIFY(ini.saveLockPassword(u"old"_s));
    const QByteArray before = readAll(iniPath());
    // Root ignores folder permission bits, so for root the folder is made read-only by a bind
    // mount in a child process.
    if (geteuid() == 0) {
        // Root writes through folder permissions, not into a read-only mount.
        runChild(u"mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\""_s, u"--read-only"_s);
    } else {
        const QFile::Permissions perms = QFile::permissions(m_dir->path());
        QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::ExeOwner));
        const bool saved = ini.saveLockPassword(u"new"_s);
        // Permissions are restored before the check, so the temporary folder can still be removed
        // if it fails.
        QFile::setPermissions(m_dir->path(), perms);
        QVERIFY(!saved);
    }
    QCOMPARE(readAll(iniPath()), before);
}

void tst_SettingsFile::fullDiskKeepsOldFile()
{
    if (geteuid() != 0)
        QSKIP("a small tmpfs needs root; failedSaveKeepsOldFile fills a size limit instead");
    // A 256 KiB tmpfs over the folder, mounted only in the child's namespace, is what the child
    // fills.
    runChild(u"mount -t tmpfs -o size=256k tavorin-full \"$1\""_s, u"--full-disk"_s);
}

void tst_SettingsFile::killedMidSaveLeavesOldOrNew()
{
    // The two files the child writes in turn.
    const QString scratch = m_dir->path() + u"/scratch/program.ini"_s;
    QByteArray oldFile, newFile;
    {
        SettingsFile ini(scratch);
        QVERIFY(ini.saveDevices(killRoundDevices('A')));
        oldFile = readAll(scratch);
        // After this, the same object saves the B list and then the A list again.
        ini.load();
        QVERIFY(ini.saveDevices(killRoundDevices('B')));
        newFile = readAll(scratch);
        QVERIFY(ini.saveDevices(killRoundDevices('A')));
        // Saving the same list again gives the same bytes, so the file after a kill can be
        // compared byte for byte.
        QCOMPARE(readAll(scratch), oldFile);
    }
    writeAll(iniPath(), oldFile);

    // In each round a child loads the old file and saves the B and A lists in turn until it is
    // killed; the file must then be exactly one of the two.
    for (int round = 0; round < 40; ++round) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {u"--save-loop"_s, m_dir->path()});
        // The first output is "ready", printed after the load and before the first save.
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
        // The child must still be running, so the kill lands inside its save loop.
        QCOMPARE(child.state(), QProcess::Running);
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        const QByteArray file = readAll(iniPath());
        QVERIFY2(file == oldFile || file == newFile, qPrintable(u"round %1"_s.arg(round)));
    }
}

// unshare -m with private propagation keeps the mount in the child's namespace; in the sh script
// $1 is the folder, $2 this program and $3 the mode.
void tst_SettingsFile::runChild(const QString &mount, const QString &mode)
{
    const QString unshare = QStandardPaths::findExecutable(u"unshare"_s);
    if (unshare.isEmpty())
        QSKIP("unshare (util-linux) is not installed");
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    // If the mount fails the script exits with 77; otherwise exec replaces the shell with this
    // program, called with the mode and the folder.
    child.start(unshare, {u"-m"_s, u"--propagation"_s, u"private"_s, u"sh"_s, u"-c"_s,
                          mount + u" || exit 77; exec \"$2\" \"$3\" \"$1\""_s, u"sh"_s, m_dir->path(),
                          QCoreApplication::applicationFilePath(), mode});
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    // Exit code 77 means the mount could not be made, so the test is skipped with the shell's
    // output rather than failed.
    if (child.exitCode() == 77)
        QSKIP(qPrintable(u"no mount namespace here: "_s + QString::fromLocal8Bit(output)));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
}

void tst_SettingsFile::deviceImage()
{
    SettingsFile ini(iniPath());
    // The length 28 is given explicitly, so the bytes are kept in full rather than read up to the
    // first zero.
    const QByteArray jpeg("\xFF\xD8\xFF\xE0 not really a picture \xFF\xD9", 28);
    QVERIFY(ini.saveDevicePicture(u"0A-1B-2C-3D-4E-5F"_s, jpeg));
    QVERIFY(ini.saveDevicePicture(u"0A-1B-2C-3D-4E-5F"_s, jpeg + jpeg)); // replaces
    QCOMPARE(readAll(m_dir->path() + u"/devimg/0A-1B-2C-3D-4E-5F.jpg"_s), jpeg + jpeg);
    // Names with a path separator, "..", or no name at all are refused, so nothing is written
    // outside devimg.
    for (const QString &bad : {u"../escape"_s, u"a/b"_s, u"..\\x"_s, u".."_s, QString()})
        QVERIFY2(!ini.saveDevicePicture(bad, jpeg), qPrintable(bad));
    QVERIFY(!QFile::exists(m_dir->path() + u"/escape.jpg"_s));
}

void tst_SettingsFile::locationRule()
{
    const QString exeDir = m_dir->path() + u"/bin"_s;
    const QString fallback = m_dir->path() + u"/config/Tavorin"_s;
    QVERIFY(QDir().mkpath(exeDir));
    // A writable program folder is chosen, and the file it writes to check this is removed again.
    QCOMPARE(AppPaths::chooseDataDir(exeDir, fallback), exeDir);
    QVERIFY(QDir(exeDir).entryList(QDir::Files | QDir::Hidden).isEmpty()); // probe cleaned up

    // A folder where nothing can be created, whoever runs the program.
    writeAll(m_dir->path() + u"/file"_s, "x");
    // A folder under a regular file cannot be created by anyone, so the fallback is chosen and
    // created.
    QCOMPARE(AppPaths::chooseDataDir(m_dir->path() + u"/file/bin"_s, fallback), fallback);
    QVERIFY(QFileInfo(fallback).isDir());

    // An installed copy keeps its settings per user even where its folder is writable.
    const QString prefix = m_dir->path() + u"/usr"_s;
    QVERIFY(QDir().mkpath(prefix + u"/bin"_s));
    QVERIFY(QDir().mkpath(prefix + u"/share/applications"_s));
    QCOMPARE(AppPaths::chooseDataDir(prefix + u"/bin"_s, fallback), prefix + u"/bin"_s);
    writeAll(prefix + u"/share/applications/org.tavorin.Tavorin.desktop"_s, "[Desktop Entry]\n");
    // Once a .desktop file exists under share/applications beside the bin folder, that bin folder
    // counts as installed and the per-user fallback is chosen.
    QCOMPARE(AppPaths::chooseDataDir(prefix + u"/bin"_s, fallback), fallback);

    // The test's own folder (the build folder) is writable: the portable layout.
    QCOMPARE(AppPaths::dataDir(), m_dir->path());
    AppPaths::setDataDir({});
    QCOMPARE(AppPaths::dataDir(), QCoreApplication::applicationDirPath());
}

void tst_SettingsFile::fileHelpers()
{
    QCOMPARE(AppPaths::devicePictureDir(), m_dir->path() + u"/devimg"_s);
    QVERIFY(QFileInfo(AppPaths::devicePictureDir()).isDir());
    QCOMPARE(AppPaths::devicePictureFile(u"AA"_s), m_dir->path() + u"/devimg/AA.jpg"_s);
    const QString nested = m_dir->path() + u"/a/b/c"_s;
    QCOMPARE(AppPaths::ensureDir(nested), nested);
    QVERIFY(QFileInfo(nested).isDir());
    writeAll(m_dir->path() + u"/f.jpg"_s, "x");
    QCOMPARE(AppPaths::existingFile(m_dir->path() + u"/f.jpg"_s), m_dir->path() + u"/f.jpg"_s);
    QCOMPARE(AppPaths::existingFile(m_dir->path() + u"/missing.jpg"_s), QString());
    // existingFile gives the path only for a regular file that exists, and an empty string for
    // anything else.
    QCOMPARE(AppPaths::existingFile(nested), QString()); // a folder is not a file
}

namespace {

// Child modes: what the program does when the file system fails it. Each
// prints what went wrong and returns 1, or returns 0.
int fail(const char *what)
{
    // The message goes to stderr; runChild merges it into the output it shows when the exit code
    // is not 0.
    fprintf(stderr, "%s\n", what);
    return 1;
}

// Saves two lists in turn until killed, a "." after each save.
int saveLoop(const QString &dir)
{
    // The file already holds the A list, so the loop starts with B and every save changes the
    // file.
    SettingsFile ini(dir + u"/program.ini"_s);
    ini.load();
    // This line tells the parent that the load is done and the first save is about to start.
    fputs("ready\n", stdout);
    fflush(stdout);
    for (char tag = 'B';; tag = tag == 'A' ? 'B' : 'A') {
        if (!ini.saveDevices(killRoundDevices(tag)))
            return fail("save failed");
        fputc('.', stdout);
        fflush(stdout);
    }
}

int readOnly(const QString &dir)
{
    SettingsFile ini(dir + u"/program.ini"_s);
    ini.load();
    const QByteArray before = readAll(ini.filePath());
    // Both kinds of save must fail in a read-only folder.
    if (ini.saveLockPassword(u"new"_s) || ini.saveDevices({device(u"A"_s)}))
        return fail("a save into a read-only folder succeeded");
    if (readAll(ini.filePath()) != before)
        return fail("the file changed");
    // The run goes on: the document still answers and takes the next save.
    (void)ini.lockPassword();
    // The object must still answer after the failures, and a later save must fail too; only then
    // does the mode return 0.
    return ini.saveLanguage(true) ? fail("a later save into a read-only folder succeeded") : 0;
}

int fullDisk(const QString &dir)
{
    SettingsFile ini(dir + u"/program.ini"_s);
    ini.load();
    // The first save is made onto the empty tmpfs, before the filler takes up the space.
    if (!ini.saveDevices({device(u"A"_s)}))
        return fail("the first save failed");
    const QByteArray before = readAll(ini.filePath());
    QFile filler(dir + u"/filler"_s);
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail("no filler file");
    const QByteArray block(4096, 'x');
    // Unbuffered writes of 4 KiB blocks continue until a write falls short, which means the disk
    // is full.
    while (filler.write(block) == block.size()) {
    }
    if (ini.saveDevices(killRoundDevices('B')))
        return fail("a save onto a full disk succeeded");
    if (readAll(ini.filePath()) != before)
        return fail("the file changed");
    // entryList sorts by name, so only the filler and program.ini may be present: no temporary
    // file is left over.
    if (QDir(dir).entryList(QDir::Files) != QStringList{u"filler"_s, u"program.ini"_s})
        return fail("a temporary file was left behind");
    filler.remove();
    if (!ini.saveLanguage(false))
        return fail("no save once the disk had room again");
    SettingsFile again(ini.filePath());
    again.load();
    // The B list whose save failed is still held in memory and is written by the save after the
    // space comes back.
    return again.devices() == killRoundDevices('B') ? 0 : fail("the later save lost the list");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // A first argument starting with "--" and a folder select a child mode; an unknown mode falls
    // through to the normal test run.
    if (args.size() == 3 && args.at(1).startsWith(u"--")) {
        // The same key and data folder the parent uses, so the child reads and writes the same
        // file in the same form.
        SettingsCipher::setMachineKey("0A1B2C3D4E5F0000");
        AppPaths::setDataDir(args.at(2));
        if (args.at(1) == u"--save-loop"_s)
            return saveLoop(args.at(2));
        if (args.at(1) == u"--read-only"_s)
            return readOnly(args.at(2));
        if (args.at(1) == u"--full-disk"_s)
            return fullDisk(args.at(2));
    }
    tst_SettingsFile test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settingsfile.moc"
