// The custom widgets' mouse and click rules: ImageButton, ImageSwitch,
// LinkLabel and the PictureChooser.

#include "ImageButton.h"
#include "ImageSwitch.h"
#include "LinkLabel.h"
#include "PictureChooser.h"
#include "WidgetTestUtil.h"

#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Builds a 20x10 pixmap filled with one colour; each state picture below gets a different colour,
// so samePicture can tell which one a widget shows.
QPixmap solid(const QColor &colour)
{
    QPixmap picture(20, 10);
    picture.fill(colour);
    return picture;
}

// Reads the WindowText role of the label's palette, which is where these checks expect the widgets
// to put their caption colour.
QColor captionColour(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText);
}

// The five state pictures handed to the constructors as the E, N, HL, ON and OFF arguments; each
// call builds a fresh pixmap of its own colour.
QPixmap picE() { return solid(Qt::yellow); }
QPixmap picN() { return solid(Qt::blue); }
QPixmap picHL() { return solid(Qt::red); }
QPixmap picON() { return solid(Qt::green); }
QPixmap picOFF() { return solid(Qt::gray); }

} // namespace

// Lets QTest::addColumn and QFETCH carry the placement enum through the data rows of
// chooserLayout.
Q_DECLARE_METATYPE(PictureChooser::Placement)

class tst_Widgets : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void imageButtonCreate();
    void imageButtonPressReleaseLeave();
    void imageButtonEnterNeedsMouseOverPicture_data();
    void imageButtonEnterNeedsMouseOverPicture();

    void imageSwitchCreate();
    void imageSwitchClick_data();
    void imageSwitchClick();
    void imageSwitchThatCannotBeClicked();
    void imageSwitchPressAndLeave();
    void imageSwitchStateWithoutPicture();

    void underLineLabelLook();

    void chooserLayout_data();
    void chooserLayout();
    void chooserItemsFollowClientSquare();
    void chooserPictureClick();
    void chooserEmptiedOnClose();
    void chooserOpensAtAnchor();

private:
    // A fresh 800x600 top-level window for each test, made by init and deleted by cleanup; every
    // widget under test is created as its child.
    QWidget *m_window = nullptr;
};

// Qt Test calls this before each test function; the window is shown so that its children can be
// shown and clicks sent through windowHandle() reach them by position.
void tst_Widgets::init()
{
    m_window = new QWidget;
    m_window->resize(800, 600);
    m_window->move(100, 100);
    m_window->show();
}

// Deleting the window also deletes heap children such as the anchor in chooserOpensAtAnchor; stack
// widgets have already left it when their test returned.
void tst_Widgets::cleanup()
{
    delete m_window;
    m_window = nullptr;
}

// The constructor takes the parent, the E, N and HL pictures, then x, y, width and height; the
// caption is a child label 10 px narrower than the button (120 gives 110), centred on it, empty,
// with a fixed font family.
void tst_Widgets::imageButtonCreate()
{
    ImageButton button(m_window, picE(), picN(), picHL(), 12, 34, 120, 40);
    QCOMPARE(button.geometry(), QRect(12, 34, 120, 40));
    QVERIFY(samePicture(button.pixmap(), picN()));
    QVERIFY(button.hasScaledContents());
    QLabel *caption = button.captionLabel();
    QCOMPARE(caption->parentWidget(), &button);
    QCOMPARE(caption->width(), 110);
    QCOMPARE(caption->geometry().center(), button.rect().center());
    QCOMPARE(caption->alignment(), Qt::AlignCenter);
    QVERIFY(caption->text().isEmpty());
    QCOMPARE(caption->font().family(), u"微软雅黑"_s);
}

