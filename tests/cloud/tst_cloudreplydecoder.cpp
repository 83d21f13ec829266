// The reply decoder on its own: members by position, refusals, wrong kinds,
// text escapes and raw UTF-8, list entries; the password digest and the
// address checks that guard what the server hands us.

#include "CloudClient.h"
#include "CloudReplyDecoder.h"

#include <QTest>

#include <initializer_list>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

using Named = std::initializer_list<std::pair<const char *, const QString *>>;

// "name=value" for every non-empty field, so a value in the wrong field shows.
QString dump(Named fields)
{
    // Empty values are dropped, so a field that was never filled and one that was filled with ""
    // render the same. This is why rows that send empty strings do not show those fields.
    QStringList out;
    // Fields are written in the order the overload lists them, which matches the member order of
    // the JSON objects in the expected strings.
    for (const auto &[name, value] : fields) {
        if (!value->isEmpty())
            out << QString::fromLatin1(name) + u'=' + *value;
    }
    return out.join(u' ');
}

// Each label is the wire member name for that position, so an expected string reads like the JSON
// that produced it. A value that lands one slot off shows up under the neighbouring name.
QString dump(const UserProfile &d)
{
    return dump({{"id", &d.id}, {"account", &d.account}, {"nickname", &d.nickname},
                 {"password", &d.password}, {"bind_account", &d.bindAccount},
                 {"last_login_time", &d.lastLoginTime}, {"last_login_ip", &d.lastLoginIP},
                 {"login_count", &d.loginCount}, {"verify", &d.verify}, {"email", &d.email},
                 {"name", &d.name}, {"tel", &d.phone}, {"address", &d.address}, {"remark", &d.remark},
                 {"create_time", &d.createTime}, {"update_time", &d.updateTime},
                 {"status", &d.status}, {"type_id", &d.typeId}, {"admininfo", &d.adminInfo},
                 {"newscount", &d.newsCount}, {"newstime", &d.newsTime},
                 {"feedbackcount", &d.feedbackCount}});
}

// The twelve labels follow the device object's member order. The sixth position is "_type", which
// the "wrong kinds keep their position" row relies on.
QString dump(const AccountDevice &d)
{
    return dump({{"id", &d.id}, {"mac", &d.mac}, {"name", &d.name}, {"pass", &d.password},
                 {"func", &d.func}, {"_type", &d.type}, {"hardver", &d.hardwareVersion},
                 {"softver", &d.firmwareVersion}, {"img", &d.picture}, {"status", &d.status}, {"uid", &d.userId},
                 {"create_time", &d.createTime}});
}

// Six positions: any seventh member in a news entry has nowhere to go, as the "positions past the
// last field" row checks.
QString dump(const NewsItem &d)
{
    return dump({{"id", &d.id}, {"img", &d.picture}, {"status", &d.status}, {"title", &d.title},
                 {"create_time", &d.createTime}, {"weburl", &d.webUrl}});
}

// This overload is chosen when a record's data is a QString, so that part of the result is always
// empty, as in "hello|1|".
QString dump(const QString &) { return {}; }

// Each entry is wrapped in brackets and the entries are joined with no separator. An entry with
// nothing filled still prints "[]", and an empty list prints nothing.
template <typename TData>
QString dump(const QList<TData> &list)
{
    QStringList out;
    for (const TData &entry : list)
        out << u'[' + dump(entry) + u']';
    return out.join(QString());
}

// Decodes `body` as the record of `kind` and writes "status|info|data".
bool decodeAs(const QString &kind, const QByteArray &body, QString &result)
{
    // The generic lambda takes a fresh default record by value for each kind. It writes the result
    // even when decoding fails, so failure rows compare whatever the record holds afterwards, and
    // those rows expect "0||".
    auto run = [&](auto record) {
        const bool ok = Cloud::decodeReply(body, record);
        result = record.status + u'|' + record.info + u'|' + dump(record.data);
        return ok;
    };
    // Any kind other than info, user or news falls through to the device list; the rows use
    // "devs".
    if (kind == u"info")
        return run(StatusReply());
    if (kind == u"user")
        return run(LoginReply());
    if (kind == u"news")
        return run(NewsListReply());
    return run(DeviceListReply());
}

} // namespace

// Each slot ending in _data builds a table of named rows, and QTest runs the matching slot without
// that suffix once for each row, fetching the columns by name.
class tst_CloudReplyDecoder : public QObject {
    Q_OBJECT
private slots:
    void decode_data();
    void decode();
    void passwordDigest_data();
    void passwordDigest();
    void addresses_data();
    void addresses();
};

