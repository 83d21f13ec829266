// The English-to-Chinese table, Language::lookup, and the translators that make the
// windows follow the language.
#include "Language.h"

#include <QCoreApplication>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Counts the LanguageChange events the application receives.
class LanguageChangeCounter : public QObject
{
public:
    // Number of LanguageChange events seen since the test last set it back to 0; the test resets
    // it between checks so each check counts only the events caused by one select().
    int count = 0;

protected:
    // Only events addressed to the application object itself are counted, so the same change
    // delivered to other objects does not raise the total.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == qApp && event->type() == QEvent::LanguageChange)
            ++count;
        // Returning false lets the event go on to its target; the filter only observes.
        return false;
    }
};

} // namespace

class tst_Language : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void tableShape();
    void tellingRows_data();
    void tellingRows();
    void langTrans_data();
    void langTrans();
    void windowsTranslateInAnyContext();
    void switchingBackAndForth();
    void qtDialogButtonsFollow();
};

// Runs once before the first test; every later test calls select, lookup or translate and relies
// on this having been done.
void tst_Language::initTestCase()
{
    Language::init();
}

// Runs after each test function and after each data row, replacing whatever language that test
// selected with an empty name before the next one starts.
void tst_Language::cleanup()
{
    Language::select(QString());
}

// Checks the shape of the whole table: at least BaseCount rows, exactly one English key repeated,
// no '=' on either side, and no row without Chinese.
void tst_Language::tableShape()
{
    // The base table is 225 assignments ending with "GetDevTime"; the texts
    // added after it are new keys.
    constexpr int BaseCount = 225;
    const QList<Language::Entry> &table = Language::tableEntries();
    QVERIFY(table.size() >= BaseCount);
    QSet<QString> keys;
    QStringList repeated;
    // A key already in the set is recorded before it is inserted again, so a key that appears
    // three times would be listed twice and the comparison below would fail.
    for (const Language::Entry &e : table) {
        if (keys.contains(e.english))
            repeated << e.english;
        keys.insert(e.english);
        // The English key is passed as the failure message, so a failing row is named in the
        // output.
        QVERIFY2(!e.english.contains(u'=') && !e.chinese.contains(u'='), qPrintable(e.english));
        QVERIFY2(!e.chinese.isEmpty(), qPrintable(e.english));
    }
    // With exactly one duplicate the set holds one fewer key than the table: 230 rows would give
    // 229 distinct keys.
    QCOMPARE(keys.size(), table.size() - 1);
    QCOMPARE(repeated, QStringList{u"The activation code error!"_s});
    QCOMPARE(table.first().english, u"Tavorin"_s);
    // Index BaseCount - 1 is 224, the last of the 225 base rows; everything after it is an added
    // key.
    QCOMPARE(table.at(BaseCount - 1).english, u"GetDevTime"_s);

    // Every key gets Chinese; only the product name and "PWM" stay as they are.
    QStringList unchanged;
    for (const Language::Entry &e : table) {
        if (e.english == e.chinese)
            unchanged << e.english;
    }
    QCOMPARE(unchanged, (QStringList{u"Tavorin"_s, u"PWM"_s}));
}

// Several values keep a blank between their characters, two keys (" SU", " SA") start with a
// blank, and "MAC:" and "Device MAC:" share one value; each row pins the exact string.
void tst_Language::tellingRows_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    const QList<std::pair<QString, QString>> rows{
        {u"Tavorin"_s, u"Tavorin"_s},
        {u"Device"_s, u"设 备"_s},
        {u"OK"_s, u"确 定"_s},
        {u"Cancel"_s, u"取 消"_s},
        {u"Control"_s, u"控 制"_s},
        {u" SU"_s, u" 日"_s},
        {u" SA"_s, u" 六"_s},
        {u"English"_s, u"中文"_s},
        {u"MAC:"_s, u"设备MAC："_s},
        {u"Device MAC:"_s, u"设备MAC："_s},
        {u"PWM"_s, u"PWM"_s},
        {u"No validation"_s, u"验证中..."_s},
        {u"Device Online"_s, u"设备在线"_s},
        {u"SSID not exist!"_s, u"WIFI热点不存在！"_s},
        {u"1901 search port is occupied!"_s, u"1901搜索端口被占用"_s},
        {u"Manual input..."_s, u"手动输入"_s},
        {u"Add SSID success!"_s, u"加入WIFI热点成功！您将在已加入的热点中搜索和控制设备！"_s},
        {u"wrong device pass!"_s, u"激活失败！"_s},
        {u"Please login first!"_s, u"登录账户即可远程控制！"_s},
        {u"Change PWM frequency (715~65535)"_s, u"修改PWM占空比 (715~65535)"_s},
        {u"Input error:\rInput and output sum can not greater than 24;PWM number can not greater than 2."_s,
         u"输入错误:\r输入和输出总数不能大于24;PWM数不能大于2."_s},
        {u"Infrared"_s, u"红外"_s},
        {u"Infrared studying ..."_s, u"红外学习中..."_s},
        {u"A single learning"_s, u"单键学习"_s},
        {u"Double learning"_s, u"双键组合学习"_s},
        {u"Three learning"_s, u"三键组合学习"_s},
        {u"Start mode"_s, u"设为启动状态"_s},
        {u"Everyday"_s, u"每天"_s},
        {u"Once"_s, u"单次"_s},
        {u"Weekdays"_s, u"工作日"_s},
        {u"Weekends"_s, u"休息日"_s},
        {u"Custom"_s, u"自定义"_s},
        {u"Failed to save the picture!"_s, u"保存图片失败！"_s},
    };
    // Each row is named after its own English key.
    for (const auto &[key, value] : rows)
        QTest::newRow(qPrintable(key)) << key << value;
}