// Traces the button's states: press shows HL, release returns to N and emits one click, and a
// press followed by leave falls back to N.
void tst_Widgets::imageButtonPressReleaseLeave()
{
    ImageButton button(m_window, picE(), picN(), picHL(), 0, 0, 120, 40);
    QSignalSpy clicked(&button, &ImageButton::clicked);

    QTest::mousePress(&button, Qt::LeftButton);
    QVERIFY(samePicture(button.pixmap(), picHL()));
    QTest::mouseRelease(&button, Qt::LeftButton);
    QVERIFY(samePicture(button.pixmap(), picN()));
    QCOMPARE(clicked.count(), 1);

    QTest::mousePress(&button, Qt::LeftButton);
    sendLeave(&button);
    QVERIFY(samePicture(button.pixmap(), picN()));

    // A release outside the button is no click; the caption does not swallow clicks.
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(500, 5));
    QCOMPARE(clicked.count(), 1);
    button.captionLabel()->setText(u"OK"_s);
    button.show();
    // (60, 20) is the centre of the 120x40 button at the window origin, exactly where the caption
    // label lies; the count reaching 2 shows that the label passes the click on to the button.
    QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, QPoint(60, 20));  // routed by position
    QCOMPARE(clicked.count(), 2);
}

// The only difference between the two rows is whether an E picture is given; without one (a null
// QPixmap), entering leaves the button on N.
void tst_Widgets::imageButtonEnterNeedsMouseOverPicture_data()
{
    QTest::addColumn<bool>("withMouseOver");
    QTest::addColumn<bool>("highlighted");
    QTest::newRow("with E picture") << true << true;
    QTest::newRow("without E picture") << false << false;
}

// Leave returns the button to N in both rows, whether or not enter highlighted it.
void tst_Widgets::imageButtonEnterNeedsMouseOverPicture()
{
    QFETCH(bool, withMouseOver);
    QFETCH(bool, highlighted);
    ImageButton button(m_window, withMouseOver ? picE() : QPixmap(), picN(), picHL(), 0, 0, 120, 40);
    sendEnter(&button);
    QVERIFY(samePicture(button.pixmap(), highlighted ? picHL() : picN()));
    sendLeave(&button);
    QVERIFY(samePicture(button.pixmap(), picN()));
}

