// The PC1 text cipher and the stored-credential forms built on it.
#include "PC1_128.h"
#include "PC1_128_Text.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestCipher : public QObject
{
    Q_OBJECT
private slots:
    void knownVectors_data();
    void knownVectors();
    void roundTrip_data();
    void roundTrip();
    void decryptRules();
    void machineKey();
    void settingsForms();
};

void TestCipher::knownVectors_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("letters");
    // Computed with a separate implementation of the published algorithm; any
    // slip in the 16-bit arithmetic or in the key feedback changes the letters.
    QTest::newRow("zero key") << QByteArray("0000000000000000") << QByteArray("velto")
                              << QByteArray("lfpaillnnb");
    QTest::newRow("adapter key") << QByteArray("0A1B2C3D4E5F0000") << QByteArray("velto")
                                 << QByteArray("dpmbbgkllj");
}

void TestCipher::knownVectors()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, letters);
    QCOMPARE(PC1EncryptText(key, plain), letters);
    QCOMPARE(PC1DecryptText(key, letters), plain);
}

void TestCipher::roundTrip_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("plain");
    QTest::newRow("short key") << QByteArray("k") << QByteArray("velto");
    QTest::newRow("machine key form") << QByteArray("A1B2C3D4E5F60000") << QByteArray("p@ss word=,;\"");
    QTest::newRow("high bytes") << QByteArray("0123456789ABCDEF") << QByteArray("\x80\xff\x01 \xe7\x81\xaf");
    QTest::newRow("long") << QByteArray("0000") << QByteArray(500, 'x');
}

void TestCipher::roundTrip()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, plain);
    const QByteArray letters = PC1EncryptText(key, plain);
    QCOMPARE(letters.size(), plain.size() * 2);
    for (char c : letters)
        QVERIFY(c >= 'a' && c <= 'p');
    QCOMPARE(PC1EncryptText(key, plain), letters); // no random element
    QCOMPARE(PC1DecryptText(key, letters), plain);
    QVERIFY(PC1DecryptText("other" + key, letters) != plain);
}

void TestCipher::decryptRules()
{
    const QByteArray key("0000000000000000");
    const QByteArray letters = PC1EncryptText(key, "abc");
    // An odd last letter is ignored.
    QCOMPARE(PC1DecryptText(key, letters + "k"), QByteArray("abc"));
    // A plain zero byte ends the text.
    QCOMPARE(PC1DecryptText(key, PC1EncryptText(key, QByteArray("ab\0cd", 5))), QByteArray("ab"));
    // Letters outside b..p count as nibble 0, like 'a'.
    QCOMPARE(PC1DecryptText(key, "zzzz"), PC1DecryptText(key, "aaaa"));
}

void TestCipher::machineKey()
{
    QCOMPARE(MachineKeyFrom({u"0a:1b:2c:3d:4e:5f"_s, u"11:22:33:44:55:66"_s}), QByteArray("0A1B2C3D4E5F0000"));
    QCOMPARE(MachineKeyFrom({}), QByteArray("0000000000000000"));
    QCOMPARE(MachineKey().size(), 16);
    QCOMPARE(MachineKey(), MachineKey()); // stable within a run
}

void TestCipher::settingsForms()
{
    SetMachineKey("0A1B2C3D4E5F0000");
    QCOMPARE(SettingsEncrypt(QString()), QString());
    const QString stored = SettingsEncrypt(u"velto"_s);
    QCOMPARE(stored.size(), 10);
    QCOMPARE(SettingsDecrypt(stored), u"velto"_s);
    QCOMPARE(stored, QString::fromLatin1(PC1EncryptText("0A1B2C3D4E5F0000", "velto")));
    SetMachineKey("FFFFFFFFFFFF0000"); // another computer
    QVERIFY(SettingsDecrypt(stored) != u"velto"_s);
}

QTEST_APPLESS_MAIN(TestCipher)
#include "tst_cipher.moc"
