// The device session against an in-process device on 127.0.0.1.

#include "AppPaths.h"
#include "DeviceReplyDecoder.h"
#include "DeviceRequest.h"
#include "DeviceRow.h"
#include "DurationCheck.h"
#include "FakeDialogs.h"
#include "Framing.h"
#include "Language.h"
#include "MacAddress.h"
#include "Ports.h"
#include "SearchReplies.h"
#include "SimServer.h"
#include "StoredDevice.h"
#include "TcpClient.h"
#include "Wire.h"

#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(LinkRoute)
Q_DECLARE_METATYPE(LinkState)

namespace {

// The device MAC that the tests compare against the text "02-54-56-0A-0B-0C". It is shared by
// every search reply and stored record here, so a loaded record and a search reply name the same
// row.
const MacBytes TestMAC{0x02, 0x54, 0x56, 0x0A, 0x0B, 0x0C};

SearchReply loopbackReply()
{
    return SearchReplies::loopback(TestMAC, "Pump room");
}

// Builds a framed device reply whose body is the one-byte code followed by the name in a fixed
// field. Tests use code 0xF5 and 0xF4 as name replies the row takes, and 0xF3 as one it ignores.
QByteArray nameReply(quint8 code, const QByteArray &name)
{
    return Framing::packReply(QByteArray(1, char(code)) + Wire::fixedField(name, 16));
}

// What the peer has received once `size` bytes are there.
QByteArray receive(QTcpSocket *peer, qsizetype size)
{
    // A short read shows in the caller's comparison.
    [[maybe_unused]] const bool complete =
        QTest::qWaitFor([&] { return peer->bytesAvailable() >= size; }, 2000);
    // The wait is capped at 2 s and readAll takes everything present. The result can be shorter
    // than size on a timeout, or longer if more bytes came, and both fail the caller's exact
    // comparison.
    return peer->readAll();
}

// The time that fakeClock hands to DurationCheck. It is never reset, so each data row starts where
// the previous one left it; closeDecidesTheState only adds the elapsed time it wants the row to
// see.
qint64 fakeNow = 0;
qint64 fakeClock()
{
    return fakeNow;
}

} // namespace