// ImageSwitch takes its pictures in the order ON, HL, OFF; a new switch is off, shows OFF, flips
// on click, is clickable with a pointing-hand cursor, and has a bold caption that covers its whole
// rect.
void tst_Widgets::imageSwitchCreate()
{
    ImageSwitch sw(m_window, picON(), picHL(), picOFF(), 5, 6, 70, 30);
    QCOMPARE(sw.geometry(), QRect(5, 6, 70, 30));
    QVERIFY(samePicture(sw.picture(), picOFF()));
    QVERIFY(!sw.isOn());
    QVERIFY(sw.flipsOnClick());
    QVERIFY(sw.isClickable());
    QCOMPARE(sw.cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(sw.captionLabel()->geometry(), sw.rect());
    QVERIFY(sw.captionLabel()->font().bold());
    QVERIFY(sw.captionLabel()->text().isEmpty());

    // The picture is drawn stretched over the whole control.
    const QImage drawn = sw.grab().toImage();
    // (1, 1) and (68, 28) sit near opposite corners of the 70x30 control; both are grey only if
    // the 20x10 OFF picture is stretched over all of it.
    QCOMPARE(drawn.pixelColor(1, 1), QColor(Qt::gray));
    QCOMPARE(drawn.pixelColor(68, 28), QColor(Qt::gray));
}

// With flipping on, one click turns the switch on; with flipping off, it stays off while clicked
// is still emitted.
void tst_Widgets::imageSwitchClick_data()
{
    QTest::addColumn<bool>("clickChange");
    QTest::addColumn<bool>("onAfterClick");
    QTest::newRow("changes on click") << true << true;
    QTest::newRow("keeps its state on click") << false << false;
}

// On shows the ON picture with a white caption, off shows OFF with a black one; the second click
// brings both rows back to off, by flipping back or by not flipping at all.
void tst_Widgets::imageSwitchClick()
{
    QFETCH(bool, clickChange);
    QFETCH(bool, onAfterClick);
    ImageSwitch sw(m_window, picON(), picHL(), picOFF(), 0, 0, 70, 30);
    sw.setFlipsOnClick(clickChange);
    QSignalSpy clicks(&sw, &ImageSwitch::clicked);

    QTest::mouseClick(&sw, Qt::LeftButton);
    QCOMPARE(clicks.count(), 1);
    // The clicked signal carries the switch itself as a QObject pointer, so a slot shared by many
    // switches can tell which one was clicked.
    QCOMPARE(clicks.first().first().value<QObject *>(), &sw);
    QCOMPARE(sw.isOn(), onAfterClick);
    // Even an unchanged state is redrawn: the pressed picture does not stay.
    QVERIFY(samePicture(sw.picture(), onAfterClick ? picON() : picOFF()));
    QCOMPARE(captionColour(sw.captionLabel()), onAfterClick ? QColor(Qt::white) : QColor(Qt::black));

    QTest::mouseClick(&sw, Qt::LeftButton);
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(sw.isOn(), false);
}

// A switch that cannot be clicked shows an arrow cursor, gives no pressed picture, emits nothing
// and keeps its state, but setOn still redraws it.
void tst_Widgets::imageSwitchThatCannotBeClicked()
{
    ImageSwitch sw(m_window, picON(), picHL(), picOFF(), 0, 0, 70, 30);
    sw.setOn(true);
    sw.setClickable(false);
    QCOMPARE(sw.cursor().shape(), Qt::ArrowCursor);
    QSignalSpy clicks(&sw, &ImageSwitch::clicked);

    QTest::mousePress(&sw, Qt::LeftButton);
    QVERIFY(samePicture(sw.picture(), picON()));  // no pressed highlight
    QTest::mouseRelease(&sw, Qt::LeftButton);
    QCOMPARE(clicks.count(), 0);
    QVERIFY(sw.isOn());

    // The device's answer still shows through isON.
    sw.setOn(false);
    QVERIFY(samePicture(sw.picture(), picOFF()));

    // Making it clickable again restores the pointing-hand cursor and the clicks.
    sw.setClickable(true);
    QCOMPARE(sw.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(&sw, Qt::LeftButton);
    QCOMPARE(clicks.count(), 1);
}

// Leaving while pressed drops the HL picture in favour of the picture for the current state, and
// the release outside neither clicks nor flips.
void tst_Widgets::imageSwitchPressAndLeave()
{
    ImageSwitch sw(m_window, picON(), picHL(), picOFF(), 0, 0, 70, 30);
    QSignalSpy clicks(&sw, &ImageSwitch::clicked);
    QTest::mousePress(&sw, Qt::LeftButton);
    QVERIFY(samePicture(sw.picture(), picHL()));
    sendLeave(&sw);
    QVERIFY(samePicture(sw.picture(), picOFF()));
    QTest::mouseRelease(&sw, Qt::LeftButton, {}, QPoint(300, 300));  // released outside: no click
    QCOMPARE(clicks.count(), 0);
    QVERIFY(!sw.isOn());

    // Placed at y = 40, below the first switch (0 to 30), so the two do not overlap; without an HL
    // picture a press keeps showing OFF.
    ImageSwitch withoutHighlight(m_window, picON(), QPixmap(), picOFF(), 0, 40, 70, 30);
    QTest::mousePress(&withoutHighlight, Qt::LeftButton);
    QVERIFY(samePicture(withoutHighlight.picture(), picOFF()));
}

// With a null ON picture, setOn(true) still records the state, but neither the picture nor the
// caption colour changes: the caption keeps the colour it inherits from the window.
void tst_Widgets::imageSwitchStateWithoutPicture()
{
    ImageSwitch sw(m_window, QPixmap(), picHL(), picOFF(), 0, 0, 70, 30);
    sw.setOn(true);
    QVERIFY(sw.isOn());
    QVERIFY(samePicture(sw.picture(), picOFF()));  // picture and caption colour unchanged
    QCOMPARE(captionColour(sw.captionLabel()), m_window->palette().color(QPalette::WindowText));
}

// Hovering gives the label the hover colour, bold and underline; leaving gives it black, keeps it
// bold and drops the underline; the cursor is a pointing hand throughout.
void tst_Widgets::underLineLabelLook()
{
    LinkLabel label(m_window);
    QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
    sendEnter(&label);
    QCOMPARE(captionColour(&label), QColor::fromRgba(0xFF87CEEB));
    QVERIFY(label.font().bold());
    QVERIFY(label.font().underline());
    sendLeave(&label);
    QCOMPARE(captionColour(&label), QColor(Qt::black));
    QVERIFY(label.font().bold());
    QVERIFY(!label.font().underline());
}

// The expected geometry for each placement: setCellSide fixes the popup's depth at cell side +
// CalloutLength + 20, and the other dimension keeps the 250 from resize.
void tst_Widgets::chooserLayout_data()
{
    using P = PictureChooser::Placement;
    constexpr int L = PictureChooser::CalloutLength;
    QTest::addColumn<P>("placement");
    QTest::addColumn<QSize>("popupSize");
    QTest::addColumn<QRect>("list");
    QTest::addColumn<int>("flow");

    // Worked through: with cell side 60, the list's depth is h - L - 2 = 60 + 20 - 2 = 78,
    // whatever L is.
    const int h = 60 + L + 20;  // horizontal placements set the height
    const int w = 60 + L + 20;  // vertical ones the width
    // Horizontal placements lay the pictures out left to right, vertical ones top to bottom; the
    // flows are compared as ints.
    const auto across = int(QListView::LeftToRight);
    const auto down = int(QListView::TopToBottom);
    // The list is inset by 1 px on every side (250 gives 248) and is also shifted by L on the side
    // that holds the callout: down for Bottom and BottomCenter, right for RightCenter, not at all
    // for the others.
    QTest::newRow("bottom") << P::Bottom << QSize(250, h) << QRect(1, L + 1, 248, h - L - 2) << across;
    QTest::newRow("top") << P::Top << QSize(250, h) << QRect(1, 1, 248, h - L - 2) << across;
    QTest::newRow("bottom-centre") << P::BottomCenter << QSize(250, h) << QRect(1, L + 1, 248, h - L - 2)
                                   << across;
    QTest::newRow("top-centre") << P::TopCenter << QSize(250, h) << QRect(1, 1, 248, h - L - 2) << across;
    QTest::newRow("left-centre") << P::LeftCenter << QSize(w, 250) << QRect(1, 1, w - L - 2, 248) << down;
    QTest::newRow("right-centre") << P::RightCenter << QSize(w, 250) << QRect(L + 1, 1, w - L - 2, 248)
                                  << down;
}

// The size is set before the placement and cell side, because setCellSide recomputes one dimension
// from the placement that is in force.
void tst_Widgets::chooserLayout()
{
    QFETCH(PictureChooser::Placement, placement);
    QFETCH(QSize, popupSize);
    QFETCH(QRect, list);
    QFETCH(int, flow);

    PictureChooser chooser(m_window);
    chooser.resize(250, 250);
    chooser.setPlacement(placement);
    chooser.setCellSide(60);
    QCOMPARE(chooser.size(), popupSize);
    QCOMPARE(chooser.listWidget()->geometry(), list);
    QCOMPARE(int(chooser.listWidget()->flow()), flow);
}

// Each item widget is a square of the cell side; changing the cell side afterwards resizes the
// size hints and widgets of existing items and the chooser's height, here 40 + CalloutLength + 20.
void tst_Widgets::chooserItemsFollowClientSquare()
{
    PictureChooser chooser(m_window);
    // The height of 10 is overwritten by setCellSide; only the width of 250 is kept.
    chooser.resize(250, 10);
    chooser.setCellSide(60);
    chooser.addPicture(picON());
    chooser.addPicture(picOFF());
    QCOMPARE(chooser.count(), 2);
    QListWidget *list = chooser.listWidget();
    QCOMPARE(list->itemWidget(list->item(1))->size(), QSize(60, 60));

    chooser.setCellSide(40);
    QCOMPARE(chooser.height(), 40 + PictureChooser::CalloutLength + 20);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(list->item(i)->sizeHint(), QSize(40, 40));
        QCOMPARE(list->itemWidget(list->item(i))->size(), QSize(40, 40));
    }
}

// Clicking a picture emits pictureChosen with the chooser and the picture's zero-based index, then
// hides the chooser and removes all its pictures.
void tst_Widgets::chooserPictureClick()
{
    PictureChooser chooser(m_window);
    chooser.resize(250, 10);
    chooser.setCellSide(60);
    QSignalSpy picked(&chooser, &PictureChooser::pictureChosen);
    for (const QPixmap &picture : {picE(), picN(), picHL()})
        chooser.addPicture(picture);
    chooser.showAt(m_window);
    QVERIFY(chooser.isVisible());

    QListWidget *list = chooser.listWidget();
    QWidget *third = list->itemWidget(list->item(2));
    // The item widget is expected to be a QLabel holding the picture; the cast depends on that.
    QVERIFY(samePicture(static_cast<QLabel *>(third)->pixmap(), picHL()));
    QTest::mouseClick(third, Qt::LeftButton);

    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked.first().at(0).value<QObject *>(), &chooser);
    // The third picture added, counted from 0.
    QCOMPARE(picked.first().at(1).value<quint16>(), quint16(2));
    QVERIFY(!chooser.isVisible());
    QCOMPARE(chooser.count(), 0);
    // Flushing DeferredDelete events runs every deletion the click posted while the test objects
    // still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the picture is freed safely
}

