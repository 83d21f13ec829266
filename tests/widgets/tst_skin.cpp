// The skin pictures: the whole named set is present, lookup ignores case, a
// missing name gives an empty picture, the shared pictures' lifetime, the
// resource routines and the button families' pictures under the mouse.

#include "ButtonFamily.h"
#include "Skin.h"
#include "WidgetTestUtil.h"

#include <QLabel>
#include <QPainter>
#include <QSet>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

// Registering MouseFaces lets it serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(MouseFaces)

namespace {

// The whole set the skin must provide: the fixed names above, plus Device_img0 to Device_img11 and
// Device_Type0 to Device_Type16 from the two loops.
QStringList allSkinNames()
{
    QStringList names = {
        u"MainSettingBG_N"_s, u"MainSettingBG_S"_s, u"Home_N"_s, u"Home_S"_s, u"Setting_N"_s,
        u"Setting_S"_s, u"Message_N"_s, u"Message_S"_s, u"More_N"_s, u"More_S"_s, u"Log_BG"_s,
        u"Log_ON"_s, u"Log_OFF"_s,
        u"Button_N"_s, u"Button_HL"_s, u"Button_Off"_s, u"ListButton_N"_s, u"ListButton_HL"_s, u"LoginBtn_N"_s,
        u"LoginBtn_HL"_s, u"Close_N"_s, u"Close_E"_s, u"Close_HL"_s,
        u"Pop_BG"_s, u"TaskList_BG"_s, u"Login_BG"_s, u"Account_BG"_s, u"MsgCell_BG"_s,
        u"Transparent"_s,
        u"Refresh_N"_s, u"Refresh_HL"_s, u"Add_N"_s, u"Add_HL"_s, u"Remove_N"_s, u"Remove_HL"_s,
        u"Main_Boy"_s, u"DeviceCell_N"_s, u"DeviceCell_S"_s, u"CellRemove_N"_s, u"CellRemove_HL"_s,
        u"WifiOnLine"_s, u"WifiOffLine"_s, u"NetOnLine"_s, u"NetOffLine"_s,
        u"ControlCell_BG"_s, u"Power_ON"_s, u"Power_OFF"_s, u"Power_HL"_s, u"Lock"_s, u"Unlock"_s,
        u"LockBlind"_s, u"Clock_N"_s, u"Clock_HL"_s, u"Signal_ON"_s, u"Signal_OFF"_s,
        u"PWMText_N"_s, u"IR_N"_s, u"IR_UN"_s, u"IR_HL"_s, u"Edit_N"_s, u"Edit_HL"_s,
        u"Edit_HL2"_s, u"Light_N"_s, u"Light_HL"_s,
        u"Alarm_ON"_s, u"Alarm_OFF"_s, u"Alarm_HL"_s, u"Del_N"_s, u"Del_HL"_s, u"TaskWeek_N"_s,
        u"TaskWeek_HL"_s,
    };
    for (int i = 0; i < 12; ++i)
        names << u"Device_img%1"_s.arg(i);
    for (int i = 0; i < 17; ++i)
        names << u"Device_Type%1"_s.arg(i);
    return names;
}

} // namespace

class tst_Skin : public QObject {
    Q_OBJECT
private slots:
    void everyNamedPictureExists();
    void lookupIgnoresCase_data();
    void lookupIgnoresCase();
    void missingNameGivesEmptyPicture();
    void pictureFamiliesAreDistinct();
    void sharedPicturesLiveFromLoadToFree();
    void resFillStretchesOverTheWidget();
    void buttonFamilies_data();
    void buttonFamilies();
    void restingButtonStandsOutOnTheBlueBars();
};

void tst_Skin::everyNamedPictureExists()
{
    // Every bad name is collected, so one run reports them all. A picture narrower or shorter than
    // 8 pixels counts as missing too.
    QStringList missing;
    for (const QString &name : allSkinNames()) {
        const QPixmap picture = Skin::pixmap(name);
        if (picture.isNull() || picture.width() < 8 || picture.height() < 8)
            missing << name;
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u", "_s)));
}

void tst_Skin::lookupIgnoresCase_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("canonical");
    QTest::newRow("lower") << u"button_hl"_s << u"Button_HL"_s;
    QTest::newRow("upper") << u"DEVICE_IMG11"_s << u"Device_img11"_s;
    QTest::newRow("mixed") << u"wIfIoNlInE"_s << u"WifiOnLine"_s;
}

