// Shared records, helpers and wire encodings.
#include "CloudLogin.h"
#include "CloudRecords.h"
#include "DeviceRecords.h"
#include "MacAddress.h"
#include "SearchReply.h"
#include "Wire.h"

#include <QScopeGuard>
#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <ctime>
#include <limits>

using namespace Qt::StringLiterals;

// Tests for the fixed-size records, MAC text handling and byte encodings shared by the device and
// cloud code.
class tst_Wire : public QObject
{
    Q_OBJECT
private slots:
    void formatMac_data();
    void formatMac();
    void macToBuf_data();
    void macToBuf();
    void registerValue_data();
    void registerValue();
    void registerRoundTrip();
    void registerEncode_data();
    void registerEncode();
    void shortInputsReadAsZero();
    void bitLists();
    void checksum();
    void utf8Texts();
    void nameRecord();
    void nameGoesBackAsTheDeviceSpelledIt_data();
    void nameGoesBackAsTheDeviceSpelledIt();
    void taskRecord();
    void timeIsLocalWallClock_data();
    void timeIsLocalWallClock();
    void discoveryRecordRoundTrip();
    void accountBufs();
    void unixToDateStr();
};

// normalized always yields six dash-separated groups, upper-cased, padding missing groups with
// empty text: "" gives five dashes and "ab" gives "AB-----".
void tst_Wire::formatMac_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("already formatted") << u"0A-1B-2C-3D-4E-5F"_s << u"0A-1B-2C-3D-4E-5F"_s;
    QTest::newRow("blanks, lower case") << u"0a 1b 2c 3d 4e 5f"_s << u"0A-1B-2C-3D-4E-5F"_s;
    QTest::newRow("compact") << u"0a1b2c3d4e5f"_s << u"0A-1B-2C-3D-4E-5F"_s;
    QTest::newRow("empty") << QString() << u"-----"_s;
    QTest::newRow("short") << u"ab"_s << u"AB-----"_s;
}

void tst_Wire::formatMac()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(MacAddress::normalized(in), out);
    // compact is checked as the normalized form without dashes, lower-cased; remove changes out in
    // place, which is harmless since out is not used afterwards.
    QCOMPARE(MacAddress::compact(in), out.remove(u'-').toLower());
}

// Rows pair a MAC text with the expected six bytes and success flag; where a group fails to parse,
// the bytes read so far stay and the rest are zero, e.g. "EE-ZZ" ends in ee 00.
void tst_Wire::macToBuf_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::newRow("separators") << u"0A-1B-2C-3D-4E-5F"_s << QByteArray::fromHex("0a1b2c3d4e5f") << true;
    QTest::newRow("blanks") << u"FF FF FF FF FF FF"_s << QByteArray::fromHex("ffffffffffff") << true;
    QTest::newRow("mixed, lower case") << u"aa-bb cc-dd ee-ff"_s << QByteArray::fromHex("aabbccddeeff") << true;
    QTest::newRow("too few items") << u"AA-BB"_s << QByteArray(6, '\0') << true;
    QTest::newRow("not hex") << u"AA-BB-CC-DD-EE-ZZ"_s << QByteArray::fromHex("aabbccddee00") << false;
    QTest::newRow("blanks around") << u" AA-BB-CC-DD-EE-FF "_s << QByteArray::fromHex("aabbccddeeff") << true;
    // normalized("5E8A1C") gives "5E-8A-1C---"; the empty groups count as gaps, so parsing fails
    // with all bytes zero.
    QTest::newRow("dialog default, formatted") << MacAddress::normalized(u"5E8A1C"_s) << QByteArray(6, '\0') << false;
    QTest::newRow("two separators in a row") << u"AA--BB-CC-DD-EE"_s << QByteArray(6, '\0') << false;
    QTest::newRow("formatted with a gap") << MacAddress::normalized(u"AA--BB-CC-DD-EE"_s) << QByteArray(6, '\0') << false;
    QTest::newRow("separator at the end") << u"AA-BB-CC-DD-EE-FF-"_s << QByteArray(6, '\0') << false;
    QTest::newRow("separator at the start") << u"-AA-BB-CC-DD-EE-FF"_s << QByteArray(6, '\0') << false;
}

