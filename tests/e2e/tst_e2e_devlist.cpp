// Start-up of the main window in the LAN sandbox with two stored devices, of
// which only one answers the search (see tests/e2e/CMakeLists.txt for the
// device). Outside the sandbox it refuses to run: it broadcasts.

#include "FakeDialogs.h"
#include "SandboxGuard.h"
#include "frmMain.h"
#include "untIOTDev.h"
#include "untIOTDevList.h"
#include "untImgBtn.h"
#include "untIni.h"
#include "untPaths.h"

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
const char *const StoredDevices =
    "[System]\nLanguage=0\nDevListCount=2\n"
    "[Device0]\nName=Stored Pump\nMAC=02-54-56-77-00-02\nIP=0.0.0.0\nPort=0\nType=1\nCtrlByte=6\n"
    "[Device1]\nName=Away\nMAC=02-54-56-77-00-09\nIP=0.0.0.0\nPort=0\nType=1\nCtrlByte=6\n";

} // namespace

class TestE2EDevList : public QObject
{
    Q_OBJECT

private slots:
    void startupFindsOneAndSendsTheOtherRemote()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // SetAppDataDir runs before the ini is written or the window is created, so every file
        // stays in the temporary directory.
        SetAppDataDir(dir.path());
        const QString iniPath = dir.filePath(u"program.ini"_s);
        QFile file(iniPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(StoredDevices);
        file.close();
        FakeDialogs dialogs;
        TIniFile ini(iniPath);
        Tfrm_Main window(ini);
        window.show();
        auto *list = window.findChild<TZEL_IOTDevList *>();
        QCOMPARE(list->DevCount(), 2);
        TZEL_IOTDev *found = list->FGetIOTDev(0);
        TZEL_IOTDev *away = list->FGetIOTDev(1);

        QTRY_COMPARE_WITH_TIMEOUT(found->NetState(), NET_OK, SearchEndMs);
        QCOMPARE(found->NetStyle(), NET_LAN);
        QCOMPARE(found->DevNameStr(), u"E2E Pump"_s);
        QCOMPARE(found->NetImageName(), u"WifiOnLine"_s);
        // Read back from disk: the reply's name is saved over the stored one, and the row order is
        // kept.
        QTRY_COMPARE(savedNames(iniPath), QStringList({u"E2E Pump"_s, u"Away"_s}));
        // After the time-out the silent one is remote, without a relay: offline.
        QTRY_COMPARE_WITH_TIMEOUT(away->NetStyle(), NET_REMOTE, SearchEndMs);
        QCOMPARE(away->NetIPStr(), u"0.0.0.0"_s);
        QVERIFY(away->NetState() != NET_OK);
        QCOMPARE(away->NetImageName(), u"NetOffLine"_s);

        // A second search: the same device answers again into the same row.
        auto *refresh = window.findChild<TImageButton *>(u"FImg_DevList_Refresh"_s);
        QTest::mouseClick(refresh, Qt::LeftButton, {}, refresh->rect().center());
        // Right after the click, NetStyle is already back to NET_DEFAULT, before any reply
        // arrives.
        QCOMPARE(found->NetStyle(), NET_DEFAULT);
        QTRY_COMPARE_WITH_TIMEOUT(found->NetStyle(), NET_LAN, SearchEndMs);
        QTRY_COMPARE(found->NetState(), NET_OK);
        QCOMPARE(list->DevCount(), 2);
        // FGetIOTDev(0) returns the same row object, so the answer updated it in place.
        QCOMPARE(list->FGetIOTDev(0), found);
        QCOMPARE(savedNames(iniPath).size(), 2);
        QVERIFY(dialogs.messages().isEmpty());
    }

private:
    // Loads a separate TIniFile from disk, so it sees only what the window has written.
    static QStringList savedNames(const QString &path)
    {
        TIniFile ini(path);
        ini.Load();
        QStringList names;
        for (const TIniDev &dev : ini.LoadedDevs())
            names << dev.Name;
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
    TestE2EDevList test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_devlist.moc"
