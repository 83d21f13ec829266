// The platform services: the Dialogs switch and its scripted fake, the file
// filter conversion, Platform::openUrl and the font substitution.

#include "Dialogs.h"
#include "FakeDialogs.h"

#include <memory>
#include "Platform.h"

#include <QFont>
#include <QFontInfo>
#include <QTemporaryFile>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_Platform : public QObject {
    Q_OBJECT
private slots:
    void fakeIsInstalledForItsLifetime();
    void fakeRecordsAndAnswersInOrder();
    void fakeUnscriptedDialogsNeverBlock();
    void fakeFailsOnUnusedAnswers();
    void fakeFailsOnMessagesNobodyLookedAt();
    void fileFilter_data();
    void fileFilter();
    void urlForOpen_data();
    void urlForOpen();
    void openUrlGoesToTheOpener();
    void fontSubstitution();
};

// Constructing a FakeDialogs must make dialogs() return it, and leaving its scope must give back
// the service that was there before, which must not itself be a FakeDialogs.
void tst_Platform::fakeIsInstalledForItsLifetime()
{
    // The address is taken before any fake exists, so the restored service can be compared by
    // identity once the inner scope has ended.
    Dialogs *qtService = &dialogs();
    {
        FakeDialogs fake;
        QCOMPARE(&dialogs(), static_cast<Dialogs *>(&fake));
    }
    QCOMPARE(&dialogs(), qtService);
    QVERIFY(dynamic_cast<FakeDialogs *>(qtService) == nullptr);
}

// The calls mix kinds (question, input, question, input), so the expected answers show that each
// kind draws from its own queue in scripted order: the questions get true then false, and the
// inputs get "kitchen" then nullopt.
void tst_Platform::fakeRecordsAndAnswersInOrder()
{
    FakeDialogs fake;
    fake.answerQuestion(true);
    fake.answerQuestion(false);
    fake.answerInput(u"kitchen"_s);
    fake.answerInput(std::nullopt);
    fake.answerOpenFile(u"/tmp/a.png"_s);

    dialogs().message(u"Saved!"_s);
    QCOMPARE(dialogs().question(u"Delete?"_s), true);
    QCOMPARE(dialogs().getText(u"Name"_s, u"New name:"_s, u"old"_s), std::optional<QString>(u"kitchen"_s));
    QCOMPARE(dialogs().question(u"Really?"_s), false);
    QCOMPARE(dialogs().getText(u"Name"_s, u"Again:"_s, QString()), std::optional<QString>());
    QCOMPARE(dialogs().getOpenFileName(u"Image Files|*.png"_s), u"/tmp/a.png"_s);

    QCOMPARE(fake.messages(), QStringList{u"Saved!"_s});
    QCOMPARE(fake.questions(), (QStringList{u"Delete?"_s, u"Really?"_s}));
    // shown() holds every dialog, messages included, so its six entries are the message, question,
    // input, question, input and open-file dialog. Index 2 is the first getText, and index 5 is
    // the file dialog, whose filter is kept in text.
    const QList<FakeDialogs::Shown> &shown = fake.shown();
    QCOMPARE(shown.size(), 6);
    QCOMPARE(shown[2].kind, FakeDialogs::Kind::Input);
    QCOMPARE(shown[2].caption, u"Name"_s);
    QCOMPARE(shown[2].text, u"New name:"_s);
    QCOMPARE(shown[2].value, u"old"_s);
    QCOMPARE(shown[5].text, u"Image Files|*.png"_s);
    // All five scripted answers were used, so none is left over for the destructor to complain
    // about.
    QCOMPARE(fake.pendingAnswers(), 0);
    QVERIFY(fake.unexpected().isEmpty());
}

void tst_Platform::fakeUnscriptedDialogsNeverBlock()
{
    FakeDialogs fake;
    // The unscripted question below marks the test failed while failing on unexpected dialogs is
    // on. Continue keeps the function running so the checks after it still run.
    QEXPECT_FAIL("", "an unscripted question fails the running test", Continue);
    QCOMPARE(dialogs().question(u"Unscripted?"_s), false);
    QCOMPARE(fake.unexpected().size(), 1);

    // With failing off, unscripted dialogs still return their negative result: false, nullopt or
    // an empty path. Each one is still logged, giving the earlier entry plus three new ones, four
    // in all. Entry 1 holds the "Delete?" text.
    fake.setFailOnUnexpected(false);
    QCOMPARE(dialogs().question(u"Delete?"_s), false);
    QCOMPARE(dialogs().getText(u"Name"_s, u"New name:"_s, u"x"_s), std::optional<QString>());
    QVERIFY(dialogs().getOpenFileName(u"All|*.*"_s).isEmpty());
    QCOMPARE(fake.unexpected().size(), 4);
    QVERIFY(fake.unexpected().at(1).contains(u"Delete?"_s));
}

