// The search and the device session end to end, against tavorin-devsim in
// the LAN sandbox (scripts/lan-sandbox; see tests/e2e/CMakeLists.txt for the
// devices it starts). Outside the sandbox it refuses to run: it broadcasts.

#include "SandboxGuard.h"
#include "untIOTDev.h"
#include "untIOTUDP.h"
#include "untPaths.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(TIOTNETSTATE)

namespace {

constexpr int SkipCode = 77;

TUDPRcvRcd replyFor(Byte lastOctet)
{
    TUDPRcvRcd rcd;
    rcd.Head = {0xFF, 0x24, 0x01};
    rcd.DevType = 1;
    rcd.DevIP = {10, 77, 0, lastOctet};
    rcd.DevMAC = {0x02, 0x54, 0x56, 0x77, 0x00, lastOctet};
    return rcd;
}

} // namespace

class TestE2ELink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dataDir.isValid());
        SetAppDataDir(dataDir.path());
    }

    void searchFindsTheDeviceAndItComesOnline()
    {
        TZEL_IOTUDP searcher(UDPSCanPort);
        QVERIFY2(searcher.setActive(true), qPrintable(searcher.errorString()));
        QSignalSpy replies(&searcher, &TZEL_IOTUDP::OnUDPReceive);
        QSignalSpy timeOut(&searcher, &TZEL_IOTUDP::OnUDPTimeOut);
        QVERIFY(searcher.SearchDevice());
        QVERIFY(replies.wait(2000));
        const auto rcd = replies.first().first().value<TUDPRcvRcd>();
        QCOMPARE(UTF8BufToStr(bytesOf(rcd.DevName)), u"E2E Pump"_s);
        QCOMPARE(MACBufToStr(rcd.DevMAC), u"02-54-56-77-00-02"_s);
        QCOMPARE(IPBufToStr(rcd.DevIP), u"10.77.0.2"_s);
        QCOMPARE(rcd.DevID, Byte(0x06));
        QCOMPARE(rcd.DevType, Byte(3));

        QList<TIOTNETSTATE> states; // outlives the session, which reports its close
        TZEL_IOTDev dev;
        connect(&dev, &TZEL_IOTDev::OnIOTDevState, this,
                [&](TIOTNETSTYLE, TIOTNETSTATE state) { states << state; });
        dev.Init(rcd);
        QTRY_COMPARE(dev.NetState(), NET_OK);
        QCOMPARE(states, (QList<TIOTNETSTATE>{NET_CNNTING, NET_CNNT, NET_OK}));
        QCOMPARE(dev.findChild<QLabel *>(u"FLbl_TCPState"_s)->text(), u"Device Online"_s);
        QCOMPARE(dev.NetImageName(), u"WifiOnLine"_s);
        QCOMPARE(dev.DevNameStr(), u"E2E Pump"_s);

        QVERIFY(timeOut.wait(4000));
        QCOMPARE(replies.size(), 1); // the other devices answer on other search ports
    }

    void sessionEndStates_data()
    {
        QTest::addColumn<Byte>("host");
        QTest::addColumn<Word>("relayPort"); // 0: on the LAN at TCPLANPort
        QTest::addColumn<TIOTNETSTATE>("finalState");
        QTest::addColumn<int>("minMs");
        QTest::addColumn<int>("maxMs");
        QTest::newRow("wrong password") << Byte(3) << Word(0) << NET_PSDERR << 0 << 1000;
        QTest::newRow("closes after 0.5 s") << Byte(4) << Word(0) << NET_PSDERR << 400 << 1200;
        QTest::newRow("closes after 5 s") << Byte(5) << Word(0) << NET_DISCNNT << 4500 << 6000;
        QTest::newRow("nothing listens") << Byte(2) << Word(8897) << NET_CNNTFAILED << 0 << 300;
        QTest::newRow("no host answers") << Byte(9) << Word(0) << NET_CNNTFAILED << 900 << 1500;
    }
    void sessionEndStates()
    {
        QFETCH(Byte, host);
        QFETCH(Word, relayPort);
        QFETCH(TIOTNETSTATE, finalState);
        QFETCH(int, minMs);
        QFETCH(int, maxMs);
        TZEL_IOTDev dev;
        QSignalSpy changes(&dev, &TZEL_IOTDev::OnIOTDevState);
        QElapsedTimer clock;
        clock.start();
        if (relayPort == 0) {
            dev.Init(replyFor(host));
        } else {
            TIniDev rec;
            rec.MAC = u"02-54-56-77-00-99"_s;
            rec.IP = u"10.77.0.%1"_s.arg(host);
            rec.Port = relayPort;
            QVERIFY(dev.Init(rec, false));
        }
        QCOMPARE(dev.NetState(), NET_CNNTING);
        QTRY_VERIFY_WITH_TIMEOUT(dev.NetState() == finalState, maxMs + 1000);
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(elapsed >= minMs && elapsed <= maxMs, qPrintable(u"after %1 ms"_s.arg(elapsed)));
        QTest::qWait(300);
        QCOMPARE(dev.NetState(), finalState);
        QCOMPARE(dev.findChild<QLabel *>(u"FLbl_TCPState"_s)->text(), TZEL_IOTDev::StateText(finalState));
    }

private:
    QTemporaryDir dataDir;
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (!insideLanSandbox()) {
        std::puts("SKIP: broadcasts, so it runs only inside scripts/lan-sandbox");
        return SkipCode;
    }
    TestE2ELink test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_link.moc"
