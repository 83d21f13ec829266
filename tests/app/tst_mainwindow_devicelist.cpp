// The device list inside the main window, with scripted dialogs and a
// simulated device on 127.0.0.1: saves after search replies and removals,
// the first click closing an open panel, the manual add popup, opening a
// device and the router search of the device settings popup.

#include "AppPaths.h"
#include "ControlPanel.h"
#include "DeviceListView.h"
#include "DeviceRecords.h"
#include "DeviceRequest.h"
#include "DeviceRow.h"
#include "RowParts.h"
#include "FakeDialogs.h"
#include "Framing.h"
#include "ImageButton.h"
#include "LanSearch.h"
#include "MainWindow.h"
#include "NetTestUtil.h"
#include "Ports.h"
#include "SearchReplies.h"
#include "SettingsFile.h"
#include "SimServer.h"
#include "StoredDevice.h"

#include <QComboBox>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

using namespace Qt::StringLiterals;

namespace {

// Builds a search reply from the loopback address for a MAC whose last byte is `last`. So reply(1,
// …) carries the same MAC as the simulated device made in init, and 1, 2 and 3 give three distinct
// rows.
SearchReply reply(quint8 last, QByteArrayView name)
{
    return SearchReplies::loopback({0x02, 0x54, 0x56, 0x00, 0x00, last}, name);
}

// Text of one [DeviceN] section in the settings file format, with no address or port; e.g.
// storedDevice(0, "Kitchen", mac) starts "[Device0]\nName=Kitchen\nMAC=". The caller passes the
// number of sections to writeIni as DevListCount.
QString storedDevice(int n, const QString &name, const QString &mac)
{
    return u"[Device%1]\nName=%2\nMAC=%3\nIP=0.0.0.0\nPort=0\nType=1\nCtrlByte=6\n"_s.arg(n).arg(name, mac);
}

} // namespace