// A scripted answer that is never asked for makes the fake fail when it is destroyed. reset()
// forces that destruction here, after the expected failure has been declared.
void tst_Platform::fakeFailsOnUnusedAnswers()
{
    auto fake = std::make_unique<FakeDialogs>();
    fake->answerQuestion(true);
    QEXPECT_FAIL("", "the answer was never asked for", Abort);
    fake.reset();
}

// Reading messages() counts as looking at every message shown so far. The second message is shown
// after that read, so destroying the fake must fail.
void tst_Platform::fakeFailsOnMessagesNobodyLookedAt()
{
    auto fake = std::make_unique<FakeDialogs>();
    dialogs().message(u"Seen"_s);
    QCOMPARE(fake->messages(), QStringList{u"Seen"_s});
    dialogs().message(u"Shown after the last look"_s);
    QEXPECT_FAIL("", "a message the test never looked at", Abort);
    fake.reset();
}

// The rows give the conversion rules. The input holds description|patterns pairs; the ';' between
// patterns becomes a space inside parentheses, and pairs are joined by ";;". For example,
// "JPEG|*.jpg|All|*.*" becomes "JPEG (*.jpg);;All (*.*)". A description with no patterns gives an
// empty string.
void tst_Platform::fileFilter_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("qt");
    QTest::newRow("images") << u"Image Files|*.jpg;*.jpeg;*.bmp;*.png;*.gif"_s
                            << u"Image Files (*.jpg *.jpeg *.bmp *.png *.gif)"_s;
    QTest::newRow("two filters") << u"JPEG|*.jpg|All|*.*"_s << u"JPEG (*.jpg);;All (*.*)"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("description only") << u"Pictures"_s << QString();
}

void tst_Platform::fileFilter()
{
    QFETCH(QString, given);
    QFETCH(QString, qt);
    QCOMPARE(toQtFileFilter(given), qt);
}

// The scheme is lower-cased, surrounding blanks are trimmed, and an empty string gives a default,
// invalid QUrl.
void tst_Platform::urlForOpen_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QUrl>("url");
    QTest::newRow("device page, capitalised scheme") << u"Http://10.77.0.5"_s << QUrl(u"http://10.77.0.5"_s);
    QTest::newRow("upper-case scheme") << u"HTTPS://10.77.0.5/index.php"_s
                                       << QUrl(u"https://10.77.0.5/index.php"_s);
    QTest::newRow("surrounding blanks") << u"  http://127.0.0.1:8080/a?b=1 "_s
                                        << QUrl(u"http://127.0.0.1:8080/a?b=1"_s);
    QTest::newRow("empty") << QString() << QUrl();
}

void tst_Platform::urlForOpen()
{
    QFETCH(QString, given);
    QFETCH(QUrl, url);
    QCOMPARE(Platform::urlForOpen(given), url);
}

void tst_Platform::openUrlGoesToTheOpener()
{
    QList<QUrl> opened;
    // The recorder stands in for the system opener, so nothing is really launched and each URL
    // handed over can be checked.
    Platform::setUrlOpener([&opened](const QUrl &url) { opened << url; return true; });

    QTemporaryFile file;
    // open() creates the file, which gives the temporary file its name on disk.
    QVERIFY(file.open());
    Platform::openUrl(file.fileName());
    Platform::openUrl(u"Http://10.77.0.9"_s);
    Platform::openUrl(QString());  // nothing to open
    // The opener captures a local list by reference, so it is cleared before that list goes out of
    // scope.
    Platform::setUrlOpener({});

    // The empty string never reaches the opener, so only the file and the web address are
    // recorded.
    QCOMPARE(opened.size(), 2);
    QVERIFY(opened[0].isLocalFile());
    // A plain file path must arrive as a local-file URL that carries the absolute path.
    QCOMPARE(opened[0].toLocalFile(), QFileInfo(file.fileName()).absoluteFilePath());
    QCOMPARE(opened[1].scheme(), u"http"_s);
}

// QFontInfo reports the family actually matched, so this checks the substitution the install call
// set up, not just the requested name.
void tst_Platform::fontSubstitution()
{
    Platform::installFontSubstitutions();
    QCOMPARE(QFontInfo(QFont(u"微软雅黑"_s)).family(), u"WenQuanYi Micro Hei"_s);
}

QTEST_MAIN(tst_Platform)
#include "tst_platform.moc"
