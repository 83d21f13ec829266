// The device list in process, with simulated devices on 127.0.0.1: rows kept
// by MAC, the manual add, the stored form, the search's end, remove mode and
// removals, and the rows' own clicks.

#include "FakeDialogs.h"
#include "SimDevice.h"
#include "SimServer.h"
#include "untIOTDev.h"
#include "untIOTDevList.h"
#include "untImgBtn.h"
#include "untLang.h"
#include "untPaths.h"
#include "untPlatform.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Two MACs differing only in the last octet; init gives the simulated device MacA, and no
// simulated device stands behind MacB.
const TBUF6 MacA{0x02, 0x54, 0x56, 0x00, 0x00, 0x01};
const TBUF6 MacB{0x02, 0x54, 0x56, 0x00, 0x00, 0x02};

// Builds a search reply as a device would send it, with the loopback address, the given MAC and
// the name copied byte by byte into DevName.
TUDPRcvRcd reply(const TBUF6 &mac, const QByteArray &name)
{
    TUDPRcvRcd rcd;
    rcd.Head = {0xFF, 0x24, 0x01};
    rcd.DevType = 1;
    rcd.DevID = 0x06;
    rcd.DevIP = {127, 0, 0, 1};
    rcd.DevMAC = mac;
    std::copy(name.begin(), name.end(), rcd.DevName.begin());
    return rcd;
}

// A record in the stored form the list reads back; by default it has no usable address or port, so
// only tests that pass their own IP and port give it a way to be reached.
TIniDev stored(const QString &name, const QString &mac, const QString &ip = u"0.0.0.0"_s,
               Word port = 0)
{
    TIniDev dev;
    dev.Name = name;
    dev.MAC = mac;
    dev.IP = ip;
    dev.Port = port;
    dev.DevPassword = DefDevPassword;
    dev.DevType = 1;
    dev.CtrlByte = 6;
    dev.DevParam.TouchMode = true;
    return dev;
}

// Row names in display order, so a whole list can be compared in one QCOMPARE.
QStringList names(const TZEL_IOTDevList &list)
{
    QStringList out;
    for (int i = 0; i < list.DevCount(); ++i)
        out << list.FGetIOTDev(i)->DevNameStr();
    return out;
}

} // namespace

