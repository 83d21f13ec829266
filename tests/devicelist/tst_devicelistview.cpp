// The device list in process, with simulated devices on 127.0.0.1: rows kept
// by MAC, the manual add, the stored form, the search's end, remove mode and
// removals, and the rows' own clicks.

#include "AppPaths.h"
#include "DeviceListView.h"
#include "DeviceRow.h"
#include "FakeDialogs.h"
#include "ImageButton.h"
#include "Language.h"
#include "Platform.h"
#include "RowParts.h"
#include "SearchReplies.h"
#include "SimDevice.h"
#include "SimServer.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// These match the text forms "02-54-56-00-00-01" and "...-02" used in the stored records below.
const MacBytes MacA{0x02, 0x54, 0x56, 0x00, 0x00, 0x01};
const MacBytes MacB{0x02, 0x54, 0x56, 0x00, 0x00, 0x02};

SearchReply reply(const MacBytes &mac, QByteArrayView name)
{
    return SearchReplies::loopback(mac, name);
}

StoredDevice stored(const QString &name, const QString &mac, const QString &ip = u"0.0.0.0"_s,
               quint16 port = 0)
{
    StoredDevice dev;
    dev.name = name;
    dev.macText = mac;
    dev.host = ip;
    dev.port = port;
    dev.password = DefaultDevicePassword;
    dev.deviceType = 1;
    dev.capabilities = 6;
    dev.panelOptions.touchMode = true;
    return dev;
}

// Row names in list order, for comparing the whole list in one step.
QStringList names(const DeviceListView &list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.row(i)->name();
    return out;
}

} // namespace