void tst_Wire::macToBuf()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    // The flag starts as the opposite of the expected answer, so the comparison fails if parse
    // never writes it.
    bool converted = !ok;
    const MacBytes mac = MacAddress::parse(text, &converted);
    QCOMPARE(converted, ok);
    // bytesOf views the raw storage of the MacBytes value so it can be compared as a QByteArray.
    QCOMPARE(Wire::bytesOf(mac).toByteArray(), bytes);
}

// A register holds tenths in sign-and-magnitude form: bit 15 is the sign and the low 15 bits the
// magnitude, so 0x8001 reads -0.1 and 253 reads 25.3. 0x8000 is read as +32768 tenths, i.e.
// 3276.8.
void tst_Wire::registerValue_data()
{
    QTest::addColumn<int>("raw");
    QTest::addColumn<float>("value");
    QTest::newRow("zero") << 0x0000 << 0.0f;
    QTest::newRow("largest positive") << 0x7FFF << 3276.7f;
    QTest::newRow("0x8000 reads positive") << 0x8000 << 3276.8f;
    QTest::newRow("smallest negative") << 0x8001 << -0.1f;
    QTest::newRow("25.3") << 253 << 25.3f;
}

void tst_Wire::registerValue()
{
    QFETCH(int, raw);
    QFETCH(float, value);
    QCOMPARE(Wire::decodeRegister(quint16(raw)), value);
}

// Each value has at most one decimal and lies within the range, so decoding its encoding must
// return it exactly.
void tst_Wire::registerRoundTrip()
{
    for (float v : {0.0f, 12.5f, -12.5f, -0.1f, 3276.7f})
        QCOMPARE(Wire::decodeRegister(Wire::encodeRegister(v)), v);
}

// Encoding rounds to the nearest tenth, e.g. 12.36 gives 124 and -12.34 gives 0x8000 + 123. Values
// above the range clamp to 0x8000 and below it to 0xFFFF, and NaN and negative zero both give 0,
// not 0x8000.
void tst_Wire::registerEncode_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("raw");
    QTest::newRow("small negative rounds to 0") << -0.04f << 0x0000;
    QTest::newRow("small positive rounds to 0") << 0.04f << 0x0000;
    QTest::newRow("negative zero") << -0.0f << 0x0000;
    QTest::newRow("half a tenth up") << 0.05f << 0x0001;
    QTest::newRow("half a tenth down") << -0.05f << 0x8001;
    QTest::newRow("nearest, not cut") << 12.36f << 124;
    QTest::newRow("nearest negative") << -12.34f << 0x8000 + 123;
    QTest::newRow("top of the range") << 3276.8f << 0x8000;
    QTest::newRow("above the range") << 3276.86f << 0x8000;
    QTest::newRow("bottom of the range") << -3276.7f << 0xFFFF;
    QTest::newRow("below the range") << -3276.76f << 0xFFFF;
    QTest::newRow("huge positive") << 1e20f << 0x8000;
    QTest::newRow("huge negative") << -1e20f << 0xFFFF;
    QTest::newRow("infinity") << std::numeric_limits<float>::infinity() << 0x8000;
    QTest::newRow("minus infinity") << -std::numeric_limits<float>::infinity() << 0xFFFF;
    QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 0x0000;
}

// Besides the exact word, the sign must survive the trip.
void tst_Wire::registerEncode()
{
    QFETCH(float, value);
    QFETCH(int, raw);
    const quint16 encoded = Wire::encodeRegister(value);
    QCOMPARE(encoded, quint16(raw));
    // Whatever is sent reads back with the same sign (or as 0).
    const float back = Wire::decodeRegister(encoded);
    // The zero case covers NaN and values that round to 0, whose sign bit may differ from the
    // input.
    QVERIFY(back == 0.0f || std::signbit(back) == std::signbit(value));
}

