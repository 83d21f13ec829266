// Start-up of the main window in the LAN sandbox with two stored devices, of
// which only one answers the search (see tests/e2e/CMakeLists.txt for the
// device). Outside the sandbox it refuses to run: it broadcasts.

#include "AppPaths.h"
#include "DeviceListView.h"
#include "DeviceRow.h"
#include "FakeDialogs.h"
#include "ImageButton.h"
#include "MainWindow.h"
#include "SandboxGuard.h"
#include "SettingsFile.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Returned instead of a test result outside the sandbox. With the SKIP line printed, a runner set
// up for this code can count the run as skipped.
constexpr int SkipCode = 77;
// Limit for each wait on a search outcome, in ms.
constexpr int SearchEndMs = 6000;

// Two stored devices with no known address. Only the one whose MAC ends in 00-02 answers, and its
// reply renames it to E2E Pump.
const char *const StoredDevicesIni =
    "[System]\nLanguage=0\nDevListCount=2\n"
    "[Device0]\nName=Stored Pump\nMAC=02-54-56-77-00-02\nIP=0.0.0.0\nPort=0\nType=1\nCtrlByte=6\n"
    "[Device1]\nName=Away\nMAC=02-54-56-77-00-09\nIP=0.0.0.0\nPort=0\nType=1\nCtrlByte=6\n";

} // namespace

class tst_E2eDeviceList : public QObject
{
    Q_OBJECT

private slots:
    void startupFindsOneAndSendsTheOtherRemote()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Set before any settings are read, so every file lands in the temporary directory.
        AppPaths::setDataDir(dir.path());
        const QString iniPath = dir.filePath(u"program.ini"_s);
        QFile file(iniPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(StoredDevicesIni);
        file.close();
        FakeDialogs dialogs;
        SettingsFile ini(iniPath);
        MainWindow window(ini);
        window.show();
        auto *list = window.findChild<DeviceListView *>();
        QCOMPARE(list->count(), 2);
        DeviceRow *found = list->row(0);
        DeviceRow *away = list->row(1);

        QTRY_COMPARE_WITH_TIMEOUT(found->linkState(), LinkState::Online, SearchEndMs);
        QCOMPARE(found->route(), LinkRoute::Lan);
        QCOMPARE(found->name(), u"E2E Pump"_s);
        QCOMPARE(found->linkPictureName(), u"WifiOnLine"_s);
        // Read back from disk: the reply's name is saved over the stored one, and the row order is
        // kept.
        QTRY_COMPARE(savedNames(iniPath), QStringList({u"E2E Pump"_s, u"Away"_s}));
        // After the time-out the silent one is remote, without a relay: offline.
        QTRY_COMPARE_WITH_TIMEOUT(away->route(), LinkRoute::Relay, SearchEndMs);
        QCOMPARE(away->relayHost(), u"0.0.0.0"_s);
        QVERIFY(away->linkState() != LinkState::Online);
        QCOMPARE(away->linkPictureName(), u"NetOffLine"_s);

        // A second search: the same device answers again into the same row.
        auto *refresh = window.findChild<ImageButton *>(u"refreshButton"_s);
        QTest::mouseClick(refresh, Qt::LeftButton, {}, refresh->rect().center());
        // Right after the click, the route is already reset to None, before any reply arrives.
        QCOMPARE(found->route(), LinkRoute::None);
        QTRY_COMPARE_WITH_TIMEOUT(found->route(), LinkRoute::Lan, SearchEndMs);
        QTRY_COMPARE(found->linkState(), LinkState::Online);
        QCOMPARE(list->count(), 2);
        // The answer updates the existing row object instead of adding a new row.
        QCOMPARE(list->row(0), found);
        QCOMPARE(savedNames(iniPath).size(), 2);
        QVERIFY(dialogs.messages().isEmpty());
    }

private:
    // Loads a separate SettingsFile from disk, so it sees only what the window has written.
    static QStringList savedNames(const QString &path)
    {
        SettingsFile ini(path);
        ini.load();
        QStringList names;
        for (const StoredDevice &dev : ini.devices())
            names << dev.name;
        return names;
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The check runs after the application object exists and before any test starts.
    if (!insideLanSandbox()) {
        std::puts("SKIP: broadcasts, so it runs only inside scripts/lan-sandbox");
        return SkipCode;
    }
    tst_E2eDeviceList test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_devicelist.moc"
