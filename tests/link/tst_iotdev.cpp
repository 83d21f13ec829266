// The device session against an in-process device on 127.0.0.1.

#include "FakeDialogs.h"
#include "SimServer.h"
#include "untIOTDev.h"
#include "zelGPIOAPI.h"
#include "untLang.h"
#include "untPaths.h"
#include "untTCPClient.h"
#include "untTimeState.h"
#include "zelIOTTCPProtocol.h"

#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// QTest columns and QFETCH need these enums registered as metatypes.
Q_DECLARE_METATYPE(TIOTNETSTYLE)
Q_DECLARE_METATYPE(TIOTNETSTATE)

namespace {

// These are the same bytes as the text "02-54-56-0A-0B-0C" that the records below use, so
// DevMACBuf() can be compared against them.
const TBUF6 TestMAC{0x02, 0x54, 0x56, 0x0A, 0x0B, 0x0C};

TUDPRcvRcd loopbackReply()
{
    TUDPRcvRcd rcd;
    rcd.Head = {0xFF, 0x24, 0x01};
    rcd.DevType = 1;
    rcd.DevID = 0x06;
    rcd.DevIP = {127, 0, 0, 1};
    rcd.DevMAC = TestMAC;
    const QByteArray name = "Pump room";
    // The bytes of "Pump room" go into the start of DevName, and DevNameStr() is expected to read
    // them back as the name.
    std::copy(name.begin(), name.end(), rcd.DevName.begin());
    return rcd;
}

QByteArray nameReply(Byte code, const QByteArray &name)
{
    // The code byte is followed by a 16-byte name field, so the packed payload is 17 bytes; the
    // tests below cut it back out with sliced(5, 17).
    return zelIOTTCPProtocol::ReplyFramePack(QByteArray(1, char(code)) + Wire::fixedField(name, 16));
}

// What the peer has received once `size` bytes are there.
QByteArray receive(QTcpSocket *peer, qsizetype size)
{
    // A short read shows in the caller's comparison.
    [[maybe_unused]] const bool complete =
        QTest::qWaitFor([&] { return peer->bytesAvailable() >= size; }, 2000);
    // After the 2 s wait, whatever has arrived is returned even if it is short.
    return peer->readAll();
}

// TTimeState reads this through fakeClock once setClock(fakeClock) is called. It is only ever
// advanced, so rows depend on the step they add, not on its absolute value.
qint64 fakeNow = 0;
qint64 fakeClock()
{
    return fakeNow;
}

} // namespace

class TestIOTDev : public QObject
{
    Q_OBJECT

private slots:
    // A fresh data folder and server port for every test function and data row.
    void init()
    {
        // A folder of its own, so no test sees another one's pictures.
        dataDir = std::make_unique<QTemporaryDir>();
        QVERIFY(dataDir->isValid());
        SetAppDataDir(dataDir->path());
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // Devices built from a discovery reply connect to TCPLANPort, so it is pointed at this
        // server.
        TCPLANPort = server.serverPort();
        states.clear();
    }
    void cleanup()
    {
        server.close();
        // Puts back the clock that closeDecidesTheState replaced.
        TTimeState::setClock(nullptr);
        dataDir.reset();
    }

    void lanDeviceComesOnline()
    {
        TZEL_IOTDev dev;
        record(dev);
        dev.Init(loopbackReply());
        QTcpSocket *peer = acceptPeer();
        QVERIFY(peer);
        // No password was set, so the device sends velto followed by CRLF, 7 bytes in all.
        QCOMPARE(receive(peer, 7), QByteArray("velto\r\n"));
        peer->write("OK");
        QTRY_COMPARE(dev.NetState(), NET_OK);
        // Connecting, then connected after the password line goes out, then OK once the device
        // answers.
        QCOMPARE(states, (QList<TIOTNETSTATE>{NET_CNNTING, NET_CNNT, NET_OK}));
        QCOMPARE(label(dev, "FLbl_TCPState"), u"Device Online"_s);
        QCOMPARE(dev.NetImageName(), u"WifiOnLine"_s);
        QCOMPARE(dev.DevNameStr(), u"Pump room"_s);
        QCOMPARE(dev.DevMACStr(), u"02-54-56-0A-0B-0C"_s);
        QCOMPARE(dev.DevIPStr(), u"127.0.0.1"_s);
        QCOMPARE(dev.CtrlByte(), Byte(0x06));
        QCOMPARE(dev.DevImgSource(), u"Device_Type1"_s);
        QVERIFY(!dev.isCustomImg());
    }

