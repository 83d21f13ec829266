// The custom widgets' mouse and click rules: TImageButton, TImageSwitch,
// TUnderLineLbl and the picture chooser TPopImageList.

#include "untImgBtn.h"
#include "untImgSwitch.h"
#include "untPopImgLst.h"
#include "untUnderLineLbl.h"
#include "WidgetTestUtil.h"

#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QPixmap solid(const QColor &colour)
{
    QPixmap picture(20, 10);
    picture.fill(colour);
    return picture;
}

QColor captionColour(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText);
}

QPixmap picE() { return solid(Qt::yellow); }
QPixmap picN() { return solid(Qt::blue); }
QPixmap picHL() { return solid(Qt::red); }
QPixmap picON() { return solid(Qt::green); }
QPixmap picOFF() { return solid(Qt::gray); }

} // namespace

Q_DECLARE_METATYPE(TPopImageList::TPlacement)

class TestWidgets : public QObject {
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
    QWidget *FWindow = nullptr;
};

void TestWidgets::init()
{
    FWindow = new QWidget;
    FWindow->resize(800, 600);
    FWindow->move(100, 100);
    FWindow->show();
}

void TestWidgets::cleanup()
{
    delete FWindow;
    FWindow = nullptr;
}

void TestWidgets::imageButtonCreate()
{
    TImageButton button(FWindow, picE(), picN(), picHL(), 12, 34, 120, 40);
    QCOMPARE(button.geometry(), QRect(12, 34, 120, 40));
    QVERIFY(samePicture(button.pixmap(), picN()));
    QVERIFY(button.hasScaledContents());
    QLabel *caption = button.LabelText();
    QCOMPARE(caption->parentWidget(), &button);
    QCOMPARE(caption->width(), 110);
    QCOMPARE(caption->geometry().center(), button.rect().center());
    QCOMPARE(caption->alignment(), Qt::AlignCenter);
    QVERIFY(caption->text().isEmpty());
    QCOMPARE(caption->font().family(), u"微软雅黑"_s);
}

void TestWidgets::imageButtonPressReleaseLeave()
{
    TImageButton button(FWindow, picE(), picN(), picHL(), 0, 0, 120, 40);
    QSignalSpy clicked(&button, &TImageButton::clicked);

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
    button.LabelText()->setText(u"OK"_s);
    button.show();
    QTest::mouseClick(FWindow->windowHandle(), Qt::LeftButton, {}, QPoint(60, 20));  // routed by position
    QCOMPARE(clicked.count(), 2);
}

void TestWidgets::imageButtonEnterNeedsMouseOverPicture_data()
{
    QTest::addColumn<bool>("withMouseOver");
    QTest::addColumn<bool>("highlighted");
    QTest::newRow("with E picture") << true << true;
    QTest::newRow("without E picture") << false << false;
}

void TestWidgets::imageButtonEnterNeedsMouseOverPicture()
{
    QFETCH(bool, withMouseOver);
    QFETCH(bool, highlighted);
    TImageButton button(FWindow, withMouseOver ? picE() : QPixmap(), picN(), picHL(), 0, 0, 120, 40);
    sendEnter(&button);
    QVERIFY(samePicture(button.pixmap(), highlighted ? picHL() : picN()));
    sendLeave(&button);
    QVERIFY(samePicture(button.pixmap(), picN()));
}

void TestWidgets::imageSwitchCreate()
{
    TImageSwitch sw(FWindow, picON(), picHL(), picOFF(), 5, 6, 70, 30);
    QCOMPARE(sw.geometry(), QRect(5, 6, 70, 30));
    QVERIFY(samePicture(sw.Picture(), picOFF()));
    QVERIFY(!sw.isON());
    QVERIFY(sw.isClickChange());
    QVERIFY(sw.isCanClick());
    QCOMPARE(sw.cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(sw.LabelText()->geometry(), sw.rect());
    QVERIFY(sw.LabelText()->font().bold());
    QVERIFY(sw.LabelText()->text().isEmpty());

    // The picture is drawn stretched over the whole control.
    const QImage drawn = sw.grab().toImage();
    QCOMPARE(drawn.pixelColor(1, 1), QColor(Qt::gray));
    QCOMPARE(drawn.pixelColor(68, 28), QColor(Qt::gray));
}

void TestWidgets::imageSwitchClick_data()
{
    QTest::addColumn<bool>("clickChange");
    QTest::addColumn<bool>("onAfterClick");
    QTest::newRow("changes on click") << true << true;
    QTest::newRow("keeps its state on click") << false << false;
}

void TestWidgets::imageSwitchClick()
{
    QFETCH(bool, clickChange);
    QFETCH(bool, onAfterClick);
    TImageSwitch sw(FWindow, picON(), picHL(), picOFF(), 0, 0, 70, 30);
    sw.setisClickChange(clickChange);
    QSignalSpy clicks(&sw, &TImageSwitch::OnSwhClick);

    QTest::mouseClick(&sw, Qt::LeftButton);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.first().first().value<QObject *>(), &sw);
    QCOMPARE(sw.isON(), onAfterClick);
    // Even an unchanged state is redrawn: the pressed picture does not stay.
    QVERIFY(samePicture(sw.Picture(), onAfterClick ? picON() : picOFF()));
    QCOMPARE(captionColour(sw.LabelText()), onAfterClick ? QColor(Qt::white) : QColor(Qt::black));

    QTest::mouseClick(&sw, Qt::LeftButton);
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(sw.isON(), false);
}