// A search reply is 36 bytes and a task record 11; shorter input must decode as if padded with
// zeros.
void tst_Wire::shortInputsReadAsZero()
{
    // Decoders never read past what they were given, in release builds too.
    const QByteArray reply = QByteArray::fromHex("ff2401") + QByteArray(10, '\x11');
    // The reply is three header bytes plus ten bytes of 0x11, padded to 36 with zeros for
    // comparison.
    SearchReply padded = SearchReply::fromBytes(reply + QByteArray(36 - reply.size(), '\0'));
    QCOMPARE(SearchReply::fromBytes(reply).toBytes(), padded.toBytes());
    QCOMPARE(SearchReply::fromBytes({}).toBytes(), QByteArray(36, '\0'));

    const QByteArray task = QByteArray::fromHex("0483000151");
    // Five given bytes plus six zeros make the 11-byte record.
    QCOMPARE(Wire::decodeTask(task), Wire::decodeTask(task + QByteArray(6, '\0')));
    QCOMPARE(Wire::decodeTask({}), Wire::decodeTask(QByteArray(11, '\0')));

    // Reads at any offset treat bytes outside the array as zero: at offset 1, 0x34 is followed by
    // a missing byte, giving 0x3400, and at offset -1 the missing byte comes first, giving 0x0012.
    const QByteArray two = QByteArray::fromHex("1234");
    QCOMPARE(Wire::readBigEndian16(two, 0), quint16(0x1234));
    QCOMPARE(Wire::readBigEndian16(two, 1), quint16(0x3400));
    QCOMPARE(Wire::readBigEndian16(two, 2), quint16(0));
    QCOMPARE(Wire::readBigEndian16(two, -1), quint16(0x0012));
    // Four bytes are read, of which only two exist, so the value is 0x12340000.
    QCOMPARE(Wire::readBigEndian32(two, 0), quint32(0x12340000));
}

// Bits go least significant first within each byte: 0x05 sets bits 0 and 2, and 0x80 in the second
// byte sets bit 15.
void tst_Wire::bitLists()
{
    const BitList bits = Wire::decodeBits(QByteArray::fromHex("0580"));
    QCOMPARE(bits.size(), 16);
    QCOMPARE(bits.mid(0, 8), (BitList{true, false, true, false, false, false, false, false}));
    QVERIFY(bits.at(15));
    QCOMPARE(Wire::encodeBits(bits), QByteArray::fromHex("0580"));
    // Ten bits fill two bytes, the second one partly: bit 0 gives 0x01 and bit 9 gives 0x02 in the
    // second byte.
    QCOMPARE(Wire::encodeBits({true, false, false, false, false, false, false, false, false, true}),
             QByteArray::fromHex("0102"));
    // Bit 9 is bit 1 of byte 1, which 0x02 sets; bit 8 is bit 0 of that byte, which it leaves
    // clear.
    QVERIFY(Wire::bitIsSet(QByteArray::fromHex("0002"), 9));
    QVERIFY(!Wire::bitIsSet(QByteArray::fromHex("0002"), 8));
    QVERIFY(!Wire::bitIsSet(QByteArray::fromHex("ff"), 8)); // past the end
}

// checksumOf covers the bytes given, and checksumMatches checks the first size bytes of a packet
// whose last byte is the checksum.
void tst_Wire::checksum()
{
    QVERIFY(Wire::checksumMatches(QByteArray(36, '\0'), 36));
    QByteArray packet = QByteArray::fromHex("ff2401");
    packet.append(char(Wire::checksumOf(packet)));
    QVERIFY(Wire::checksumMatches(packet, packet.size()));
    // Index 3 is the appended checksum byte itself, so changing it must break the match.
    packet[3] = char(packet[3] + 1);
    QVERIFY(!Wire::checksumMatches(packet, packet.size()));
    // Only the first n bytes are compared, and comparing none is always a match.
    QVERIFY(Wire::firstBytesEqual("abc", "abd", 2));
    QVERIFY(!Wire::firstBytesEqual("abc", "abd", 3));
    QVERIFY(Wire::firstBytesEqual("", "", 0));
}