    void unchangedAddressDoesNotReconnect()
    {
        TZEL_IOTDev dev;
        dev.Init(loopbackReply());
        QTcpSocket *peer = acceptPeer();
        QVERIFY(peer);
        peer->disconnectFromHost();
        QTRY_COMPARE(dev.NetState(), NET_PSDERR);
        dev.Init(loopbackReply());
        // A second Init() with the same address must open no new connection within 300 ms and must
        // leave the state unchanged.
        QVERIFY(!server.waitForNewConnection(300));
        QCOMPARE(dev.NetState(), NET_PSDERR);
    }

    // On the LAN a device that drops the link within 1200 ms refused the
    // password; through the relay only "NO" means that.
    void closeDecidesTheState_data()
    {
        QTest::addColumn<TIOTNETSTYLE>("style");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<qint64>("closedAfterMs");
        QTest::addColumn<TIOTNETSTATE>("finalState");
        QTest::addColumn<QString>("text");
        QTest::newRow("lan, quick close") << NET_LAN << QByteArray() << qint64(500) << NET_PSDERR << u"Password error"_s;
        QTest::newRow("lan, late close") << NET_LAN << QByteArray() << qint64(1300) << NET_DISCNNT << u"Disconnected"_s;
        QTest::newRow("lan, online then late close") << NET_LAN << QByteArray("OK") << qint64(5000) << NET_DISCNNT << u"Disconnected"_s;
        QTest::newRow("lan, NO late") << NET_LAN << QByteArray("NO") << qint64(5000) << NET_PSDERR << u"Password error"_s;
        QTest::newRow("remote, quick close") << NET_REMOTE << QByteArray() << qint64(500) << NET_DISCNNT << u"Disconnected"_s;
        QTest::newRow("remote, NO then close") << NET_REMOTE << QByteArray("NO") << qint64(0) << NET_PSDERR << u"Password error"_s;
    }
    void closeDecidesTheState()
    {
        QFETCH(TIOTNETSTYLE, style);
        QFETCH(QByteArray, answer);
        QFETCH(qint64, closedAfterMs);
        QFETCH(TIOTNETSTATE, finalState);
        QFETCH(QString, text);
        TTimeState::setClock(fakeClock);
        TZEL_IOTDev dev;
        record(dev);
        connectAs(dev, style);
        QTcpSocket *peer = acceptPeer();
        QVERIFY(peer);
        QTRY_COMPARE(dev.NetState(), NET_CNNT);
        // Time moves only after the link reaches NET_CNNT and before the close, so the device sees
        // exactly closedAfterMs between connecting and the drop.
        fakeNow += closedAfterMs;
        if (!answer.isEmpty())
            peer->write(answer);
        peer->disconnectFromHost();
        QTRY_COMPARE(peer->state(), QAbstractSocket::UnconnectedState);
        QTRY_COMPARE(dev.NetState(), finalState);
        // The second check after 50 ms catches a later event that would overwrite the final state.
        QTest::qWait(50);
        QCOMPARE(dev.NetState(), finalState);
        QCOMPARE(states.last(), finalState);
        QCOMPARE(label(dev, "FLbl_TCPState"), text);
    }