class tst_MainWindowDeviceList : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test: points the data directory at the temporary folder, scopes the two
    // UDP port globals to the test, installs scripted dialogs and starts one simulated device
    // whose TCP port becomes the device port.
    void init()
    {
        QVERIFY(m_dir.isValid());
        AppPaths::setDataDir(m_dir.path());
        // Held in m_keepPorts until cleanup clears the list, which happens only after the window
        // that uses these ports has been destroyed.
        m_keepPorts = {std::make_shared<ScopedGlobal<quint16>>(Ports::searchUdp),
                       std::make_shared<ScopedGlobal<quint16>>(Ports::routerUdp)};
        m_dialogs = std::make_unique<FakeDialogs>();
        m_sim = std::make_unique<SimServer>();
        SimDeviceConfig config;
        // Last byte 1 matches reply(1, …), so a row made from that reply reaches this device over
        // TCP.
        config.mac = {0x02, 0x54, 0x56, 0x00, 0x00, 0x01};
        QVERIFY(m_sim->addDevice(config));
        // tcpPort(0) is the port of the device just added; rows that connect over TCP reach the
        // simulator through it.
        Ports::deviceTcp = m_sim->tcpPort(0);
    }
    // The window goes before the settings object it was built from and before the simulator it
    // talks to. The file is then deleted so the next test's open() writes a fresh one, and the
    // port globals are given back last.
    void cleanup()
    {
        m_window.reset();
        m_ini.reset();
        m_sim.reset();
        m_dialogs.reset();
        QFile::remove(iniPath());
        Ports::deviceTcp = 8899;
        m_keepPorts.clear();
    }

    void searchRepliesAreSavedOnceForABurst()
    {
        open();
        // Three replies handled together: nothing written yet, then one file with all.
        for (quint8 last : {quint8(1), quint8(2), quint8(3)})
            emit m_window->lanSearch()->replyReceived(reply(last, "Dev"));
        // Checked right after the emits, before the event loop runs: the save is deferred, so the
        // three replies end up in one write.
        QCOMPARE(savedDevs().size(), 0);
        QTRY_COMPARE(savedDevs().size(), 3);
        // No second write follows.
        QVERIFY(QFile::remove(iniPath()));
        // With the file removed, 50 ms without it reappearing shows that no second, late write
        // follows.
        QTest::qWait(50);
        QVERIFY(!QFile::exists(iniPath()));

        // A single datagram is saved right after it.
        QUdpSocket device;
        // Unlike the emitted signals above, this goes through a real socket to the search port, so
        // the window's own reading feeds the same save.
        device.writeDatagram(reply(4, "Late").toBytes(), QHostAddress::LocalHost, Ports::searchUdp);
        QTRY_COMPARE(savedDevs().size(), 4);
        QCOMPARE(savedDevs().at(3).name, u"Late"_s);
        // The view holds the fourth row too, not only the file.
        QCOMPARE(devList()->count(), 4);
    }

    void firstClickOnlyClosesTheOpenPanel()
    {
        open();
        // The panel is open before the click, so the click on the remove-mode button meets an open
        // panel.
        ctrlList()->setOpen(true);
        clickTitle("removeModeButton");
        // The first click is spent closing the panel: remove mode stays off.
        QVERIFY(!ctrlList()->isOpen());
        QVERIFY(!devList()->isRemoveMode());
        // With the panel closed, the same click now switches remove mode on.
        clickTitle("removeModeButton");
        QVERIFY(devList()->isRemoveMode());
    }

    void removalSavesAtOnce()
    {
        // Two stored devices with DevListCount 2, so the window starts with both rows without any
        // search.
        writeIni(storedDevice(0, u"Kitchen"_s, u"02-54-56-00-00-05"_s)
                 + storedDevice(1, u"Garden"_s, u"02-54-56-00-00-06"_s), 2);
        open();
        QCOMPARE(devList()->count(), 2);
        clickTitle("removeModeButton");
        ImageButton *remove = devList()->row(0)->removeButton();
        // Removes row 0, Kitchen; the file read afterwards holds only Garden, so the removal
        // itself led to the save.
        QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());
        QTRY_COMPARE(devList()->count(), 1);
        const StoredDevices saved = savedDevs();
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.at(0).name, u"Garden"_s);
    }

    void manualAddPopup()
    {
        open();
        // The reply puts a row in the list, and the popup then opens with its MAC field filled.
        devList()->addSearchReply(reply(1, "Found"));
        clickTitle("addDeviceButton");
        // The host, port and password fields start empty.
        QVERIFY(!w("addDevicePopup")->isHidden());
        QCOMPARE(edit("addDeviceMacEdit")->text(), u"5E8A1C"_s);
        for (const char *name : {"addDeviceHostEdit", "addDevicePortEdit", "addDevicePasswordEdit"})
            QCOMPARE(edit(name)->text(), QString());

        edit("addDeviceMacEdit")->setText(u"02 54 56 00 00 01"_s.toLower());
        edit("addDeviceHostEdit")->setText(u"127.0.0.1"_s);
        edit("addDevicePasswordEdit")->setText(DefaultDevicePassword);
        // "80a" is not a number, so OK must show "Input error!" and keep the popup open.
        edit("addDevicePortEdit")->setText(u"80a"_s);
        click("addDeviceOkButton");
        QCOMPARE(m_dialogs->messages(), QStringList({u"Input error!"_s}));
        QVERIFY(!w("addDevicePopup")->isHidden());

        // The simulator's own port is valid, so OK goes through.
        edit("addDevicePortEdit")->setText(QString::number(m_sim->tcpPort(0)));
        click("addDeviceOkButton");
        QTRY_VERIFY(w("addDevicePopup")->isHidden());
        // Still one row: the typed MAC equals that of reply(1, …), so the entry updates the found
        // row. That row now routes through the relay host and comes online against the simulator.
        QCOMPARE(devList()->count(), 1);
        DeviceRow *row = devList()->row(0);
        QCOMPARE(row->route(), LinkRoute::Relay);
        QTRY_COMPARE(row->linkState(), LinkState::Online);

        // A restart keeps it; the file held no device before.
        m_window.reset();
        m_ini.reset();
        // The saved file is left in place, so open() reads it instead of writing a fresh one.
        open();
        bool kept = false;
        // Any row may match; the check passes when one row has both the MAC and the relay host.
        for (int i = 0; i < devList()->count(); ++i) {
            const DeviceRow *dev = devList()->row(i);
            kept = kept || (dev->macText() == u"02-54-56-00-00-01"_s && dev->relayHost() == u"127.0.0.1"_s);
        }
        QVERIFY(kept);
    }

    void clickingAnOnlineDeviceAsksForItsIO()
    {
        open();
        devList()->addSearchReply(reply(1, "Found"));
        DeviceRow *row = devList()->row(0);
        // The row must be online before the click so that a request can reach the simulator.
        QTRY_COMPARE(row->linkState(), LinkState::Online);
        // Cleared so the comparison below can only pass on a code sent by this click.
        DeviceRequest::lastSentCode = 0;
        clickRowPart(row, RowPart::Name);
        QCOMPARE(m_window->selectedRow(), row);
        // The click selects the row and sends the first byte of the IO-count request, with no
        // message box.
        QCOMPARE(DeviceRequest::lastSentCode, quint8(DeviceRequest::readIOCounts().at(0)));
        QVERIFY(m_dialogs->messages().isEmpty());
    }

    void leavingThePageOrALinkDropClosesTheDevice()
    {
        SimDeviceConfig config;
        config.mac = {0x02, 0x54, 0x56, 0x00, 0x00, 0x02};
        // This second device drops its connection after closeAfterMs, giving a link drop while the
        // test waits.
        config.closeAfterMs = 1500;
        QVERIFY(m_sim->addDevice(config));
        open();
        // Added by hand on simulator ports 0 and 1, in that order: row 0 stays connected and row 1
        // drops.
        QVERIFY(devList()->addByHand(u"02-54-56-00-00-01"_s, u"127.0.0.1"_s,
                                   QString::number(m_sim->tcpPort(0)), DefaultDevicePassword));
        QVERIFY(devList()->addByHand(u"02-54-56-00-00-02"_s, u"127.0.0.1"_s,
                                   QString::number(m_sim->tcpPort(1)), DefaultDevicePassword));
        DeviceRow *steady = devList()->row(0);
        DeviceRow *closing = devList()->row(1);
        QTRY_COMPARE(steady->linkState(), LinkState::Online);
        QTRY_COMPARE(closing->linkState(), LinkState::Online);

        // Selecting row 0 and then switching to the "more" tab leaves no selected row.
        devList()->handleClick(0, DeviceListView::TagSelect);
        click("moreTab");
        QCOMPARE(m_window->selectedRow(), nullptr);
        QVERIFY(!steady->isSelected());
        click("deviceTab");

        // Another device's drop leaves the open panel; the open device's drop closes it.
        devList()->handleClick(0, DeviceListView::TagSelect);
        ctrlList()->setOpen(true);
        QTRY_COMPARE(closing->linkState(), LinkState::Disconnected);
        QVERIFY(ctrlList()->isOpen());

        // With the panel closed, adding the same MAC again reconnects row 1. The row object stays
        // the same, so `closing` still points to it.
        ctrlList()->setOpen(false);
        QVERIFY(devList()->addByHand(u"02-54-56-00-00-02"_s, u"127.0.0.1"_s,
                                   QString::number(m_sim->tcpPort(1)), DefaultDevicePassword));
        QTRY_COMPARE(closing->linkState(), LinkState::Online);
        // Now row 1 is the open device; its drop after closeAfterMs must close the panel.
        devList()->handleClick(1, DeviceListView::TagSelect);
        QCOMPARE(m_window->selectedRow(), closing);
        ctrlList()->setOpen(true);
        QTRY_COMPARE(closing->linkState(), LinkState::Disconnected);
        QVERIFY(!ctrlList()->isOpen());
    }

    void routerSearchFillsTheSsidBox()
    {
        open();
        QUdpSocket device;
        // Port 0 lets the system pick a free port; the window sends its router search there.
        QVERIFY(device.bind(QHostAddress::LocalHost, 0));
        m_window->setRouterDevicePort(device.localPort());
        click("ssidSearchButton");
        QTRY_VERIFY(device.hasPendingDatagrams());
        const QNetworkDatagram request = device.receiveDatagram();
        // The request is the single byte 0x01 framed by Framing::packRouter.
        QCOMPARE(request.data(), Framing::packRouter(QByteArray(1, '\x01')));
        // Reply payload: a fixed two-byte head, then for each SSID its name, a NUL, one more byte
        // and CRLF.
        QByteArray list = QByteArray::fromHex("8100");
        for (const QByteArray &ssid : {QByteArray("Home"), QByteArray("Shop")})
            list += ssid + '\0' + char(70) + "\r\n";
        device.writeDatagram(Framing::packRouter(list), request.senderAddress(),
                             request.senderPort());
        auto *box = m_window->findChild<QComboBox *>(u"ssidCombo"_s);
        // Three items, with Home at index 1 after the item at index 0. startsWith allows more text
        // after the name.
        QTRY_COMPARE(box->count(), 3);
        QVERIFY(box->itemText(1).startsWith(u"Home"_s));
        QCOMPARE(m_dialogs->messages(), QStringList{u"Search finished, please select or enter a SSID name."_s});
    }