// Widget tests of the device list against a simulated device; QTEST_MAIN creates the application
// object the widgets need.
class tst_DeviceListView : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test: points the data directory at the temporary directory, starts one
    // simulated device "Sim A" with MacA, and sets the device TCP port to the simulator's so LAN
    // links reach it.
    void init()
    {
        // m_dir lives as long as the test object, so every test shares the same data directory.
        QVERIFY(m_dir.isValid());
        AppPaths::setDataDir(m_dir.path());
        m_sim = std::make_unique<SimServer>();
        SimDeviceConfig config;
        config.name = u"Sim A"_s;
        config.mac = MacA;
        QVERIFY(m_sim->addDevice(config));
        Ports::deviceTcp = m_sim->tcpPort(0);
        m_dialogs = std::make_unique<FakeDialogs>();
    }
    // The URL opener and Ports::deviceTcp are process-wide, so both are put back to their defaults
    // for the next test.
    void cleanup()
    {
        m_dialogs.reset();
        m_sim.reset();
        Platform::setUrlOpener({});
        Ports::deviceTcp = 8899;
    }

    // Rows are keyed by MAC: a second reply for MacA renames the same row object rather than
    // adding one.
    void replyAddsOnceAndUpdatesByMAC()
    {
        DeviceListView list;
        allowClicks(list);
        list.addSearchReply(reply(MacA, "Sim A"));
        QCOMPARE(list.count(), 1);
        DeviceRow *row = list.row(0);
        QCOMPARE(row->route(), LinkRoute::Lan);
        // The link is made in the background, so QTRY waits for it.
        QTRY_COMPARE(row->linkState(), LinkState::Online);

        list.addSearchReply(reply(MacA, "Renamed"));
        list.addSearchReply(reply(MacB, "Sim B"));
        QCOMPARE(names(list), QStringList({u"Renamed"_s, u"Sim B"_s}));
        QCOMPARE(list.row(0), row);
    }

    // Two stored records with the same MAC stay two rows; a reply updates the later one and leaves
    // the earlier one unlinked.
    void storedTwinsStayTwoAndTheLaterOneIsUpdated()
    {
        DeviceListView list;
        list.addStoredDevices(StoredDevices{stored(u"First"_s, u"02-54-56-00-00-01"_s),
                          stored(u"Second"_s, u"02-54-56-00-00-01"_s)});
        QCOMPARE(list.count(), 2);
        QCOMPARE(list.row(0)->route(), LinkRoute::None);
        QCOMPARE(list.row(0)->linkState(), LinkState::Disconnected);

        list.addSearchReply(reply(MacA, "Answered"));
        QCOMPARE(names(list), QStringList({u"First"_s, u"Answered"_s}));
        QCOMPARE(list.row(0)->route(), LinkRoute::None);
        QCOMPARE(list.row(1)->route(), LinkRoute::Lan);

        // With the later twin gone, the earlier one is the match.
        allowClicks(list);
        // Removing needs clicks allowed, which is why allowClicks comes first.
        removeRow(list, 1);
        list.addSearchReply(reply(MacA, "Answered again"));
        QCOMPARE(names(list), QStringList({u"Answered again"_s}));
        // A cloud record finds a row by its text after the row came from a reply.
        list.addSearchReply(reply(MacB, "Sim B"));
        AccountDevice info;
        // The cloud MAC is lower-case dashed text, yet it still matches the row that came from a
        // reply.
        info.mac = MacAddress::normalized(MacAddress::toText(MacB)).toLower();
        info.name = u"From the cloud"_s;
        info.type = u"1"_s;
        // An address with no server, so merging causes no network traffic.
        list.setCloudServer(u"http://0.0.0.0"_s); // stays offline
        list.addAccountDevice(info);
        QCOMPARE(names(list), QStringList({u"Answered again"_s, u"From the cloud"_s}));
    }

    // Rows give the typed MAC and port text, whether addByHand accepts them, and the row count
    // afterwards.
    void addmini_data()
    {
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("count");
        // The spaced, lower-case MAC is the one already listed, so it is accepted without a new
        // row.
        QTest::newRow("lower case with blanks matches the row") << u"02 54 56 00 00 01"_s << u"P"_s << true << 1;
        QTest::newRow("new MAC appends") << u"02-54-56-00-00-09"_s << u"P"_s << true << 2;
        QTest::newRow("port with a letter") << u"02-54-56-00-00-09"_s << u"80a"_s << false << 1;
        QTest::newRow("port out of range") << u"02-54-56-00-00-09"_s << u"70000"_s << false << 1;
        QTest::newRow("empty port") << u"02-54-56-00-00-09"_s << QString() << false << 1;
        QTest::newRow("MAC not hexadecimal") << u"02-54-56-00-00-zz"_s << u"P"_s << false << 1;
        // normalized turns this into "5E-8A-1C---", which does not parse, as in tst_Wire.
        QTest::newRow("the dialog's default MAC") << u"5E8A1C"_s << u"P"_s << false << 1;
        QTest::newRow("MAC with a missing octet") << u"02--54-56-00-00"_s << u"P"_s << false << 1;
    }
    void addmini()
    {
        QFETCH(QString, mac);
        QFETCH(QString, port);
        QFETCH(bool, accepted);
        QFETCH(int, count);
        DeviceListView list;
        list.addSearchReply(reply(MacA, "Sim A"));
        // Rows marked "P" use the simulator's TCP port, known only once it has started.
        const QString portText = port == u"P" ? QString::number(m_sim->tcpPort(0)) : port;

        QCOMPARE(list.addByHand(mac, u"127.0.0.1"_s, portText, DefaultDevicePassword), accepted);
        QCOMPARE(list.count(), count);
        // When refused, the existing row keeps its LAN route untouched.
        if (!accepted) {
            QCOMPARE(list.row(0)->route(), LinkRoute::Lan);
            return;
        }
        // For the matching MAC this is the existing row, now switched to the typed address.
        DeviceRow *row = list.row(count - 1);
        QCOMPARE(row->macText(), MacAddress::normalized(mac));
        // A hand-added device goes by relay, with every capability bit set (255) and marked
        // activated.
        QCOMPARE(row->route(), LinkRoute::Relay);
        QCOMPARE(row->capabilities(), quint8(255));
        QVERIFY(row->isActivated());
        // Reached as a remote device through the typed address and port.
        QTRY_COMPARE(row->linkState(), LinkState::Online);
    }

    // storedDevices returns the stored records first, with every field kept, and then the devices
    // known only from the search.
    void getIniDevsKeepsTheRemoteWay()
    {
        DeviceListView list;
        QVERIFY(list.storedDevices().isEmpty());
        StoredDevice record = stored(u"Kept"_s, u"02-54-56-00-00-07"_s, u"10.77.0.9"_s, 8900);
        record.password = u"abc"_s;
        record.activated = true;
        // Sets outputLocks to {true, false} and touchMode to false, replacing the true from
        // stored().
        record.panelOptions = {{true, false}, false};
        list.addStoredDevices(StoredDevices{record});
        list.addSearchReply(reply(MacA, "Found"));

        const StoredDevices devs = list.storedDevices();
        QCOMPARE(devs.size(), 2);
        QCOMPARE(devs.at(0).name, record.name);
        QCOMPARE(devs.at(0).macText, record.macText);
        QCOMPARE(devs.at(0).host, record.host);
        QCOMPARE(devs.at(0).port, record.port);
        QCOMPARE(devs.at(0).password, record.password);
        QCOMPARE(devs.at(0).deviceType, record.deviceType);
        QCOMPARE(devs.at(0).capabilities, record.capabilities);
        QCOMPARE(devs.at(0).activated, true);
        QCOMPARE(devs.at(0).panelOptions.outputLocks, record.panelOptions.outputLocks);
        QCOMPARE(devs.at(0).panelOptions.touchMode, false);
        // A device known only from the search has no remote way yet.
        QCOMPARE(devs.at(1).macText, u"02-54-56-00-00-01"_s);
        QCOMPARE(devs.at(1).host, QString());
        QCOMPARE(devs.at(1).port, quint16(0));
    }

    // A stored record whose MAC cannot be read gets no row and goes back to
    // the file exactly as it came, after the rows.
    void unreadableStoredRecordIsKeptAsItWas()
    {
        StoredDevice good = stored(u"Good"_s, u"02-54-56-00-00-07"_s);
        StoredDevice typo = stored(u"Typo"_s, u"02-54-56-00-00-ZZ"_s, u"10.77.0.9"_s, 8900);
        typo.password = u"secret"_s;
        typo.panelOptions = {{true, false, true}, false};
        StoredDevice gap = stored(u"Gap"_s, u"02--54-56-00-00"_s);
        DeviceListView list;
        list.addStoredDevices(StoredDevices{typo, good, gap});
        QCOMPARE(names(list), QStringList{u"Good"_s});
        const StoredDevices devs = list.storedDevices();
        QCOMPARE(devs.size(), 3);
        QCOMPARE(devs.at(0).macText, good.macText);
        QCOMPARE(devs.at(1), typo);
        QCOMPARE(devs.at(2), gap);
        list.addSearchReply(reply(MacA, "Found"));
        QCOMPARE(list.storedDevices().mid(2), (StoredDevices{typo, gap}));
    }

    // Stored rows: one without a remote address, one with the simulator as relay, one matching Sim
    // A.
    void cnntSvrSendsTheSilentOnesRemote()
    {
        DeviceListView list;
        list.addStoredDevices(StoredDevices{stored(u"No relay"_s, u"02-54-56-00-00-05"_s),
                          stored(u"Relay"_s, u"02-54-56-00-00-06"_s, u"127.0.0.1"_s,
                                 m_sim->tcpPort(0)),
                          stored(u"Sim A"_s, u"02-54-56-00-00-01"_s)});
        // Drops any links made on adding, so only the steps below set the routes.
        list.dropAllLinks();
        list.addSearchReply(reply(MacA, "Sim A"));
        // Rows that the search did not reach are sent by relay; the reply has already put Sim A on
        // the LAN.
        list.routeSilentRowsToRelay();

        QCOMPARE(list.row(0)->route(), LinkRoute::Relay);
        QCOMPARE(list.row(1)->route(), LinkRoute::Relay);
        QCOMPARE(list.row(2)->route(), LinkRoute::Lan);
        QTRY_COMPARE(list.row(1)->linkState(), LinkState::Online);
        QTRY_COMPARE(list.row(2)->linkState(), LinkState::Online);
        QCOMPARE(list.row(0)->linkState(), LinkState::Disconnected);
        QCOMPARE(list.row(0)->linkPictureName(), u"NetOffLine"_s);

        // A refresh drops every link again.
        list.dropAllLinks();
        for (int i = 0; i < list.count(); ++i)
            QCOMPARE(list.row(i)->route(), LinkRoute::None);
        QCOMPARE(list.row(2)->linkPictureName(), u"NetOffLine"_s);
        QCOMPARE(list.row(2)->stateCaption(), QString());
    }

    // The clicked signal carries the row index and a tag; a click on the list's background sends
    // index -1.
    void selectionFollowsTheRowClicks()
    {
        DeviceListView list;
        allowClicks(list);
        QSignalSpy clicks(&list, &DeviceListView::clicked);
        list.addSearchReply(reply(MacA, "Sim A"));
        list.addStoredDevices(StoredDevices{stored(u"Offline"_s, u"02-54-56-00-00-05"_s)});
        DeviceRow *online = list.row(0);
        QTRY_COMPARE(online->linkState(), LinkState::Online);

        clickRowPart(online, RowPart::Name);
        QCOMPARE(list.selectedRow(), online);
        QVERIFY(online->isSelected());
        QCOMPARE(clicks.takeLast(), QVariantList({0, 4}));

        // A row that is not online only says why.
        clickRowPart(list.row(1), RowPart::Background);
        QCOMPARE(m_dialogs->messages(), QStringList({u"The device is disconnected!"_s}));
        QCOMPARE(list.selectedRow(), online);

        // A click on the list's background collapses it.
        list.resize(794, 680);
        list.show();
        QWidget *background = list.findChild<QWidget *>(u"rowHost"_s);
        QTest::mouseClick(background, Qt::LeftButton, {}, QPoint(10, background->height() - 10));
        QCOMPARE(clicks.takeLast(), QVariantList({-1, 0}));
        QCOMPARE(list.selectedRow(), nullptr);
        QVERIFY(!online->isSelected());
    }

    // A click counts only when press and release fall in the same part, with the left button.
    void aClickCountsOnlyInsideThePressedPart()
    {
        DeviceListView list;
        allowClicks(list);
        QSignalSpy clicks(&list, &DeviceListView::clicked);
        list.addSearchReply(reply(MacA, "Sim A"));
        DeviceRow *row = list.row(0);
        QTRY_COMPARE(row->linkState(), LinkState::Online);

        // Pressed on the state text and let go over the name: the user
        // changed their mind.
        QTest::mousePress(row, Qt::LeftButton, {}, row->partRect(RowPart::State).center());
        QTest::mouseRelease(row, Qt::LeftButton, {}, row->partRect(RowPart::Name).center());
        // The margin beside the card belongs to the row: no click, and the
        // list does not collapse either.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(DeviceRow::BackX / 2, DeviceRow::RowHeight / 2));
        QCOMPARE(clicks.size(), 0);
        QVERIFY(!row->isSelected());

        QTest::mouseClick(row, Qt::RightButton, {}, row->partRect(RowPart::Name).center());
        QCOMPARE(clicks.size(), 0);
        clickRowPart(row, RowPart::Name);
        QCOMPARE(clicks.size(), 1);
    }

    // With the panel beside the list, the title buttons move left by the panel width, and the
    // title is centred in what remains: (794 - 360 - 300) / 2 = 67.
    void titleButtonsMakeRoomForThePanel()
    {
        DeviceListView list;
        allowClicks(list);
        list.resize(794, 680);
        list.setPanelWidth(360);
        list.addSearchReply(reply(MacA, "Sim A"));
        list.handleClick(0, DeviceListView::TagSelect);
        auto *add = list.findChild<ImageButton *>(u"addDeviceButton"_s);
        auto *remove = list.findChild<ImageButton *>(u"removeModeButton"_s);
        auto *title = list.findChild<QLabel *>(u"deviceListTitleLabel"_s);
        QCOMPARE(add->x(), 794 - 124);

        list.setBesidePanel(true);
        // The move is animated, so QTRY waits for the end position.
        QTRY_COMPARE(add->x(), 794 - 124 - 360);
        QTRY_COMPARE(remove->x(), 794 - 63 - 360);
        QTRY_COMPARE(title->x(), (794 - 360 - 300) / 2);
        QCOMPARE(list.selectedIndex(), 0);
        // Leaving the panel clears the selection.
        list.setBesidePanel(false);
        QTRY_COMPARE(add->x(), 794 - 124);
        QCOMPARE(list.selectedRow(), nullptr);
    }

    // The handler refuses every click request, so neither a row click nor the remove-mode tag
    // changes anything or emits clicked.
    void refusedClickChangesNothing()
    {
        DeviceListView list;
        QSignalSpy clicks(&list, &DeviceListView::clicked);
        connect(&list, &DeviceListView::clickRequested, this, [](bool &ok) { ok = false; });
        list.addSearchReply(reply(MacA, "Sim A"));
        QTRY_COMPARE(list.row(0)->linkState(), LinkState::Online);
        clickRowPart(list.row(0), RowPart::Mac);
        list.handleClick(-1, DeviceListView::TagRemoveMode);
        QCOMPARE(list.selectedRow(), nullptr);
        QVERIFY(!list.isRemoveMode());
        QCOMPARE(clicks.size(), 0);
    }

    // Remove mode offers removal on every row, including rows added while it is on.
    void removeModeAndRemovals()
    {
        DeviceListView list;
        allowClicks(list);
        list.addStoredDevices(StoredDevices{stored(u"One"_s, u"02-54-56-00-00-05"_s),
                          stored(u"Two"_s, u"02-54-56-00-00-06"_s),
                          stored(u"Three"_s, u"02-54-56-00-00-07"_s)});
        list.handleClick(-1, DeviceListView::TagRemoveMode);
        QVERIFY(list.isRemoveMode());
        for (int i = 0; i < list.count(); ++i)
            QCOMPARE(list.row(i)->removeStep(), RemoveStep::Offered);
        list.addStoredDevices(StoredDevices{stored(u"Four"_s, u"02-54-56-00-00-08"_s)});
        QCOMPARE(list.row(3)->removeStep(), RemoveStep::Offered);

        // Removing a row above the selected one keeps the same device selected.
        list.handleClick(2, DeviceListView::TagSelect);
        DeviceRow *selected = list.selectedRow();
        removeRow(list, 0);
        QCOMPARE(names(list), QStringList({u"Two"_s, u"Three"_s, u"Four"_s}));
        QCOMPARE(list.selectedRow(), selected);

        // Removing the selected row clears the selection.
        removeRow(list, 1);
        QCOMPARE(list.selectedRow(), nullptr);
        QCOMPARE(names(list), QStringList({u"Two"_s, u"Four"_s}));
        QVERIFY(list.isRemoveMode());

        // Removing the last row also ends remove mode.
        removeRow(list, 1);
        removeRow(list, 0);
        QCOMPARE(list.count(), 0);
        QVERIFY(!list.isRemoveMode());
    }

    // Only rows in view are shown, however the view and the rows change.
    void onlyRowsInViewAreShown()
    {
        DeviceListView list;
        allowClicks(list);
        StoredDevices devs;
        for (int i = 0; i < 30; ++i)
            devs.append(stored(u"Row %1"_s.arg(i), u"02-54-56-00-01-%1"_s.arg(i, 2, 10, QLatin1Char('0'))));
        list.addStoredDevices(devs);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        verifyShownRowsAreInView(list);

        QScrollBar *scroll = list.findChild<QScrollArea *>(u"deviceRowScrollArea"_s)->verticalScrollBar();
        scroll->setValue(scroll->maximum());
        verifyShownRowsAreInView(list);
        // Ten rows and 7 pixels down, so the rows at both edges are only partly in view.
        scroll->setValue(DeviceRow::RowHeight * 10 + 7);
        verifyShownRowsAreInView(list);

        list.handleClick(-1, DeviceListView::TagRemoveMode);
        removeRow(list, 0); // above the view
        verifyShownRowsAreInView(list);
        removeRow(list, 12); // in view
        verifyShownRowsAreInView(list);
        scroll->setValue(scroll->maximum());
        // Removing the last row shortens the content, and the scroll value follows the lower
        // maximum.
        removeRow(list, list.count() - 1); // the last: the view moves up
        QTRY_COMPARE(scroll->value(), scroll->maximum());
        verifyShownRowsAreInView(list);

        // Growing the list by three rows brings more rows into view.
        list.resize(list.width(), list.height() + 3 * DeviceRow::RowHeight);
        verifyShownRowsAreInView(list);
        list.addStoredDevices(StoredDevices{stored(u"New"_s, u"02-54-56-00-02-00"_s)});
        verifyShownRowsAreInView(list);

        // Rows out of view take remove mode when scrolled in.
        verifyRemoveButtonsInView(list, true);
        scroll->setValue(0);
        verifyRemoveButtonsInView(list, true);
        list.handleClick(-1, DeviceListView::TagRemoveMode);
        scroll->setValue(scroll->maximum() / 2);
        verifyRemoveButtonsInView(list, false);
    }

    // A wrong password ends in PasswordError; the fake dialog's answer is queued before the click
    // that asks for it.
    void passwordErrorAsksForANewOne()
    {
        DeviceListView list;
        allowClicks(list);
        QSignalSpy clicks(&list, &DeviceListView::clicked);
        QVERIFY(list.addByHand(u"02-54-56-00-00-01"_s, u"127.0.0.1"_s,
                             QString::number(m_sim->tcpPort(0)), u"wrong"_s));
        DeviceRow *row = list.row(0);
        QTRY_COMPARE(row->linkState(), LinkState::PasswordError);

        m_dialogs->answerInput(DefaultDevicePassword);
        // A click on the state text opens no dialog.
        clickRowPart(row, RowPart::State); // the state label only asks the owner
        QCOMPARE(m_dialogs->shown().size(), 0);
        // A click on the link picture emits clicked, asks for the password once, stores the answer
        // and reconnects.
        clickRowPart(row, RowPart::LinkPicture);
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(m_dialogs->shown().size(), 1);
        QCOMPARE(m_dialogs->shown().at(0).caption, u"Please input device password"_s);
        QCOMPARE(m_dialogs->shown().at(0).text, u"Password:"_s);
        QCOMPARE(row->password(), DefaultDevicePassword);
        QTRY_COMPARE(row->linkState(), LinkState::Online);
    }

    // The URL opener is replaced to record what would open; a picture click turns the picture
    // aside and shows the open button.
    void pictureTurnsAsideAndOpensTheDevicePage()
    {
        QUrl opened;
        Platform::setUrlOpener([&](const QUrl &url) { opened = url; return true; });
        DeviceListView list;
        allowClicks(list);
        list.addSearchReply(reply(MacA, "Sim A"));
        DeviceRow *row = list.row(0);
        auto *button = row->findChild<ImageButton *>(u"openUrlButton"_s);
        QVERIFY(!button || button->isHidden());

        clickRowPart(row, RowPart::Picture);
        QVERIFY(row->isPictureTurned());
        button = row->findChild<ImageButton *>(u"openUrlButton"_s);
        QVERIFY(button && !button->isHidden());
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        // The device page is the row's LAN address, passed through Platform::urlForOpen.
        QCOMPARE(opened, Platform::urlForOpen(u"Http://127.0.0.1"_s));
        QVERIFY(!row->isPictureTurned());

        // Only a LAN device has a page of its own.
        QVERIFY(list.addByHand(u"02-54-56-00-00-09"_s, u"0.0.0.0"_s, u"8900"_s, {}));
        clickRowPart(list.row(1), RowPart::Picture);
        QVERIFY(!list.row(1)->isPictureTurned());
    }

    // The picture fetcher answers through a zero-delay timer, so a picture arrives only after the
    // event loop runs.
    void cloudRecordsGoRemoteAndMergeByMAC()
    {
        DeviceListView list;
        list.setCloudServer(u"http://127.0.0.1:8080"_s);
        QStringList fetched;
        int delivered = 0;
        // The picture arrives later, as a fetch over the network does.
        list.setPictureFetcher([&](const QString &url, const QObject *context,
                                   DeviceListView::PictureCallback done) {
            fetched << url;
            QImage picture;
            if (!url.isEmpty()) {
                picture = QImage(8, 8, QImage::Format_RGB32);
                picture.fill(Qt::red);
            }
            QTimer::singleShot(0, context, [&delivered, done, picture] {
                done(picture);
                ++delivered;
            });
        });
        list.addSearchReply(reply(MacA, "Sim A"));
        DeviceListReply cloud;
        // The first record's MAC has spaces instead of colons and matches the Sim A row; the
        // second is a new MAC in compact form.
        cloud.data.append({u"1"_s, u"02:54:56:00:00:01"_s.replace(u':', u' '), u"Cloud A"_s, u"pw"_s,
                           {}, u"3"_s, {}, {}, u"http://127.0.0.1/a.jpg"_s, {}, {}, {}});
        cloud.data.append({u"2"_s, u"025456000002"_s, u"Cloud B"_s, u"pw2"_s, {}, u"1"_s, {}, {},
                           {}, {}, {}, {}});
        list.mergeAccountDevices(cloud);

        QCOMPARE(list.count(), 2);
        DeviceRow *merged = list.row(0);
        QCOMPARE(merged->name(), u"Cloud A"_s);
        QCOMPARE(merged->password(), u"pw"_s);
        QCOMPARE(merged->deviceType(), quint8(3));
        // The merge takes name, password and type from the cloud but leaves the link alone.
        QCOMPARE(merged->route(), LinkRoute::Lan); // the link stays as it was
        QVERIFY(!merged->hasCustomPicture());
        // The picture comes after the deferred callback and is saved under the row's MAC.
        QTRY_VERIFY(merged->hasCustomPicture());
        QVERIFY(QFile::exists(AppPaths::devicePictureFile(u"02-54-56-00-00-01"_s)));

        DeviceRow *added = list.row(1);
        QCOMPARE(added->macText(), u"02-54-56-00-00-02"_s);
        // A device new from the cloud goes by relay to the cloud server's host on the relay port.
        QCOMPARE(added->route(), LinkRoute::Relay);
        QCOMPARE(added->relayHost(), u"127.0.0.1"_s);
        QCOMPARE(added->relayPort(), Ports::relayTcp);
        // Only the record with a picture address went to the fetcher.
        QCOMPARE(fetched, QStringList({u"http://127.0.0.1/a.jpg"_s}));

        // A record without a picture leaves a picture on the row, not a blank.
        cloud.data.removeLast();
        cloud.data[0].picture.clear();
        list.mergeAccountDevices(cloud);
        // Two deliveries mean the second merge also went to the fetcher, whose empty address gives
        // a null image; the row keeps the picture it had.
        QTRY_COMPARE(delivered, 2);
        QVERIFY(!merged->picture().isNull());
    }

    // A cloud record whose MAC cannot be read makes no row, at no sync.
    void unreadableCloudMacMakesNoRow_data()
    {
        QTest::addColumn<QString>("mac");
        QTest::newRow("empty") << QString();
        QTest::newRow("not hex") << u"zz"_s;
        QTest::newRow("three bytes") << u"02-54-56"_s;
    }
    void unreadableCloudMacMakesNoRow()
    {
        QFETCH(QString, mac);
        DeviceListView list;
        DeviceListReply cloud;
        cloud.data.append({u"1"_s, mac, {}, u"pw"_s, {}, u"1"_s, {}, {}, {}, {}, {}, {}});
        list.mergeAccountDevices(cloud);
        list.mergeAccountDevices(cloud);
        QCOMPARE(list.count(), 0);
        QVERIFY(list.storedDevices().isEmpty());
    }

