// Router join against a fake device on 127.0.0.1: the list request and its
// reply in the SSID box, the join request with the raw SSID bytes, and the
// join results as messages.
#include "FakeDialogs.h"
#include "Framing.h"
#include "Language.h"
#include "NetTestUtil.h"
#include "RouterJoin.h"
#include "SearchReply.h"

#include <QComboBox>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

using namespace Qt::StringLiterals;

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// An access point entry: SSID, an unused byte, the signal in percent, CR LF.
QByteArray entry(const QByteArray &ssid, int signal)
{
    return ssid + '\0' + char(signal) + "\r\n";
}

// The payload starts with 81 00, then holds one entry per SSID with signals 90, 89, 88 and so on
// in list order. The 30th entry therefore shows 61%. Framing::packRouter wraps the whole payload.
QByteArray listReply(const QList<QByteArray> &ssids)
{
    QByteArray payload = hex("8100");
    int signal = 90;
    for (const QByteArray &ssid : ssids)
        payload += entry(ssid, signal--);
    return Framing::packRouter(payload);
}

} // namespace

// init builds fresh widgets, fake dialogs, a loopback device socket and a RouterJoin for every
// test. cleanup destroys the router first.
class tst_RouterJoin : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void frames();
    void searchListsAccessPoints();
    void listIsCappedAt30();
    void listTexts_data();
    void listTexts();
    void joinSendsRawSsidBytes();
    void joinTypedSsidWithEmptyPassword();
    void joinResults_data();
    void joinResults();
    void searchButtonComesBackWithoutReply();

private:
    // Must run before reply(), because it records the sender address and port that reply() answers
    // to. If nothing is pending, it waits up to 2 s.
    QByteArray nextRequest();
    void reply(const QByteArray &datagram);

    std::unique_ptr<FakeDialogs> fake;
    std::unique_ptr<QUdpSocket> device;
    std::unique_ptr<QComboBox> ssidBox;
    std::unique_ptr<QLineEdit> passwordBox;
    std::unique_ptr<QPushButton> searchButton;
    std::unique_ptr<RouterJoin> router;
    // Set by nextRequest. Both stay empty or 0 until the first request is read.
    QHostAddress clientAddress;
    quint16 clientPort = 0;
};

void tst_RouterJoin::init()
{
    Language::init();
    // English is selected so that the expected message texts match.
    Language::select(Language::English);
    fake = std::make_unique<FakeDialogs>();
    device = std::make_unique<QUdpSocket>();
    QVERIFY(device->bind(QHostAddress::LocalHost, 0));
    ssidBox = std::make_unique<QComboBox>();
    passwordBox = std::make_unique<QLineEdit>();
    searchButton = std::make_unique<QPushButton>();
    // The third field is the device socket's port, where nextRequest reads the requests. The first
    // field is a free port found at run time.
    const RouterEndpoint endpoint{freeUdpPort(), u"127.0.0.1"_s, device->localPort()};
    router = std::make_unique<RouterJoin>(ssidBox.get(), passwordBox.get(), searchButton.get(), endpoint);
    QVERIFY(router->isOpen());
}

void tst_RouterJoin::cleanup()
{
    router.reset();
    // The router is destroyed before the fake dialogs. The widgets it was given stay alive until
    // init replaces them, after the old router is already gone.
    fake.reset();
}

QByteArray tst_RouterJoin::nextRequest()
{
    if (!device->hasPendingDatagrams())
        device->waitForReadyRead(2000);
    const QNetworkDatagram datagram = device->receiveDatagram();
    clientAddress = datagram.senderAddress();
    clientPort = quint16(datagram.senderPort());
    return datagram.data();
}

void tst_RouterJoin::reply(const QByteArray &datagram)
{
    device->writeDatagram(datagram, clientAddress, clientPort);
}