private:
    QString iniPath() const { return m_dir.filePath(u"program.ini"_s); }
    void writeIni(const QString &devices = {}, int count = 0)
    {
        // Each written file gets a fresh free port for its search setting, also kept in
        // m_searchPort.
        m_searchPort = freeUdpPort();
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // With the defaults the file is
        // "[System]\nLanguage=0\nUDPSCanPort=<port>\nDevListCount=0\n" and holds no device.
        file.write(u"[System]\nLanguage=0\nUDPSCanPort=%1\nDevListCount=%2\n%3"_s
                       .arg(m_searchPort)
                       .arg(count)
                       .arg(devices)
                       .toUtf8());
    }
    void open()
    {
        // A file left by writeIni or by an earlier window's save is kept, so tests can prepare
        // devices or check a restart.
        if (!QFile::exists(iniPath()))
            writeIni();
        m_ini = std::make_unique<SettingsFile>(iniPath());
        // A fresh router port, set before the window is constructed.
        Ports::routerUdp = freeUdpPort();
        m_window = std::make_unique<MainWindow>(*m_ini, u"127.0.0.1"_s);
        m_window->show();
        // Dialogs shown while the window starts are cleared, so each test sees only those from its
        // own steps.
        m_dialogs->clearShown();
    }
    StoredDevices savedDevs() const
    {
        // Reads the file anew on each call, apart from m_ini, so the result is what is on disk
        // right now.
        SettingsFile ini(iniPath());
        ini.load();
        return ini.devices();
    }
    // findChild returns the first match, so these helpers rely on a single view and a single panel
    // in the window.
    DeviceListView *devList() const { return m_window->findChild<DeviceListView *>(); }
    ControlPanel *ctrlList() const { return m_window->findChild<ControlPanel *>(); }
    QWidget *w(const char *name) const { return m_window->findChild<QWidget *>(QLatin1String(name)); }
    QLineEdit *edit(const char *name) const
    {
        return m_window->findChild<QLineEdit *>(QLatin1String(name));
    }
    void click(const char *name)
    {
        QWidget *target = w(name);
        // A missing widget fails the test with its object name instead of a null dereference.
        QVERIFY2(target, name);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    }
    void clickTitle(const char *name) { click(name); }

    QTemporaryDir m_dir;
    quint16 m_searchPort = 0;
    std::unique_ptr<FakeDialogs> m_dialogs;
    std::unique_ptr<SimServer> m_sim;
    std::unique_ptr<SettingsFile> m_ini;
    std::unique_ptr<MainWindow> m_window;
    QList<std::shared_ptr<ScopedGlobal<quint16>>> m_keepPorts;
};

QTEST_MAIN(tst_MainWindowDeviceList)
#include "tst_mainwindow_devicelist.moc"