private:
    // Answers every click request with yes through the bool reference, so row clicks take effect.
    void allowClicks(DeviceListView &list)
    {
        connect(&list, &DeviceListView::clickRequested, this, [](bool &ok) { ok = true; });
    }
    // The view rectangle is in the scroll area's content coordinates, so a row should be visible
    // exactly when its geometry intersects it.
    void verifyShownRowsAreInView(const DeviceListView &list)
    {
        QCoreApplication::processEvents(); // the scroll area takes the rows' new height
        auto *area = list.findChild<QScrollArea *>(u"deviceRowScrollArea"_s);
        const QRect view(QPoint(0, area->verticalScrollBar()->value()), area->viewport()->size());
        for (int i = 0; i < list.count(); ++i) {
            const DeviceRow *row = list.row(i);
            QVERIFY2(row->isVisibleTo(area->widget()) == row->geometry().intersects(view),
                     qPrintable(u"row %1 at %2, view %3 + %4"_s.arg(i).arg(row->y()).arg(view.y()).arg(view.height())));
        }
    }
    // Rows outside the view are hidden and skipped; at least one row must be in view, or the check
    // would pass with nothing tested.
    void verifyRemoveButtonsInView(const DeviceListView &list, bool removeMode)
    {
        QCoreApplication::processEvents();
        int inView = 0;
        for (int i = 0; i < list.count(); ++i) {
            const DeviceRow *row = list.row(i);
            if (row->isHidden())
                continue;
            ++inView;
            const auto *button = row->findChild<QWidget *>(u"removeButton"_s);
            QVERIFY2((button && button->isVisibleTo(row)) == removeMode, qPrintable(u"row %1"_s.arg(i)));
        }
        QVERIFY(inView > 0);
    }
    // Clicks the row's remove button and waits until the count drops, since the removal may finish
    // after the click returns.
    void removeRow(DeviceListView &list, int index)
    {
        const int before = list.count();
        ImageButton *button = list.row(index)->removeButton();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QTRY_COMPARE(list.count(), before - 1);
    }

    QTemporaryDir m_dir;
    // Reset in cleanup after the dialogs, so each test starts with a fresh simulator.
    std::unique_ptr<SimServer> m_sim;
    std::unique_ptr<FakeDialogs> m_dialogs;
};

QTEST_MAIN(tst_DeviceListView)
#include "tst_devicelistview.moc"
