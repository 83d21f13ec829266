// The searcher on 127.0.0.1: it sends its request to itself, and a local
// socket plays the devices.

#include "LanSearch.h"
#include "NetTestUtil.h"
#include "SearchReplies.h"
#include "Wire.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>
#include <QUdpSocket>

using namespace Qt::StringLiterals;

namespace {

// Builds the reference reply from a device at 10.77.0.2. It is 36 bytes long, since the rows below
// reject 35 and 37 bytes, and byte 35 holds the checksum of bytes 0 to 34.
QByteArray validReply()
{
    return SearchReplies::fromDevice({10, 77, 0, 2}, {0x02, 0x54, 0x56, 0x00, 0x00, 0x01}, "Hall").toBytes();
}

// Sets byte `at` and repairs the checksum, so only that byte is wrong.
QByteArray withByte(qsizetype at, char value)
{
    QByteArray bytes = validReply();
    bytes[at] = value;
    // The checksum is written last, so withByte(35, x) cannot change byte 35. The checksum row
    // below edits that byte directly instead.
    bytes[35] = char(Wire::checksumOf(bytes.first(35)));
    return bytes;
}

} // namespace

class tst_LanSearch : public QObject
{
    Q_OBJECT

private slots:
    void replyRules_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("accepted");
        QByteArray offByOne = validReply();
        // Only the stored checksum moves, by one, so this row tests the checksum comparison alone.
        offByOne[35] = char(offByOne[35] + 1);
        QTest::newRow("valid") << validReply() << true;
        QTest::newRow("checksum off by one") << offByOne << false;
        QTest::newRow("device type 0") << withByte(3, 0) << false;
        // Rows 0 to 2 each alter one of the fixed leading bytes, FF 24 01, that the check expects.
        QTest::newRow("byte 0 not FF") << withByte(0, 0x7F) << false;
        QTest::newRow("byte 1 not 24") << withByte(1, 0x23) << false;
        QTest::newRow("byte 2 not 01") << withByte(2, 0x02) << false;
        QTest::newRow("35 bytes") << validReply().first(35) << false;
        QTest::newRow("37 bytes") << validReply() + '\0' << false;
        // Four bytes shaped like the searcher's own request. On loopback the request also reaches
        // the searcher's socket, and it must not pass as a reply.
        QTest::newRow("own request") << QByteArray("\xFF\x01\x01\x02", 4) << false;
    }
    void replyRules()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, accepted);
        // Calls the static check directly, so no socket or event loop is involved.
        QCOMPARE(LanSearch::isSearchReply(datagram), accepted);
    }

    void deliversValidRepliesOnly()
    {
        const quint16 port = freeUdpPort();
        LanSearch searcher(port, u"127.0.0.1"_s);
        QVERIFY(searcher.setListening(true));
        QSignalSpy replies(&searcher, &LanSearch::replyReceived);
        QVERIFY(searcher.search()); // comes back to the searcher itself
        QUdpSocket device;
        device.writeDatagram(withByte(3, 0), QHostAddress::LocalHost, port);
        device.writeDatagram(validReply() + "!", QHostAddress::LocalHost, port); // a reply and more
        device.writeDatagram(validReply(), QHostAddress::LocalHost, port);
        QVERIFY(replies.wait());
        // After the first emission the test waits another 100 ms, so a late wrong delivery would
        // still push the count above 1.
        QTest::qWait(100);
        QCOMPARE(replies.size(), 1);
        const auto rcd = replies.first().first().value<SearchReply>();
        QCOMPARE(rcd.toBytes(), validReply());
        QCOMPARE(ipv4Text(rcd.ipv4), u"10.77.0.2"_s);
    }

    void aThousandRepliesAllArrive_data()
    {
        QTest::addColumn<qint64>("sliceNs"); // -1: the default
        QTest::addColumn<bool>("inOneTurn");
        // A sliceNs of -1 leaves the searcher's default in place. A slice of 0 is expected to
        // deliver the whole burst with no loop turn in between.
        QTest::newRow("in slices while the loop keeps turning") << qint64(-1) << false;
        QTest::newRow("at once without a window") << qint64(0) << true;
    }

    void aThousandRepliesAllArrive()
    {
        QFETCH(qint64, sliceNs);
        QFETCH(bool, inOneTurn);
        // char(i) wraps every 256, so the 1021 datagrams include identical repeats. The count must
        // still reach 1021, so identical replies are not merged.
        constexpr int Devices = 1021;
        const quint16 port = freeUdpPort();
        LanSearch searcher(port, u"127.0.0.1"_s);
        if (sliceNs >= 0)
            searcher.setDeliverSliceNs(sliceNs);
        QVERIFY(searcher.setListening(true));
        // An owner that takes a while per reply, as building a row does.
        int delivered = 0, turnsBetween = 0;
        QObject::connect(&searcher, &LanSearch::replyReceived, [&delivered] {
            ++delivered;
            QElapsedTimer busy;
            busy.start();
            // Each reply costs 200 µs, so 1021 replies keep the loop busy for about 204 ms inside
            // slots alone.
            while (busy.nsecsElapsed() < 200'000) {
            }
        });
        QTimer turn;
        // A 0 ms timer fires once per loop turn. It counts only the turns taken while delivery is
        // under way, between the first and the last reply.
        QObject::connect(&turn, &QTimer::timeout, [&] { turnsBetween += delivered > 0 && delivered < Devices; });
        turn.start(0);

        // The whole burst is sent before the searcher reads anything.
        QUdpSocket devices;
        for (int i = 0; i < Devices; ++i)
            devices.writeDatagram(withByte(14, char(i)), QHostAddress::LocalHost, port);
        QTRY_COMPARE_WITH_TIMEOUT(delivered, Devices, 10000);
        // With the default slice, the loop must turn at least once mid-burst. With slice 0 it must
        // not turn at all.
        QCOMPARE(turnsBetween == 0, inOneTurn);
    }

    void heldPortIsReported()
    {
        QUdpSocket holder;
        // Port 0 lets the OS choose a port. DontShareAddress stops the searcher from binding the
        // same port.
        QVERIFY(holder.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress));
        LanSearch searcher(holder.localPort(), u"127.0.0.1"_s);
        QVERIFY(!searcher.setListening(true));
        QVERIFY(!searcher.isListening());
        QVERIFY(!searcher.errorString().isEmpty());
        holder.close();
        // A failed attempt leaves the searcher able to bind once the port is free again.
        QVERIFY(searcher.setListening(true)); // a later refresh tries again
        QVERIFY(searcher.isListening());
    }

    void secondSearchDoesNotExtendTheTimeOut()
    {
        LanSearch searcher(freeUdpPort(), u"127.0.0.1"_s);
        QVERIFY(searcher.setListening(true));
        QSignalSpy timeOuts(&searcher, &LanSearch::finished);
        // Time is read on the search's own timer, not on sleeps of the test.
        QTimer *searchEnd = nullptr;
        // Picks the searcher's child timer whose interval equals SearchTimeoutMs.
        for (QTimer *timer : searcher.findChildren<QTimer *>()) {
            if (timer->interval() == int(SearchTimeoutMs))
                searchEnd = timer;
        }
        QVERIFY(searchEnd);
        searcher.search();
        // Remaining time below two thirds of the timeout means over a third has passed. For
        // example, with a 3000 ms timeout, less than 2000 ms is left.
        const int aThirdGone = int(SearchTimeoutMs) * 2 / 3;
        QTRY_VERIFY(searchEnd->isActive() && searchEnd->remainingTime() < aThirdGone);
        searcher.search();
        // Checked right after the second search. A restart would put the remaining time back near
        // the full timeout.
        QVERIFY(searchEnd->isActive() && searchEnd->remainingTime() < aThirdGone);
        QVERIFY(timeOuts.wait(SearchTimeoutMs));
        QCOMPARE(timeOuts.size(), 1);
        QVERIFY(!searchEnd->isActive()); // no second end is on its way
    }

    void closedSearcherStillTimesOut()
    {
        LanSearch searcher(freeUdpPort(), u"127.0.0.1"_s);
        QSignalSpy timeOuts(&searcher, &LanSearch::finished);
        // setListening is never called, yet search() returns true and finished still arrives.
        QVERIFY(searcher.search());
        QVERIFY(timeOuts.wait(5000));
    }
};

QTEST_GUILESS_MAIN(tst_LanSearch)
#include "tst_lansearch.moc"