void TestWidgets::imageSwitchThatCannotBeClicked()
{
    TImageSwitch sw(FWindow, picON(), picHL(), picOFF(), 0, 0, 70, 30);
    sw.setisON(true);
    sw.setisCanClick(false);
    QCOMPARE(sw.cursor().shape(), Qt::ArrowCursor);
    QSignalSpy clicks(&sw, &TImageSwitch::OnSwhClick);

    QTest::mousePress(&sw, Qt::LeftButton);
    QVERIFY(samePicture(sw.Picture(), picON()));  // no pressed highlight
    QTest::mouseRelease(&sw, Qt::LeftButton);
    QCOMPARE(clicks.count(), 0);
    QVERIFY(sw.isON());

    // The device's answer still shows through isON.
    sw.setisON(false);
    QVERIFY(samePicture(sw.Picture(), picOFF()));

    sw.setisCanClick(true);
    QCOMPARE(sw.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(&sw, Qt::LeftButton);
    QCOMPARE(clicks.count(), 1);
}

void TestWidgets::imageSwitchPressAndLeave()
{
    TImageSwitch sw(FWindow, picON(), picHL(), picOFF(), 0, 0, 70, 30);
    QSignalSpy clicks(&sw, &TImageSwitch::OnSwhClick);
    QTest::mousePress(&sw, Qt::LeftButton);
    QVERIFY(samePicture(sw.Picture(), picHL()));
    sendLeave(&sw);
    QVERIFY(samePicture(sw.Picture(), picOFF()));
    QTest::mouseRelease(&sw, Qt::LeftButton, {}, QPoint(300, 300));  // released outside: no click
    QCOMPARE(clicks.count(), 0);
    QVERIFY(!sw.isON());

    TImageSwitch withoutHighlight(FWindow, picON(), QPixmap(), picOFF(), 0, 40, 70, 30);
    QTest::mousePress(&withoutHighlight, Qt::LeftButton);
    QVERIFY(samePicture(withoutHighlight.Picture(), picOFF()));
}

void TestWidgets::imageSwitchStateWithoutPicture()
{
    TImageSwitch sw(FWindow, QPixmap(), picHL(), picOFF(), 0, 0, 70, 30);
    sw.setisON(true);
    QVERIFY(sw.isON());
    QVERIFY(samePicture(sw.Picture(), picOFF()));  // picture and caption colour unchanged
    QCOMPARE(captionColour(sw.LabelText()), FWindow->palette().color(QPalette::WindowText));
}

void TestWidgets::underLineLabelLook()
{
    TUnderLineLbl label(FWindow);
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

void TestWidgets::chooserLayout_data()
{
    using P = TPopImageList::TPlacement;
    constexpr int L = TPopImageList::CalloutLength;
    QTest::addColumn<P>("placement");
    QTest::addColumn<QSize>("popupSize");
    QTest::addColumn<QRect>("list");
    QTest::addColumn<int>("flow");

    const int h = 60 + L + 20;  // horizontal placements set the height
    const int w = 60 + L + 20;  // vertical ones the width
    const auto across = int(QListView::LeftToRight);
    const auto down = int(QListView::TopToBottom);
    QTest::newRow("bottom") << P::Bottom << QSize(250, h) << QRect(1, L + 1, 248, h - L - 2) << across;
    QTest::newRow("top") << P::Top << QSize(250, h) << QRect(1, 1, 248, h - L - 2) << across;
    QTest::newRow("bottom-centre") << P::BottomCenter << QSize(250, h) << QRect(1, L + 1, 248, h - L - 2)
                                   << across;
    QTest::newRow("top-centre") << P::TopCenter << QSize(250, h) << QRect(1, 1, 248, h - L - 2) << across;
    QTest::newRow("left-centre") << P::LeftCenter << QSize(w, 250) << QRect(1, 1, w - L - 2, 248) << down;
    QTest::newRow("right-centre") << P::RightCenter << QSize(w, 250) << QRect(L + 1, 1, w - L - 2, 248)
                                  << down;
}

void TestWidgets::chooserLayout()
{
    QFETCH(TPopImageList::TPlacement, placement);
    QFETCH(QSize, popupSize);
    QFETCH(QRect, list);
    QFETCH(int, flow);

    TPopImageList chooser(FWindow);
    chooser.resize(250, 250);
    chooser.setPlacement(placement);
    chooser.setClientSquare(60);
    QCOMPARE(chooser.size(), popupSize);
    QCOMPARE(chooser.ListBox()->geometry(), list);
    QCOMPARE(int(chooser.ListBox()->flow()), flow);
}

void TestWidgets::chooserItemsFollowClientSquare()
{
    TPopImageList chooser(FWindow);
    chooser.resize(250, 10);
    chooser.setClientSquare(60);
    chooser.AddImg(picON());
    chooser.AddImg(picOFF());
    QCOMPARE(chooser.Count(), 2);
    QListWidget *list = chooser.ListBox();
    QCOMPARE(list->itemWidget(list->item(1))->size(), QSize(60, 60));

    chooser.setClientSquare(40);
    QCOMPARE(chooser.height(), 40 + TPopImageList::CalloutLength + 20);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(list->item(i)->sizeHint(), QSize(40, 40));
        QCOMPARE(list->itemWidget(list->item(i))->size(), QSize(40, 40));
    }
}

void TestWidgets::chooserPictureClick()
{
    TPopImageList chooser(FWindow);
    chooser.resize(250, 10);
    chooser.setClientSquare(60);
    QSignalSpy picked(&chooser, &TPopImageList::OnImgClick);
    for (const QPixmap &picture : {picE(), picN(), picHL()})
        chooser.AddImg(picture);
    chooser.ShowAt(FWindow);
    QVERIFY(chooser.isVisible());

    QListWidget *list = chooser.ListBox();
    QWidget *third = list->itemWidget(list->item(2));
    QVERIFY(samePicture(static_cast<QLabel *>(third)->pixmap(), picHL()));
    QTest::mouseClick(third, Qt::LeftButton);

    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked.first().at(0).value<QObject *>(), &chooser);
    QCOMPARE(picked.first().at(1).value<quint16>(), quint16(2));
    QVERIFY(!chooser.isVisible());
    QCOMPARE(chooser.Count(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the picture is freed safely
}

void TestWidgets::chooserEmptiedOnClose()
{
    TPopImageList chooser(FWindow);
    chooser.resize(250, 10);
    chooser.setClientSquare(60);
    chooser.AddImg(picON());
    chooser.AddImg(picOFF());
    chooser.ShowAt(FWindow);
    chooser.ClosePopup();
    QCOMPARE(chooser.Count(), 0);

    // Opened again without adding: empty. A click outside closes it too.
    chooser.ShowAt(FWindow);
    QCOMPARE(chooser.Count(), 0);
    chooser.AddImg(picON());
    QTest::mouseClick(FWindow->windowHandle(), Qt::LeftButton, {}, QPoint(790, 590));
    QVERIFY(!chooser.isVisible());
    QCOMPARE(chooser.Count(), 0);
}

void TestWidgets::chooserOpensAtAnchor()
{
    auto *anchor = new QWidget(FWindow);
    anchor->setGeometry(300, 300, 80, 80);
    anchor->show();
    const QRect a(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());

    TPopImageList chooser(FWindow);
    chooser.resize(250, 10);
    chooser.setPlacement(TPopImageList::TPlacement::TopCenter);
    chooser.setClientSquare(60);
    chooser.ShowAt(anchor);
    QCOMPARE(chooser.geometry().bottom(), a.top() - 1);
    QVERIFY(qAbs(chooser.geometry().center().x() - a.center().x()) <= 1);
    chooser.ClosePopup();

    chooser.resize(10, 250);
    chooser.setPlacement(TPopImageList::TPlacement::RightCenter);
    chooser.ShowAt(anchor);
    QCOMPARE(chooser.geometry().left(), a.right() + 1);
    QVERIFY(qAbs(chooser.geometry().center().y() - a.center().y()) <= 1);
}

QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
