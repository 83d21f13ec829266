// The device list inside the main window, with scripted dialogs and a
// simulated device on 127.0.0.1: saves after search replies and removals,
// the first click closing an open panel, the manual add popup, opening a
// device and the router search of the device settings popup.

#include "FakeDialogs.h"
#include "NetTestUtil.h"
#include "SimServer.h"
#include "frmMain.h"
#include "untIOTCtrlList.h"
#include "untIOTDev.h"
#include "untIOTDevList.h"
#include "untIOTUDP.h"
#include "untImgBtn.h"
#include "untIni.h"
#include "untPaths.h"
#include "zelIOTTCPProtocol.h"

#include <QComboBox>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

using namespace Qt::StringLiterals;

namespace {

TUDPRcvRcd reply(Byte last, const QByteArray &name)
{
    TUDPRcvRcd rcd;
    rcd.Head = {0xFF, 0x24, 0x01};
    rcd.DevType = 1;
    rcd.DevID = 0x06;
    rcd.DevIP = {127, 0, 0, 1};
    rcd.DevMAC = {0x02, 0x54, 0x56, 0x00, 0x00, last};
    std::copy(name.begin(), name.end(), rcd.DevName.begin());
    // The checksum covers every byte of the record but the last, so CHK is filled in only after
    // all other fields are set; setting a field after this line would leave CHK wrong.
    rcd.CHK = CheckSumOf(rcd.toBytes().first(TUDPRcvRcd::Size - 1));
    return rcd;
}

// A device section as program.ini holds it, numbered `n`; writeIni's count must match the number
// of sections passed, or the window loads another number of devices.
QString storedDevice(int n, const QString &name, const QString &mac)
{
    return u"[Device%1]\nName=%2\nMAC=%3\nIP=0.0.0.0\nPort=0\nType=1\nCtrlByte=6\n"_s.arg(n).arg(name, mac);
}

} // namespace

// Each test starts a window over its own program.ini in a temporary folder, with scripted dialogs
// and one simulated device whose MAC ends in 01.
class TestDevListWindow : public QObject
{
    Q_OBJECT

private slots:
    // The search and router port globals are held in m_keepPorts until cleanup clears them, and
    // TCPLANPort points at the simulated device, so connections the window opens reach it.
    void init()
    {
        QVERIFY(m_dir.isValid());
        SetAppDataDir(m_dir.path());
        m_keepPorts = {std::make_shared<ScopedGlobal<Word>>(UDPSCanPort),
                       std::make_shared<ScopedGlobal<Word>>(RouterUDPPort)};
        m_dialogs = std::make_unique<FakeDialogs>();
        m_sim = std::make_unique<SimServer>();
        SimDeviceConfig config;
        config.mac = {0x02, 0x54, 0x56, 0x00, 0x00, 0x01};
        QVERIFY(m_sim->addDevice(config));
        TCPLANPort = m_sim->tcpPort(0);
    }
    // The window is built over *m_ini, so it goes first, and the simulated device outlives both;
    // removing program.ini lets the next test's open() write a fresh one.
    void cleanup()
    {
        m_window.reset();
        m_ini.reset();
        m_sim.reset();
        m_dialogs.reset();
        QFile::remove(iniPath());
        TCPLANPort = 8899;
        m_keepPorts.clear();
    }

