// The device settings popup: filling it from the selected device, the
// picture picker and the rules that guard each "Change".

#include "DeviceRequest.h"
#include "MainWindow.h"
#include "Wire.h"

#include "ControlPanel.h"
#include "DeviceRow.h"
#include "SettingsFile.h"
#include "Skin.h"

#include "Dialogs.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>

namespace {
// The picker draws every image stretched onto a square of this side, so a 400 by 100 picture
// becomes 200 by 200 and loses its proportions.
constexpr int PictureSide = 200;
// Both limits count the bytes of the wire form that Wire makes from the text, not the characters
// of the QString.
constexpr qsizetype MaxDevNameBytes = 16;
constexpr qsizetype MaxDevPasswordBytes = 6;
// Outputs plus inputs may total at most 24, and PWM may be at most 2. The register count is not
// limited here.
constexpr int MaxIOSum = 24;
constexpr int MaxPWM = 2;
// These are bits of the row's capabilities byte. Each one enables one group of rows in
// fillDeviceSettings.
constexpr quint8 CtrlByteIOSplit = 0x02;
constexpr quint8 CtrlByteRouter = 0x04;

// The bytes the device frame carries for a password.
qsizetype passwordBytes(const QString &password)
{
    return Wire::passwordBytes(password).size();
}
} // namespace

bool MainWindow::isValidDeviceName(const QString &name)
{
    // Measured as the frame carries it: blanks and control characters at
    // the ends are dropped, so a name of blanks is empty.
    const qsizetype bytes = Wire::fieldFromText(name).size();
    // A name of only blanks measures 0 bytes and is refused. A 16-byte name passes and a 17-byte
    // name does not.
    return bytes >= 1 && bytes <= MaxDevNameBytes;
}

QString MainWindow::devicePasswordError(const QString &oldPwd, const QString &newPwd,
                                    const QString &retype)
{
    // The old password must be given, and new and retype must not both be empty. When only one of
    // them is empty, it passes here and fails below as a mismatch: new "abc" with an empty retype
    // gives "Two different password!".
    const bool lengthsOK = !oldPwd.isEmpty() && !(newPwd.isEmpty() && retype.isEmpty())
        && passwordBytes(oldPwd) <= MaxDevPasswordBytes
        && passwordBytes(newPwd) <= MaxDevPasswordBytes
        && passwordBytes(retype) <= MaxDevPasswordBytes;
    if (!lengthsOK)
        return QStringLiteral("Password length requires 1 to 6 bytes!");
    if (newPwd != retype)
        return QStringLiteral("Two different password!");
    // An empty string means no error; changeDevicePassword tests it with isEmpty.
    return {};
}

bool MainWindow::isIOSplitValid() const
{
    int counts[3] = {};
    const QString names[3] = {QStringLiteral("outputCountSpin"),
                              QStringLiteral("inputCountSpin"),
                              QStringLiteral("pwmCountSpin")};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        // cleanText is the text as shown, without prefix or suffix. Text that does not parse as a
        // number makes the whole split invalid.
        counts[i] = named<QSpinBox>(names[i])->cleanText().toInt(&ok);
        if (!ok)
            return false;
    }
    // For example, 20 outputs, 4 inputs and 2 PWM pass (sum 24), while 20 outputs and 5 inputs
    // fail.
    return counts[0] + counts[1] <= MaxIOSum && counts[2] <= MaxPWM;
}

void MainWindow::fillDeviceSettings()
{
    // The password fields are cleared first, so they are empty even when no device is selected.
    for (const QString &name : {QStringLiteral("deviceOldPasswordEdit"),
                                QStringLiteral("deviceNewPasswordEdit"),
                                QStringLiteral("deviceRetypePasswordEdit")})
        named<QLineEdit>(name)->clear();
    DeviceRow *dev = selectedRow();
    if (!dev)
        return;
    named<QLineEdit>(QStringLiteral("deviceNameEdit"))->setText(dev->name());
    auto *picture = named<QLabel>(QStringLiteral("deviceSettingsPicture"));
    picture->setScaledContents(true);
    picture->setPixmap(dev->picture());
    // The counts come from the control panel's current view, not from the row.
    const std::pair<const char16_t *, int> counts[] = {
        {u"outputCountSpin", m_controlPanel->outputCount()},
        {u"inputCountSpin", m_controlPanel->inputCount()},
        {u"pwmCountSpin", m_controlPanel->pwmCount()},
        {u"registerCountSpin", m_controlPanel->registerCount()},
    };
    for (const auto &[name, count] : counts)
        named<QSpinBox>(QString::fromUtf16(name))->setValue(count);
    // A nonzero bit enables the group and a zero bit disables it.
    setGroupEnabled(m_ioSplitRows, dev->capabilities() & CtrlByteIOSplit);
    setGroupEnabled(m_routerRows, dev->capabilities() & CtrlByteRouter);
}

