// The PC1 text cipher and the stored-credential forms built on it.
#include "Pc1Cipher.h"
#include "SettingsCipher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Test class for the PC1 letter cipher and the settings forms built on it; QTest runs each private
// slot as a test, and a slot ending in _data supplies the rows that the slot of the same name
// fetches by column name.
class tst_SettingsCipher : public QObject
{
    Q_OBJECT
private slots:
    void knownVectors_data();
    void knownVectors();
    void roundTrip_data();
    void roundTrip();
    void decryptRules();
    void machineKey();
    void keyAdapter_data();
    void keyAdapter();
    void settingsForms();
};

void tst_SettingsCipher::knownVectors_data()
{
    // Columns are fetched by these names in knownVectors, so a renamed column must be renamed in
    // both places.
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("letters");
    // Computed with a separate implementation of the published algorithm; any
    // slip in the 16-bit arithmetic or in the key feedback changes the letters.
    QTest::newRow("zero key") << QByteArray("0000000000000000") << QByteArray("velto")
                              << QByteArray("lfpaillnnb");
    // This key has the same shape that machineKeyFrom builds from adapter 0a:1b:2c:3d:4e:5f in the
    // machineKey test, so this row pins the letters produced under a real machine key.
    QTest::newRow("adapter key") << QByteArray("0A1B2C3D4E5F0000") << QByteArray("velto")
                                 << QByteArray("dpmbbgkllj");
}

// Both directions are checked against fixed letters, so a decrypt slip cannot hide behind a
// matching encrypt slip, as it could in a round trip alone.
void tst_SettingsCipher::knownVectors()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, letters);
    QCOMPARE(Pc1Cipher::encryptToLetters(key, plain), letters);
    QCOMPARE(Pc1Cipher::decryptLetters(key, letters), plain);
}

// No row holds a zero byte, because decryption stops at the first zero (see decryptRules). The
// rows cover a one-byte key, the characters a settings file treats specially, bytes above 0x7F and
// a long text that runs the key feedback for 500 steps.
void tst_SettingsCipher::roundTrip_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("plain");
    QTest::newRow("short key") << QByteArray("k") << QByteArray("velto");
    QTest::newRow("machine key form") << QByteArray("A1B2C3D4E5F60000") << QByteArray("p@ss word=,;\"");
    QTest::newRow("high bytes") << QByteArray("0123456789ABCDEF") << QByteArray("\x80\xff\x01 \xe7\x81\xaf");
    QTest::newRow("long") << QByteArray("0000") << QByteArray(500, 'x');
}

// Round trip for each row: two letters per plain byte, each letter one of the sixteen letters
// a..p, so each letter carries four bits.
void tst_SettingsCipher::roundTrip()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, plain);
    const QByteArray letters = Pc1Cipher::encryptToLetters(key, plain);
    // Five plain bytes give ten letters, the same count that settingsForms expects for "velto".
    QCOMPARE(letters.size(), plain.size() * 2);
    for (char c : letters)
        QVERIFY(c >= 'a' && c <= 'p');
    // The output depends on key and text alone, so encrypting the same value twice gives the same
    // stored text.
    QCOMPARE(Pc1Cipher::encryptToLetters(key, plain), letters); // no random element
    QCOMPARE(Pc1Cipher::decryptLetters(key, letters), plain);
    // Prefixing "other" makes a different key even for the one-byte key "k", and the result must
    // differ from the plain text.
    QVERIFY(Pc1Cipher::decryptLetters("other" + key, letters) != plain);
}

void tst_SettingsCipher::decryptRules()
{
    // Same key as the first known vector; each rule below is checked against letters from a real
    // encryption.
    const QByteArray key("0000000000000000");
    // "abc" gives six letters; appending one more makes an odd count, and that unpaired letter
    // must not add a byte.
    const QByteArray letters = Pc1Cipher::encryptToLetters(key, "abc");
    // An odd last letter is ignored.
    QCOMPARE(Pc1Cipher::decryptLetters(key, letters + "k"), QByteArray("abc"));
    // A plain zero byte ends the text.
    QCOMPARE(Pc1Cipher::decryptLetters(key, Pc1Cipher::encryptToLetters(key, QByteArray("ab\0cd", 5))), QByteArray("ab"));
    // Letters outside b..p count as nibble 0, like 'a'.
    QCOMPARE(Pc1Cipher::decryptLetters(key, "zzzz"), Pc1Cipher::decryptLetters(key, "aaaa"));
}

// machineKeyFrom takes the adapter address list, and machineKey reads the real computer.
void tst_SettingsCipher::machineKey()
{
    // Only the first address counts: its hex digits are upper-cased, colons dropped and "0000"
    // appended, e.g. "0a:1b:2c:3d:4e:5f" gives "0A1B2C3D4E5F" (12 characters) plus "0000", making
    // 16; the second address is ignored.
    QCOMPARE(SettingsCipher::machineKeyFrom({u"0a:1b:2c:3d:4e:5f"_s, u"11:22:33:44:55:66"_s}), QByteArray("0A1B2C3D4E5F0000"));
    // An empty list still yields a 16-character key, so callers never get a shorter one.
    QCOMPARE(SettingsCipher::machineKeyFrom({}), QByteArray("0000000000000000"));
    // The real machine key differs between computers, so only its length and its stability within
    // one run are checked.
    QCOMPARE(SettingsCipher::machineKey().size(), 16);
    QCOMPARE(SettingsCipher::machineKey(), SettingsCipher::machineKey()); // stable within a run
}

