// The gateway's configuration file: the form the README shows, defaults,
// and a clear one-line error for each kind of mistake.

#include "GatewayConfig.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_GatewayConfig : public QObject
{
    Q_OBJECT

private slots:
    void readsTheDocumentedForm();
    void errors_data();
    void errors();

private:
    std::optional<GatewayConfig> read(const QString &text, QString *error);
    QTemporaryDir m_dir;
};

std::optional<GatewayConfig> tst_GatewayConfig::read(const QString &text, QString *error)
{
    // Every call writes to the same file name in the shared temporary folder, and Truncate makes
    // the new text replace whatever an earlier call or row left there.
    const QString path = m_dir.filePath(u"gateway.conf"_s);
    QFile file(path);
    // If the file cannot be opened, nullopt comes back without `error` being set, so the caller's
    // check fails with an empty message.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return std::nullopt;
    file.write(text.toUtf8());
    file.close();
    return GatewayConfig::read(path, error);
}

void tst_GatewayConfig::readsTheDocumentedForm()
{
    QString error;
    const std::optional<GatewayConfig> config = read(
        u"[mqtt]\nhost=10.77.0.1\nport=1884\nusername=ha\npassword=a,b\ncafile=/etc/ssl/ca.pem\n"
        "[modbus]\nlisten=127.0.0.1:1502\n"
        "[gateway]\ninterval_ms=500\nsearch=all\n"
        "[device1]\naddress=10.77.0.2:8899\npassword=velto\nunit=1\n"
        "[kitchen]\naddress=02-54-56-00-00-01\nunit=2\nname=Kitchen\n"_s,
        &error);
    // On failure the parser's one-line error becomes the test's failure message.
    QVERIFY2(config, qPrintable(error));
    QCOMPARE(config->mqtt.host, u"10.77.0.1"_s);
    QCOMPARE(config->mqtt.port, 1884);
    QCOMPARE(config->mqtt.username, u"ha"_s);
    QCOMPARE(config->mqtt.password, u"a,b"_s); // a comma is part of the text
    QCOMPARE(config->mqtt.caFile, u"/etc/ssl/ca.pem"_s);
    // No base_topic key is given, so this is the parser's default.
    QCOMPARE(config->mqtt.baseTopic, u"tavorin"_s);
    QCOMPARE(config->modbus.host, u"127.0.0.1"_s);
    QCOMPARE(config->modbus.port, 1502);
    QCOMPARE(config->intervalMs, 500);
    QVERIFY(config->searchAll);
    // Sections other than mqtt, modbus and gateway each become one device, in file order, and the
    // section name is kept in `section`.
    QCOMPARE(config->devices.size(), 2);
    QCOMPARE(config->devices[0].address, u"10.77.0.2:8899"_s);
    QCOMPARE(config->devices[0].password.value_or(QString()), u"velto"_s);
    QCOMPARE(config->devices[0].unit, 1);
    QCOMPARE(config->devices[1].section, u"kitchen"_s);
    // A device with no password key gets an empty optional, not an empty string.
    QVERIFY(!config->devices[1].password);
    QCOMPARE(config->devices[1].name, u"Kitchen"_s);

    // Empty text is a valid file: every value takes its default, and no modbus listen address
    // means an empty host.
    const std::optional<GatewayConfig> empty = read(QString(), &error);
    QVERIFY(empty);
    QCOMPARE(empty->intervalMs, 1000);
    QCOMPARE(empty->mqtt.port, 1883);
    QVERIFY(empty->modbus.host.isEmpty());
}

void tst_GatewayConfig::errors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");

    // Each expected error is only a prefix of the real message (see the startsWith check in
    // errors()), so the interval row states just the start.
    QTest::newRow("port") << u"[mqtt]\nport=70000\n"_s << u"[mqtt] port must be a whole number from 1 to 65535"_s;
    QTest::newRow("typo") << u"[mqtt]\nhots=x\n"_s << u"[mqtt] has no key \"hots\""_s;
    QTest::newRow("listen") << u"[modbus]\nlisten=1502\n"_s << u"[modbus] listen must be HOST:PORT"_s;
    QTest::newRow("no address") << u"[d]\nunit=1\n"_s << u"[d] address is missing"_s;
    QTest::newRow("unit range") << u"[d]\naddress=h\nunit=248\n"_s << u"[d] unit must be a whole number from 1 to 247"_s;
    // A repeated unit is reported against the later section, [e], not the first one that claimed
    // it.
    QTest::newRow("unit twice") << u"[d]\naddress=h\nunit=3\n[e]\naddress=i\nunit=3\n"_s << u"[e] unit 3 is taken"_s;
    QTest::newRow("search") << u"[gateway]\nsearch=some\n"_s << u"[gateway] search must be off or all"_s;
    QTest::newRow("flag") << u"[mqtt]\ndiscovery=maybe\n"_s << u"[mqtt] discovery must be true or false"_s;
    QTest::newRow("wildcard") << u"[mqtt]\nbase_topic=a/#\n"_s << u"[mqtt] base_topic must be a topic without wildcards"_s;
    QTest::newRow("interval") << u"[gateway]\ninterval_ms=0\n"_s << u"[gateway] interval_ms must be"_s;
}

void tst_GatewayConfig::errors()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    QString said;
    QVERIFY(!read(text, &said));
    QVERIFY2(said.startsWith(error), qPrintable(said));

    // This runs for every row and reuses `said`, so the missing-file message overwrites the row's
    // message after it has been checked.
    QVERIFY(!GatewayConfig::read(m_dir.filePath(u"missing.conf"_s), &said));
    QVERIFY(said.startsWith(u"cannot read"_s));
}

QTEST_GUILESS_MAIN(tst_GatewayConfig)
#include "tst_gatewayconfig.moc"