    // Replies that differ only in their MAC's last byte count as separate devices.
    void searchRepliesAreSavedOnceForABurst()
    {
        open();
        // Three replies handled together: nothing written yet, then one file with all.
        for (Byte last : {Byte(1), Byte(2), Byte(3)})
            emit m_window->searcher()->OnUDPReceive(reply(last, "Dev"));
        // Right after the three emits the file holds none of them, so the write is deferred until
        // the burst is handled.
        QCOMPARE(savedDevs().size(), 0);
        QTRY_COMPARE(savedDevs().size(), 3);
        // No second write follows.
        QVERIFY(QFile::remove(iniPath()));
        QTest::qWait(50);
        QVERIFY(!QFile::exists(iniPath()));

        // A single datagram is saved right after it.
        QUdpSocket device;
        // This reply arrives as a real datagram on the search port instead of through the signal,
        // and is written without a burst to wait for.
        device.writeDatagram(reply(4, "Late").toBytes(), QHostAddress::LocalHost, UDPSCanPort);
        QTRY_COMPARE(savedDevs().size(), 4);
        QCOMPARE(savedDevs().at(3).Name, u"Late"_s);
        QCOMPARE(devList()->DevCount(), 4);
    }

    // With a panel open, the remove button's first click only closes the panel; remove mode starts
    // on the second.
    void firstClickOnlyClosesTheOpenPanel()
    {
        open();
        ctrlList()->setAppeared(true);
        clickTitle("FImg_DevList_Del");
        QVERIFY(!ctrlList()->Appeared());
        QVERIFY(!devList()->RemoveState());
        clickTitle("FImg_DevList_Del");
        QVERIFY(devList()->RemoveState());
    }

