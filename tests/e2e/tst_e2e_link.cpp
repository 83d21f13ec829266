// The search and the device session end to end, against tavorin-devsim in
// the LAN sandbox (scripts/lan-sandbox; see tests/e2e/CMakeLists.txt for the
// devices it starts). Outside the sandbox it refuses to run: it broadcasts.

#include "AppPaths.h"
#include "DeviceRow.h"
#include "LanSearch.h"
#include "MacAddress.h"
#include "Ports.h"
#include "SandboxGuard.h"
#include "SearchReplies.h"
#include "StoredDevice.h"
#include "Wire.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

// Lets LinkState be a QTest data column and be read back from QVariant, as sessionEndStates_data
// and the state checks need.
Q_DECLARE_METATYPE(LinkState)

namespace {

// Exit code that main returns, after printing SKIP, when it is run outside the sandbox.
constexpr int SkipCode = 77;

SearchReply replyFor(quint8 lastOctet)
{
    return SearchReplies::fromDevice({10, 77, 0, lastOctet}, {0x02, 0x54, 0x56, 0x77, 0x00, lastOctet}, {});
}

} // namespace

class tst_E2eLink : public QObject
{
    Q_OBJECT

private slots:
    // Points the program's data directory at a temporary one before any test, so the device rows
    // read and write nothing outside it.
    void initTestCase()
    {
        QVERIFY(dataDir.isValid());
        AppPaths::setDataDir(dataDir.path());
    }

    // One broadcast must bring exactly one reply, the device at 10.77.0.2. Applying that reply to
    // a row must then take it through Connecting and Unverified to Online.
    void searchFindsTheDeviceAndItComesOnline()
    {
        LanSearch searcher(Ports::searchUdp);
        QVERIFY2(searcher.setListening(true), qPrintable(searcher.errorString()));
        QSignalSpy replies(&searcher, &LanSearch::replyReceived);
        QSignalSpy timeOut(&searcher, &LanSearch::finished);
        QVERIFY(searcher.search());
        QVERIFY(replies.wait(2000));
        const auto rcd = replies.first().first().value<SearchReply>();
        QCOMPARE(Wire::textFromField(Wire::bytesOf(rcd.name)), u"E2E Pump"_s);
        QCOMPARE(MacAddress::toText(rcd.mac), u"02-54-56-77-00-02"_s);
        QCOMPARE(ipv4Text(rcd.ipv4), u"10.77.0.2"_s);
        QCOMPARE(rcd.deviceId, quint8(0x06));
        QCOMPARE(rcd.deviceType, quint8(3));

        QList<LinkState> states; // outlives the session, which reports its close
        DeviceRow dev;
        connect(&dev, &DeviceRow::linkStateChanged, this,
                [&](LinkRoute, LinkState state) { states << state; });
        dev.applySearchReply(rcd);
        QTRY_COMPARE(dev.linkState(), LinkState::Online);
        QCOMPARE(states, (QList<LinkState>{LinkState::Connecting, LinkState::Unverified, LinkState::Online}));
        QCOMPARE(dev.stateCaption(), u"Device Online"_s);
        QCOMPARE(dev.linkPictureName(), u"WifiOnLine"_s);
        QCOMPARE(dev.name(), u"E2E Pump"_s);

        // The search ends on its own timer; only after it has finished is the reply count final.
        QVERIFY(timeOut.wait(4000));
        QCOMPARE(replies.size(), 1); // the other devices answer on other search ports
    }

    // relayPort 0 makes the row start from a search reply; any other port makes it load a stored
    // record aimed at that port. minMs and maxMs bound the time from start to the final state.
    void sessionEndStates_data()
    {
        QTest::addColumn<quint8>("host");
        QTest::addColumn<quint16>("relayPort"); // 0: on the LAN at Ports::deviceTcp
        QTest::addColumn<LinkState>("finalState");
        QTest::addColumn<int>("minMs");
        QTest::addColumn<int>("maxMs");
        QTest::newRow("wrong password") << quint8(3) << quint16(0) << LinkState::PasswordError << 0 << 1000;
        QTest::newRow("says OK, closes after 0.5 s") << quint8(4) << quint16(0) << LinkState::Disconnected << 400 << 1200;
        QTest::newRow("closes after 5 s") << quint8(5) << quint16(0) << LinkState::Disconnected << 4500 << 6000;
        QTest::newRow("nothing listens") << quint8(2) << quint16(8897) << LinkState::ConnectFailed << 0 << 300;
        QTest::newRow("no host answers") << quint8(9) << quint16(0) << LinkState::ConnectFailed << 900 << 1500;
    }
    // The clock starts before the link does, so the measured time includes connecting.
    void sessionEndStates()
    {
        QFETCH(quint8, host);
        QFETCH(quint16, relayPort);
        QFETCH(LinkState, finalState);
        QFETCH(int, minMs);
        QFETCH(int, maxMs);
        DeviceRow dev;
        QSignalSpy changes(&dev, &DeviceRow::linkStateChanged);
        QElapsedTimer clock;
        clock.start();
        if (relayPort == 0) {
            dev.applySearchReply(replyFor(host));
        } else {
            StoredDevice rec;
            rec.macText = u"02-54-56-77-00-99"_s;
            rec.host = u"10.77.0.%1"_s.arg(host);
            rec.port = relayPort;
            QVERIFY(dev.load(rec, false));
        }
        QCOMPARE(dev.linkState(), LinkState::Connecting);
        // The wait runs a second past maxMs, so a state that arrives late fails the range check
        // below with its real time rather than as a bare timeout.
        QTRY_VERIFY_WITH_TIMEOUT(dev.linkState() == finalState, maxMs + 1000);
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(elapsed >= minMs && elapsed <= maxMs, qPrintable(u"after %1 ms"_s.arg(elapsed)));
        // Waits a while longer, so a row that leaves its final state again (for example by
        // reconnecting) fails.
        QTest::qWait(300);
        QCOMPARE(dev.linkState(), finalState);
        QCOMPARE(dev.stateCaption(), DeviceRow::stateText(finalState));
    }

private:
    // A member, so the directory set in initTestCase exists until every test has run.
    QTemporaryDir dataDir;
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (!insideLanSandbox()) {
        std::puts("SKIP: broadcasts, so it runs only inside scripts/lan-sandbox");
        return SkipCode;
    }
    tst_E2eLink test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_link.moc"