// Both lookup routes are checked against the canonical name. For example, "DEVICE_IMG11" must give
// the same picture as "Device_img11".
void tst_Skin::lookupIgnoresCase()
{
    QFETCH(QString, asked);
    QFETCH(QString, canonical);
    QVERIFY(samePicture(Skin::pixmap(asked), Skin::pixmap(canonical)));
    QVERIFY(samePicture(Skin::loadPixmap(asked), Skin::pixmap(canonical)));
}

void tst_Skin::missingNameGivesEmptyPicture()
{
    QVERIFY(Skin::pixmap(u"No_Such_Picture"_s).isNull());
    QVERIFY(Skin::loadPixmap(u""_s).isNull());
    // Device_img12 is one past the generated range of 0 to 11, so it must not exist.
    QVERIFY(Skin::pixmap(u"Device_img12"_s).isNull());

    QLabel label;
    Skin::showPicture(&label, u"Button_N"_s);
    QVERIFY(samePicture(label.pixmap(), Skin::pixmap(u"Button_N"_s)));
    // A missing name must clear the label rather than leave the Button_N picture in place.
    Skin::showPicture(&label, u"No_Such_Picture"_s);
    QVERIFY(label.pixmap().isNull());
}

// Each channel and device-type picture must be told apart from its siblings,
// and each "_HL"/"_S" picture from its normal one.
void tst_Skin::pictureFamiliesAreDistinct()
{
    QSet<QByteArray> seen;
    QStringList duplicates;
    for (const QString &name : allSkinNames()) {
        const QImage image = Skin::pixmap(name).toImage();
        // The raw pixel bytes serve as the key. When two pictures match, the later name in
        // allSkinNames is the one reported.
        const QByteArray pixels(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
        if (seen.contains(pixels))
            duplicates << name;
        seen.insert(pixels);
    }
    QVERIFY2(duplicates.isEmpty(), qPrintable(duplicates.join(u", "_s)));
}

void tst_Skin::sharedPicturesLiveFromLoadToFree()
{
    // This assumes nothing earlier in the run called Skin::load. The shared list is empty before
    // load, holds the 12 channel pictures in Device_img order after it, and is empty again after
    // unload.
    QVERIFY(Skin::channelPictures().isEmpty());
    Skin::load();
    QCOMPARE(Skin::channelPictures().size(), 12);
    for (int i = 0; i < 12; ++i)
        QVERIFY(samePicture(Skin::channelPictures().at(i), Skin::pixmap(u"Device_img%1"_s.arg(i))));
    Skin::unload();
    QVERIFY(Skin::channelPictures().isEmpty());
    // Unloading the shared list must not stop the named lookup from working.
    QVERIFY(!Skin::pixmap(u"Close_N"_s).isNull());
}

void tst_Skin::resFillStretchesOverTheWidget()
{
    QWidget rect;
    rect.resize(300, 90);
    Skin::fillWithPicture(&rect, u"Button_HL"_s);  // a dark blue rounded rectangle
    const QColor darkBlue(11, 67, 104);
    // The point (150, 45) is the centre of the 300 by 90 widget.
    QCOMPARE(rect.grab().toImage().pixelColor(150, 45), darkBlue);

    rect.resize(40, 400);  // the fill follows the new size
    // The point (20, 380) lies near the bottom of the resized 40 by 400 widget, far outside the
    // first size.
    QCOMPARE(rect.grab().toImage().pixelColor(20, 380), darkBlue);

    // Filling with a missing name must remove the earlier fill, so the centre is no longer dark
    // blue.
    Skin::fillWithPicture(&rect, u"No_Such_Picture"_s);
    QVERIFY(rect.grab().toImage().pixelColor(20, 200) != darkBlue);
}

// Each family maps mouse events to its own pictures. Rows marked "ignored" expect Clock_N, which
// is still the picture from before the event. The close family shows Close_E on both enter and
// release, and Close_N on leave.
void tst_Skin::buttonFamilies_data()
{
    QTest::addColumn<MouseFaces>("faces");
    QTest::addColumn<QString>("mouse");
    QTest::addColumn<QString>("shown");

    const QString start = u"Clock_N"_s;  // shown before the event: outside the families
    QTest::newRow("popup down") << ButtonFamily::popup() << u"down"_s << u"Button_HL"_s;
    QTest::newRow("popup up") << ButtonFamily::popup() << u"up"_s << u"Button_N"_s;
    QTest::newRow("popup leave") << ButtonFamily::popup() << u"leave"_s << u"Button_N"_s;
    QTest::newRow("popup enter ignored") << ButtonFamily::popup() << u"enter"_s << start;
    QTest::newRow("list down") << ButtonFamily::list() << u"down"_s << u"ListButton_HL"_s;
    QTest::newRow("list leave") << ButtonFamily::list() << u"leave"_s << u"ListButton_N"_s;
    QTest::newRow("close down") << ButtonFamily::close() << u"down"_s << u"Close_HL"_s;
    QTest::newRow("close up") << ButtonFamily::close() << u"up"_s << u"Close_E"_s;
    QTest::newRow("close leave") << ButtonFamily::close() << u"leave"_s << u"Close_N"_s;
    QTest::newRow("close enter") << ButtonFamily::close() << u"enter"_s << u"Close_E"_s;
    QTest::newRow("login down") << ButtonFamily::login() << u"down"_s << u"LoginBtn_HL"_s;
    QTest::newRow("login up") << ButtonFamily::login() << u"up"_s << u"LoginBtn_N"_s;
    QTest::newRow("refresh down") << ButtonFamily::refresh() << u"down"_s << u"Refresh_HL"_s;
    QTest::newRow("refresh up ignored") << ButtonFamily::refresh() << u"up"_s << start;
    QTest::newRow("refresh leave") << ButtonFamily::refresh() << u"leave"_s << u"Refresh_N"_s;
}

void tst_Skin::buttonFamilies()
{
    QFETCH(MouseFaces, faces);
    QFETCH(QString, mouse);
    QFETCH(QString, shown);

    QLabel button;
    button.resize(120, 40);
    button.show();
    Skin::showPicture(&button, u"Clock_N"_s);
    // The list faces are installed first so that a leftover handler would show a ListButton
    // picture where the row expects another family's picture.
    setMouseFaces(&button, ButtonFamily::list());
    setMouseFaces(&button, faces);  // replaces, does not stack

    // Any mouse value other than down, up or enter sends a leave event.
    if (mouse == u"down"_s)
        QTest::mousePress(&button, Qt::LeftButton);
    else if (mouse == u"up"_s)
        QTest::mouseRelease(&button, Qt::LeftButton);
    else if (mouse == u"enter"_s)
        sendEnter(&button);
    else
        sendLeave(&button);
    QVERIFY(samePicture(button.pixmap(), Skin::pixmap(shown)));
}

// The popups' bottom and title bars are MidBlue; a resting button drawn on
// them must show its shape (an outline) and its face (a different fill).
void tst_Skin::restingButtonStandsOutOnTheBlueBars()
{
    const QSize size(120, 40);
    // Button_N is painted over a MidBlue fill at button size, as it would appear on a bar.
    // distance is the largest per-channel difference between two colours.
    QImage onBar(size, QImage::Format_ARGB32);
    onBar.fill(SkinColor::MidBlue);
    QPainter painter(&onBar);
    painter.drawPixmap(QRect(QPoint(0, 0), size), Skin::pixmap(QStringLiteral("Button_N")));
    painter.end();
    const auto distance = [](QColor a, QColor b) {
        return std::max({qAbs(a.red() - b.red()), qAbs(a.green() - b.green()), qAbs(a.blue() - b.blue())});
    };
    const QColor bar = SkinColor::MidBlue;
    // The outline, in the middle of the top and left edges.
    QVERIFY(distance(onBar.pixelColor(60, 1), bar) >= 100);
    QVERIFY(distance(onBar.pixelColor(1, 20), bar) >= 100);
    // The face, where the caption is not.
    QVERIFY(distance(onBar.pixelColor(10, 20), bar) >= 15);
    // Pressed, the button is darker than at rest.
    const QImage pressed = Skin::pixmap(QStringLiteral("Button_HL")).toImage().scaled(size);
    QVERIFY(pressed.pixelColor(10, 20).lightness() < onBar.pixelColor(10, 20).lightness());
}

QTEST_MAIN(tst_Skin)
#include "tst_skin.moc"
