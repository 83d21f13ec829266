// The device list written on the saver's thread: in the order given with
// the last one winning, nothing lost when the saver goes, failures still
// reported, and saves from the window's thread landing beside it.
#include "DeviceSaver.h"
#include "SettingsFile.h"
#include "StoredDevice.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A list long enough that a save takes a while; `tag` tells lists apart.
// Another number of outputs gives every device section other keys.
StoredDevices devices(const QString &tag, int count = 300, int outputs = 2)
{
    StoredDevices devs;
    for (int n = 0; n < count; ++n) {
        StoredDevice dev;
        dev.name = u"%1 device %2"_s.arg(tag).arg(n);
        dev.macText = u"0A-1B-2C-3D-%1-%2"_s.arg((n >> 8) & 0xFF, 2, 16, QLatin1Char('0')).arg(n & 0xFF, 2, 16, QLatin1Char('0'));
        dev.host = u"10.77.0.2"_s;
        dev.port = 8900;
        dev.password = u"pw"_s;
        dev.panelOptions.outputLocks = BitList(outputs, true);
        devs.append(dev);
    }
    return devs;
}

} // namespace

class tst_DeviceSaver : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void lastSaveWins();
    void saveWaitingAtTheEndIsWritten();
    void failureIsReported_data();
    void failureIsReported();
    void windowSavesLandBesideDeviceSaves();

private:
    QString iniPath() const { return m_dir->filePath(u"program.ini"_s); }
    // The file as the next start reads it.
    StoredDevices stored() const
    {
        SettingsFile reread(iniPath());
        reread.load();
        return reread.devices();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsFile> m_settings;
};

void tst_DeviceSaver::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_settings = std::make_unique<SettingsFile>(iniPath());
    m_settings->load();
}

void tst_DeviceSaver::cleanup()
{
    m_settings.reset();
    m_dir.reset();
}

// Saves given faster than they are written: whichever are skipped, the
// file ends with the last, and every write succeeded.
void tst_DeviceSaver::lastSaveWins()
{
    DeviceSaver saver(*m_settings);
    QSignalSpy saved(&saver, &DeviceSaver::saved);
    for (int i = 0; i < 12; ++i)
        saver.save(devices(QString::number(i), i % 2 ? 300 : 40));
    saver.waitForWrites();
    QCOMPARE(stored(), devices(u"11"_s));
    QTRY_VERIFY(!saved.isEmpty());
    for (const QList<QVariant> &outcome : std::as_const(saved))
        QVERIFY(outcome.at(0).toBool());
}

// A window that closes right after a change loses nothing.
void tst_DeviceSaver::saveWaitingAtTheEndIsWritten()
{
    {
        DeviceSaver saver(*m_settings);
        saver.save(devices(u"first"_s));
        saver.save(devices(u"last"_s, 7));
    }
    QCOMPARE(stored(), devices(u"last"_s, 7));
}

void tst_DeviceSaver::failureIsReported_data()
{
    QTest::addColumn<bool>("report");
    QTest::newRow("the user acted") << true;
    QTest::newRow("a change of its own") << false;
}

// The file's path is a folder, which stops root too. A save that asked for
// its failure to be shown says so even when a save that did not ask
// follows at once and may take its place.
void tst_DeviceSaver::failureIsReported()
{
    QFETCH(bool, report);
    QVERIFY(QDir().mkdir(iniPath()));
    DeviceSaver saver(*m_settings);
    QSignalSpy saved(&saver, &DeviceSaver::saved);
    saver.save(devices(u"A"_s), report);
    saver.save(devices(u"B"_s), false);
    saver.waitForWrites();
    QTRY_VERIFY(!saved.isEmpty());
    bool reported = false;
    for (const QList<QVariant> &outcome : std::as_const(saved)) {
        QVERIFY(!outcome.at(0).toBool());
        reported = reported || outcome.at(1).toBool();
    }
    QCOMPARE(reported, report);
}

// The window saves its language and lock on its own thread while device
// lists, each with other keys, are written on the saver's: each save
// changes and writes the whole document, so two at once would break it or
// leave one of them out.
void tst_DeviceSaver::windowSavesLandBesideDeviceSaves()
{
    DeviceSaver saver(*m_settings);
    for (int i = 0; i < 20; ++i) {
        saver.save(devices(QString::number(i), 300, 2 + i % 3));
        QVERIFY(m_settings->saveLanguage(i % 2 == 0));
        QVERIFY(m_settings->saveLockPassword(u"lock%1"_s.arg(i)));
        QCOMPARE(m_settings->lockPassword(), u"lock%1"_s.arg(i));
    }
    saver.waitForWrites();
    SettingsFile reread(iniPath());
    reread.load();
    QCOMPARE(reread.devices(), devices(u"19"_s, 300, 3));
    QCOMPARE(reread.lockPassword(), u"lock19"_s);
    QVERIFY(!reread.isChinese());
}

QTEST_GUILESS_MAIN(tst_DeviceSaver)
#include "tst_devicesaver.moc"