void tst_RouterJoin::frames()
{
    // The last byte is the checksum: 87 passes, while 86 in the last line of this test rejects the
    // whole frame.
    const RouterDatagram re = RouterJoin::parseDatagram(hex("ff0003820101" "87"));
    QVERIFY(re.valid);
    QCOMPARE(re.command, quint8(0x82));
    QCOMPARE(re.payload, hex("0101"));
    QVERIFY(!RouterJoin::parseDatagram(hex("ff0003820101" "86")).valid);
}

void tst_RouterJoin::searchListsAccessPoints()
{
    router->search();
    // Sending the list request disables the search button and leaves only the manual-input entry
    // at index 0.
    QCOMPARE(nextRequest(), hex("ff00010102"));
    QVERIFY(!searchButton->isEnabled());
    QCOMPARE(ssidBox->count(), 1);
    QCOMPARE(ssidBox->itemText(0), u"Manual input..."_s);

    reply(listReply({"Home", "Office 5G", "  Lab  "}));
    QTRY_COMPARE(ssidBox->count(), 4);
    // Each entry shows the SSID with surrounding spaces trimmed ("  Lab  " becomes "Lab"), then
    // three spaces and the signal.
    QCOMPARE(ssidBox->itemText(1), u"Home   [90%]"_s);
    QCOMPARE(ssidBox->itemText(2), u"Office 5G   [89%]"_s);
    QCOMPARE(ssidBox->itemText(3), u"Lab   [88%]"_s);
    QVERIFY(searchButton->isEnabled());
    QCOMPARE(fake->messages(), QStringList{u"Search finished, please select or enter a SSID name."_s});

    // A second answer replaces the list, so entries and stored SSIDs stay paired.
    reply(listReply({"Other"}));
    QTRY_COMPARE(ssidBox->count(), 2);
    QCOMPARE(ssidBox->itemText(1), u"Other   [90%]"_s);
    // Each answer shows its own finished message.
    QCOMPARE(fake->messages().size(), 2);
}

void tst_RouterJoin::listIsCappedAt30()
{
    router->search();
    nextRequest();
    QList<QByteArray> ssids;
    for (int i = 0; i < 35; ++i)
        ssids << "AP" + QByteArray::number(i);
    reply(listReply(ssids));
    // 35 entries arrive, but only the first MaxAccessPoints are listed. Index 30 is AP29 with 90 −
    // 29 = 61%, and AP30 to AP34 are dropped.
    QTRY_COMPARE(ssidBox->count(), 1 + RouterJoin::MaxAccessPoints);
    QCOMPARE(ssidBox->itemText(30), u"AP29   [61%]"_s);
    QCOMPARE(fake->messages(), QStringList{u"Search finished, please select or enter a SSID name."_s});
}

void tst_RouterJoin::listTexts_data()
{
    // These lists are bare entries, with no frame and no leading 81 00, parsed from offset 0.
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QByteArray>("firstSsid"); // the bytes a join sends back
    QTest::newRow("plain") << QByteArray("Lab\x01\x52\r\n") << QStringList{u"Lab   [82%]"_s} << QByteArray("Lab");
    // Any station on the LAN names its network: placeholders in it are text.
    QTest::newRow("placeholders in the ssid")
        << QByteArray("%1%2 %0\x00\x32\r\n%9x\x00\x05\r\n", 18) << QStringList{u"%1%2 %0   [50%]"_s, u"%9x   [5%]"_s}
        << QByteArray("%1%2 %0");
    // Found by fuzzing: shown up to the zero byte, as every device text is.
    QTest::newRow("zero byte in the ssid") << QByteArray("\x8a\xdf\x00\x30\x25\x30\x01\x50\r\n", 10)
                                           << QStringList{u"\uFFFD\uFFFD   [80%]"_s}
                                           << QByteArray("\x8a\xdf\x00\x30\x25\x30", 6);
}

void tst_RouterJoin::listTexts()
{
    QFETCH(QByteArray, list);
    const QList<RouterJoin::AccessPoint> entries = RouterJoin::parseAccessPoints(list, 0);
    QStringList texts;
    for (const RouterJoin::AccessPoint &entry : entries)
        texts << entry.text;
    QTEST(texts, "texts");
    // value(0) gives a default entry when nothing was parsed. An empty result then fails on an
    // empty SSID instead of crashing.
    QTEST(entries.value(0).ssid, "firstSsid");
}