void tst_Language::tellingRows()
{
    QFETCH(QString, key);
    Language::select(Language::Chinese);
    QTEST(Language::lookup(key), "value");
}

// lookup and what is shown differ: under Chinese, lookup gives an empty string for a text that is
// not a key, while translate and QCoreApplication::translate fall back to the text itself.
void tst_Language::langTrans_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trans"); // Language::lookup
    QTest::addColumn<QString>("shown"); // what a window or message box shows

    QTest::newRow("cn key") << Language::Chinese << u"Device Online"_s << u"设备在线"_s << u"设备在线"_s;
    // Matching is case-sensitive: only the exact key spelling finds the Chinese.
    QTest::newRow("cn other case") << Language::Chinese << u"device online"_s << QString() << u"device online"_s;
    QTest::newRow("cn not a key") << Language::Chinese << u"Hello"_s << QString() << u"Hello"_s;
    // " SU" is a key but "SU" is not, so no blanks are trimmed before the lookup.
    QTest::newRow("cn key without its blank") << Language::Chinese << u"SU"_s << QString() << u"SU"_s;
    QTest::newRow("cn empty") << Language::Chinese << QString() << QString() << QString();
    QTest::newRow("en key") << Language::English << u"Device Online"_s << u"Device Online"_s << u"Device Online"_s;
    QTest::newRow("en not a key") << Language::English << u"Hello"_s << u"Hello"_s << u"Hello"_s;
    // An unregistered name is still reported by current(), and every text passes through
    // unchanged.
    QTest::newRow("unregistered") << u"fr"_s << u"Device Online"_s << u"Device Online"_s
                                  << u"Device Online"_s;
}

// The same text goes through three paths: the table lookup, Language::translate, and the
// application-wide translators under an arbitrary context.
void tst_Language::langTrans()
{
    QFETCH(QString, lang);
    QFETCH(QString, text);
    Language::select(lang);
    QCOMPARE(Language::current(), lang);
    QTEST(Language::lookup(text), "trans");
    QTEST(Language::translate(text), "shown");
    // QCoreApplication::translate takes its source as a char pointer, so the text is passed as
    // UTF-8 bytes; the empty row passes an empty string.
    QTEST(QCoreApplication::translate("AnyWindow", text.toUtf8().constData()), "shown");
}

// The context is ignored, an empty one included, and a disambiguation argument does not stop the
// table from answering.
void tst_Language::windowsTranslateInAnyContext()
{
    Language::select(Language::Chinese);
    for (const char *context : {"MainWindow", "QMessageBox", ""})
        QCOMPARE(QCoreApplication::translate(context, "SSID not exist!"), u"WIFI热点不存在！"_s);
    QCOMPARE(QCoreApplication::translate("X", "Re Login", "disambiguation"), u"重新登录"_s);
}

void tst_Language::switchingBackAndForth()
{
    LanguageChangeCounter counter;
    qApp->installEventFilter(&counter);
    Language::select(Language::Chinese);
    const QString chinese = QCoreApplication::translate("W", "Lock screen");
    // The LanguageChange event may arrive later, so QTRY_VERIFY keeps processing events until the
    // count rises or its timeout runs out.
    QTRY_VERIFY(counter.count > 0);

    counter.count = 0;
    Language::select(Language::English);
    QCOMPARE(QCoreApplication::translate("W", "Lock screen"), u"Lock screen"_s);
    QTRY_VERIFY(counter.count > 0);

    // Switching back must give the very text read at the first Chinese selection.
    Language::select(Language::Chinese);
    QCOMPARE(QCoreApplication::translate("W", "Lock screen"), chinese);
    QCOMPARE(chinese, u"锁定屏幕"_s);

    // Selecting the current language again changes nothing.
    QCoreApplication::processEvents();
    counter.count = 0;
    Language::select(Language::Chinese);
    QCoreApplication::processEvents();
    QCOMPARE(counter.count, 0);
    // The counter lives on the stack, so it is taken off qApp before this function returns and
    // destroys it.
    qApp->removeEventFilter(&counter);
}

// Qt's own strings are only checked to differ from the English, because their exact Chinese comes
// from Qt's catalog; "OK" must come from the table instead.
void tst_Language::qtDialogButtonsFollow()
{
    // Qt's own strings (a file dialog's "&Save" button) come from Qt's
    // Chinese translation; our table answers first for its own keys.
    Language::select(Language::Chinese);
    const QString save = QCoreApplication::translate("QPlatformTheme", "Save");
    QVERIFY2(save != u"Save"_s, qPrintable(save));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), u"确 定"_s);
    Language::select(Language::English);
    // Selecting English removes Qt's Chinese strings as well.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Save"), u"Save"_s);
}

QTEST_GUILESS_MAIN(tst_Language)
#include "tst_language.moc"