    void receivedChunks_data()
    {
        QTest::addColumn<QByteArray>("chunk");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<TIOTNETSTATE>("state");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArrayList>("forwarded");
        const QByteArray io = QByteArray("\xFE\x04\x04\x02\x02\x00", 6);
        const QByteArray frame = zelIOTTCPProtocol::ReplyFramePack(io);
        const QByteArray rename = nameReply(0xF5, "Boiler");
        // Offset 5 skips the reply header; the 17 bytes are the code byte plus the 16-byte name
        // field.
        const QByteArray renamePayload = rename.sliced(5, 17);
        QByteArray badSum = rename;
        // Offset 22 is the first byte after that payload; changing it is the row's bad-checksum
        // case.
        badSum[22] = char(badSum[22] + 1);
        // Only selected devices forward payloads, and what is forwarded is the unpacked payload,
        // not the frame. A name reply changes the name whether or not the device is selected.
        QTest::newRow("OK joined to a frame") << QByteArray("OK") + frame << true << NET_OK << u"Pump room"_s << QByteArrayList{io};
        QTest::newRow("NO joined to junk") << QByteArray("NO\x01") << true << NET_PSDERR << u"Pump room"_s << QByteArrayList{};
        QTest::newRow("NO while selected") << QByteArray("NO") << true << NET_PSDERR << u"Pump room"_s << QByteArrayList{};
        QTest::newRow("frame, not selected") << frame << false << NET_CNNT << u"Pump room"_s << QByteArrayList{};
        QTest::newRow("two frames, selected") << frame + frame << true << NET_CNNT << u"Pump room"_s << QByteArrayList{io, io};
        QTest::newRow("name read, not selected") << rename << false << NET_CNNT << u"Boiler"_s << QByteArrayList{};
        QTest::newRow("name set, selected") << nameReply(0xF4, "Boiler") << true << NET_CNNT << u"Boiler"_s
                                            << QByteArrayList{nameReply(0xF4, "Boiler").sliced(5, 17)};
        QTest::newRow("name, bad checksum") << badSum << false << NET_CNNT << u"Pump room"_s << QByteArrayList{};
        QTest::newRow("name, other code") << nameReply(0xF3, "Boiler") << false << NET_CNNT << u"Pump room"_s << QByteArrayList{};
        QTest::newRow("name behind a frame") << frame + rename << true << NET_CNNT << u"Boiler"_s << QByteArrayList{io, renamePayload};
    }
    void receivedChunks()
    {
        QFETCH(QByteArray, chunk);
        QFETCH(bool, selected);
        QFETCH(TIOTNETSTATE, state);
        QFETCH(QString, name);
        QFETCH(QByteArrayList, forwarded);
        TZEL_IOTDev dev;
        QByteArrayList delivered;
        connect(&dev, &TZEL_IOTDev::OnIOTDevReceive, this,
                [&](TZEL_IOTDev *sender, const QByteArray &payload) {
                    QCOMPARE(sender, &dev);
                    delivered << payload;
                });
        dev.setClickState(selected);
        dev.Init(loopbackReply());
        QTcpSocket *peer = acceptPeer();
        QVERIFY(peer);
        QTRY_COMPARE(dev.NetState(), NET_CNNT);
        // The spy sits on the TCP client under the device. Comparing its first signal with `chunk`
        // proves the bytes arrived as one read, so the row really tests one combined chunk.
        QSignalSpy arrived(dev.findChild<TwwTCPClient *>(), &TwwTCPClient::OnReceiveData);
        peer->write(chunk);
        QVERIFY(arrived.wait());
        QCOMPARE(arrived.first().first().toByteArray(), chunk);
        QCOMPARE(dev.NetState(), state);
        QCOMPARE(dev.DevNameStr(), name);
        QCOMPARE(delivered, forwarded);
    }

