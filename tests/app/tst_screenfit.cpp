// The window on the screen it is given (CTest runs this on a 1366 x 768
// laptop screen at 125 % and on a large screen at 150 % and 200 %): it fits
// the screen's free area, a canvas larger than the window scrolls to every
// control the keyboard reaches, and no text of a page or popup is cut, in
// English or in Chinese.

#include "PanelHarness.h"

#include "ControlPanel.h"
#include "Language.h"
#include "MainWindow.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

using namespace Qt::StringLiterals;

// One harness serves every test function: it is built in initTestCase and only released in
// cleanupTestCase. The page, the language and the scroll position therefore carry over from one
// test or data row to the next, which is why each test first brings the window to the page or
// popup it checks.
class tst_ScreenFit : public QObject
{
    Q_OBJECT

private slots:
    // The screen's free area and pixel ratio are logged first, so a failure can be matched to the
    // screen it ran on. The window is fitted to the primary screen before it is activated. The
    // wait for activation matters because the Tab round needs keyboard focus inside this window.
    void initTestCase();
    void cleanupTestCase();

    void fit_windowFitsTheScreen();
    void fit_tabScrollsEveryControlIntoView_data();
    void fit_tabScrollsEveryControlIntoView();
    void text_noLabelCut_data();
    void text_noLabelCut();

private:
    // Looks a widget up by its object name through the harness; callers dereference the result
    // directly, so every name passed must exist.
    QWidget *w(const QString &name) const { return m_harness->named(name); }
    void showPage(const QString &tab, const QString &page);
    // Looked up by object name on each call rather than kept, so it always reflects the current
    // window.
    QAbstractScrollArea *canvasArea() const;

    std::unique_ptr<PanelHarness> m_harness;
};

void tst_ScreenFit::initTestCase()
{
    qInfo("screen %dx%d at %.2f", QGuiApplication::primaryScreen()->availableGeometry().width(),
          QGuiApplication::primaryScreen()->availableGeometry().height(),
          QGuiApplication::primaryScreen()->devicePixelRatio());
    m_harness = std::make_unique<PanelHarness>();
    QVERIFY(m_harness->selectDevice());
    m_harness->window().fitToScreen(QGuiApplication::primaryScreen());
    m_harness->window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&m_harness->window()));
}

void tst_ScreenFit::cleanupTestCase()
{
    m_harness.reset();
}

QAbstractScrollArea *tst_ScreenFit::canvasArea() const
{
    return m_harness->window().findChild<QAbstractScrollArea *>(u"canvasScrollArea"_s);
}

// QTRY_ retries until its timeout. The page counts as shown once it sits at y 0 and, for any
// target other than devicePage, once devicePage is no longer visible.
void tst_ScreenFit::showPage(const QString &tab, const QString &page)
{
    m_harness->window().onLeftBarClicked(w(tab));
    QTRY_COMPARE(w(page)->y(), 0);
    QTRY_VERIFY(!w(u"devicePage"_s)->isVisible() || page == u"devicePage");
}

void tst_ScreenFit::fit_windowFitsTheScreen()
{
    const MainWindow &window = m_harness->window();
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize design(MainWindow::ClientWidth, MainWindow::ClientHeight);
    // The window's height leaves out the title bar, so the title bar's height is added before
    // comparing with the free area.
    const int titleBar = window.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    QVERIFY(room.contains(window.geometry()));
    QVERIFY(window.height() + titleBar <= room.height());
    QScrollBar *vertical = canvasArea()->verticalScrollBar();
    // The first branch is taken when the design height plus the title bar exceeds the free height.
    // For example, a free height of 728 with a 30-pixel title bar takes it for any design height
    // above 698.
    if (design.height() + titleBar > room.height()) {
        // Smaller than the design: the canvas scrolls, by the missing
        // height, and only that way where the screen is wide enough.
        QTRY_VERIFY(vertical->isVisible());
        // The scroll range equals exactly the part of the design that does not fit. A design 800
        // high in a 650-high viewport gives a maximum of 150.
        QCOMPARE(vertical->maximum(), design.height() - canvasArea()->viewport()->height());
        // The vertical bar takes width from the viewport, so the horizontal bar is only required
        // to be hidden where the width also leaves room for the bar's extent.
        if (room.width() >= design.width() + window.style()->pixelMetric(QStyle::PM_ScrollBarExtent))
            QVERIFY(!canvasArea()->horizontalScrollBar()->isVisible());
    } else {
        // The design's size, and nothing of the scroll area shows.
        QCOMPARE(window.size(), design);
        QVERIFY(!vertical->isVisible());
        QVERIFY(!canvasArea()->horizontalScrollBar()->isVisible());
    }
}

void tst_ScreenFit::fit_tabScrollsEveryControlIntoView_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("page");
    QTest::newRow("device") << u"deviceTab"_s << u"devicePage"_s;
    QTest::newRow("more") << u"moreTab"_s << u"morePage"_s;
}

