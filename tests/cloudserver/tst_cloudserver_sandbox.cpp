// The relay inside the LAN sandbox, in front of two tavorin-devsim devices on
// 10.77.0.2 and 10.77.0.3 that share the default password: the relay finds
// the activated one by its own search and carries requests to it.

#include "CloudServer.h"
#include "DeviceReplyDecoder.h"
#include "Framing.h"
#include "SandboxGuard.h"

#include <QTcpSocket>
#include <QTest>

class tst_CloudServerSandbox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void relayFindsDeviceBySearch();
};

void tst_CloudServerSandbox::initTestCase()
{
    if (!insideLanSandbox())
        QSKIP("not inside the LAN sandbox: the relay's search broadcasts");
}

void tst_CloudServerSandbox::relayFindsDeviceBySearch()
{
    CloudServer cloud;
    QVERIFY(cloud.listen());
    QVERIFY(cloud.listenRelay());
    QVERIFY(cloud.enableDeviceSearch());
    QVERIFY(cloud.addAccount(QStringLiteral("owner"), QStringLiteral("pw")) > 0);
    // Only the second simulated device is activated, so "velto" is unique.
    for (const char *mac : {"02-54-56-00-00-01", "02-54-56-00-00-02"})
        QVERIFY(cloud.addDevice(QString::fromLatin1(mac), QStringLiteral("velto")));
    QVERIFY(cloud.activateDevice(QStringLiteral("02-54-56-00-00-02"), QStringLiteral("owner")));

    QTcpSocket client;
    QByteArray received;
    connect(&client, &QTcpSocket::readyRead, this, [&] { received += client.readAll(); });
    client.connectToHost(QHostAddress::LocalHost, cloud.relayPort());
    // The device name request (75) tells which device answers.
    client.write("velto\r\n" + Framing::packRequest(QByteArray(1, '\x75')));
    QVERIFY(QTest::qWaitFor([&] { return received.size() >= 2; }, 5000));
    QCOMPARE(received.left(2), QByteArray("OK"));
    QVERIFY(QTest::qWaitFor(
        [&] { return !Framing::replyPayloads(received.mid(2)).isEmpty(); }, 5000));
    const QByteArray name = Framing::replyPayloads(received.mid(2)).first();
    QVERIFY2(name.contains("Tavorin Sim 2"), name.toHex().constData());
    QCOMPARE(cloud.relay().targetsFor(QStringLiteral("025456000002")).first().host,
             QStringLiteral("10.77.0.3"));
}

QTEST_GUILESS_MAIN(tst_CloudServerSandbox)
#include "tst_cloudserver_sandbox.moc"