    // Replies cut across TCP segments (a relay, a busy network) arrive whole;
    // a cut frame does not outlive its link.
    void splitRepliesArriveWhole()
    {
        const QByteArray io = QByteArray("\xFE\x04\x04\x02\x02\x00", 6);
        const QByteArray frame = zelIOTTCPProtocol::ReplyFramePack(io);
        const QByteArray rename = nameReply(0xF5, "Boiler");
        TZEL_IOTDev dev;
        QByteArrayList delivered;
        connect(&dev, &TZEL_IOTDev::OnIOTDevReceive, this,
                [&](TZEL_IOTDev *, const QByteArray &payload) { delivered << payload; });
        dev.setClickState(true);
        dev.Init(loopbackReply());
        QTcpSocket *peer = acceptPeer();
        QVERIFY(peer);
        QTRY_COMPARE(dev.NetState(), NET_CNNT);
        QSignalSpy arrived(dev.findChild<TwwTCPClient *>(), &TwwTCPClient::OnReceiveData);
        // The spy is cleared before each write, so wait() returns on this segment's own read
        // signal.
        const auto segment = [&](const QByteArray &bytes) {
            arrived.clear();
            peer->write(bytes);
            return arrived.wait();
        };
        // "O" alone is not yet an answer, so the state stays NET_CNNT.
        QVERIFY(segment("O"));
        QCOMPARE(dev.NetState(), NET_CNNT);
        QVERIFY(segment(QByteArray("K") + frame.first(3)));
        QCOMPARE(dev.NetState(), NET_OK);
        // The frame finishes here and is delivered, while the first 10 bytes of the name reply
        // wait for the rest.
        QVERIFY(segment(frame.sliced(3) + rename.first(10)));
        QCOMPARE(delivered, QByteArrayList{io});
        QVERIFY(segment(rename.sliced(10)));
        QCOMPARE(dev.DevNameStr(), u"Boiler"_s);
        QCOMPARE(delivered.size(), 2);

        // Half a frame, then the link drops: the next link does not join it.
        QVERIFY(segment(frame.first(7)));
        peer->disconnectFromHost();
        QTRY_VERIFY(dev.NetState() != NET_OK);
        delivered.clear();
        // Setting the style to LAN opens a new link to the same server.
        dev.setNetStyle(NET_LAN);
        peer = acceptPeer();
        QVERIFY(peer);
        QTRY_COMPARE(dev.NetState(), NET_CNNT);
        QVERIFY(segment(QByteArray("OK")));
        // The 7 bytes from the dropped link were discarded, so the leftover tail starts no frame
        // and only the whole frame behind it is delivered.
        QVERIFY(segment(frame.sliced(7) + frame));
        QCOMPARE(delivered, QByteArrayList{io});
    }