// textFromField trims blanks, stops at the first zero, turns invalid UTF-8 into U+FFFD and keeps a
// byte order mark as U+FEFF; fieldFromText trims blanks and tabs before encoding as UTF-8.
void tst_Wire::utf8Texts()
{
    QCOMPARE(Wire::textFromField(QByteArray("  Relay\0\0\0", 10)), u"Relay"_s);
    QCOMPARE(Wire::textFromField(QByteArray()), QString());
    QCOMPARE(Wire::textFromField(QByteArray("\xff" "a", 2)), u"\uFFFDa"_s);
    QCOMPARE(Wire::textFromField(QByteArray("ab\0cd", 5)), u"ab"_s); // a C string's end
    QCOMPARE(Wire::textFromField(QByteArray("\xEF\xBB\xBFx")), u"\uFEFFx"_s);
    QCOMPARE(Wire::fieldFromText(u" 灯 \t"_s), u"灯"_s.toUtf8());
    QCOMPARE(ipv4Text({10, 77, 0, 7}), u"10.77.0.7"_s);
    QCOMPARE(MacAddress::toText({0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f}), u"0A-1B-2C-3D-4E-5F"_s);
}

// A name record is two leading bytes followed by 12 bytes of UTF-8 text, 14 bytes in all.
void tst_Wire::nameRecord()
{
    const ChannelName name{7, 9, u"客厅灯 living room"_s};
    const QByteArray record = Wire::encodeChannelName(name);
    QCOMPARE(record.size(), Wire::ChannelNameSize);
    QCOMPARE(record.left(2), QByteArray::fromHex("0709"));
    // The three Chinese characters take 3 bytes each, so 9 bytes plus " li" fill exactly 12.
    QCOMPARE(record.mid(2), u"客厅灯 li"_s.toUtf8()); // cut to 12 bytes
    QCOMPARE(Wire::decodeChannelName(record).text, u"客厅灯 li"_s);

    // A name is never cut inside a character: the device would show "\uFFFD".
    const QByteArray cut = Wire::encodeChannelName({0, 0, u"ab中文字典"_s}).mid(2);
    QCOMPARE(cut, u"ab中文字"_s.toUtf8() + QByteArray(1, '\0'));
    QCOMPARE(Wire::decodeChannelName(QByteArray(2, '\0') + cut).text, u"ab中文字"_s);
    // Each character here is 3 bytes: 5 bytes hold only the first, 6 hold both, and 2 hold none.
    QCOMPARE(Wire::utf8Prefix(u"中文"_s, 5), u"中"_s.toUtf8());
    QCOMPARE(Wire::utf8Prefix(u"中文"_s, 6), u"中文"_s.toUtf8());
    QCOMPARE(Wire::utf8Prefix(u"中"_s, 2), QByteArray());
    QCOMPARE(Wire::utf8Prefix(u"a\U0001F600"_s, 4), QByteArray("a")); // four-byte character

    // A field of zeros decodes to a null text, so the whole record equals one built with
    // QString().
    const ChannelName empty = Wire::decodeChannelName(QByteArray::fromHex("0102") + QByteArray(12, '\0'));
    QCOMPARE(empty, (ChannelName{1, 2, QString()}));
    // A record shorter than 14 bytes still decodes the text that is there.
    QCOMPARE(Wire::decodeChannelName(QByteArray::fromHex("0102") + "ab").text, u"ab"_s);
}