// Closing the chooser empties it, whether by dismiss or by a click outside; a picture added after
// it was shown is dropped as well.
void tst_Widgets::chooserEmptiedOnClose()
{
    PictureChooser chooser(m_window);
    chooser.resize(250, 10);
    chooser.setCellSide(60);
    chooser.addPicture(picON());
    chooser.addPicture(picOFF());
    chooser.showAt(m_window);
    chooser.dismiss();
    QCOMPARE(chooser.count(), 0);

    // Opened again without adding: empty. A click outside closes it too.
    chooser.showAt(m_window);
    QCOMPARE(chooser.count(), 0);
    chooser.addPicture(picON());
    // (790, 590) lies inside the 800x600 window but away from the chooser, so the click lands
    // outside the popup.
    QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, QPoint(790, 590));
    QVERIFY(!chooser.isVisible());
    QCOMPARE(chooser.count(), 0);
}

// The chooser is placed against the anchor's global rect: TopCenter puts its bottom edge right
// above the anchor and centres it horizontally; RightCenter puts its left edge right after the
// anchor and centres it vertically.
void tst_Widgets::chooserOpensAtAnchor()
{
    auto *anchor = new QWidget(m_window);
    anchor->setGeometry(300, 300, 80, 80);
    anchor->show();
    // The anchor's rect in global coordinates, which is the space the popup's geometry is compared
    // in.
    const QRect a(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());

    PictureChooser chooser(m_window);
    chooser.resize(250, 10);
    chooser.setPlacement(PictureChooser::Placement::TopCenter);
    chooser.setCellSide(60);
    chooser.showAt(anchor);
    // QRect's bottom() and right() are inclusive, so the ±1 means the popup touches the anchor
    // without overlapping it; the centres may differ by 1 px through rounding.
    QCOMPARE(chooser.geometry().bottom(), a.top() - 1);
    QVERIFY(qAbs(chooser.geometry().center().x() - a.center().x()) <= 1);
    chooser.dismiss();

    // For a vertical placement the height of 250 is kept and the width is recomputed from the cell
    // side.
    chooser.resize(10, 250);
    chooser.setPlacement(PictureChooser::Placement::RightCenter);
    chooser.showAt(anchor);
    QCOMPARE(chooser.geometry().left(), a.right() + 1);
    QVERIFY(qAbs(chooser.geometry().center().y() - a.center().y()) <= 1);
}

// Creates the application and runs every private slot; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_Widgets)
#include "tst_widgets.moc"
