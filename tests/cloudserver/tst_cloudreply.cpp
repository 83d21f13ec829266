// The API's JSON bodies are written directly into the reply: byte for byte
// what a general JSON library writes for the same members (compact, every
// character outside ASCII as a \u escape), and read back intact.

#include "CloudReply.h"

#include <QTest>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

class tst_CloudReply : public QObject
{
    Q_OBJECT
private slots:
    void sameBytesAsJsonLibrary_data();
    void sameBytesAsJsonLibrary();
    void listOfRecords();
};

namespace {

QByteArray libraryDump(const Json &json)
{
    return QByteArray::fromStdString(json.dump(-1, ' ', true));
}

} // namespace

void tst_CloudReply::sameBytesAsJsonLibrary_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("plain") << QStringLiteral("login success");
    QTest::newRow("quote, backslash, slash") << QStringLiteral(R"(say "hi" \ to /img/a.jpg)");
    QTest::newRow("named control escapes") << QStringLiteral("a\bb\tc\nd\fe\rf");
    QTest::newRow("other controls") << QString::fromUtf16(u"\x0001\x001f\x000b end");
    QTest::newRow("nul") << QString(QChar(0)) + QStringLiteral("after");
    QTest::newRow("delete and latin-1") << QStringLiteral("\x7f caf\u00e9 \u00ff");
    QTest::newRow("cjk") << QStringLiteral("\u8bbe\u5907");
    QTest::newRow("beyond the BMP") << QStringLiteral("\U0001F600 and \U00010000");
    QTest::newRow("lone high surrogate") << QString::fromUtf16(u"a\xd800" "b");
    QTest::newRow("lone low surrogate at the end") << QString::fromUtf16(u"a\xdc00");
    QTest::newRow("reversed pair") << QString::fromUtf16(u"\xdc00\xd800");
}

void tst_CloudReply::sameBytesAsJsonLibrary()
{
    QFETCH(QString, text);
    // Both sides start from the same UTF-8 text, so whatever QString does to a lone surrogate
    // during conversion reaches the library and CloudReply alike.
    const std::string utf8 = text.toStdString();

    Json refusal = Json::object();
    refusal["status"] = "0";
    refusal["info"] = utf8;
    QCOMPARE(CloudReply::refuse(text), libraryDump(refusal));

    Json record = Json::object();
    record["status"] = "1";
    record["info"] = "ok";
    record["data"] = Json::object({{"id", "7"}, {utf8, utf8}});
    // text serves as a member name as well as a value, so the escaping of names is checked too.
    const QByteArray written = CloudReply::withRecord(QStringLiteral("ok"), {{QStringLiteral("id"), QStringLiteral("7")}, {text, text}});
    QCOMPARE(written, libraryDump(record));
    // What a client reads back is the text as sent (a lone surrogate cannot travel).
    QCOMPARE(QString::fromStdString(Json::parse(written.toStdString())["data"][utf8].get<std::string>()),
             QString::fromStdString(utf8));
}

void tst_CloudReply::listOfRecords()
{
    const CloudRecord first{{QStringLiteral("mac"), QStringLiteral("02aa00000001")}, {QStringLiteral("name"), QStringLiteral("K\u00fcche")}};
    const CloudRecord second{{QStringLiteral("mac"), QStringLiteral("02aa00000002")}, {QStringLiteral("name"), QString()}};
    QCOMPARE(CloudReply::withList(QStringLiteral("success"), {}), R"({"status":"1","info":"success","data":[]})");
    QCOMPARE(CloudReply::withList(QStringLiteral("success"), {first, second}),
             R"({"status":"1","info":"success","data":[{"mac":"02aa00000001","name":"K\u00fcche"},)"
             R"({"mac":"02aa00000002","name":""}]})");
    QCOMPARE(CloudReply::withRecord(QStringLiteral("ok"), {}), R"({"status":"1","info":"ok","data":{}})");
    QCOMPARE(CloudReply::ok(QStringLiteral("edit success")), R"({"status":"1","info":"edit success"})");
}

QTEST_GUILESS_MAIN(tst_CloudReply)
#include "tst_cloudreply.moc"