// The decoder is expected to assign members by their position in each object, never by key. For
// example, {"a":"1","b":"x","c":[{"z":"1","y":"m"}]} read as a device list fills status=1, info=x
// and one entry with id=1 and mac=m.
void tst_CloudReplyDecoder::decode_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("result");

    QTest::newRow("device list") << u"devs"_s
        << R"({"status":"1","info":"ok","data":[{"id":"1","mac":"025456000001","name":"Hall","pass":"pw",
              "func":"f","_type":"3","hardver":"h","softver":"s","img":"http://h/a.jpg","status":"1",
              "uid":"9","create_time":"1700000000"}]})"_ba
        << true
        << u"1|ok|[id=1 mac=025456000001 name=Hall pass=pw func=f _type=3 hardver=h softver=s "
           u"img=http://h/a.jpg status=1 uid=9 create_time=1700000000]"_s;
    QTest::newRow("keys are never looked at")
        << u"devs"_s << R"({"a":"1","b":"x","c":[{"z":"1","y":"m"}]})"_ba << true << u"1|x|[id=1 mac=m]"_s;
    // The first member fills status and the second fills info whatever their keys, so the expected
    // result is "hello|1|".
    QTest::newRow("members out of order") << u"info"_s << R"({"info":"hello","status":"1"})"_ba << true
                                          << u"hello|1|"_s;
    // A number where status belongs is expected to leave status reading 0, and the device entry
    // that follows is then not kept.
    QTest::newRow("status a number") << u"devs"_s << R"({"status":1,"info":"x","data":[{"id":"1"}]})"_ba
                                     << true << u"0|x|"_s;
    // Status "0" is expected to discard data even though the data object is well formed.
    QTest::newRow("refusal carrying data")
        << u"user"_s << R"({"status":"0","info":"denied","data":{"id":"5","account":"bob"}})"_ba << true
        << u"0|denied|"_s;
    // By position, the data object sits in the status slot, "0" becomes info and "no" sits in the
    // data slot, so the result is "0|0|".
    QTest::newRow("refusal with data before its status")
        << u"user"_s << R"({"data":{"id":"5"},"status":"0","info":"no"})"_ba << true << u"0|0|"_s;
    // Only status "0" drops data. Here "2" keeps it, and the empty info leaves the middle part
    // blank.
    QTest::newRow("status 2 is not a refusal")
        << u"user"_s << R"({"status":"2","info":"","data":{"id":"5","account":"bob"}})"_ba << true
        << u"2||id=5 account=bob"_s;
    // Each member of the wrong kind (number, null, object) leaves its own field empty but still
    // uses up its position, so "3" still reaches _type.
    QTest::newRow("wrong kinds keep their position")
        << u"devs"_s << R"({"status":"1","info":"","data":[{"id":"7","mac":12,"name":"N","pass":null,
              "func":{"x":"1"},"_type":"3"}]})"_ba
        << true << u"1||[id=7 name=N _type=3]"_s;
    // Members past the last field ("extra") are ignored. Fields sent as "" vanish from the
    // expected dump.
    QTest::newRow("user fields by position")
        << u"user"_s << R"({"status":"1","info":"hi","data":{"id":"5","account":"bob","nickname":"B",
              "password":"","bind_account":"","last_login_time":"1700000000","last_login_ip":"10.0.0.1",
              "login_count":"3","verify":"","email":"b@x","name":"Bob","tel":"1","address":"A","remark":"R",
              "create_time":"","update_time":"","status":"1","type_id":"","admininfo":"","newscount":"",
              "newstime":"","feedbackcount":"2","extra":"ignored"}})"_ba
        << true
        << u"1|hi|id=5 account=bob nickname=B last_login_time=1700000000 last_login_ip=10.0.0.1 "
           u"login_count=3 email=b@x name=Bob tel=1 address=A remark=R status=1 feedbackcount=2"_s;
    QTest::newRow("positions past the last field ignored")
        << u"news"_s << R"({"status":"1","info":"","data":[{"a":"1","b":"i","c":"s","d":"t","e":"c","f":"w","g":"x"}]})"_ba
        << true << u"1||[id=1 img=i status=s title=t create_time=c weburl=w]"_s;
    // An array where a single record expects an object is skipped, and the status and info already
    // read are kept.
    QTest::newRow("array member of a single record skipped")
        << u"user"_s << R"({"status":"1","info":"","data":[{"id":"5"}]})"_ba << true << u"1||"_s;
    QTest::newRow("object member of a list record skipped")
        << u"devs"_s << R"({"status":"1","info":"","data":{"id":"5"}})"_ba << true << u"1||"_s;
    // Elements that are not objects still count as entries, each rendering as "[]".
    QTest::newRow("array elements that are not objects")
        << u"devs"_s << R"({"status":"1","info":"","data":[{"id":"1"},5,"x",null,{"id":"2"}]})"_ba << true
        << u"1||[id=1][][][][id=2]"_s;
    QTest::newRow("empty list") << u"devs"_s << R"({"status":"1","info":"","data":[]})"_ba << true << u"1||"_s;
    QTest::newRow("escapes") << u"info"_s << R"({"status":"1","info":"\u4e2d\u6587 \ud83d\ude00"})"_ba << true
                             << u"1|中文 😀|"_s;
    QTest::newRow("raw UTF-8") << u"info"_s << R"({"status":"1","info":"中文 Grüße"})"_ba << true
                               << u"1|中文 Grüße|"_s;
    QTest::newRow("quote and backslash")
        << u"info"_s << R"({"status":"1","info":"say \"hi\" a\\b\/c\n"})"_ba << true
        << u"1|say \"hi\" a\\b/c\n|"_s;
    // Two hundred thousand nested arrays are expected to decode successfully. The outermost
    // array's only element is itself an array, so it counts as one empty entry.
    QTest::newRow("deep nesting") << u"devs"_s
        << R"({"status":"1","info":"","data":)"_ba + QByteArray(200000, '[') + QByteArray(200000, ']') + '}'
        << true << u"1||[]"_s;
    // Every row from here on expects decoding to fail: a top level that is not an object, a
    // cut-off body, text after the object, no bytes at all, or a byte that is not valid UTF-8.
    QTest::newRow("top level array") << u"devs"_s << R"([{"status":"1"}])"_ba << false << u"0||"_s;
    QTest::newRow("top level string") << u"info"_s << R"("1")"_ba << false << u"0||"_s;
    QTest::newRow("malformed") << u"devs"_s << R"({"status":"1","info":)"_ba << false << u"0||"_s;
    QTest::newRow("trailing junk") << u"info"_s << R"({"status":"1"} x)"_ba << false << u"0||"_s;
    QTest::newRow("empty body") << u"info"_s << QByteArray() << false << u"0||"_s;
    QTest::newRow("invalid UTF-8") << u"info"_s << "{\"status\":\"1\",\"info\":\"\xff\"}"_ba << false
                                   << u"0||"_s;
}