    // The same text gives the same bytes in the password line and in a
    // password change, so a password set from here always logs in.
    void passwordLineMatchesPasswordChange_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("ascii") << u"velto"_s;
        QTest::newRow("latin") << u"pässw"_s;
        QTest::newRow("beyond latin") << u"pä€"_s;
        QTest::newRow("chinese") << u"密码"_s;
    }
    void passwordLineMatchesPasswordChange()
    {
        QFETCH(QString, password);
        const QByteArray change = TZEL_GPIOAPI::Sys_Set_Password(u"old"_s, password);
        // The changed password sits in 6 bytes at offset 7 of the change command.
        const QByteArray stored = change.sliced(7, 6);
        TZEL_IOTDev dev;
        dev.setDevPasswordStr(password);
        dev.Init(loopbackReply());
        QTcpSocket *peer = acceptPeer();
        QVERIFY(peer);
        // The field is cut at its first NUL byte. For "velto" that leaves 5 bytes, so 7 bytes with
        // CRLF are expected. A password that fills all 6 bytes has no NUL and is used whole.
        const qsizetype used = stored.indexOf('\0') < 0 ? stored.size() : stored.indexOf('\0');
        QCOMPARE(receive(peer, used + 2), stored.left(used) + "\r\n");
    }

    // Whatever drops the link, the row shows no link: a row that was online
    // or caught connecting when a refresh dropped it, and then fell back to a
    // remote road without a relay, reads "Disconnected" beside the offline
    // picture, and a click says so.
    void rowNeverShowsAStaleLink_data()
    {
        QTest::addColumn<bool>("online");
        QTest::newRow("was online") << true;
        QTest::newRow("was connecting") << false;
    }
    void rowNeverShowsAStaleLink()
    {
        QFETCH(bool, online);
        FakeDialogs fake;
        TZEL_IOTDev dev;
        dev.Init(loopbackReply());
        dev.setNetIPStr(u"0.0.0.0"_s);
        if (online) {
            QTcpSocket *peer = acceptPeer();
            QVERIFY(peer);
            QTRY_COMPARE(dev.NetState(), NET_CNNT);
            peer->write("OK");
            QTRY_COMPARE(dev.NetState(), NET_OK);
        } else {
            // Without accepting the peer, the device is caught while still connecting.
            QCOMPARE(dev.NetState(), NET_CNNTING);
        }
        // The default style hides the state text entirely.
        dev.setNetStyle(NET_DEFAULT); // refresh
        QCOMPARE(label(dev, "FLbl_TCPState"), QString());
        dev.setNetStyle(NET_REMOTE); // end of the search
        QCOMPARE(dev.NetState(), NET_DISCNNT);
        QCOMPARE(label(dev, "FLbl_TCPState"), u"Disconnected"_s);
        QCOMPARE(dev.NetImageName(), u"NetOffLine"_s);
        // Setting isDo lets the click go ahead, so the disconnected message comes from the
        // device's own check and not from the handler.
        connect(&dev, &TZEL_IOTDev::OnIOTDevBeforeClick, this, [](bool &isDo) { isDo = true; });
        QSignalSpy opened(&dev, &TZEL_IOTDev::OnIOTDevClick);
        dev.PartClick(TZEL_IOTDev::TagRow);
        QCOMPARE(fake.messages(), QStringList{u"The device is disconnected!"_s});
        QCOMPARE(opened.count(), 0);
        // After 50 ms the label must still read Disconnected, so no late event puts an old state
        // back.
        QTest::qWait(50);
        QCOMPARE(label(dev, "FLbl_TCPState"), u"Disconnected"_s);
    }

    // A stored password this computer cannot read is never sent: the row
    // says "Password error", a click asks for it, and the answer is used.
    void sealedPasswordIsAskedFor()
    {
        FakeDialogs fake;
        TZEL_IOTDev dev;
        TIniDev rec;
        rec.MAC = u"02-54-56-0A-0B-0C"_s;
        rec.IP = u"127.0.0.1"_s;
        rec.Port = server.serverPort();
        // The sealed fields are given values this computer cannot open.
        rec.SealedPassword = u"kfmnbhcp"_s;
        rec.SealedKeyCheck = u"ojdlfhpa"_s;
        QVERIFY(dev.Init(rec, false));
        QTcpSocket *peer = acceptPeer();
        QVERIFY(peer);
        QTRY_COMPARE(dev.NetState(), NET_PSDERR);
        QTRY_COMPARE(peer->state(), QAbstractSocket::UnconnectedState);
        // The link is opened and then closed without any password line being sent.
        QCOMPARE(peer->readAll(), QByteArray());
        QCOMPARE(label(dev, "FLbl_TCPState"), u"Password error"_s);
        QCOMPARE(dev.SealedPassword(), rec.SealedPassword);

        connect(&dev, &TZEL_IOTDev::OnIOTDevBeforeClick, this, [](bool &isDo) { isDo = true; });
        fake.answerInput(u"velto"_s);
        dev.PartClick(TZEL_IOTDev::TagRow);
        peer = acceptPeer();
        QVERIFY(peer);
        // The answer typed into the fake input dialog is used on a new link.
        QCOMPARE(receive(peer, 7), QByteArray("velto\r\n"));
        QVERIFY(dev.SealedPassword().isEmpty());
        QCOMPARE(dev.DevPasswordStr(), u"velto"_s);
    }

    // A device that says "NO" and leaves the link open: the client closes it.
    void clientClosesTheLinkAfterNO()
    {
        SimDeviceConfig config;
        config.refusePassword = true;
        config.holdAfterRefusal = true;
        SimServer sim;
        QVERIFY(sim.addDevice(config));
        // The LAN port points at the simulator's first device, so this Init() reaches SimServer
        // instead of `server`.
        TCPLANPort = sim.tcpPort(0);
        TZEL_IOTDev dev;
        record(dev);
        dev.Init(loopbackReply());
        QTRY_COMPARE(dev.NetState(), NET_PSDERR);
        // The device's own socket must end up unconnected even though the simulator keeps its side
        // open.
        QTRY_COMPARE(dev.findChild<TwwTCPClient *>()->IdTCPClient()->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(states.last(), NET_PSDERR);
        QCOMPARE(label(dev, "FLbl_TCPState"), u"Password error"_s);
    }

    void sendFollowsTheState()
    {
        const QByteArray frame = zelIOTTCPProtocol::FramePack(QByteArray("\x7E", 1));
        TZEL_IOTDev dev;
        // 0x11 is only a marker, so the test can see whether a send touched LastCMD.
        LastCMD = 0x11;
        dev.Init(loopbackReply());
        QCOMPARE(dev.NetState(), NET_CNNTING);
        // While the link is still connecting, sending fails and leaves LastCMD alone.
        QVERIFY(!dev.TCPSend(frame));
        QCOMPARE(LastCMD, Byte(0x11));

        QTcpSocket *peer = acceptPeer();
        QVERIFY(peer);
        QCOMPARE(receive(peer, 7), QByteArray("velto\r\n"));
        QVERIFY(dev.TCPSend(frame)); // allowed before the password answer
        // A successful send records the frame's command byte, the 0x7E that was packed.
        QCOMPARE(LastCMD, Byte(0x7E));
        QCOMPARE(receive(peer, frame.size()), frame);

        peer->write("OK");
        QTRY_COMPARE(dev.NetState(), NET_OK);
        // Once online, a text send through the session is refused.
        QVERIFY(!dev.Session()->TCPSend(u"text"_s));
        // Resetting to 0 shows that this second send sets LastCMD again.
        LastCMD = 0;
        QVERIFY(dev.TCPSend(frame));
        QCOMPARE(LastCMD, Byte(0x7E));
    }

    void defaultStyleDropsTheLinkAndHidesTheState()
    {
        TZEL_IOTDev dev;
        record(dev);
        dev.Init(loopbackReply());
        QTcpSocket *peer = acceptPeer();
        QVERIFY(peer);
        peer->write("OK");
        QTRY_COMPARE(dev.NetState(), NET_OK);
        // The states are cleared, so any state signal caused by the style change would show up.
        states.clear();
        dev.setNetStyle(NET_DEFAULT);
        QCOMPARE(label(dev, "FLbl_TCPState"), QString());
        QCOMPARE(dev.NetImageName(), u"NetOffLine"_s);
        QTRY_COMPARE(peer->state(), QAbstractSocket::UnconnectedState);
        // Dropping the link for the default style emits no state signal.
        QCOMPARE(states, QList<TIOTNETSTATE>{});
        QVERIFY(!dev.TCPSend(zelIOTTCPProtocol::FramePack(QByteArray("\x7E", 1))));
    }

    void remoteWithoutRelayStaysOffline()
    {
        TZEL_IOTDev dev;
        TIniDev rec;
        rec.MAC = u"02-54-56-0A-0B-0C"_s;
        rec.IP = u"0.0.0.0"_s;
        rec.Port = server.serverPort();
        QVERIFY(dev.Init(rec, false));
        QCOMPARE(dev.NetStyle(), NET_REMOTE);
        QCOMPARE(dev.NetImageName(), u"NetOffLine"_s);
        QCOMPARE(label(dev, "FLbl_TCPState"), u"Disconnected"_s);
        QVERIFY(!server.waitForNewConnection(200));
    }

    void stateTextFollowsTheLanguage()
    {
        TZEL_IOTDev dev;
        TIniDev rec;
        rec.MAC = u"02-54-56-0A-0B-0C"_s;
        rec.IP = u"0.0.0.0"_s;
        QVERIFY(dev.Init(rec, false));
        LangInit();
        LangSelect(LangCn);
        // QTRY waits for the label to change after the language switch.
        QTRY_COMPARE(label(dev, "FLbl_TCPState"), u"已断开"_s);
        LangSelect(LangEn);
        QTRY_COMPARE(label(dev, "FLbl_TCPState"), u"Disconnected"_s);
    }

    void initFromRecord()
    {
        // An empty file at the device's image path is enough to make the device use a custom
        // picture.
        QFile own(DevImgFile(u"02-54-56-0A-0B-0C"_s));
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.close();
        TIniDev rec;
        rec.Name = u"Gate"_s;
        rec.MAC = u"02-54-56-0A-0B-0C"_s;
        rec.IP = u"127.0.0.1"_s;
        rec.Port = server.serverPort();
        rec.DevPassword = u"secret"_s;
        rec.DevType = 2;
        rec.CtrlByte = 255;
        rec.Activation = true;
        rec.DevParam.TouchMode = false;
        rec.DevParam.LockArr = {true, false};

        TZEL_IOTDev dev;
        TIniDev broken = rec;
        broken.Name = u"Broken"_s;
        broken.MAC = u"02-54-56-0A-0B-ZZ"_s;
        // A MAC that cannot be parsed makes Init() fail and leaves the defaults, "No name" and
        // NET_DEFAULT.
        QVERIFY(!dev.Init(broken, false));
        QCOMPARE(dev.DevNameStr(), u"No name"_s);
        QCOMPARE(dev.NetStyle(), NET_DEFAULT);

        // With true as the second argument, the record is loaded but no link is opened.
        QVERIFY(dev.Init(rec, true));
        QCOMPARE(dev.NetStyle(), NET_DEFAULT);
        QVERIFY(!server.waitForNewConnection(200));
        QCOMPARE(dev.DevNameStr(), u"Gate"_s);
        QCOMPARE(dev.DevMACBuf(), TestMAC);
        QCOMPARE(dev.CtrlByte(), Byte(255));
        QVERIFY(dev.Activation());
        QCOMPARE(dev.DevParam(), rec.DevParam);
        QCOMPARE(dev.DevType(), Byte(2));
        QVERIFY(dev.isCustomImg());
        QCOMPARE(dev.DevImgSource(), own.fileName());

        QVERIFY(dev.Init(rec, false));
        QTcpSocket *peer = acceptPeer();
        QVERIFY(peer);
        // The record's password is sent: "secret" plus CRLF, 8 bytes.
        QCOMPARE(receive(peer, 8), QByteArray("secret\r\n"));
        QCOMPARE(dev.NetState(), NET_CNNT);
        // A device built from a record shows NetOffLine until the OK arrives and NetOnLine after
        // it, unlike the WifiOnLine picture of the discovery-reply device.
        QCOMPARE(dev.NetImageName(), u"NetOffLine"_s);
        peer->write("OK");
        QTRY_COMPARE(dev.NetImageName(), u"NetOnLine"_s);
    }

private:
    void record(TZEL_IOTDev &dev)
    {
        // Adds every state the device reports to `states`, which init() empties.
        connect(&dev, &TZEL_IOTDev::OnIOTDevState, this,
                [this](TIOTNETSTYLE, TIOTNETSTATE state) { states << state; });
    }

    void connectAs(TZEL_IOTDev &dev, TIOTNETSTYLE style)
    {
        if (style == NET_LAN) {
            dev.Init(loopbackReply());
            return;
        }
        TIniDev rec;
        rec.MAC = u"02-54-56-0A-0B-0C"_s;
        rec.IP = u"127.0.0.1"_s;
        rec.Port = server.serverPort();
        dev.Init(rec, false);
    }

    QTcpSocket *acceptPeer()
    {
        // A connection already waiting is taken at once; otherwise it waits up to 2 s and returns
        // null if nothing comes.
        if (!server.hasPendingConnections() && !server.waitForNewConnection(2000))
            return nullptr;
        QTcpSocket *peer = server.nextPendingConnection();
        // Giving the socket to the test object ties its lifetime to the test object rather than to
        // the server.
        peer->setParent(this);
        return peer;
    }

    static QString label(const TZEL_IOTDev &dev, const char *name)
    {
        const auto *l = dev.findChild<QLabel *>(QLatin1String(name));
        // "<missing>" can never equal a real label, so an absent label fails the comparison and
        // shows up in it, instead of passing as empty text.
        return l ? l->text() : u"<missing>"_s;
    }

    std::unique_ptr<QTemporaryDir> dataDir;
    QTcpServer server;
    QList<TIOTNETSTATE> states;
};

QTEST_MAIN(TestIOTDev)
#include "tst_iotdev.moc"