class TestDevList : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // Every test points the app's data directory at the same temporary directory, so stored
        // pictures stay out of the real one.
        SetAppDataDir(m_dir.path());
        m_sim = std::make_unique<SimServer>();
        SimDeviceConfig config;
        config.name = u"Sim A"_s;
        config.mac = MacA;
        QVERIFY(m_sim->addDevice(config));
        // A LAN row connects through the global TCPLANPort, so pointing it at the simulator's port
        // lets rows built from a reply reach Sim A.
        TCPLANPort = m_sim->tcpPort(0);
        m_dialogs = std::make_unique<FakeDialogs>();
    }
    void cleanup()
    {
        m_dialogs.reset();
        m_sim.reset();
        SetUrlOpener({});
        // Restores the global port, so the simulator's port does not leak into the next test.
        TCPLANPort = 8899;
    }

    void replyAddsOnceAndUpdatesByMAC()
    {
        TZEL_IOTDevList list;
        allowClicks(list);
        list.Add(reply(MacA, "Sim A"));
        QCOMPARE(list.DevCount(), 1);
        TZEL_IOTDev *row = list.FGetIOTDev(0);
        QCOMPARE(row->NetStyle(), NET_LAN);
        // The connection is asynchronous, so the state is polled until the row is online.
        QTRY_COMPARE(row->NetState(), NET_OK);

        // A reply with a known MAC updates that row in place; the pointer check below shows the
        // row object is the same one, while a new MAC appends.
        list.Add(reply(MacA, "Renamed"));
        list.Add(reply(MacB, "Sim B"));
        QCOMPARE(names(list), QStringList({u"Renamed"_s, u"Sim B"_s}));
        QCOMPARE(list.FGetIOTDev(0), row);
    }

    void storedTwinsStayTwoAndTheLaterOneIsUpdated()
    {
        TZEL_IOTDevList list;
        list.Add(TIniDevs{stored(u"First"_s, u"02-54-56-00-00-01"_s),
                          stored(u"Second"_s, u"02-54-56-00-00-01"_s)});
        // Two stored records with the same MAC stay two rows, both offline and without a link.
        QCOMPARE(list.DevCount(), 2);
        QCOMPARE(list.FGetIOTDev(0)->NetStyle(), NET_DEFAULT);
        QCOMPARE(list.FGetIOTDev(0)->NetState(), NET_DISCNNT);

        // The reply updates the later twin, index 1, and leaves the earlier one as stored.
        list.Add(reply(MacA, "Answered"));
        QCOMPARE(names(list), QStringList({u"First"_s, u"Answered"_s}));
        QCOMPARE(list.FGetIOTDev(0)->NetStyle(), NET_DEFAULT);
        QCOMPARE(list.FGetIOTDev(1)->NetStyle(), NET_LAN);

        // With the later twin gone, the earlier one is the match.
        allowClicks(list);
        removeRow(list, 1);
        list.Add(reply(MacA, "Answered again"));
        QCOMPARE(names(list), QStringList({u"Answered again"_s}));
        // A cloud record finds a row by its text after the row came from a reply.
        list.Add(reply(MacB, "Sim B"));
        TDevInfoData info;
        // The cloud record carries the MAC as lower-case formatted text, and it must still find
        // the row created from the reply for MacB.
        info.mac = FormatMACStr(MACBufToStr(MacB)).toLower();
        info.name = u"From the cloud"_s;
        info._type = u"1"_s;
        list.setCloudHost(u"0.0.0.0"_s); // stays offline
        list.Add(info);
        QCOMPARE(names(list), QStringList({u"Answered again"_s, u"From the cloud"_s}));
    }

    void addmini_data()
    {
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("count");
        // P in the port column is replaced at run time with the simulator's port.
        QTest::newRow("lower case with blanks matches the row") << u"02 54 56 00 00 01"_s << u"P"_s << true << 1;
        QTest::newRow("new MAC appends") << u"02-54-56-00-00-09"_s << u"P"_s << true << 2;
        QTest::newRow("port with a letter") << u"02-54-56-00-00-09"_s << u"80a"_s << false << 1;
        QTest::newRow("port out of range") << u"02-54-56-00-00-09"_s << u"70000"_s << false << 1;
        QTest::newRow("empty port") << u"02-54-56-00-00-09"_s << QString() << false << 1;
        QTest::newRow("MAC not hexadecimal") << u"02-54-56-00-00-zz"_s << u"P"_s << false << 1;
        QTest::newRow("the dialog's default MAC") << u"5E8A1C"_s << u"P"_s << false << 1;
        QTest::newRow("MAC with a missing octet") << u"02--54-56-00-00"_s << u"P"_s << false << 1;
    }
    void addmini()
    {
        QFETCH(QString, mac);
        QFETCH(QString, port);
        QFETCH(bool, accepted);
        QFETCH(int, count);
        TZEL_IOTDevList list;
        list.Add(reply(MacA, "Sim A"));
        // The simulator's port is known only at run time, hence the P placeholder.
        const QString portText = port == u"P" ? QString::number(m_sim->tcpPort(0)) : port;

        QCOMPARE(list.Addmini(mac, u"127.0.0.1"_s, portText, DefDevPassword), accepted);
        QCOMPARE(list.DevCount(), count);
        if (!accepted) {
            // A refused add leaves the existing row as a LAN row.
            QCOMPARE(list.FGetIOTDev(0)->NetStyle(), NET_LAN);
            return;
        }
        // An accepted row is the last one: in the matching-MAC case the count stays 1, so the
        // existing row itself becomes the remote one.
        TZEL_IOTDev *row = list.FGetIOTDev(count - 1);
        QCOMPARE(row->DevMACStr(), FormatMACStr(mac));
        QCOMPARE(row->NetStyle(), NET_REMOTE);
        QCOMPARE(row->CtrlByte(), Byte(255));
        QVERIFY(row->Activation());
        // Reached as a remote device through the typed address and port.
        QTRY_COMPARE(row->NetState(), NET_OK);
    }

    void getIniDevsKeepsTheRemoteWay()
    {
        TZEL_IOTDevList list;
        // An empty list gives an empty stored list.
        QVERIFY(list.GetIniDevs().isEmpty());
        TIniDev record = stored(u"Kept"_s, u"02-54-56-00-00-07"_s, u"10.77.0.9"_s, 8900);
        record.DevPassword = u"abc"_s;
        record.Activation = true;
        // Sets LockArr and turns TouchMode off, overriding the stored() default, so the checks
        // below show DevParam goes through unchanged.
        record.DevParam = {{true, false}, false};
        list.Add(TIniDevs{record});
        list.Add(reply(MacA, "Found"));

        const TIniDevs devs = list.GetIniDevs();
        QCOMPARE(devs.size(), 2);
        QCOMPARE(devs.at(0).Name, record.Name);
        QCOMPARE(devs.at(0).MAC, record.MAC);
        QCOMPARE(devs.at(0).IP, record.IP);
        QCOMPARE(devs.at(0).Port, record.Port);
        QCOMPARE(devs.at(0).DevPassword, record.DevPassword);
        QCOMPARE(devs.at(0).DevType, record.DevType);
        QCOMPARE(devs.at(0).CtrlByte, record.CtrlByte);
        QCOMPARE(devs.at(0).Activation, true);
        QCOMPARE(devs.at(0).DevParam.LockArr, record.DevParam.LockArr);
        QCOMPARE(devs.at(0).DevParam.TouchMode, false);
        // A device known only from the search has no remote way yet.
        QCOMPARE(devs.at(1).MAC, u"02-54-56-00-00-01"_s);
        QCOMPARE(devs.at(1).IP, QString());
        QCOMPARE(devs.at(1).Port, Word(0));
    }

    // A stored record whose MAC cannot be read gets no row and goes back to
    // the file exactly as it came, after the rows.
    void unreadableStoredRecordIsKeptAsItWas()
    {
        TIniDev good = stored(u"Good"_s, u"02-54-56-00-00-07"_s);
        TIniDev typo = stored(u"Typo"_s, u"02-54-56-00-00-ZZ"_s, u"10.77.0.9"_s, 8900);
        typo.DevPassword = u"secret"_s;
        typo.DevParam = {{true, false, true}, false};
        TIniDev gap = stored(u"Gap"_s, u"02--54-56-00-00"_s);
        TZEL_IOTDevList list;
        list.Add(TIniDevs{typo, good, gap});
        QCOMPARE(names(list), QStringList{u"Good"_s});
        const TIniDevs devs = list.GetIniDevs();
        QCOMPARE(devs.size(), 3);
        QCOMPARE(devs.at(0).MAC, good.MAC);
        // Whole records are compared, so password, address, port and DevParam of an unreadable
        // record come back untouched.
        QCOMPARE(devs.at(1), typo);
        QCOMPARE(devs.at(2), gap);
        list.Add(reply(MacA, "Found"));
        // Even after a new row is added, the unreadable records still follow all the rows, in
        // their original order.
        QCOMPARE(list.GetIniDevs().mid(2), (TIniDevs{typo, gap}));
    }

    void cnntSvrSendsTheSilentOnesRemote()
    {
        TZEL_IOTDevList list;
        list.Add(TIniDevs{stored(u"No relay"_s, u"02-54-56-00-00-05"_s),
                          stored(u"Relay"_s, u"02-54-56-00-00-06"_s, u"127.0.0.1"_s,
                                 m_sim->tcpPort(0)),
                          stored(u"Sim A"_s, u"02-54-56-00-00-01"_s)});
        // The first refresh drops any links before the search answer is given.
        list.RefreshClick();
        list.Add(reply(MacA, "Sim A"));
        // Only Sim A answered; CnntSvr turns the other two rows remote, and each then succeeds or
        // fails by its own stored address.
        list.CnntSvr();

        QCOMPARE(list.FGetIOTDev(0)->NetStyle(), NET_REMOTE);
        QCOMPARE(list.FGetIOTDev(1)->NetStyle(), NET_REMOTE);
        QCOMPARE(list.FGetIOTDev(2)->NetStyle(), NET_LAN);
        QTRY_COMPARE(list.FGetIOTDev(1)->NetState(), NET_OK);
        QTRY_COMPARE(list.FGetIOTDev(2)->NetState(), NET_OK);
        QCOMPARE(list.FGetIOTDev(0)->NetState(), NET_DISCNNT);
        QCOMPARE(list.FGetIOTDev(0)->NetImageName(), u"NetOffLine"_s);

        // A refresh drops every link again.
        list.RefreshClick();
        for (int i = 0; i < list.DevCount(); ++i)
            QCOMPARE(list.FGetIOTDev(i)->NetStyle(), NET_DEFAULT);
        QCOMPARE(list.FGetIOTDev(2)->NetImageName(), u"NetOffLine"_s);
        // The refresh also clears the row's connection state text.
        QCOMPARE(list.FGetIOTDev(2)->findChild<QLabel *>(u"FLbl_TCPState"_s)->text(), QString());
    }

    void selectionFollowsTheRowClicks()
    {
        TZEL_IOTDevList list;
        allowClicks(list);
        QSignalSpy clicks(&list, &TZEL_IOTDevList::OnIOTListClick);
        list.Add(reply(MacA, "Sim A"));
        list.Add(TIniDevs{stored(u"Offline"_s, u"02-54-56-00-00-05"_s)});
        TZEL_IOTDev *online = list.FGetIOTDev(0);
        QTRY_COMPARE(online->NetState(), NET_OK);

        clickPart(online, "FLbl_Name");
        QCOMPARE(list.NowDev(), online);
        QVERIFY(online->ClickState());
        // The click signal carries the row index and a tag; this click on the name gives 0 and 4.
        QCOMPARE(clicks.takeLast(), QVariantList({0, 4}));

        // A row that is not online only says why.
        clickPart(list.FGetIOTDev(1), "FImg_Back");
        // The message comes from FakeDialogs, so the test reads it instead of a real dialog
        // blocking.
        QCOMPARE(m_dialogs->messages(), QStringList({u"The device is disconnected!"_s}));
        QCOMPARE(list.NowDev(), online);

        // A click on the list's background collapses it.
        list.resize(794, 680);
        list.show();
        QWidget *background = list.findChild<QWidget *>(u"FLstbx_Items"_s);
        // Near the bottom of the 680-high list there are no rows under the point, so the click
        // lands on the background and gives index -1.
        QTest::mouseClick(background, Qt::LeftButton, {}, QPoint(10, background->height() - 10));
        QCOMPARE(clicks.takeLast(), QVariantList({-1, 0}));
        QCOMPARE(list.NowDev(), nullptr);
        QVERIFY(!online->ClickState());
    }

    void titleButtonsMakeRoomForThePanel()
    {
        TZEL_IOTDevList list;
        allowClicks(list);
        list.resize(794, 680);
        // 360 is the width the panel takes when the list is animated; the button and title
        // positions below are measured against it.
        list.setAnimatedLang(360);
        list.Add(reply(MacA, "Sim A"));
        list.ListClick(0, TZEL_IOTDevList::TagSelect);
        auto *add = list.findChild<TImageButton *>(u"FImg_DevList_Add"_s);
        auto *remove = list.findChild<TImageButton *>(u"FImg_DevList_Del"_s);
        auto *title = list.findChild<QLabel *>(u"FLbl_DevList_Name"_s);
        QCOMPARE(add->x(), 794 - 124);

        list.setAnimated(true);
        QTRY_COMPARE(add->x(), 794 - 124 - 360);
        QTRY_COMPARE(remove->x(), 794 - 63 - 360);
        // The title is centred in what is left: (794 - 360 - 300) / 2 = 67.
        QTRY_COMPARE(title->x(), (794 - 360 - 300) / 2);
        QCOMPARE(list.NowSelect(), 0);
        list.setAnimated(false);
        QTRY_COMPARE(add->x(), 794 - 124);
        // Ending the animation clears the selection, although NowSelect stayed 0 while animated.
        QCOMPARE(list.NowDev(), nullptr);
    }

    void refusedClickChangesNothing()
    {
        TZEL_IOTDevList list;
        QSignalSpy clicks(&list, &TZEL_IOTDevList::OnIOTListClick);
        // The handler refuses every click, so neither the row click nor the remove-mode switch
        // changes anything or emits a click signal.
        connect(&list, &TZEL_IOTDevList::OnIOTListBeforeClick, this, [](bool &ok) { ok = false; });
        list.Add(reply(MacA, "Sim A"));
        QTRY_COMPARE(list.FGetIOTDev(0)->NetState(), NET_OK);
        clickPart(list.FGetIOTDev(0), "FLbl_MAC");
        list.ListClick(-1, TZEL_IOTDevList::TagRemoveMode);
        QCOMPARE(list.NowDev(), nullptr);
        QVERIFY(!list.RemoveState());
        QCOMPARE(clicks.size(), 0);
    }

    void removeModeAndRemovals()
    {
        TZEL_IOTDevList list;
        allowClicks(list);
        list.Add(TIniDevs{stored(u"One"_s, u"02-54-56-00-00-05"_s),
                          stored(u"Two"_s, u"02-54-56-00-00-06"_s),
                          stored(u"Three"_s, u"02-54-56-00-00-07"_s)});
        list.ListClick(-1, TZEL_IOTDevList::TagRemoveMode);
        QVERIFY(list.RemoveState());
        for (int i = 0; i < list.DevCount(); ++i)
            QCOMPARE(list.FGetIOTDev(i)->RemoveState(), REMOVE_READY);
        list.Add(TIniDevs{stored(u"Four"_s, u"02-54-56-00-00-08"_s)});
        // A row added while in remove mode starts ready for removal too.
        QCOMPARE(list.FGetIOTDev(3)->RemoveState(), REMOVE_READY);

        // Removing a row above the selected one keeps the same device selected.
        list.ListClick(2, TZEL_IOTDevList::TagSelect);
        TZEL_IOTDev *selected = list.NowDev();
        removeRow(list, 0);
        QCOMPARE(names(list), QStringList({u"Two"_s, u"Three"_s, u"Four"_s}));
        QCOMPARE(list.NowDev(), selected);

        // Removing the selected row clears the selection.
        removeRow(list, 1);
        QCOMPARE(list.NowDev(), nullptr);
        QCOMPARE(names(list), QStringList({u"Two"_s, u"Four"_s}));
        QVERIFY(list.RemoveState());

        removeRow(list, 1);
        removeRow(list, 0);
        QCOMPARE(list.DevCount(), 0);
        // Removing the last row also leaves remove mode.
        QVERIFY(!list.RemoveState());
    }

    // Only rows in view are shown, however the view and the rows change.
    void onlyRowsInViewAreShown()
    {
        TZEL_IOTDevList list;
        allowClicks(list);
        TIniDevs devs;
        // Thirty rows, more than fit in view, so some of them lie outside the view.
        for (int i = 0; i < 30; ++i)
            devs.append(stored(u"Row %1"_s.arg(i), u"02-54-56-00-01-%1"_s.arg(i, 2, 10, QLatin1Char('0'))));
        list.Add(devs);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        verifyShownRowsAreInView(list);

        QScrollBar *scroll = list.findChild<QScrollArea *>(u"FLstbx"_s)->verticalScrollBar();
        scroll->setValue(scroll->maximum());
        verifyShownRowsAreInView(list);
        // Ten rows plus 7 pixels puts the top of the view inside a row, so a partly visible row
        // has to count as in view.
        scroll->setValue(TZEL_IOTDev::RowHeight * 10 + 7);
        verifyShownRowsAreInView(list);

        list.ListClick(-1, TZEL_IOTDevList::TagRemoveMode);
        removeRow(list, 0); // above the view
        verifyShownRowsAreInView(list);
        removeRow(list, 12); // in view
        verifyShownRowsAreInView(list);
        scroll->setValue(scroll->maximum());
        // At the maximum scroll, removing the last row shrinks the content, so the scroll maximum
        // and the view move up.
        removeRow(list, list.DevCount() - 1); // the last: the view moves up
        QTRY_COMPARE(scroll->value(), scroll->maximum());
        verifyShownRowsAreInView(list);

        list.resize(list.width(), list.height() + 3 * TZEL_IOTDev::RowHeight);
        verifyShownRowsAreInView(list);
        list.Add(TIniDevs{stored(u"New"_s, u"02-54-56-00-02-00"_s)});
        verifyShownRowsAreInView(list);

        // Rows out of view take remove mode when scrolled in.
        verifyRemoveButtonsInView(list, true);
        scroll->setValue(0);
        verifyRemoveButtonsInView(list, true);
        // Remove mode is switched off before scrolling, so rows scrolled into view must hide their
        // remove buttons.
        list.ListClick(-1, TZEL_IOTDevList::TagRemoveMode);
        scroll->setValue(scroll->maximum() / 2);
        verifyRemoveButtonsInView(list, false);
    }

    void passwordErrorAsksForANewOne()
    {
        TZEL_IOTDevList list;
        allowClicks(list);
        QSignalSpy clicks(&list, &TZEL_IOTDevList::OnIOTListClick);
        QVERIFY(list.Addmini(u"02-54-56-00-00-01"_s, u"127.0.0.1"_s,
                             QString::number(m_sim->tcpPort(0)), u"wrong"_s));
        TZEL_IOTDev *row = list.FGetIOTDev(0);
        // The simulator refuses the wrong password, which the row shows as a password error.
        QTRY_COMPARE(row->NetState(), NET_PSDERR);

        // The answer is queued for the next input dialog FakeDialogs shows.
        m_dialogs->answerInput(DefDevPassword);
        clickPart(row, "FLbl_TCPState"); // the state label only asks the owner
        QCOMPARE(m_dialogs->shown().size(), 0);
        clickPart(row, "FImg_Net");
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(m_dialogs->shown().size(), 1);
        QCOMPARE(m_dialogs->shown().at(0).caption, u"Please input device password"_s);
        QCOMPARE(m_dialogs->shown().at(0).text, u"Password:"_s);
        QCOMPARE(row->DevPasswordStr(), DefDevPassword);
        // The row retries with the new password and goes online.
        QTRY_COMPARE(row->NetState(), NET_OK);
    }

    void pictureTurnsAsideAndOpensTheDevicePage()
    {
        QUrl opened;
        // The opener records the URL instead of launching anything.
        SetUrlOpener([&](const QUrl &url) { opened = url; });
        TZEL_IOTDevList list;
        allowClicks(list);
        list.Add(reply(MacA, "Sim A"));
        TZEL_IOTDev *row = list.FGetIOTDev(0);
        auto *button = row->findChild<TImageButton *>(u"FImgBtn_URL"_s);
        QVERIFY(!button || button->isHidden());

        clickPart(row, "Frctngl_img");
        QVERIFY(row->ImgAnimated());
        button = row->findChild<TImageButton *>(u"FImgBtn_URL"_s);
        QVERIFY(button && !button->isHidden());
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        // The page opened is the row's LAN address.
        QCOMPARE(opened, UrlForOpen(u"Http://127.0.0.1"_s));
        QVERIFY(!row->ImgAnimated());

        // Only a LAN device has a page of its own.
        QVERIFY(list.Addmini(u"02-54-56-00-00-09"_s, u"0.0.0.0"_s, u"8900"_s, {}));
        clickPart(list.FGetIOTDev(1), "Frctngl_img");
        QVERIFY(!list.FGetIOTDev(1)->ImgAnimated());
    }

    void cloudRecordsGoRemoteAndMergeByMAC()
    {
        TZEL_IOTDevList list;
        list.setCloudHost(u"127.0.0.1"_s);
        QStringList fetched;
        int delivered = 0;
        // The picture arrives later, as a fetch over the network does.
        list.setPictureFetcher([&](const QString &url, const QObject *context,
                                   TZEL_IOTDevList::TPictureDone done) {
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
        list.Add(reply(MacA, "Sim A"));
        TCloudDevs cloud;
        // The MAC has spaces where colons would be and the other record's MAC is plain hex, so
        // Down2local has to read both forms.
        cloud.data.append({u"1"_s, u"02:54:56:00:00:01"_s.replace(u':', u' '), u"Cloud A"_s, u"pw"_s,
                           {}, u"3"_s, {}, {}, u"http://127.0.0.1/a.jpg"_s, {}, {}, {}});
        cloud.data.append({u"2"_s, u"025456000002"_s, u"Cloud B"_s, u"pw2"_s, {}, u"1"_s, {}, {},
                           {}, {}, {}, {}});
        list.Down2local(cloud);

        QCOMPARE(list.DevCount(), 2);
        TZEL_IOTDev *merged = list.FGetIOTDev(0);
        QCOMPARE(merged->DevNameStr(), u"Cloud A"_s);
        QCOMPARE(merged->DevPasswordStr(), u"pw"_s);
        QCOMPARE(merged->DevType(), Byte(3));
        QCOMPARE(merged->NetStyle(), NET_LAN); // the link stays as it was
        QVERIFY(!merged->isCustomImg());
        QTRY_VERIFY(merged->isCustomImg());
        // The fetched picture is saved under the row's MAC.
        QVERIFY(QFile::exists(DevImgFile(u"02-54-56-00-00-01"_s)));

        TZEL_IOTDev *added = list.FGetIOTDev(1);
        QCOMPARE(added->DevMACStr(), u"02-54-56-00-00-02"_s);
        QCOMPARE(added->NetStyle(), NET_REMOTE);
        QCOMPARE(added->NetIPStr(), u"127.0.0.1"_s);
        // A device known only from the cloud is reached remotely at the cloud host on
        // TCPRemotePort.
        QCOMPARE(added->NetPort(), TCPRemotePort);
        // The second record has no picture URL and is not fetched.
        QCOMPARE(fetched, QStringList({u"http://127.0.0.1/a.jpg"_s}));

        // A record without a picture leaves a picture on the row, not a blank.
        cloud.data.removeLast();
        cloud.data[0].img.clear();
        list.Down2local(cloud);
        // The second Down2local still calls the fetcher, with an empty URL, which delivers a null
        // image; the row keeps the picture it had.
        QTRY_COMPARE(delivered, 2);
        QVERIFY(!merged->DevImg().isNull());
    }

private:
    void allowClicks(TZEL_IOTDevList &list)
    {
        connect(&list, &TZEL_IOTDevList::OnIOTListBeforeClick, this, [](bool &ok) { ok = true; });
    }
    // Fails through QVERIFY2 with the part's name when the row has no such child.
    void clickPart(TZEL_IOTDev *row, const char *part)
    {
        auto *target = row->findChild<QWidget *>(QLatin1String(part));
        QVERIFY2(target, part);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    }
    void verifyShownRowsAreInView(const TZEL_IOTDevList &list)
    {
        QCoreApplication::processEvents(); // the scroll area takes the rows' new height
        auto *area = list.findChild<QScrollArea *>(u"FLstbx"_s);
        // The view in content coordinates: it starts at the scroll value and is as tall as the
        // viewport.
        const QRect view(QPoint(0, area->verticalScrollBar()->value()), area->viewport()->size());
        for (int i = 0; i < list.DevCount(); ++i) {
            const TZEL_IOTDev *row = list.FGetIOTDev(i);
            // A row must be visible exactly when its geometry meets the view.
            QVERIFY2(row->isVisibleTo(area->widget()) == row->geometry().intersects(view),
                     qPrintable(u"row %1 at %2, view %3 + %4"_s.arg(i).arg(row->y()).arg(view.y()).arg(view.height())));
        }
    }
    // Checks every row that is not hidden: its remove button must be visible exactly when
    // removeMode is set.
    void verifyRemoveButtonsInView(const TZEL_IOTDevList &list, bool removeMode)
    {
        QCoreApplication::processEvents();
        int inView = 0;
        for (int i = 0; i < list.DevCount(); ++i) {
            const TZEL_IOTDev *row = list.FGetIOTDev(i);
            if (row->isHidden())
                continue;
            ++inView;
            const auto *button = row->findChild<QWidget *>(u"FImg_Remove"_s);
            QVERIFY2((button && button->isVisibleTo(row)) == removeMode, qPrintable(u"row %1"_s.arg(i)));
        }
        // At least one row must have been checked, so the loop cannot pass by skipping every row.
        QVERIFY(inView > 0);
    }
    void removeRow(TZEL_IOTDevList &list, int index)
    {
        const int before = list.DevCount();
        TImageButton *button = list.FGetIOTDev(index)->Img_Remove();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        // Waits until the count drops, since the removal does not have to finish within the click.
        QTRY_COMPARE(list.DevCount(), before - 1);
    }

    // Made once with the test object and kept until it is destroyed, so all tests in this object
    // share the directory.
    QTemporaryDir m_dir;
    std::unique_ptr<SimServer> m_sim;
    std::unique_ptr<FakeDialogs> m_dialogs;
};

QTEST_MAIN(TestDevList)
#include "tst_devlist.moc"