// Both the return value and the rendered record must match, so a failure that still fills fields
// is caught.
void tst_CloudReplyDecoder::decode()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QString, result);
    QString decoded;
    QCOMPARE(decodeAs(kind, body, decoded), ok);
    QCOMPARE(decoded, result);
}

// The rows expect each non-ASCII character to become one '?' before digesting. That is why "aäb"
// and "a😀b" share a digest even though the emoji takes two UTF-16 units.
void tst_CloudReplyDecoder::passwordDigest_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("digest");
    QTest::newRow("ascii") << u"pw12"_s << u"75536a4fcef42df4aaa464950ef957d2"_s;
    QTest::newRow("non-ascii as ?") << u"aäb"_s << u"0166d849f21a9d699d896ea2a79a375f"_s;
    QTest::newRow("one ? per character") << u"a😀b"_s << u"0166d849f21a9d699d896ea2a79a375f"_s;
    QTest::newRow("chinese") << u"中"_s << u"d1457b72c3fb323a2671125aef3eab5d"_s;
}

void tst_CloudReplyDecoder::passwordDigest()
{
    QFETCH(QString, password);
    QFETCH(QString, digest);
    QCOMPARE(Cloud::passwordDigest(password), digest);
}

// Expected rules: a web address needs an http or https scheme, in any case, and a host. A picture
// address must also be a web address whose path, not its query, ends in .jpg or .jpeg, in any
// case.
void tst_CloudReplyDecoder::addresses_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("web");
    QTest::addColumn<bool>("picture");
    QTest::newRow("http jpg") << u"http://h/a/b.jpg"_s << true << true;
    QTest::newRow("https JPG") << u"https://h:8443/b.JPG"_s << true << true;
    QTest::newRow("jpeg with query") << u"http://h/b.jpeg?v=2"_s << true << true;
    QTest::newRow("png") << u"http://h/b.png"_s << true << false;
    QTest::newRow("jpg only in the query") << u"http://h/b.php?f=x.jpg"_s << true << false;
    QTest::newRow("page") << u"https://h/index.php/news/1"_s << true << false;
    // A blank inside the path is expected to be accepted by both checks.
    QTest::newRow("blank in the path") << u"http://h/a b.jpg"_s << true << true;
    QTest::newRow("upper-case scheme") << u"HTTP://h/b.jpg"_s << true << true;
    QTest::newRow("file") << u"file:///etc/passwd.jpg"_s << false << false;
    QTest::newRow("javascript") << u"javascript:alert(1)"_s << false << false;
    QTest::newRow("ftp") << u"ftp://h/b.jpg"_s << false << false;
    QTest::newRow("no host") << u"http:///b.jpg"_s << false << false;
    QTest::newRow("relative") << u"/b.jpg"_s << false << false;
    QTest::newRow("empty") << QString() << false << false;
}

// Both checks run on the same input, so every row states the outcome of each.
void tst_CloudReplyDecoder::addresses()
{
    QFETCH(QString, url);
    QFETCH(bool, web);
    QFETCH(bool, picture);
    QCOMPARE(Cloud::isWebAddress(url), web);
    QCOMPARE(Cloud::isPictureAddress(url), picture);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(tst_CloudReplyDecoder)
#include "tst_cloudreplydecoder.moc"