// A picture change sends the name bytes the device gave; only a name the
// user changed is encoded again (cut at a character boundary).
void tst_Wire::nameGoesBackAsTheDeviceSpelledIt_data()
{
    // Each row gives the field as received, the text typed (null for untouched) and the 12 bytes
    // expected back.
    QTest::addColumn<QByteArray>("field");   // the 12 name bytes the device sent
    QTest::addColumn<QString>("typed");      // null: the name was not touched
    QTest::addColumn<QByteArray>("sent");
    // stray is 3 + 1 + 3 + 1 + 3 + 1 = 12 bytes, with two invalid bytes between the characters.
    const QByteArray lamp = u"灯"_s.toUtf8();
    const QByteArray stray = lamp + "\xFF" + lamp + "\xFF" + lamp + QByteArray(1, '\0');
    QTest::newRow("stray bytes, picture only") << stray << QString() << stray;
    // Typing the same text as the decoded field, U+FFFD included, still sends the original bytes.
    QTest::newRow("stray bytes, same text confirmed")
        << stray << Wire::textFromField(stray) << stray;
    // Five characters take 15 bytes; four take exactly 12, so no padding follows.
    QTest::newRow("stray bytes, renamed") << stray << u"灯灯灯灯灯"_s << (lamp + lamp + lamp + lamp);
    QTest::newRow("clean name, picture only") << Wire::fixedField("Fan", 12) << QString() << Wire::fixedField("Fan", 12);
    QTest::newRow("cut character at the end, picture only")
        << (QByteArray("abcdefghij") + lamp.left(2)) << QString() << (QByteArray("abcdefghij") + lamp.left(2));
    QTest::newRow("renamed, cut at a boundary") << Wire::fixedField("Fan", 12) << u"ab中文字典"_s
                                                << (u"ab中文字"_s.toUtf8() + QByteArray(1, '\0'));
}

// Decodes a record with leading bytes 03 00, changes only the picture index to 9, and optionally
// the text.
void tst_Wire::nameGoesBackAsTheDeviceSpelledIt()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, typed);
    QFETCH(QByteArray, sent);
    ChannelName name = Wire::decodeChannelName(QByteArray::fromHex("0300") + field);
    name.pictureIndex = 9;
    if (!typed.isNull())
        name.text = typed;
    const QByteArray record = Wire::encodeChannelName(name);
    // The picture index is the first byte of the record, as the expected 09 00 shows.
    QCOMPARE(record.left(2), QByteArray::fromHex("0900"));
    QCOMPARE(record.mid(2), sent);
}

// Builds a daily, enabled task with a two-byte command and two week days set.
void tst_Wire::taskRecord()
{
    TimedTask task;
    task.id = 4;
    task.enabled = true;
    task.repeat = TaskRepeat::Daily;
    task.startTime = QDateTime(QDate(2026, 12, 12), QTime(7, 30), QTimeZone::utc());
    task.command = QByteArray::fromHex("0203");
    task.weekDays = {true, false, false, false, false, false, true};

    // The body leaves out the leading id byte, hence one byte less than TaskRecordSize.
    const QByteArray body = Wire::encodeTaskBody(task);
    QCOMPARE(body.size(), Wire::TaskRecordSize - 1);
    QCOMPARE(quint8(body[0]), quint8(0x83));
    // From the sixth body byte on: the command padded with zeros to four bytes, then the week days
    // as a bit mask, where days 0 and 6 give 0x01 | 0x40 = 0x41.
    QCOMPARE(body.mid(5), QByteArray::fromHex("0203000041"));

    TimedTask expected = task;
    // Decoding returns the command at its padded four-byte length.
    expected.command = QByteArray::fromHex("02030000");
    QCOMPARE(Wire::decodeTask(QByteArray(1, char(4)) + body), expected);

    // A loop-style nibble above 4 keeps the previous record's style.
    QByteArray odd = QByteArray(1, char(5)) + body;
    // Overwrites the first body byte with 0x0F, whose loop-style nibble 15 is above 4; the style
    // passed in as the previous one is kept, and enabled reads false from this byte.
    odd[1] = char(0x0F);
    QCOMPARE(Wire::decodeTask(odd, TaskRepeat::Monthly).repeat, TaskRepeat::Monthly);
    QCOMPARE(Wire::decodeTask(odd).enabled, false);
}

void tst_Wire::timeIsLocalWallClock_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("UTC") << QByteArray("UTC");
    QTest::newRow("Berlin") << QByteArray("Europe/Berlin");
    QTest::newRow("New York") << QByteArray("America/New_York");
}

