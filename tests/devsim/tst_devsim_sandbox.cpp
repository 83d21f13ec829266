// tavorin-devsim as the client meets it on a LAN: run inside the LAN sandbox
// (client side 10.77.0.1, two simulated devices on 10.77.0.2 and 10.77.0.3),
// the search and router-join broadcasts reach the wildcard-bound sockets and
// every device answers. Refuses to broadcast anywhere else.

#include "DeviceReplyDecoder.h"
#include "DeviceRequest.h"
#include "Framing.h"
#include "Ports.h"
#include "SandboxGuard.h"
#include "SearchReply.h"
#include "Wire.h"

#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

namespace {

// Broadcasts `request` until `enough` answers have come back; the request
// itself, looped back to the bound port, is no answer.
QList<QByteArray> broadcastUntil(QUdpSocket &socket, const QByteArray &request, quint16 port, int enough)
{
    // The broadcast is resent only while nothing has answered, so the first answer stops the
    // repeats. Each poll waits 200 ms and collects every pending datagram. After 10 s, whatever
    // has arrived is returned with a warning.
    QList<QByteArray> answers;
    const bool complete = QTest::qWaitFor(
        [&] {
            if (answers.isEmpty())
                socket.writeDatagram(request, QHostAddress(QHostAddress::Broadcast), port);
            QTest::qWait(200);
            while (socket.hasPendingDatagrams()) {
                const QByteArray data = socket.receiveDatagram().data();
                if (data != request)
                    answers.append(data);
            }
            return answers.size() >= enough;
        },
        10000);
    if (!complete)
        qWarning("%d answers to a broadcast to port %d", int(answers.size()), port);
    return answers;
}

} // namespace

class tst_DevsimSandbox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void searchBroadcastFindsEveryDevice();
    void routerJoinBroadcastAnswered();
    void deviceOnItsOwnAddress();
};

void tst_DevsimSandbox::initTestCase()
{
    // Every test here broadcasts, so outside the sandbox the whole case is skipped rather than
    // failed.
    if (!insideLanSandbox())
        QSKIP("not inside the LAN sandbox: this test broadcasts");
}

void tst_DevsimSandbox::searchBroadcastFindsEveryDevice()
{
    QUdpSocket socket;
    QVERIFY(socket.bind(QHostAddress::AnyIPv4, Ports::searchUdp));
    const QList<QByteArray> answers = broadcastUntil(socket, Wire::bytesOf(SearchRequest).toByteArray(), Ports::searchUdp, 2);
    QStringList devices;
    for (const QByteArray &answer : answers) {
        // Only datagrams of the search-record size with a valid checksum count. Removing
        // duplicates counts a device once even if it answered more than one broadcast.
        if (answer.size() == SearchReply::Size && Wire::checksumMatches(answer, answer.size()))
            devices << ipv4Text(SearchReply::fromBytes(answer).ipv4);
    }
    devices.sort();
    devices.removeDuplicates();
    QCOMPARE(devices, (QStringList{QStringLiteral("10.77.0.2"), QStringLiteral("10.77.0.3")}));
}

void tst_DevsimSandbox::routerJoinBroadcastAnswered()
{
    QUdpSocket socket;
    QVERIFY(socket.bind(QHostAddress::AnyIPv4, Ports::routerUdp));
    // The router frame wraps the single list-request byte 01. Each answer must unwrap to a payload
    // that starts with the list reply code 81, and an answer that does not unwrap becomes empty
    // and fails.
    const QByteArray list = Framing::packRouter(QByteArray(1, '\x01'));
    const QList<QByteArray> answers = broadcastUntil(socket, list, Ports::routerUdp, 2);
    QVERIFY(answers.size() >= 2);
    for (const QByteArray &answer : answers)
        QVERIFY(Framing::routerPayload(answer).value_or(QByteArray()).startsWith('\x81'));
}

void tst_DevsimSandbox::deviceOnItsOwnAddress()
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QStringLiteral("10.77.0.3")), Ports::deviceTcp);
    // The password line and the first framed request go out in one write, before OK arrives.
    socket.write("velto\r\n" + Framing::packRequest(DeviceRequest::readIOCounts()));
    QByteArray received;
    // Reads accumulate until there are enough bytes for OK and the framed IO-count reply.
    QVERIFY(QTest::qWaitFor([&] { return (received += socket.readAll()).size() >= 14; }, 10000));
    QVERIFY(received.startsWith("OK"));
    // After the two OK bytes, the only reply must be the default IO counts.
    QCOMPARE(Framing::replyPayloads(received.sliced(2)), QList<QByteArray>{QByteArray::fromHex("FE0404020402")});
}

QTEST_GUILESS_MAIN(tst_DevsimSandbox)
#include "tst_devsim_sandbox.moc"
