// The device settings popup: filling it from the selected device, the
// picture picker and the rules that guard each "Change".

#include "frmMain.h"

#include "untIni.h"
#include "untIOTCtrlList.h"
#include "untIOTDev.h"
#include "untSkin.h"

#include "Dialogs.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>

namespace {
// Every picked picture is redrawn as a 200 by 200 square.
constexpr int PictureSide = 200;
// A name may take 1 to 16 UTF-8 bytes, the range the error message gives. Four Chinese characters
// take 12 bytes and pass; six take 18 and fail.
constexpr qsizetype MaxDevNameBytes = 16;
constexpr qsizetype MaxDevPasswordBytes = 6;
// The outputs and inputs together may number at most 24, and the PWM channels at most 2.
constexpr int MaxIOSum = 24;
constexpr int MaxPWM = 2;
// Bits of the device's CtrlByte. With 0x02 set, the IO split controls can be changed; with 0x04
// set, the router controls can. A CtrlByte of 0x06 enables both groups.
constexpr Byte CtrlByteIOSplit = 0x02;
constexpr Byte CtrlByteRouter = 0x04;

// The bytes the device frame carries for a password.
qsizetype passwordBytes(const QString &password)
{
    return DevPasswordBytes(password).size();
}
} // namespace

bool Tfrm_Main::DevNameOK(const QString &name)
{
    // Measured as the frame carries it: blanks and control characters at
    // the ends are dropped, so a name of blanks is empty.
    const qsizetype bytes = StrToUTF8Bytes(name).size();
    return bytes >= 1 && bytes <= MaxDevNameBytes;
}

QString Tfrm_Main::DevPasswordError(const QString &oldPwd, const QString &newPwd,
                                    const QString &retype)
{
    // The old password must not be empty, and new and retype must not both be empty; each must fit
    // in 6 bytes. The length check comes first, so old "1", new "1234567" and retype "1" get the
    // length message, not the mismatch. An empty return means the passwords are acceptable.
    const bool lengthsOK = !oldPwd.isEmpty() && !(newPwd.isEmpty() && retype.isEmpty())
        && passwordBytes(oldPwd) <= MaxDevPasswordBytes
        && passwordBytes(newPwd) <= MaxDevPasswordBytes
        && passwordBytes(retype) <= MaxDevPasswordBytes;
    if (!lengthsOK)
        return QStringLiteral("Password length requires 1 to 6 bytes!");
    if (newPwd != retype)
        return QStringLiteral("Two different password!");
    return {};
}

// Reads each spin box's shown text; a count that does not parse fails the check. The AD count is
// not limited here. Out 16 and In 8 pass (24), but Out 16 and In 9 fail (25).
bool Tfrm_Main::CheckIOSplit() const
{
    int counts[3] = {};
    const QString names[3] = {QStringLiteral("spnbx_Pop_DevInfo_Out"),
                              QStringLiteral("spnbx_Pop_DevInfo_In"),
                              QStringLiteral("spnbx_Pop_DevInfo_PWM")};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        counts[i] = ctrl<QSpinBox>(names[i])->cleanText().toInt(&ok);
        if (!ok)
            return false;
    }
    return counts[0] + counts[1] <= MaxIOSum && counts[2] <= MaxPWM;
}

// The password boxes are cleared even with no selected device. The counts come from the control
// panel's current lists, and the two groups follow the CtrlByte flags.
void Tfrm_Main::FillDevSettings()
{
    for (const QString &name : {QStringLiteral("edt_Pop_DevInfo_Old"),
                                QStringLiteral("edt_Pop_DevInfo_New"),
                                QStringLiteral("edt_Pop_DevInfo_Retype")})
        ctrl<QLineEdit>(name)->clear();
    TZEL_IOTDev *dev = nowDev();
    if (!dev)
        return;
    ctrl<QLineEdit>(QStringLiteral("edt_Pop_DevInfo_DevName"))->setText(dev->DevNameStr());
    auto *picture = ctrl<QLabel>(QStringLiteral("rctngl_Pop_DevInfo_NewImg"));
    picture->setScaledContents(true);
    picture->setPixmap(dev->DevImg());
    const std::pair<const char16_t *, int> counts[] = {
        {u"spnbx_Pop_DevInfo_Out", IOTCtrlList->OutCount()},
        {u"spnbx_Pop_DevInfo_In", IOTCtrlList->InCount()},
        {u"spnbx_Pop_DevInfo_PWM", IOTCtrlList->PWMCount()},
        {u"spnbx_Pop_DevInfo_AD", IOTCtrlList->REGCount()},
    };
    for (const auto &[name, count] : counts)
        ctrl<QSpinBox>(QString::fromUtf16(name))->setValue(count);
    setGroupEnabled(FDevIOGroup, dev->CtrlByte() & CtrlByteIOSplit);
    setGroupEnabled(FDevRouterGroup, dev->CtrlByte() & CtrlByteRouter);
}