// The key comes from an adapter whose address survives a reboot, whatever
// virtual adapters come and go before it.
void tst_SettingsCipher::keyAdapter_data()
{
    // Each entry is split on '=' in keyAdapter: name, address, interface index, then the number
    // written to addr_assign_type, with "+device" asking for a device subdirectory.
    QTest::addColumn<QStringList>("adapters"); // name=address=index=assign type[+device]
    QTest::addColumn<QString>("chosen");
    // dummy0 and ifb0 have lower indexes but assign type 3 and no device directory; enp3s0 with
    // type 0 and a device directory wins.
    QTest::newRow("virtual first by index")
        << QStringList{u"dummy0=aa:aa:aa:aa:aa:01=2=3"_s, u"ifb0=aa:aa:aa:aa:aa:02=3=3"_s,
                       u"enp3s0=00:11:22:33:44:55=4=0+device"_s}
        << u"00:11:22:33:44:55"_s;
    // wlan0 has a device directory but assign type 3, and veth9 has type 1, so neither counts;
    // eth0 wins even though its index 9 is the highest.
    QTest::newRow("random WiFi address, bridge and veth")
        << QStringList{u"br0=aa:aa:aa:aa:aa:03=1=3"_s, u"veth9=aa:aa:aa:aa:aa:04=2=1"_s,
                       u"wlan0=aa:aa:aa:aa:aa:05=3=3+device"_s, u"eth0=00:11:22:33:44:66=9=0+device"_s}
        << u"00:11:22:33:44:66"_s;
    // dummy1 has type 0 but no device directory, so it is not taken as permanent; eth1 is.
    QTest::newRow("permanent but no device: virtual")
        << QStringList{u"dummy1=aa:aa:aa:aa:aa:06=5=0"_s, u"eth1=00:11:22:33:44:77=6=0+device"_s}
        << u"00:11:22:33:44:77"_s;
    // Both adapters qualify; eth0 wins on its name even though eth1 has the lower index.
    QTest::newRow("two permanent: by name, not by index")
        << QStringList{u"eth1=00:00:00:00:00:02=1=0+device"_s, u"eth0=00:00:00:00:00:01=2=0+device"_s}
        << u"00:00:00:00:00:01"_s;
    // With no adapter qualifying, the lowest index decides: a0 (index 3) wins over b0 (index 7).
    QTest::newRow("none permanent: first by index, as before")
        << QStringList{u"b0=aa:aa:aa:aa:aa:08=7=3"_s, u"a0=aa:aa:aa:aa:aa:09=3=1"_s} << u"aa:aa:aa:aa:aa:09"_s;
    // With no adapters at all, the result is a null QString.
    QTest::newRow("no adapter") << QStringList{} << QString();
}

// Builds a small tree in a temporary directory laid out like the kernel's network class directory
// and passes its root to keyAdapterAddress in place of the system path.
void tst_SettingsCipher::keyAdapter()
{
    QFETCH(QStringList, adapters);
    QFETCH(QString, chosen);
    QTemporaryDir sysNet;
    QVERIFY(sysNet.isValid());
    QList<SettingsCipher::NetworkAdapter> list;
    for (const QString &entry : std::as_const(adapters)) {
        const QStringList f = entry.split(u'=');
        // Brace order follows NetworkAdapter's fields: name, address, index.
        list.append({f.at(0), f.at(1), f.at(2).toInt()});
        const QString dir = sysNet.path() + u'/' + f.at(0);
        QVERIFY(QDir().mkpath(dir));
        QFile type(dir + u"/addr_assign_type"_s);
        QVERIFY(type.open(QIODevice::WriteOnly));
        // Writes only the part before '+', followed by a newline as the kernel's files end.
        type.write(f.at(3).section(u'+', 0, 0).toLatin1() + "\n");
        if (f.at(3).endsWith(u"+device"_s))
            QVERIFY(QDir().mkpath(dir + u"/device"_s));
    }
    // The result is the chosen adapter's address text as given in the list, not a key.
    QCOMPARE(SettingsCipher::keyAdapterAddress(list, sysNet.path()), chosen);
}

// setMachineKey replaces the process-wide key, so every later encrypt, decrypt and keyCheck in
// this test uses the key set last.
void tst_SettingsCipher::settingsForms()
{
    SettingsCipher::setMachineKey("0A1B2C3D4E5F0000");
    // An empty value stays empty rather than becoming letters.
    QCOMPARE(SettingsCipher::encrypt(QString()), QString());
    const QString stored = SettingsCipher::encrypt(u"velto"_s);
    QCOMPARE(stored.size(), 10);
    QCOMPARE(SettingsCipher::decrypt(stored), u"velto"_s);
    // The stored form is exactly the PC1 letters under the machine key, read as Latin-1 text.
    QCOMPARE(stored, QString::fromLatin1(Pc1Cipher::encryptToLetters("0A1B2C3D4E5F0000", "velto")));
    // keyCheck derives a value from the current key; keyMatches compares a stored check value with
    // it.
    const QString check = SettingsCipher::keyCheck();
    QVERIFY(SettingsCipher::keyMatches(check));
    QVERIFY(SettingsCipher::keyMatches(QString())); // a file from before check values
    // After the key changes, the old letters no longer decrypt to the text and the old check value
    // fails, which is how settings from another computer are recognised.
    SettingsCipher::setMachineKey("FFFFFFFFFFFF0000"); // another computer
    QVERIFY(SettingsCipher::decrypt(stored) != u"velto"_s);
    QVERIFY(!SettingsCipher::keyMatches(check));
}

QTEST_APPLESS_MAIN(tst_SettingsCipher)
#include "tst_settingscipher.moc"