    // Two stored devices; removing the first one (Kitchen) writes at once a file holding only
    // Garden.
    void removalSavesAtOnce()
    {
        writeIni(storedDevice(0, u"Kitchen"_s, u"02-54-56-00-00-05"_s)
                 + storedDevice(1, u"Garden"_s, u"02-54-56-00-00-06"_s), 2);
        open();
        QCOMPARE(devList()->DevCount(), 2);
        clickTitle("FImg_DevList_Del");
        // The remove button on a row is only reachable once the title click has turned on remove
        // mode.
        TImageButton *remove = devList()->FGetIOTDev(0)->Img_Remove();
        QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());
        QTRY_COMPARE(devList()->DevCount(), 1);
        const TIniDevs saved = savedDevs();
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.at(0).Name, u"Garden"_s);
    }

    // The popup opens with a prefilled MAC and empty address, port and password; a port that isn't
    // a number is refused with one message and the popup stays open.
    void manualAddPopup()
    {
        open();
        devList()->Add(reply(1, "Found"));
        clickTitle("FImg_DevList_Add");
        QVERIFY(!w("rctngl_Pop_Addmini")->isHidden());
        QCOMPARE(edit("edt_PopAddmini_MAC")->text(), u"5E8A1C"_s);
        for (const char *name : {"edt_PopAddmini_IP", "edt_PopAddmini_Port", "edt_PopAddmini_PSD"})
            QCOMPARE(edit(name)->text(), QString());

        // The MAC is typed in lower case with spaces, yet the add below still succeeds.
        edit("edt_PopAddmini_MAC")->setText(u"02 54 56 00 00 01"_s.toLower());
        edit("edt_PopAddmini_IP")->setText(u"127.0.0.1"_s);
        edit("edt_PopAddmini_PSD")->setText(DefDevPassword);
        edit("edt_PopAddmini_Port")->setText(u"80a"_s);
        click("img_Pop_Addmini_Add");
        QCOMPARE(m_dialogs->messages(), QStringList({u"Input error!"_s}));
        QVERIFY(!w("rctngl_Pop_Addmini")->isHidden());

        // With the simulated device's real port, the popup closes and the row connects as a remote
        // device.
        edit("edt_PopAddmini_Port")->setText(QString::number(m_sim->tcpPort(0)));
        click("img_Pop_Addmini_Add");
        QTRY_VERIFY(w("rctngl_Pop_Addmini")->isHidden());
        QCOMPARE(devList()->DevCount(), 1);
        TZEL_IOTDev *row = devList()->FGetIOTDev(0);
        QCOMPARE(row->NetStyle(), NET_REMOTE);
        QTRY_COMPARE(row->NetState(), NET_OK);

        // A restart keeps it; the file held no device before.
        m_window.reset();
        m_ini.reset();
        open();
        bool kept = false;
        // Every row is searched, because the rows' order after a reload isn't fixed by this test.
        for (int i = 0; i < devList()->DevCount(); ++i) {
            const TZEL_IOTDev *dev = devList()->FGetIOTDev(i);
            kept = kept || (dev->DevMACStr() == u"02-54-56-00-00-01"_s && dev->NetIPStr() == u"127.0.0.1"_s);
        }
        QVERIFY(kept);
    }

    // Clicking the name of an online row makes it the current device and asks for its IO without
    // any message; LastCMD is cleared first so the compare proves this click sent the command.
    void clickingAnOnlineDeviceAsksForItsIO()
    {
        open();
        devList()->Add(reply(1, "Found"));
        TZEL_IOTDev *row = devList()->FGetIOTDev(0);
        QTRY_COMPARE(row->NetState(), NET_OK);
        LastCMD = 0;
        QWidget *name = row->findChild<QWidget *>(u"FLbl_Name"_s);
        QTest::mouseClick(name, Qt::LeftButton, {}, name->rect().center());
        QCOMPARE(m_window->nowDev(), row);
        QCOMPARE(LastCMD, Byte(TZEL_GPIOAPI::Sys_Get_IO().at(0)));
        QVERIFY(m_dialogs->messages().isEmpty());
    }

    // A second simulated device drops its connection 1500 ms after connecting, while the first
    // stays up.
    void leavingThePageOrALinkDropClosesTheDevice()
    {
        SimDeviceConfig config;
        config.mac = {0x02, 0x54, 0x56, 0x00, 0x00, 0x02};
        config.closeAfterMs = 1500;
        QVERIFY(m_sim->addDevice(config));
        open();
        QVERIFY(devList()->Addmini(u"02-54-56-00-00-01"_s, u"127.0.0.1"_s,
                                   QString::number(m_sim->tcpPort(0)), DefDevPassword));
        QVERIFY(devList()->Addmini(u"02-54-56-00-00-02"_s, u"127.0.0.1"_s,
                                   QString::number(m_sim->tcpPort(1)), DefDevPassword));
        TZEL_IOTDev *steady = devList()->FGetIOTDev(0);
        TZEL_IOTDev *closing = devList()->FGetIOTDev(1);
        QTRY_COMPARE(steady->NetState(), NET_OK);
        QTRY_COMPARE(closing->NetState(), NET_OK);

        // Leaving for another page closes the open device and clears its click state.
        devList()->ListClick(0, TZEL_IOTDevList::TagSelect);
        click("img_Other");
        QCOMPARE(m_window->nowDev(), nullptr);
        QVERIFY(!steady->ClickState());
        click("img_Dev");

        // Another device's drop leaves the open panel; the open device's drop closes it.
        devList()->ListClick(0, TZEL_IOTDevList::TagSelect);
        ctrlList()->setAppeared(true);
        QTRY_COMPARE(closing->NetState(), NET_DISCNNT);
        QVERIFY(ctrlList()->Appeared());

        // Re-adding the dropped device reconnects it; once it is the open device, its next drop
        // hides the panel.
        ctrlList()->setAppeared(false);
        QVERIFY(devList()->Addmini(u"02-54-56-00-00-02"_s, u"127.0.0.1"_s,
                                   QString::number(m_sim->tcpPort(1)), DefDevPassword));
        QTRY_COMPARE(closing->NetState(), NET_OK);
        devList()->ListClick(1, TZEL_IOTDevList::TagSelect);
        QCOMPARE(m_window->nowDev(), closing);
        ctrlList()->setAppeared(true);
        QTRY_COMPARE(closing->NetState(), NET_DISCNNT);
        QVERIFY(!ctrlList()->Appeared());
    }

    // A bound local socket stands in for the device on the router port, so the test reads the
    // search request and answers it.
    void routerSearchFillsTheSsidBox()
    {
        open();
        QUdpSocket device;
        QVERIFY(device.bind(QHostAddress::LocalHost, 0));
        m_window->setRouterDevicePort(device.localPort());
        click("img_Pop_DevInfo_RouterSearch");
        QTRY_VERIFY(device.hasPendingDatagrams());
        const QNetworkDatagram request = device.receiveDatagram();
        // The request must be exactly the router frame around a single 0x01 byte.
        QCOMPARE(request.data(), zelIOTTCPProtocol::RouterFramePack(QByteArray(1, '\x01')));
        QByteArray list = QByteArray::fromHex("8100");
        for (const QByteArray &ssid : {QByteArray("Home"), QByteArray("Shop")})
            list += ssid + '\0' + char(70) + "\r\n";
        device.writeDatagram(zelIOTTCPProtocol::RouterFramePack(list), request.senderAddress(),
                             request.senderPort());
        auto *box = m_window->findChild<QComboBox *>(u"edt_Pop_DevInfo_RouterSearch"_s);
        // Two SSIDs give three entries, with Home at index 1; startsWith allows for more text
        // after the name.
        QTRY_COMPARE(box->count(), 3);
        QVERIFY(box->itemText(1).startsWith(u"Home"_s));
        QCOMPARE(m_dialogs->messages(), QStringList{u"Search finished, please select or enter a SSID name."_s});
    }

