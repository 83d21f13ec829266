// A device's own picture, changed through the device settings popup: "New
// Image" takes a file, "Change" writes it as JPEG into devimg/ under the
// device's MAC and shows it on the row, also after a restart. A picture that
// cannot be written is reported and leaves the row as it was.

#include "PanelHarness.h"

#include "AppPaths.h"
#include "ControlPanel.h"
#include "DeviceRow.h"
#include "MainWindow.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// JPEG shifts colours a little; a channel within this distance is the same.
constexpr int ColourTolerance = 40;

bool near(QColor seen, QColor wanted)
{
    return std::abs(seen.red() - wanted.red()) <= ColourTolerance
        && std::abs(seen.green() - wanted.green()) <= ColourTolerance
        && std::abs(seen.blue() - wanted.blue()) <= ColourTolerance;
}

// Left half red, right half blue: shows both the content and that the
// picture was not mirrored or cropped on its way.
bool showsRedBlue(const QImage &image)
{
    if (image.isNull())
        return false;
    const int y = image.height() / 2;
    return near(image.pixelColor(image.width() / 4, y), Qt::red)
        && near(image.pixelColor(image.width() * 3 / 4, y), Qt::blue);
}

QString writeRedBluePng(const QTemporaryDir &dir)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter(&image).fillRect(0, 0, 32, 48, Qt::red);
    const QString path = dir.filePath(u"picked.png"_s);
    return image.save(path) ? path : QString();
}

} // namespace

class tst_MainWindowDeviceSettings : public QObject
{
    Q_OBJECT

private slots:
    void changePicture_data();
    void changePicture();
};

void tst_MainWindowDeviceSettings::changePicture_data()
{
    QTest::addColumn<bool>("folderInTheWay");
    QTest::addColumn<QString>("message");
    QTest::newRow("written") << false << u"Change the picture Success!"_s;
    // A folder where the file belongs: no write can replace it, not even as root.
    QTest::newRow("cannot be written") << true << u"Failed to save the picture!"_s;
}

void tst_MainWindowDeviceSettings::changePicture()
{
    QFETCH(bool, folderInTheWay);
    QFETCH(QString, message);
    PanelHarness h;
    QVERIFY(h.selectDevice());
    DeviceRow *dev = h.session();
    const QImage typePicture = dev->picture().toImage();
    QVERIFY(!showsRedBlue(typePicture));
    const QString file = AppPaths::devicePictureFile(dev->macText());
    QVERIFY(!QFile::exists(file));
    if (folderInTheWay)
        QVERIFY(QDir().mkpath(file));

    QTemporaryDir pickDir;
    const QString picked = writeRedBluePng(pickDir);
    QVERIFY(!picked.isEmpty());
    h.dialogs().answerOpenFile(picked);
    PanelHarness::click(h.panel().findChild<QWidget *>(u"deviceSettingsButton"_s));
    QVERIFY(h.named(u"deviceSettingsPopup"_s)->isVisible());
    PanelHarness::click(h.named(u"devicePictureNewButton"_s));
    QCOMPARE(h.dialogs().pendingAnswers(), 0);
    PanelHarness::click(h.named(u"devicePictureChangeButton"_s));
    QCOMPARE(h.dialogs().messages(), QStringList{message});

    if (folderInTheWay) {
        QVERIFY(QFileInfo(file).isDir());
        QCOMPARE(dev->picture().toImage(), typePicture);
        QVERIFY(!dev->hasCustomPicture());
        return;
    }
    QFile jpeg(file);
    QVERIFY(jpeg.open(QIODevice::ReadOnly));
    QVERIFY(jpeg.read(3) == QByteArray("\xFF\xD8\xFF"));
    const QImage stored(file, "JPG");
    QCOMPARE(stored.size(), QSize(200, 200));
    QVERIFY(showsRedBlue(stored));
    QVERIFY(showsRedBlue(dev->picture().toImage()));
    QVERIFY(dev->hasCustomPicture());

    // The next start shows the device with its own picture, from the file.
    h.closeWindow();
    h.openWindow();
    QVERIFY(h.session());
    QVERIFY(showsRedBlue(h.session()->picture().toImage()));
    QVERIFY(h.session()->hasCustomPicture());
}

QTEST_MAIN(tst_MainWindowDeviceSettings)
#include "tst_mainwindow_devicesettings.moc"