// A full round of Tab: each control, once it has the focus, is in view.
void tst_ScreenFit::fit_tabScrollsEveryControlIntoView()
{
    QFETCH(QString, tab);
    QFETCH(QString, page);
    showPage(tab, page);
    // On the device page, the panel must be open with its right edge at the page's width before
    // tabbing starts, so the focus positions checked are its final ones.
    if (page == u"devicePage") {
        QTRY_VERIFY(m_harness->panel().isOpen());
        QTRY_COMPARE(m_harness->panel().x() + m_harness->panel().width(), w(page)->width());
    }
    w(tab)->setFocus(Qt::TabFocusReason);
    QWidget *viewport = canvasArea()->viewport();
    QSet<QWidget *> seen;
    // The loop ends at the first widget focused a second time, which marks a full round. The bound
    // of 200 presses caps the loop if no repeat comes.
    for (int step = 0; step < 200; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        if (seen.contains(focused))
            break;
        seen.insert(focused);
        // The widget's rectangle is taken in viewport coordinates. It passes when it overlaps the
        // viewport and its centre lies inside it, so a partly scrolled-in control still counts as
        // in view.
        const QRect inViewport(focused->mapTo(viewport, QPoint(0, 0)), focused->size());
        QVERIFY2(viewport->rect().intersects(inViewport) && viewport->rect().contains(inViewport.center()),
                 qPrintable(focused->objectName()));
    }
    // More than five distinct widgets must be reached, so a round that stops after a few controls
    // fails.
    QVERIFY(seen.size() > 5);
}

void tst_ScreenFit::text_noLabelCut_data()
{
    QTest::addColumn<QString>("scene");
    QTest::addColumn<QString>("language");
    // Two languages times seven scenes give fourteen rows, each named from its scene and its
    // language.
    for (const QString &language : {Language::English, Language::Chinese}) {
        for (const char *scene : {"devicePage", "morePage", "deviceSettingsPopup", "addDevicePopup",
                                  "newTaskPopup", "registerPopup", "infraredLearnPopup"})
            QTest::addRow("%s %s", scene, qPrintable(language)) << QString::fromLatin1(scene) << language;
    }
}

// Every one-line text shown fits the label that shows it.
void tst_ScreenFit::text_noLabelCut()
{
    QFETCH(QString, scene);
    QFETCH(QString, language);
    MainWindow &window = m_harness->window();
    // A row whose check fails returns before its own closing call, so each row also starts by
    // closing every popup.
    window.closeAllPopups();
    window.onLeftBarClicked(w(language == Language::Chinese ? u"chineseButton"_s : u"englishButton"_s));
    QWidget *root = nullptr;
    if (scene.endsWith(u"Page")) {
        showPage(scene == u"devicePage" ? u"deviceTab"_s : u"moreTab"_s, scene);
        root = w(scene);
    } else {
        showPage(u"deviceTab"_s, u"devicePage"_s);
        // Popups are opened over the device page. The scene name is looked up in this table; every
        // scene in the data rows ends in "Page" or is listed here.
        static const QHash<QString, int> popups = {
            {u"deviceSettingsPopup"_s, MainWindow::PopupDeviceSettings},
            {u"addDevicePopup"_s, MainWindow::PopupAddDevice},
            {u"newTaskPopup"_s, MainWindow::PopupNewTask},
            {u"registerPopup"_s, MainWindow::PopupRegister},
            {u"infraredLearnPopup"_s, MainWindow::PopupInfraredLearn},
        };
        window.showPopup(popups.value(scene));
        root = w(scene);
    }
    QVERIFY(root && root->isVisible());
    QStringList cut;
    // The search is recursive, so labels nested in child widgets are measured too.
    const auto labels = root->findChildren<QLabel *>();
    for (const QLabel *label : labels) {
        const QString text = label->text();
        // Only a single line of plain text is measured. Hidden, empty, wrapping, multi-line and
        // rich-text labels are skipped, because one width measurement does not describe them.
        if (!label->isVisible() || text.isEmpty() || label->wordWrap() || text.contains(u'\n')
            || label->textFormat() == Qt::RichText)
            continue;
        const QRect room = label->contentsRect();
        const QFontMetrics metrics(label->font());
        // The label's margin is added on both sides. For example, a text advance of 120 with a
        // margin of 4 needs 128, and a contents rectangle 125 wide reports the label as cut.
        const int needed = metrics.horizontalAdvance(text) + 2 * label->margin();
        if (needed > room.width() || metrics.height() > room.height())
            cut << u"%1 \"%2\" needs %3x%4 in %5x%6"_s.arg(label->objectName(), text)
                       .arg(needed).arg(metrics.height()).arg(room.width()).arg(room.height());
    }
    // Popups are closed before the verdict, so a failing row does not leave its popup open.
    window.closeAllPopups();
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u"; "_s)));
}

QTEST_MAIN(tst_ScreenFit)
#include "tst_screenfit.moc"
