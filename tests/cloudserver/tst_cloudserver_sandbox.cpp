// The relay inside the LAN sandbox, in front of tavorin-devsim devices: two on
// 10.77.0.2 and 10.77.0.3 that share the default password, where the relay
// finds the activated one by its own search and carries requests to it; and
// one on 10.77.0.4 with a password of its own, which an activation of a
// device the server does not know logs in to once the search found it.

#include "ActivationCode.h"
#include "CloudServer.h"
#include "CloudTestClient.h"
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
    void unknownDeviceFoundBySearchIsActivated();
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

void tst_CloudServerSandbox::unknownDeviceFoundBySearchIsActivated()
{
    CloudServer cloud;
    cloud.setAutoEnrol(true);
    QVERIFY(cloud.listen());
    QVERIFY(cloud.enableDeviceSearch());
    QVERIFY(cloud.addAccount(QStringLiteral("owner"), QStringLiteral("pw")) > 0);
    const QString mac = QStringLiteral("025456000003");
    const QString pass = QStringLiteral("own3");
    CloudTestClient client(cloud.baseUrl(), 8000);
    const Json reply =
        client.post(QStringLiteral("/api.php/Device/active"),
                    {{"account", "owner"}, {"password", md5Hex("pw")}, {"mac", mac.toLatin1()},
                     {"devicepass", ActivationCode::forMac(mac).toLatin1()},
                     {"proof", ActivationCode::possessionProof(pass, mac, QStringLiteral("owner")).toLatin1()},
                     {"pass", pass.toLatin1()}})
            .json();
    QCOMPARE(str(reply["info"]), QStringLiteral("Device activation successful!"));
    QCOMPARE(cloud.store().device(mac)->password, pass);
    QCOMPARE(cloud.relay().ownTargetsFor(mac).first().host, QStringLiteral("10.77.0.4"));
}

QTEST_GUILESS_MAIN(tst_CloudServerSandbox)
#include "tst_cloudserver_sandbox.moc"