// Runs the same checks under several TZ values; the scope guard restores TZ and calls tzset even
// when a comparison ends the test early.
void tst_Wire::timeIsLocalWallClock()
{
    QFETCH(QByteArray, zone);
    const QByteArray savedZone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    auto restore = qScopeGuard([&] {
        if (hadZone)
            qputenv("TZ", savedZone);
        else
            qunsetenv("TZ");
        tzset();
    });
    qputenv("TZ", zone);
    // tzset makes the C library take up the changed TZ before any time is converted.
    tzset();

    // The wall clock is counted as if it were UTC, whatever the time zone.
    const QDateTime wall(QDate(1970, 1, 2), QTime(0, 0, 1));
    // One day plus one second is 86401, the same in every zone, because wall-clock time is counted
    // as UTC.
    QCOMPARE(Wire::encodeTime(wall), quint32(86401));
    QCOMPARE(Wire::decodeTime(86401).date(), wall.date());
    QCOMPARE(Wire::decodeTime(86401).time(), wall.time());
    // The full 32-bit value reads as unsigned, far after 1970, not as a negative count before it.
    QCOMPARE(Wire::decodeTime(0xFFFFFFFF).date(), QDate(2106, 2, 7)); // unsigned

    // Hours that summer time skips in Europe (last Sunday of March) and in
    // America (second Sunday of March) are ordinary device times.
    const QList<std::pair<QDate, QTime>> skipped{{QDate(2027, 3, 28), QTime(2, 30)},
                                                 {QDate(2027, 3, 14), QTime(2, 30)},
                                                 {QDate(2027, 10, 31), QTime(2, 30)}};
    for (const auto &[date, time] : skipped) {
        // The value is built from UTC, so it names the wall-clock time with no zone shift.
        const quint32 value = quint32(QDateTime(date, time, QTimeZone::utc()).toSecsSinceEpoch());
        const QDateTime decoded = Wire::decodeTime(value);
        QVERIFY(decoded.isValid());
        // The times are compared as text, so only the wall-clock reading counts, not the zone
        // attached to the decoded value.
        QCOMPARE(decoded.toString(u"yyyy-MM-dd HH:mm"_s), QDateTime(date, time, QTimeZone::utc()).toString(u"yyyy-MM-dd HH:mm"_s));
        QCOMPARE(Wire::encodeTime(decoded), value);
    }
}

// Byte i holds i * 7 modulo 256, so each field's value shows its offset: device type 21 is byte 3,
// the IPv4 bytes 35..56 are bytes 5 to 8, name[0] = 133 is byte 19 and the checksum 245 is byte
// 35.
void tst_Wire::discoveryRecordRoundTrip()
{
    QByteArray bytes(36, '\0');
    for (int i = 0; i < 36; ++i)
        bytes[i] = char(i * 7);
    const SearchReply rcd = SearchReply::fromBytes(bytes);
    QCOMPARE(rcd.deviceType, quint8(21));
    QCOMPARE(rcd.ipv4, (IPv4Bytes{35, 42, 49, 56}));
    QCOMPARE(rcd.name[0], quint8(133));
    QCOMPARE(rcd.checksum, quint8(245));
    QCOMPARE(rcd.toBytes(), bytes);
}

// account and password are static 8-byte fields shared by the whole process; account is cleared
// first so the first comparison does not depend on earlier tests.
void tst_Wire::accountBufs()
{
    CloudLogin::account = {};
    // With an empty password, setFields changes neither field.
    CloudLogin::setFields("alice", QByteArray());
    QCOMPARE(CloudLogin::account, CloudLogin::Field{});
    CloudLogin::setFields("averylongname", "pw");
    // A longer name is cut to 8 bytes, and a shorter password is padded with zeros to 8.
    QCOMPARE(Wire::bytesOf(CloudLogin::account).toByteArray(), QByteArray("averylon"));
    QCOMPARE(Wire::bytesOf(CloudLogin::password).toByteArray(), QByteArray("pw\0\0\0\0\0\0", 8));
}

// Takes seconds as text; zero, empty or non-numeric input gives an empty string.
void tst_Wire::unixToDateStr()
{
    QCOMPARE(unixSecondsText(u"86401"_s), u"1970-01-02 00:00:01"_s);
    QCOMPARE(unixSecondsText(QString()), QString());
    QCOMPARE(unixSecondsText(u"0"_s), QString());
    QCOMPARE(unixSecondsText(u"12x"_s), QString());
}

QTEST_APPLESS_MAIN(tst_Wire)
#include "tst_wire.moc"