void Tfrm_Main::setGroupEnabled(const QList<QWidget *> &group, bool on)
{
    for (QWidget *control : group)
        control->setEnabled(on);
}

// Cancelling returns an empty path and changes nothing. The picture is stretched to the square,
// ignoring its aspect ratio, over a white fill that shows through transparent parts. Only the
// label changes; devPictureChange stores it.
void Tfrm_Main::PickPicture(QLabel *target)
{
    const QString path =
        dialogs().OpenFile(QStringLiteral("Image Files|*.jpg;*.jpeg;*.bmp;*.png;*.gif"));
    if (path.isEmpty())
        return;
    const QImage image(path);
    // A file that is not a picture changes nothing, like cancelling.
    if (image.isNull())
        return;
    QPixmap canvas(PictureSide, PictureSide);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.drawImage(QRect(0, 0, PictureSide, PictureSide),
                      image.scaled(PictureSide, PictureSide, Qt::IgnoreAspectRatio,
                                   Qt::SmoothTransformation));
    painter.end();
    target->setPixmap(canvas);
}

void Tfrm_Main::devNameChange()
{
    const QString name = ctrl<QLineEdit>(QStringLiteral("edt_Pop_DevInfo_DevName"))->text();
    if (!DevNameOK(name)) {
        dialogs().Message(QStringLiteral("Device name length requires 1 to 16 bytes!"));
        return;
    }
    // Only the request goes to the device; nothing local is changed here.
    TCPSend(TZEL_GPIOAPI::Sys_Set_Name(name));
}

void Tfrm_Main::devPasswordChange()
{
    const QString oldPwd = ctrl<QLineEdit>(QStringLiteral("edt_Pop_DevInfo_Old"))->text();
    const QString newPwd = ctrl<QLineEdit>(QStringLiteral("edt_Pop_DevInfo_New"))->text();
    const QString retype = ctrl<QLineEdit>(QStringLiteral("edt_Pop_DevInfo_Retype"))->text();
    const QString error = DevPasswordError(oldPwd, newPwd, retype);
    if (!error.isEmpty()) {
        dialogs().Message(error);
        return;
    }
    TCPSend(TZEL_GPIOAPI::Sys_Set_Password(oldPwd, newPwd));
}

// The label's picture is encoded as JPEG in memory and stored under the device's MAC. The device's
// image and custom flag change only after both steps succeed.
void Tfrm_Main::devPictureChange()
{
    TZEL_IOTDev *dev = nowDev();
    if (!dev)
        return;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    const QPixmap picture = ctrl<QLabel>(QStringLiteral("rctngl_Pop_DevInfo_NewImg"))->pixmap();
    // A picture that could not be written is not reported as changed.
    if (!picture.save(&buffer, "JPG") || !FIni.SaveDevImage(dev->DevMACStr(), jpeg)) {
        dialogs().Message(QStringLiteral("Failed to save the picture!"));
        return;
    }
    dev->setDevImg(picture);
    dev->setisCustomImg(true);
    dialogs().Message(QStringLiteral("Change the picture Success!"));
}

void Tfrm_Main::devIOChange()
{
    if (!CheckIOSplit()) {
        dialogs().Message(QStringLiteral(
            "Input error:\rInput and output sum can not greater than 24;PWM number can not greater than 2."));
        return;
    }
    const auto count = [this](const char16_t *name) {
        return Byte(ctrl<QSpinBox>(QString::fromUtf16(name))->value());
    };
    // Counts passed by CheckIOSplit fit in a byte.
    TCPSend(TZEL_GPIOAPI::Sys_Set_IO(count(u"spnbx_Pop_DevInfo_Out"), count(u"spnbx_Pop_DevInfo_In"),
                                     count(u"spnbx_Pop_DevInfo_PWM"), count(u"spnbx_Pop_DevInfo_AD")));
}