void MainWindow::setGroupEnabled(const QList<QWidget *> &group, bool on)
{
    for (QWidget *control : group)
        control->setEnabled(on);
}

void MainWindow::pickPicture(QLabel *target)
{
    const QString path =
        dialogs().getOpenFileName(QStringLiteral("Image Files|*.jpg;*.jpeg;*.bmp;*.png;*.gif"));
    if (path.isEmpty())
        return;
    const QImage image(path);
    // A file that is not a picture changes nothing, like cancelling.
    if (image.isNull())
        return;
    // The white fill shows through transparent parts of a PNG or GIF, because the JPEG that
    // changeDevicePicture writes has no alpha.
    QPixmap canvas(PictureSide, PictureSide);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.drawImage(QRect(0, 0, PictureSide, PictureSide),
                      image.scaled(PictureSide, PictureSide, Qt::IgnoreAspectRatio,
                                   Qt::SmoothTransformation));
    // Painting is ended before the canvas is handed to the label.
    painter.end();
    target->setPixmap(canvas);
}

void MainWindow::changeDeviceName()
{
    const QString name = named<QLineEdit>(QStringLiteral("deviceNameEdit"))->text();
    if (!isValidDeviceName(name)) {
        dialogs().message(QStringLiteral("Device name length requires 1 to 16 bytes!"));
        return;
    }
    sendRequest(DeviceRequest::setDeviceName(name));
}

void MainWindow::changeDevicePassword()
{
    const QString oldPwd = named<QLineEdit>(QStringLiteral("deviceOldPasswordEdit"))->text();
    const QString newPwd = named<QLineEdit>(QStringLiteral("deviceNewPasswordEdit"))->text();
    const QString retype = named<QLineEdit>(QStringLiteral("deviceRetypePasswordEdit"))->text();
    const QString error = devicePasswordError(oldPwd, newPwd, retype);
    if (!error.isEmpty()) {
        dialogs().message(error);
        return;
    }
    sendRequest(DeviceRequest::setPassword(oldPwd, newPwd));
}

void MainWindow::changeDevicePicture()
{
    DeviceRow *dev = selectedRow();
    if (!dev)
        return;
    // The QBuffer writes into jpeg, so after a successful save jpeg holds the encoded picture.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    const QPixmap picture = named<QLabel>(QStringLiteral("deviceSettingsPicture"))->pixmap();
    // A picture that could not be written is not reported as changed.
    if (!picture.save(&buffer, "JPG") || !m_settings.saveDevicePicture(dev->macText(), jpeg)) {
        dialogs().message(QStringLiteral("Failed to save the picture!"));
        return;
    }
    // The row is updated only after both the encoding and the settings write have succeeded.
    dev->setPicture(picture);
    dev->setCustomPicture(true);
    dialogs().message(QStringLiteral("Change the picture Success!"));
}

void MainWindow::changeIOSplit()
{
    if (!isIOSplitValid()) {
        dialogs().message(QStringLiteral(
            "Input error:\rInput and output sum can not greater than 24;PWM number can not greater than 2."));
        return;
    }
    // Values already passed isIOSplitValid, so each fits the quint8 cast.
    const auto count = [this](const char16_t *name) {
        return quint8(named<QSpinBox>(QString::fromUtf16(name))->value());
    };
    sendRequest(DeviceRequest::setIOCounts(count(u"outputCountSpin"), count(u"inputCountSpin"),
                                     count(u"pwmCountSpin"), count(u"registerCountSpin")));
}