private:
    QString iniPath() const { return m_dir.filePath(u"program.ini"_s); }
    // A fresh free port goes into the file as the search port, with English as the language.
    void writeIni(const QString &devices = {}, int count = 0)
    {
        m_searchPort = freeUdpPort();
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(u"[System]\nLanguage=0\nUDPSCanPort=%1\nDevListCount=%2\n%3"_s
                       .arg(m_searchPort)
                       .arg(count)
                       .arg(devices)
                       .toUtf8());
    }
    // open() writes a default file only when none exists, so a test's own writeIni survives;
    // dialogs shown while the window starts are cleared so checks see only the test's own.
    void open()
    {
        if (!QFile::exists(iniPath()))
            writeIni();
        m_ini = std::make_unique<TIniFile>(iniPath());
        // A free port each time, so a port a closed window held isn't reused.
        RouterUDPPort = freeUdpPort();
        m_window = std::make_unique<Tfrm_Main>(*m_ini, u"127.0.0.1"_s);
        m_window->show();
        m_dialogs->clearShown();
    }
    // Read through a separate TIniFile, so it shows what is on disk, not what the window holds in
    // memory.
    TIniDevs savedDevs() const
    {
        TIniFile ini(iniPath());
        ini.Load();
        return ini.LoadedDevs();
    }
    TZEL_IOTDevList *devList() const { return m_window->findChild<TZEL_IOTDevList *>(); }
    TZEL_IOTCtrlList *ctrlList() const { return m_window->findChild<TZEL_IOTCtrlList *>(); }
    QWidget *w(const char *name) const { return m_window->findChild<QWidget *>(QLatin1String(name)); }
    QLineEdit *edit(const char *name) const
    {
        return m_window->findChild<QLineEdit *>(QLatin1String(name));
    }
    void click(const char *name)
    {
        QWidget *target = w(name);
        // Fails with the missing name instead of crashing on a null widget.
        QVERIFY2(target, name);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    }
    void clickTitle(const char *name) { click(name); }

    QTemporaryDir m_dir;
    quint16 m_searchPort = 0;
    std::unique_ptr<FakeDialogs> m_dialogs;
    std::unique_ptr<SimServer> m_sim;
    std::unique_ptr<TIniFile> m_ini;
    std::unique_ptr<Tfrm_Main> m_window;
    QList<std::shared_ptr<ScopedGlobal<Word>>> m_keepPorts;
};

QTEST_MAIN(TestDevListWindow)
#include "tst_devlistwindow.moc"