// Drives DeviceRow against a QTcpServer on the loopback address, or a SimServer, and checks the
// link states it reports, its captions and pictures, the bytes it sends and the replies it
// forwards.
class tst_DeviceRow : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function. Each test gets a fresh server port and an empty list of
    // recorded states, so no test reads another's connections or reports.
    void init()
    {
        // A folder of its own, so no test sees another one's pictures.
        dataDir = std::make_unique<QTemporaryDir>();
        QVERIFY(dataDir->isValid());
        // Point the app's data folder at the temporary one before any row looks up a picture file;
        // initFromRecord writes its custom picture there.
        AppPaths::setDataDir(dataDir->path());
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // Rows connect to Ports::deviceTcp, so setting it to the listening port makes every LAN
        // link land on this server. clientClosesTheLinkAfterNO overrides it with the simulator's
        // port.
        Ports::deviceTcp = server.serverPort();
        states.clear();
    }
    void cleanup()
    {
        server.close();
        // Put back the real clock that closeDecidesTheState replaced, so later tests time their
        // closes in real milliseconds.
        DurationCheck::setClock(nullptr);
        // Deleting the temporary folder removes any picture a test wrote, and init creates a new
        // one.
        dataDir.reset();
    }

    // A search reply alone is enough for a row to connect, send the password and go Online,
    // reporting exactly Connecting, Unverified and Online in that order.
    void lanDeviceComesOnline()
    {
        DeviceRow dev;
        record(dev);
        dev.applySearchReply(loopbackReply());
        QTcpSocket *peer = acceptOnline(dev);
        QVERIFY(peer);
        QCOMPARE(states, (QList<LinkState>{LinkState::Connecting, LinkState::Unverified, LinkState::Online}));
        QCOMPARE(dev.stateCaption(), u"Device Online"_s);
        QCOMPARE(dev.linkPictureName(), u"WifiOnLine"_s);
        QCOMPARE(dev.name(), u"Pump room"_s);
        QCOMPARE(dev.macText(), u"02-54-56-0A-0B-0C"_s);
        QCOMPARE(dev.lanAddress(), u"127.0.0.1"_s);
        // Capabilities and the picture name come from the search reply built by
        // SearchReplies::loopback, not from anything the peer sent.
        QCOMPARE(dev.capabilities(), quint8(0x06));
        QCOMPARE(dev.pictureSource(), u"Device_Type1"_s);
        QVERIFY(!dev.hasCustomPicture());
    }

    // A second search reply with the same address must not start a new link, even though the last
    // one ended in PasswordError.
    void unchangedAddressDoesNotReconnect()
    {
        DeviceRow dev;
        dev.applySearchReply(loopbackReply());
        QTcpSocket *peer = acceptPeer();
        QVERIFY(peer);
        // Closing straight after accepting, with no answer, counts as a refused password on the
        // LAN.
        peer->disconnectFromHost();
        QTRY_COMPARE(dev.linkState(), LinkState::PasswordError);
        dev.applySearchReply(loopbackReply());
        // A 300 ms wait with no new connection shows that the repeated reply was ignored.
        QVERIFY(!server.waitForNewConnection(300));
        QCOMPARE(dev.linkState(), LinkState::PasswordError);
    }

    // A device that restarted or dropped the link is back without a refresh:
    // the row connects again by itself, every time.
    void lanLinkThatFellComesBack()
    {
        DeviceRow dev;
        dev.applySearchReply(loopbackReply());
        for (int drop = 0; drop < 2; ++drop) {
            // Each round waits for the row's own reconnect; the first round's connection comes
            // from the search reply.
            QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 5000);
            QTcpSocket *peer = acceptOnline(dev);
            QVERIFY(peer);
            QTest::qWait(int(DeviceSession::PasswordWindowMs) + 100); // a late close, not a refusal
            peer->disconnectFromHost();
            // Disconnected rather than PasswordError, because the close came after the password
            // window and after "OK".
            QTRY_COMPARE(dev.linkState(), LinkState::Disconnected);
        }
        // The third link arrives without any peer answering it, so the row stops at Unverified.
        QTRY_COMPARE_WITH_TIMEOUT(dev.linkState(), LinkState::Unverified, 5000);
    }

    // An owner that gave up on a link (the gateway, when a device stops
    // answering) closes it without a report and gets it back after the
    // back-off, as after a fall.
    void ownerGivingUpReconnectsAfterTheBackOff()
    {
        DeviceRow dev;
        dev.applySearchReply(loopbackReply());
        QTcpSocket *peer = acceptOnline(dev);
        QVERIFY(peer);
        // The spy is created after the row is Online, so it only sees reports that follow
        // reconnectLater.
        QSignalSpy reports(dev.session(), &DeviceSession::linkStateChanged);
        dev.session()->reconnectLater();
        // A retry delay above half the first back-off shows the retry was scheduled with a delay
        // rather than made at once.
        QVERIFY(dev.session()->msToRetry() > DeviceSession::RetryFirstMs / 2);
        QTRY_COMPARE(peer->state(), QAbstractSocket::UnconnectedState);
        // Checked right after the close: no new connection yet, so the reconnect waits for the
        // back-off instead of following the close.
        QVERIFY(!server.hasPendingConnections());
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 5000);
        QVERIFY(acceptPeer());
        // The close went unreported: the first report is the new attempt.
        QVERIFY(!reports.isEmpty());
        // Argument 1 of linkStateChanged is the LinkState; argument 0 is the route.
        QCOMPARE(reports.first().at(1).value<LinkState>(), LinkState::Connecting);
    }

    // On the LAN a device that drops the link within 1200 ms, before it said
    // "OK", refused the password; through the relay only "NO" means that.
    void closeDecidesTheState_data()
    {
        QTest::addColumn<LinkRoute>("style");
        QTest::addColumn<QByteArray>("answer");
        // How far the fake clock moves between Unverified and the close. For example, 500 stays
        // inside the 1200 ms window and 1300 falls outside it.
        QTest::addColumn<qint64>("closedAfterMs");
        QTest::addColumn<LinkState>("finalState");
        QTest::addColumn<QString>("text");
        QTest::newRow("lan, quick close") << LinkRoute::Lan << QByteArray() << qint64(500) << LinkState::PasswordError << u"Password error"_s;
        QTest::newRow("lan, late close") << LinkRoute::Lan << QByteArray() << qint64(1300) << LinkState::Disconnected << u"Disconnected"_s;
        QTest::newRow("lan, online then quick close") << LinkRoute::Lan << QByteArray("OK") << qint64(500) << LinkState::Disconnected << u"Disconnected"_s;
        QTest::newRow("lan, online then late close") << LinkRoute::Lan << QByteArray("OK") << qint64(5000) << LinkState::Disconnected << u"Disconnected"_s;
        QTest::newRow("lan, NO late") << LinkRoute::Lan << QByteArray("NO") << qint64(5000) << LinkState::PasswordError << u"Password error"_s;
        QTest::newRow("remote, quick close") << LinkRoute::Relay << QByteArray() << qint64(500) << LinkState::Disconnected << u"Disconnected"_s;
        // Relay rows: a quick close is only a disconnect, and only an explicit "NO" reads as a
        // password error, whatever the time.
        QTest::newRow("remote, NO then close") << LinkRoute::Relay << QByteArray("NO") << qint64(0) << LinkState::PasswordError << u"Password error"_s;
    }
    void closeDecidesTheState()
    {
        QFETCH(LinkRoute, style);
        QFETCH(QByteArray, answer);
        QFETCH(qint64, closedAfterMs);
        QFETCH(LinkState, finalState);
        QFETCH(QString, text);
        // The row then measures the link's age on fakeNow, so the timing cases do not depend on
        // real delays.
        DurationCheck::setClock(fakeClock);
        DeviceRow dev;
        record(dev);
        connectAs(dev, style);
        QTcpSocket *peer = acceptPeer();
        QVERIFY(peer);
        QTRY_COMPARE(dev.linkState(), LinkState::Unverified);
        // The clock moves after Unverified, so the row sees exactly closedAfterMs between sending
        // the password and the close.
        fakeNow += closedAfterMs;
        if (!answer.isEmpty())
            peer->write(answer);
        peer->disconnectFromHost();
        // Wait for the peer side to close first, so the row handles any written answer and then
        // the close.
        QTRY_COMPARE(peer->state(), QAbstractSocket::UnconnectedState);
        QTRY_COMPARE(dev.linkState(), finalState);
        // A short pause, then the state is checked again, so that a late event switching the state
        // after the close is caught.
        QTest::qWait(50);
        QCOMPARE(dev.linkState(), finalState);
        // The last reported state must match too, so the signal and linkState() agree.
        QCOMPARE(states.last(), finalState);
        QCOMPARE(dev.stateCaption(), text);
    }

    void receivedChunks_data()
    {
        QTest::addColumn<QByteArray>("chunk");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<LinkState>("state");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArrayList>("forwarded");
        // An opaque reply body used only to check that it is forwarded byte for byte.
        const QByteArray io = QByteArray("\xFE\x04\x04\x02\x02\x00", 6);
        const QByteArray frame = Framing::packReply(io);
        const QByteArray rename = nameReply(0xF5, "Boiler");
        // The payload the row forwards for a name reply: 17 bytes starting at offset 5 of the
        // framed reply.
        const QByteArray renamePayload = rename.sliced(5, 17);
        QByteArray badSum = rename;
        // Changes the byte just past that payload, which the row name treats as the checksum, so
        // the reply must be dropped and the name kept.
        badSum[22] = char(badSum[22] + 1);
        QTest::newRow("OK joined to a frame") << QByteArray("OK") + frame << true << LinkState::Online << u"Pump room"_s << QByteArrayList{io};
        QTest::newRow("NO joined to junk") << QByteArray("NO\x01") << true << LinkState::PasswordError << u"Pump room"_s << QByteArrayList{};
        QTest::newRow("NO while selected") << QByteArray("NO") << true << LinkState::PasswordError << u"Pump room"_s << QByteArrayList{};
        // Frames are forwarded only while the row is selected, but name replies update the name
        // either way.
        QTest::newRow("frame, not selected") << frame << false << LinkState::Unverified << u"Pump room"_s << QByteArrayList{};
        QTest::newRow("two frames, selected") << frame + frame << true << LinkState::Unverified << u"Pump room"_s << QByteArrayList{io, io};
        QTest::newRow("name read, not selected") << rename << false << LinkState::Unverified << u"Boiler"_s << QByteArrayList{};
        QTest::newRow("name set, selected") << nameReply(0xF4, "Boiler") << true << LinkState::Unverified << u"Boiler"_s
                                            << QByteArrayList{nameReply(0xF4, "Boiler").sliced(5, 17)};
        QTest::newRow("name, bad checksum") << badSum << false << LinkState::Unverified << u"Pump room"_s << QByteArrayList{};
        QTest::newRow("name, other code") << nameReply(0xF3, "Boiler") << false << LinkState::Unverified << u"Pump room"_s << QByteArrayList{};
        // A name reply packed behind a frame in the same chunk is still found, and both payloads
        // go out in order.
        QTest::newRow("name behind a frame") << frame + rename << true << LinkState::Unverified << u"Boiler"_s << QByteArrayList{io, renamePayload};
    }
    void receivedChunks()
    {
        QFETCH(QByteArray, chunk);
        QFETCH(bool, selected);
        QFETCH(LinkState, state);
        QFETCH(QString, name);
        QFETCH(QByteArrayList, forwarded);
        DeviceRow dev;
        QByteArrayList delivered;
        // The lambda collects every payload the row forwards and checks that each one carries the
        // row itself as sender.
        connect(&dev, &DeviceRow::replyReceived, this,
                [&](DeviceRow *sender, const QByteArray &payload) {
                    QCOMPARE(sender, &dev);
                    delivered << payload;
                });
        dev.setSelected(selected);
        dev.applySearchReply(loopbackReply());
        QTcpSocket *peer = acceptPeer();
        QVERIFY(peer);
        QTRY_COMPARE(dev.linkState(), LinkState::Unverified);
        // The spy sits on the row's TcpClient. Waiting for it guarantees the chunk was read before
        // the state, name and forwards are compared.
        QSignalSpy arrived(dev.findChild<TcpClient *>(), &TcpClient::received);
        peer->write(chunk);
        QVERIFY(arrived.wait());
        // The whole chunk arrived in one read, so the case really tests several replies in a
        // single chunk.
        QCOMPARE(arrived.first().first().toByteArray(), chunk);
        QCOMPARE(dev.linkState(), state);
        QCOMPARE(dev.name(), name);
        QCOMPARE(delivered, forwarded);
    }

    // Replies cut across TCP segments (a relay, a busy network) arrive whole;
    // a cut frame does not outlive its link.
    void splitRepliesArriveWhole()
    {
        const QByteArray io = QByteArray("\xFE\x04\x04\x02\x02\x00", 6);
        const QByteArray frame = Framing::packReply(io);
        const QByteArray rename = nameReply(0xF5, "Boiler");
        DeviceRow dev;
        QByteArrayList delivered;
        connect(&dev, &DeviceRow::replyReceived, this,
                [&](DeviceRow *, const QByteArray &payload) { delivered << payload; });
        dev.setSelected(true);
        dev.applySearchReply(loopbackReply());
        QTcpSocket *peer = acceptPeer();
        QVERIFY(peer);
        QTRY_COMPARE(dev.linkState(), LinkState::Unverified);
        QSignalSpy arrived(dev.findChild<TcpClient *>(), &TcpClient::received);
        // Sends one segment and waits until the client has read it, so each check runs after
        // exactly those bytes.
        const auto segment = [&](const QByteArray &bytes) {
            arrived.clear();
            peer->write(bytes);
            return arrived.wait();
        };
        // A lone "O" must not count as the password answer.
        QVERIFY(segment("O"));
        QCOMPARE(dev.linkState(), LinkState::Unverified);
        // "K" completes "OK" and the row goes Online, while the three frame bytes behind it are
        // held back until the rest arrives.
        QVERIFY(segment(QByteArray("K") + frame.first(3)));
        QCOMPARE(dev.linkState(), LinkState::Online);
        // The frame is now whole and is forwarded once; the first ten bytes of the name reply
        // wait.
        QVERIFY(segment(frame.sliced(3) + rename.first(10)));
        QCOMPARE(delivered, QByteArrayList{io});
        QVERIFY(segment(rename.sliced(10)));
        QCOMPARE(dev.name(), u"Boiler"_s);
        QCOMPARE(delivered.size(), 2);

        // Half a frame, then the link drops: the next link does not join it.
        QVERIFY(segment(frame.first(7)));
        peer->disconnectFromHost();
        QTRY_VERIFY(dev.linkState() != LinkState::Online);
        delivered.clear();
        // Setting the LAN route again opens a new link to the server.
        dev.setRoute(LinkRoute::Lan);
        peer = acceptPeer();
        QVERIFY(peer);
        QTRY_COMPARE(dev.linkState(), LinkState::Unverified);
        QVERIFY(segment(QByteArray("OK")));
        // If the seven old bytes had been kept, the tail would join them into a stale frame.
        // Exactly one payload, from the full frame after it, shows the buffer started empty.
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
        const QByteArray change = DeviceRequest::setPassword(u"old"_s, password);
        // The new password's 6 bytes inside the change request, at offset 7.
        const QByteArray stored = change.sliced(7, 6);
        DeviceRow dev;
        dev.setPassword(password);
        dev.applySearchReply(loopbackReply());
        QTcpSocket *peer = acceptPeer();
        QVERIFY(peer);
        // The password line holds the stored bytes up to the first NUL, or all 6 when there is
        // none. A five-byte password padded with one NUL gives used 5, so the test reads 7 bytes.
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
        DeviceRow dev;
        dev.applySearchReply(loopbackReply());
        dev.setRelayHost(u"0.0.0.0"_s);
        if (online) {
            QTcpSocket *peer = acceptPeer();
            QVERIFY(peer);
            QTRY_COMPARE(dev.linkState(), LinkState::Unverified);
            peer->write("OK");
            QTRY_COMPARE(dev.linkState(), LinkState::Online);
        } else {
            // Without accepting, the row is still in its first state after the search reply.
            QCOMPARE(dev.linkState(), LinkState::Connecting);
        }
        // The None route hides the caption at once, whatever the link was doing.
        dev.setRoute(LinkRoute::None); // refresh
        QCOMPARE(dev.stateCaption(), QString());
        dev.setRoute(LinkRoute::Relay); // end of the search
        QCOMPARE(dev.linkState(), LinkState::Disconnected);
        QCOMPARE(dev.stateCaption(), u"Disconnected"_s);
        QCOMPARE(dev.linkPictureName(), u"NetOffLine"_s);
        // Let the click go ahead, so the row's own check on the link decides what happens.
        connect(&dev, &DeviceRow::clickRequested, this, [](bool &isDo) { isDo = true; });
        QSignalSpy opened(&dev, &DeviceRow::tagClicked);
        dev.clickTag(DeviceRow::TagRow);
        // FakeDialogs records the message box text instead of showing a dialog.
        QCOMPARE(fake.messages(), QStringList{u"The device is disconnected!"_s});
        QCOMPARE(opened.count(), 0);
        // A pause lets queued events from the dropped link run; the caption must not go back to a
        // stale state.
        QTest::qWait(50);
        QCOMPARE(dev.stateCaption(), u"Disconnected"_s);
    }

    // A stored password this computer cannot read is never sent: the row
    // says "Password error", a click asks for it, and the answer is used.
    void sealedPasswordIsAskedFor()
    {
        FakeDialogs fake;
        DeviceRow dev;
        StoredDevice rec;
        rec.macText = u"02-54-56-0A-0B-0C"_s;
        rec.host = u"127.0.0.1"_s;
        rec.port = server.serverPort();
        // Opaque sealed values that this computer cannot open. The row must keep them as they are
        // and never send them.
        rec.sealedPassword = u"kfmnbhcp"_s;
        rec.sealedKeyCheck = u"ojdlfhpa"_s;
        QVERIFY(dev.load(rec, false));
        QTcpSocket *peer = acceptPeer();
        QVERIFY(peer);
        QTRY_COMPARE(dev.linkState(), LinkState::PasswordError);
        QTRY_COMPARE(peer->state(), QAbstractSocket::UnconnectedState);
        // The link is closed with nothing written: no password line went out.
        QCOMPARE(peer->readAll(), QByteArray());
        QCOMPARE(dev.stateCaption(), u"Password error"_s);
        QCOMPARE(dev.sealedPassword(), rec.sealedPassword);

        connect(&dev, &DeviceRow::clickRequested, this, [](bool &isDo) { isDo = true; });
        // The fake dialog answers the row's password prompt with this text.
        fake.answerInput(u"velto"_s);
        dev.clickTag(DeviceRow::TagRow);
        peer = acceptPeer();
        QVERIFY(peer);
        QCOMPARE(receive(peer, 7), QByteArray("velto\r\n"));
        // After the typed password is used, the sealed copy is dropped and the plain one kept.
        QVERIFY(dev.sealedPassword().isEmpty());
        QCOMPARE(dev.password(), u"velto"_s);
    }

    // A device that says "NO" and leaves the link open: the client closes it.
    void clientClosesTheLinkAfterNO()
    {
        SimDeviceConfig config;
        config.refusePassword = true;
        config.holdAfterRefusal = true;
        SimServer sim;
        QVERIFY(sim.addDevice(config));
        // Route this row's LAN link to the simulator instead of the test server.
        Ports::deviceTcp = sim.tcpPort(0);
        DeviceRow dev;
        record(dev);
        dev.applySearchReply(loopbackReply());
        QTRY_COMPARE(dev.linkState(), LinkState::PasswordError);
        // The client's own socket ends Unconnected even though the simulated device holds the link
        // open.
        QTRY_COMPARE(dev.findChild<TcpClient *>()->socket()->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(states.last(), LinkState::PasswordError);
        QCOMPARE(dev.stateCaption(), u"Password error"_s);
    }

    void sendFollowsTheState()
    {
        const QByteArray frame = Framing::packRequest(QByteArray("\x7E", 1));
        DeviceRow dev;
        // A marker value: if it is unchanged after a send, nothing was sent.
        DeviceRequest::lastSentCode = 0x11;
        dev.applySearchReply(loopbackReply());
        QCOMPARE(dev.linkState(), LinkState::Connecting);
        // While Connecting, a frame is refused and leaves no trace.
        QVERIFY(!dev.sendFrame(frame));
        QCOMPARE(DeviceRequest::lastSentCode, quint8(0x11));

        QTcpSocket *peer = acceptPeer();
        QVERIFY(peer);
        QCOMPARE(receive(peer, 7), QByteArray("velto\r\n"));
        QVERIFY(dev.sendFrame(frame)); // allowed before the password answer
        QCOMPARE(DeviceRequest::lastSentCode, quint8(0x7E));
        QCOMPARE(receive(peer, frame.size()), frame);

        peer->write("OK");
        QTRY_COMPARE(dev.linkState(), LinkState::Online);
        // Once Online, another password line is refused.
        QVERIFY(!dev.session()->sendPasswordLine(u"text"_s));
        DeviceRequest::lastSentCode = 0;
        QVERIFY(dev.sendFrame(frame));
        QCOMPARE(DeviceRequest::lastSentCode, quint8(0x7E));
    }

    void defaultStyleDropsTheLinkAndHidesTheState()
    {
        DeviceRow dev;
        record(dev);
        dev.applySearchReply(loopbackReply());
        QTcpSocket *peer = acceptPeer();
        QVERIFY(peer);
        peer->write("OK");
        QTRY_COMPARE(dev.linkState(), LinkState::Online);
        // The clear makes the later empty comparison show that dropping the route reports nothing.
        states.clear();
        dev.setRoute(LinkRoute::None);
        QCOMPARE(dev.stateCaption(), QString());
        QCOMPARE(dev.linkPictureName(), u"NetOffLine"_s);
        QTRY_COMPARE(peer->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(states, QList<LinkState>{});
        // With no route, frames are refused.
        QVERIFY(!dev.sendFrame(Framing::packRequest(QByteArray("\x7E", 1))));
    }

    void remoteWithoutRelayStaysOffline()
    {
        DeviceRow dev;
        StoredDevice rec;
        rec.macText = u"02-54-56-0A-0B-0C"_s;
        rec.host = u"0.0.0.0"_s;
        rec.port = server.serverPort();
        QVERIFY(dev.load(rec, false));
        QCOMPARE(dev.route(), LinkRoute::Relay);
        QCOMPARE(dev.linkPictureName(), u"NetOffLine"_s);
        QCOMPARE(dev.stateCaption(), u"Disconnected"_s);
        QVERIFY(!server.waitForNewConnection(200));
    }

    void stateTextFollowsTheLanguage()
    {
        DeviceRow dev;
        StoredDevice rec;
        rec.macText = u"02-54-56-0A-0B-0C"_s;
        rec.host = u"0.0.0.0"_s;
        QVERIFY(dev.load(rec, false));
        // Captions switch language without a reload; QTRY allows the change to arrive through
        // events. English is selected at the end, the language the other tests compare against.
        Language::init();
        Language::select(Language::Chinese);
        QTRY_COMPARE(dev.stateCaption(), u"已断开"_s);
        Language::select(Language::English);
        QTRY_COMPARE(dev.stateCaption(), u"Disconnected"_s);
    }

    void initFromRecord()
    {
        // An empty file at the device's picture path is enough for the row to use it as its custom
        // picture.
        QFile own(AppPaths::devicePictureFile(u"02-54-56-0A-0B-0C"_s));
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.close();
        StoredDevice rec;
        rec.name = u"Gate"_s;
        rec.macText = u"02-54-56-0A-0B-0C"_s;
        rec.host = u"127.0.0.1"_s;
        rec.port = server.serverPort();
        rec.password = u"secret"_s;
        rec.deviceType = 2;
        rec.capabilities = 255;
        rec.activated = true;
        rec.panelOptions.touchMode = false;
        rec.panelOptions.outputLocks = {true, false};

        DeviceRow dev;
        StoredDevice broken = rec;
        broken.name = u"Broken"_s;
        broken.macText = u"02-54-56-0A-0B-ZZ"_s;
        // A MAC with non-hex digits fails the load, and the row keeps its defaults.
        QVERIFY(!dev.load(broken, false));
        QCOMPARE(dev.name(), u"No name"_s);
        QCOMPARE(dev.route(), LinkRoute::None);

        // Loading with true fills the row but opens no link, which the 200 ms wait below confirms.
        QVERIFY(dev.load(rec, true));
        QCOMPARE(dev.route(), LinkRoute::None);
        QVERIFY(!server.waitForNewConnection(200));
        QCOMPARE(dev.name(), u"Gate"_s);
        QCOMPARE(dev.macBytes(), TestMAC);
        QCOMPARE(dev.capabilities(), quint8(255));
        QVERIFY(dev.isActivated());
        QCOMPARE(dev.panelOptions(), rec.panelOptions);
        QCOMPARE(dev.deviceType(), quint8(2));
        QVERIFY(dev.hasCustomPicture());
        QCOMPARE(dev.pictureSource(), own.fileName());

        // Loading the same record with false connects and logs in with the stored password.
        QVERIFY(dev.load(rec, false));
        QTcpSocket *peer = acceptPeer();
        QVERIFY(peer);
        QCOMPARE(receive(peer, 8), QByteArray("secret\r\n"));
        QCOMPARE(dev.linkState(), LinkState::Unverified);
        // A row loaded from a record shows the Net pictures, and goes to NetOnLine only after
        // "OK".
        QCOMPARE(dev.linkPictureName(), u"NetOffLine"_s);
        peer->write("OK");
        QTRY_COMPARE(dev.linkPictureName(), u"NetOnLine"_s);
    }

    // A repaint of part of the row (a state or link change) draws there
    // what a repaint of the whole row draws, whichever parts it leaves out.
    void partialRepaintMatchesWholeOne()
    {
        StoredDevice rec;
        rec.name = u"Pump room"_s;
        rec.macText = u"02-54-56-0A-0B-0C"_s;
        rec.deviceType = 1;
        DeviceRow dev;
        QVERIFY(dev.load(rec, true));
        dev.resize(780, DeviceRow::RowHeight);
        // The region painted, where it lies in the row.
        const auto paint = [&dev](const QRect &area) {
            QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
            // Magenta marks any pixel a partial paint leaves undrawn, so it cannot match the whole
            // image.
            image.fill(Qt::magenta);
            dev.render(&image, {}, area);
            return image;
        };
        const QImage whole = paint(dev.rect());
        constexpr int Tile = 20;
        for (int y = 0; y < dev.height(); y += Tile) {
            for (int x = 0; x < dev.width(); x += Tile) {
                // Tiles at the right and bottom edges are clipped to the row, so every compared
                // tile lies inside it.
                const QRect tile = QRect(x, y, Tile, Tile) & dev.rect();
                QVERIFY2(paint(tile) == whole.copy(tile),
                         qPrintable(u"tile at %1, %2"_s.arg(x).arg(y)));
            }
        }
    }

private:
    // Appends every state the row reports to states, in order.
    void record(DeviceRow &dev)
    {
        connect(&dev, &DeviceRow::linkStateChanged, this,
                [this](LinkRoute, LinkState state) { states << state; });
    }

    // LAN rows connect through a search reply. Any other style loads a stored record that points
    // at the test server and is connected by the load.
    void connectAs(DeviceRow &dev, LinkRoute style)
    {
        if (style == LinkRoute::Lan) {
            dev.applySearchReply(loopbackReply());
            return;
        }
        StoredDevice rec;
        rec.macText = u"02-54-56-0A-0B-0C"_s;
        rec.host = u"127.0.0.1"_s;
        rec.port = server.serverPort();
        dev.load(rec, false);
    }

    QTcpSocket *acceptPeer()
    {
        // Returns null when no connection comes within 2 s, which callers check with QVERIFY.
        if (!server.hasPendingConnections() && !server.waitForNewConnection(2000))
            return nullptr;
        QTcpSocket *peer = server.nextPendingConnection();
        // Parented to the test object, so Qt frees the socket with it instead of leaving it to the
        // server.
        peer->setParent(this);
        return peer;
    }

    // The row's next link, answered "OK" to the factory password; null when
    // the link, its password line or the row's Online did not come.
    QTcpSocket *acceptOnline(const DeviceRow &dev)
    {
        QTcpSocket *peer = acceptPeer();
        if (!peer)
            return nullptr;
        // 7 is the length of "velto\r\n".
        const QByteArray line = receive(peer, 7);
        if (line != "velto\r\n") {
            qWarning("password line %s", line.toHex().constData());
            return nullptr;
        }
        peer->write("OK");
        // Null if the row does not report Online within 5 s of the "OK".
        return QTest::qWaitFor([&dev] { return dev.linkState() == LinkState::Online; }, 5000) ? peer : nullptr;
    }

    // Recreated by each init and removed by each cleanup.
    std::unique_ptr<QTemporaryDir> dataDir;
    // Listens on a new port in each init and is closed in cleanup.
    QTcpServer server;
    // Filled by record() and cleared by init, so it holds only the current test's reports.
    QList<LinkState> states;
};

QTEST_MAIN(tst_DeviceRow)
#include "tst_devicerow.moc"