void tst_RouterJoin::joinSendsRawSsidBytes()
{
    router->search();
    nextRequest();
    const QByteArray rawSsid("Caf\xe9\xff", 5); // not UTF-8
    reply(listReply({"Home", rawSsid}));
    QTRY_COMPARE(ssidBox->count(), 3);
    // The shown text loses information: U+FFFD replaces the bytes that are not UTF-8.
    QVERIFY(ssidBox->itemText(2).contains(QChar(0xFFFD)));
    QCOMPARE(fake->messages().size(), 1);

    ssidBox->setCurrentIndex(2);
    // Choosing a listed entry makes the box read-only. Choosing index 0 makes it editable again,
    // with empty text.
    QVERIFY(!ssidBox->isEditable());
    passwordBox->setText(u"secret"_s);
    router->join();
    // The join frame carries 02 00, the stored SSID bytes unchanged, CR LF, and then the password.
    QCOMPARE(nextRequest(), Framing::packRouter(hex("0200") + rawSsid + "\r\nsecret"));

    ssidBox->setCurrentIndex(0); // back to typing
    QVERIFY(ssidBox->isEditable());
    QCOMPARE(ssidBox->currentText(), QString());
}

void tst_RouterJoin::joinTypedSsidWithEmptyPassword()
{
    router->search();
    nextRequest();
    ssidBox->setEditText(u"Typed Net"_s);
    router->join();
    // With an empty password, the frame ends at the CR LF after the typed SSID.
    QCOMPARE(nextRequest(), Framing::packRouter(hex("0200") + "Typed Net\r\n"));
}

void tst_RouterJoin::joinResults_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QStringList>("messages");
    // Command 82 with exactly two data bytes maps 00 01, 01 00 and 01 01 to the three messages.
    // Any other length, value pair or command, or a bad checksum, stays silent.
    QTest::newRow("not found") << Framing::packRouter(hex("820001")) << QStringList{u"SSID not exist!"_s};
    QTest::newRow("wrong password") << Framing::packRouter(hex("820100")) << QStringList{u"SSID password error!"_s};
    QTest::newRow("joined") << Framing::packRouter(hex("820101")) << QStringList{u"Add SSID success!"_s};
    QTest::newRow("three data bytes") << Framing::packRouter(hex("82010100")) << QStringList{};
    QTest::newRow("unexpected values") << Framing::packRouter(hex("820201")) << QStringList{};
    QTest::newRow("unknown command") << Framing::packRouter(hex("830101")) << QStringList{};
    QTest::newRow("bad checksum") << hex("ff000382010186") << QStringList{};
}

void tst_RouterJoin::joinResults()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QStringList, messages);
    // join() runs here without a prior search.
    router->join();
    nextRequest();
    reply(datagram);
    // The marker follows the row's datagram. Once the marker's message appears, the row's datagram
    // has been handled too, so silent rows are checked without a fixed sleep.
    reply(Framing::packRouter(hex("820101"))); // a marker that always speaks
    QTRY_COMPARE(fake->messages().size(), messages.size() + 1);
    // Only the messages before the marker's are compared against the row.
    QCOMPARE(fake->messages().mid(0, messages.size()), messages);
}

void tst_RouterJoin::searchButtonComesBackWithoutReply()
{
    router->search();
    QVERIFY(!searchButton->isEnabled());
    // With no reply, the button comes back after the search timeout. The extra second is slack.
    QTRY_VERIFY_WITH_TIMEOUT(searchButton->isEnabled(), int(SearchTimeoutMs) + 1000);
    QVERIFY(fake->messages().isEmpty());
}

// Because the test uses widgets, QTEST_MAIN runs it with a widget application.
QTEST_MAIN(tst_RouterJoin)
#include "tst_routerjoin.moc"
