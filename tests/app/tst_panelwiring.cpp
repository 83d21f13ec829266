// The control panel against a simulated device on 127.0.0.1, through the
// whole window: the read sequence, outputs, jog, locks, the light menu,
// names and pictures, PWM, the device settings replies and the infrared flow.

#include "PanelHarness.h"

#include "SimDevice.h"
#include "frmMain.h"
#include "untIni.h"
#include "untPaths.h"
#include "untIOTCtrlList.h"
#include "untIOTDev.h"
#include "untIOTDevList.h"
#include "untIOTInCtrl.h"
#include "untIOTOutCtrl.h"
#include "untIOTPWMCtrl.h"
#include "untIOTREGCtrl.h"
#include "untIOTRedCtrl.h"
#include "untImgBtn.h"
#include "untPopImgLst.h"
#include "untShellTags.h"
#include "untShellUi.h"
#include "zelGPIOAPI.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <memory>

using Api = TZEL_GPIOAPI;
// Registers SimDeviceConfig as a metatype so it can be a QTest data column in readSequence_data.
Q_DECLARE_METATYPE(SimDeviceConfig)

namespace {
// Builds raw reply bytes from ints. Each value is narrowed to a char, so 0xFF becomes one byte.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Sets only the channel counts; every other field keeps its SimDeviceConfig default. The argument
// order matches the panel counts checked in readSequence: outputs, inputs, PWM, registers,
// infrared.
SimDeviceConfig split(int outputs, int inputs, int pwm, int registers, int infrared)
{
    SimDeviceConfig config;
    config.outputs = outputs;
    config.inputs = inputs;
    config.pwm = pwm;
    config.registers = registers;
    config.infrared = infrared;
    return config;
}

bool shown(const QWidget *w)
{
    return w && !w->isHidden();
}

// A null or non-label widget gives an empty string, so overlay text checks fail instead of
// crashing.
QString labelText(const QWidget *w)
{
    const auto *label = qobject_cast<const QLabel *>(w);
    return label ? label->text() : QString();
}
} // namespace

class tst_PanelWiring : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void readSequence_data();
    void readSequence();
    void readSequence_showsTheDeviceState();
    void readSequence_lateAnswerAfterLeavingThePage();
    void replies_missingChannelsAreIgnored();

    void output_clickSwitchesOnTheReply();
    void lightMenu_allOnAllOffStartMode();
    void modeSwitch_jogPressReleaseLeaveAndBack();
    void lock_survivesARestart();

    void rename_andPictureReachTheDeviceAndComeBack();
    void picture_keepsTheNameBytesOfTheDevice();
    void pwmDuty_throughTheSliderGate();
    void pwmWheel_scrollsThePanelNotTheDuty();
    void selectDevice_showsThePanelFromTheTop();
    void pwmFrequency_data();
    void pwmFrequency();

    void ioSplit_data();
    void ioSplit();
    void devSettings_nameAndPasswordReplies();
    void devSettings_newPasswordIsSavedAtOnce();
    void devSettings_pictureThatCannotBeWrittenIsNotTaken();
    void devSettings_refusalsOnlyForTheLastRequest_data();
    void devSettings_refusalsOnlyForTheLastRequest();

    void infrared_addOnlyOnInfraredDevices();
    void infrared_learnSendAndRemove();
    void infrared_failureAndSilence_data();
    void infrared_failureAndSilence();
    void infrared_eachRunningReportRestartsTheWait();

private:
    // The default config gives the device ioSplit reads back: 4 outputs, 4 inputs, 2 PWM and 4
    // registers.
    PanelHarness &open(const SimDeviceConfig &config = {});
    void openLightMenu();
    QString overlayText() const;
    bool overlayShown() const;

    // Rebuilt by open in each test and reset in cleanup, so every test and data row starts with a
    // new device and window.
    std::unique_ptr<PanelHarness> h;
};

void tst_PanelWiring::cleanup()
{
    // Runs after every test function and data row.
    h.reset();
}

PanelHarness &tst_PanelWiring::open(const SimDeviceConfig &config)
{
    h = std::make_unique<PanelHarness>(config);
    return *h;
}

void tst_PanelWiring::openLightMenu()
{
    // Callers go on to click the menu's buttons, so the menu must be shown once Img_Light is
    // clicked.
    PanelHarness::click(h->panel().Img_Light());
    QVERIFY(shown(h->named(QStringLiteral("Pop_DevCtrl_Light"))));
}

QString tst_PanelWiring::overlayText() const
{
    // The searching overlay's text is how the infrared tests follow a study from running to
    // success, failure or overtime.
    return labelText(h->named(QStringLiteral("lbl_Searching_Tips1")));
}

bool tst_PanelWiring::overlayShown() const
{
    return shown(h->named(QStringLiteral("img_Searching_back")));
}

// ---- read sequence ----

void tst_PanelWiring::readSequence_data()
{
    QTest::addColumn<SimDeviceConfig>("config");
    QTest::addColumn<QByteArrayList>("expected");
    // Each row lists the exact requests that follow selection. Sys_Get_IO always comes first, then
    // one read for each kind present in the order outputs, inputs, PWM, registers, and the names
    // read last whenever any channel exists.
    QTest::newRow("inputs only") << split(0, 2, 0, 0, 0)
                                 << QByteArrayList{Api::Sys_Get_IO(), Api::In_Get_All(), Api::Name_Get_All()};
    QTest::newRow("registers only") << split(0, 0, 0, 3, 0)
                                    << QByteArrayList{Api::Sys_Get_IO(), Api::REG_Get_All(), Api::Name_Get_All()};
    QTest::newRow("outputs and PWM") << split(3, 0, 1, 0, 0)
                                     << QByteArrayList{Api::Sys_Get_IO(), Api::Out_Get_All(),
                                                       Api::PWM_Get_All(), Api::Name_Get_All()};
    // With no channels at all the sequence stops after Sys_Get_IO, without a names read.
    QTest::newRow("nothing") << split(0, 0, 0, 0, 0) << QByteArrayList{Api::Sys_Get_IO()};
    // The names say which slots hold a code.
    QTest::newRow("infrared only") << split(0, 0, 0, 0, 2)
                                   << QByteArrayList{Api::Sys_Get_IO(), Api::Name_Get_All()};
    QTest::newRow("full device") << split(4, 4, 2, 4, 2)
                                 << QByteArrayList{Api::Sys_Get_IO(), Api::Out_Get_All(), Api::In_Get_All(),
                                                   Api::PWM_Get_All(), Api::REG_Get_All(), Api::Name_Get_All()};
    // Replies cut across TCP segments or led by junk read the same.
    SimDeviceConfig cut = split(4, 4, 2, 4, 2);
    // Each reply is cut across segments; the second row also prefixes seven junk bytes. The
    // request list must stay identical to the unsplit full device.
    cut.splitReplies = true;
    QTest::newRow("full device, split replies")
        << cut << QByteArrayList{Api::Sys_Get_IO(), Api::Out_Get_All(), Api::In_Get_All(),
                                 Api::PWM_Get_All(), Api::REG_Get_All(), Api::Name_Get_All()};
    SimDeviceConfig junk = cut;
    junk.junkPrefix = 7;
    QTest::newRow("full device, split replies after junk")
        << junk << QByteArrayList{Api::Sys_Get_IO(), Api::Out_Get_All(), Api::In_Get_All(),
                                  Api::PWM_Get_All(), Api::REG_Get_All(), Api::Name_Get_All()};
}

void tst_PanelWiring::readSequence()
{
    QFETCH(SimDeviceConfig, config);
    QFETCH(QByteArrayList, expected);
    open(config);
    QVERIFY(h->selectDevice());
    TZEL_IOTCtrlList &panel = h->panel();
    // Both the panel and the device list must have finished appearing before the counts are read.
    QVERIFY(panel.Appeared());
    QVERIFY(h->devList().Animated());
    QCOMPARE(panel.OutCount(), config.outputs);
    QCOMPARE(panel.InCount(), config.inputs);
    QCOMPARE(panel.PWMCount(), config.pwm);
    QCOMPARE(panel.REGCount(), config.registers);
    QCOMPARE(panel.RedCount(), config.infrared);
    // Nothing more follows the last reply.
    QTest::qWait(100);
    // Comparing the whole list catches missing, extra and reordered requests alike.
    QCOMPARE(h->requests(), expected);
}

void tst_PanelWiring::readSequence_showsTheDeviceState()
{
    SimDevice &device = open().device();
    // All state is set on the simulated device before the window connects, so only the read
    // sequence can carry it into the rows.
    device.handleRequest(Api::Out_Set_ON(2));
    device.setInput(2, true);
    device.handleRequest(Api::PWM_HZ_Set_One(2, 1200));
    device.handleRequest(Api::PWM_Duty_Set_One(2, 40));
    device.setRegister(1, 12.5f);
    device.handleRequest(Api::Name_Set_One(IO_IN, 1, TIOName{5, 0, QStringLiteral("Door")}));
    QVERIFY(h->selectDevice());

    TZEL_IOTCtrlList &panel = h->panel();
    // Out_Set_ON counts from 1, so output 2 shows on OutItems(1) and OutItems(0) stays off.
    QCOMPARE(panel.OutItems(1)->isOn(), true);
    QCOMPARE(panel.OutItems(0)->isOn(), false);
    // setInput counts from 0: input 2 lands on InItems(2), unlike the one-based output and PWM
    // requests.
    QCOMPARE(panel.InItems(2)->isON(), true);
    // PWM channel 2 in the requests is PWMItems(1), which must show both its frequency and its
    // duty.
    QCOMPARE(panel.PWMItems(1)->PinLv(), 1200);
    QCOMPARE(panel.PWMItems(1)->Duty(), Byte(40));
    QCOMPARE(panel.REGItems(1)->REG(), 12.5f);
    // The name set for input 1 shows on InItems(0), together with picture number 5.
    QCOMPARE(panel.InItems(0)->IOName().Name, QStringLiteral("Door"));
    QCOMPARE(panel.InItems(0)->IOName().CtrlType, Byte(5));
    // Fresh slots count as learned until the names say they hold no code.
    QCOMPARE(panel.RedItems(0)->isStudied(), false);
    QCOMPARE(panel.RedItems(1)->isStudied(), false);
}

void tst_PanelWiring::readSequence_lateAnswerAfterLeavingThePage()
{
    open();
    QVERIFY(h->selectDevice());
    // Moving to another page hides the panel before the late reply arrives.
    PanelHarness::click(h->named(QStringLiteral("img_Other")));
    QVERIFY(!h->panel().Appeared());
    h->clearRequests();
    // The reply is made to look like an answer to the last request, so the checks below show it is
    // dropped only because the page was left.
    LastCMD = 0x7E;
    h->window().codec()->ReceiveData(bytes({0xFE, 4, 4, 2, 4, 2}));
    QVERIFY(!h->panel().Appeared());
    QTest::qWait(50);
    // No read sequence starts from the late reply.
    QVERIFY(h->requests().isEmpty());
}

void tst_PanelWiring::selectDevice_showsThePanelFromTheTop()
{
    // 24 outputs make the panel tall enough to scroll, and the bar is moved to its end before the
    // device is opened again.
    open(split(24, 0, 2, 4, 0));
    QVERIFY(h->selectDevice());
    QScrollBar *bar = h->panel().findChild<QScrollArea *>()->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    // The device list opens a device (this one again): its first outputs show.
    emit h->devList().OnIOTListClick(0, TZEL_IOTDevList::TagSelect);
    // Waits until the panel is shown again and LastCMD has returned to 0 before the scroll
    // position is read.
    QTRY_VERIFY(h->panel().Appeared() && LastCMD == 0);
    QCOMPARE(bar->value(), 0);
}

void tst_PanelWiring::pwmWheel_scrollsThePanelNotTheDuty()
{
    open(split(2, 0, 2, 0, 0));
    QVERIFY(h->selectDevice());
    auto *slider = h->panel().PWMItems(0)->findChild<QSlider *>(QStringLiteral("Trckbr_Duty"));
    QVERIFY(slider);
    h->panel().PWMItems(0)->setDuty(50); // room to move either way
    const int duty = slider->value();
    h->clearRequests();
    const QPointF at = QRectF(slider->rect()).center();
    // One downward wheel notch (120) over the slider's centre.
    QWheelEvent wheel(at, slider->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider, &wheel);
    // Left to the widgets beneath, which scroll the panel.
    QVERIFY(!wheel.isAccepted());
    // The duty must not move, and no duty report may follow.
    QCOMPARE(slider->value(), duty);
    // Three report periods cover any deferred duty report that the wheel might have started.
    QTest::qWait(3 * TZEL_IOTPWMCtrl::DutyReportMs);
    QVERIFY(h->requests().isEmpty());
}

void tst_PanelWiring::replies_missingChannelsAreIgnored()
{
    // Two outputs, one PWM and two registers, so channel numbers just past each end can be tried.
    open(split(2, 0, 1, 2, 0));
    QVERIFY(h->selectDevice());
    TZEL_IOTCtrlList &panel = h->panel();
    TZEL_GPIOAPI *codec = h->window().codec();
    // The second byte picks the output counted from 1. Here 0 and 3 fall outside the two rows and
    // change neither, while 2 below lands on OutItems(1).
    codec->ReceiveData(bytes({0x82, 0, 1}));
    codec->ReceiveData(bytes({0x82, 3, 1}));
    QCOMPARE(panel.OutItems(0)->isOn(), false);
    QCOMPARE(panel.OutItems(1)->isOn(), false);
    codec->ReceiveData(bytes({0x82, 2, 1}));
    QCOMPARE(panel.OutItems(1)->isOn(), true);
    // Registers count from 0 in this reply, PWM channels from 1.
    codec->ReceiveData(bytes({0xC1, 0, 0x00, 0x7B}));
    // The value bytes 0x00 0x7B make 123, which the row shows as 12.3.
    QCOMPARE(panel.REGItems(0)->REG(), 12.3f);
    const float second = panel.REGItems(1)->REG();
    // Index 2 is past the last register (indexes 0 and 1), so register 1 keeps its value.
    codec->ReceiveData(bytes({0xC1, 2, 0x00, 0x01}));
    QCOMPARE(panel.REGItems(1)->REG(), second);
    codec->ReceiveData(bytes({0xB2, 1, 0x03, 0xE8}));
    // 0x03E8 is 1000, and PWM channel 1 is PWMItems(0).
    QCOMPARE(panel.PWMItems(0)->PinLv(), 1000);
    // A run of registers stops at the panel's last one.
    codec->ReceiveData(bytes({0xC3, 1, 4, 0x00, 0x0A, 0x00, 0x14, 0x00, 0x1E}));
    // The run starts at register 1: its first value, 0x000A = 10, shows as 1.0, and the values 20
    // and 30 have no row.
    QCOMPARE(panel.REGItems(1)->REG(), 1.0f);
}

// ---- outputs ----

void tst_PanelWiring::output_clickSwitchesOnTheReply()
{
    open();
    QVERIFY(h->selectDevice());
    TZEL_IOTOutCtrl *out = h->panel().OutItems(2);
    PanelHarness::click(PanelHarness::part(out, "Img_Power"));
    // Sent, but the row waits for the device's answer.
    QCOMPARE(out->isOn(), false);
    // The request carries the one-based number, so OutItems(2) sends output 3.
    QVERIFY(h->waitForRequest(Api::Out_Set_ON(3)));
    QTRY_VERIFY(out->isOn());
    QCOMPARE(h->device().outputs().at(2), true);

    PanelHarness::click(PanelHarness::part(out, "Img_Power"));
    // The second click also waits for the reply, so the row stays on until the off answer arrives.
    QVERIFY(out->isOn());
    QVERIFY(h->waitForRequest(Api::Out_Set_OFF(3)));
    QTRY_VERIFY(!out->isOn());
    QCOMPARE(h->device().outputs().at(2), false);
}

void tst_PanelWiring::lightMenu_allOnAllOffStartMode()
{
    open();
    QVERIFY(h->selectDevice());
    TZEL_IOTCtrlList &panel = h->panel();
    openLightMenu();
    PanelHarness::click(h->named(QStringLiteral("img_DevCtrl_PopBtn1")));
    // PopBtn1 switches every output on; the rows follow the device's replies.
    QTRY_VERIFY(panel.OutItems(0)->isOn() && panel.OutItems(3)->isOn());
    QCOMPARE(h->device().outputs(), TBools(4, true));

    // "Start mode" keeps the outputs as the start-up state and reads again.
    h->clearRequests();
    PanelHarness::click(h->named(QStringLiteral("img_DevCtrl_PopBtn4")));
    QVERIFY(h->waitForRequest(Api::Name_Get_All()));
    QCOMPARE(h->device().startupOutputs(), TBools(4, true));
    QCOMPARE(h->dialogs().messages(), QStringList{QStringLiteral("Device status has been saved!")});
    // The save goes first, then the reads start again with the outputs.
    QCOMPARE(h->requests().first(), Api::Sys_Set_Save());
    QCOMPARE(h->requests().at(1), Api::Out_Get_All());

    PanelHarness::click(h->named(QStringLiteral("img_DevCtrl_PopBtn2")));
    // PopBtn2 switches every output off.
    QTRY_VERIFY(!panel.OutItems(0)->isOn() && !panel.OutItems(3)->isOn());
    QCOMPARE(h->device().outputs(), TBools(4, false));

    // A press outside the menu closes it.
    QTest::mousePress(h->named(QStringLiteral("rctngl_MainSetting_Back")), Qt::LeftButton);
    QVERIFY(!shown(h->named(QStringLiteral("Pop_DevCtrl_Light"))));
}

void tst_PanelWiring::modeSwitch_jogPressReleaseLeaveAndBack()
{
    open();
    SimDevice &device = h->device();
    device.handleRequest(Api::Out_Set_ON(1));
    QVERIFY(h->selectDevice());
    TZEL_IOTCtrlList &panel = h->panel();
    QVERIFY(panel.OutItems(0)->isOn());
    auto *modeLabel = qobject_cast<QLabel *>(h->named(QStringLiteral("lbl_DevCtrl_PopBtn3")));

    openLightMenu();
    QCOMPARE(modeLabel->text(), QStringLiteral("Touch mode"));
    h->clearRequests();
    PanelHarness::click(h->named(QStringLiteral("img_DevCtrl_PopBtn3")));
    QCOMPARE(modeLabel->text(), QStringLiteral("Jog mode"));
    // Jog mode is written both to the panel's parameters and to the session's.
    QVERIFY(!panel.DevParam().TouchMode);
    QVERIFY(!h->session()->DevParam().TouchMode);
    // Entering jog mode switches every output off on the device.
    QVERIFY(h->waitForRequest(Api::Out_Set_OFF_All()));
    QTRY_COMPARE(device.outputs(), TBools(4, false));
    QVERIFY(!panel.OutItems(0)->isOn());

    // Held: on; released: off; leaving the button while held: off.
    QWidget *power = PanelHarness::part(panel.OutItems(1), "Img_Power");
    QTest::mousePress(power, Qt::LeftButton, {}, power->rect().center());
    QVERIFY(h->waitForRequest(Api::Out_Set_ON(2)));
    QTRY_VERIFY(device.outputs().at(1));
    QVERIFY2(!panel.OutItems(1)->isOn(), "jog mode shows no device state");
    QTest::mouseRelease(power, Qt::LeftButton, {}, power->rect().center());
    QVERIFY(h->waitForRequest(Api::Out_Set_OFF(2)));
    QTRY_VERIFY(!device.outputs().at(1));

    h->clearRequests();
    QTest::mousePress(power, Qt::LeftButton, {}, power->rect().center());
    QTRY_VERIFY(device.outputs().at(1));
    // Moving off the button while it is held sends the off request before any release arrives.
    QTest::mouseMove(power, QPoint(-20, -20));
    QVERIFY(h->waitForRequest(Api::Out_Set_OFF(2)));
    QTRY_VERIFY(!device.outputs().at(1));
    // The release happens outside the button and only finishes the gesture; no request is asserted
    // for it.
    QTest::mouseRelease(power, Qt::LeftButton, {}, QPoint(-20, -20));

    // Back to touch: the outputs and the rest are read again.
    device.handleRequest(Api::Out_Set_ON(4));
    h->clearRequests();
    openLightMenu();
    PanelHarness::click(h->named(QStringLiteral("img_DevCtrl_PopBtn3")));
    QCOMPARE(modeLabel->text(), QStringLiteral("Touch mode"));
    QVERIFY(h->waitForRequest(Api::Name_Get_All()));
    // Returning to touch mode reads every kind the default device has, but not Sys_Get_IO.
    QCOMPARE(h->requests(), (QByteArrayList{Api::Out_Get_All(), Api::In_Get_All(), Api::PWM_Get_All(),
                                            Api::REG_Get_All(), Api::Name_Get_All()}));
    QTRY_VERIFY(panel.OutItems(3)->isOn());
}

void tst_PanelWiring::lock_survivesARestart()
{
    open();
    QVERIFY(h->selectDevice());
    h->clearRequests();
    PanelHarness::click(PanelHarness::part(h->panel().OutItems(1), "Tmg_Lock"));
    // The lock is set at once and kept in the session's LockArr at the row's index.
    QVERIFY(h->panel().OutItems(1)->isLock());
    QCOMPARE(h->session()->DevParam().LockArr.value(1), true);
    QTest::qWait(50);
    QVERIFY2(h->requests().isEmpty(), "a lock is the panel's own option");
    // Saved at once, not only by the save at shutdown.
    const auto savedLock = [] {
        TIniFile file(TIniFile::DefaultPath());
        file.Load();
        return file.LoadedDevs().value(0).DevParam.LockArr.value(1);
    };
    QTRY_VERIFY(savedLock());

    h->closeWindow();
    // After the window is closed and reopened, the lock comes back from the file on the locked row
    // only.
    h->openWindow();
    QVERIFY(h->selectDevice());
    QVERIFY(h->panel().OutItems(1)->isLock());
    QVERIFY(!h->panel().OutItems(0)->isLock());
}

// ---- names and pictures ----

void tst_PanelWiring::rename_andPictureReachTheDeviceAndComeBack()
{
    SimDevice &device = open().device();
    // A name set for PWM channel 2 shows on PWMItems(1), with picture number 7.
    device.handleRequest(Api::Name_Set_One(IO_PWM, 2, TIOName{7, 0, QStringLiteral("Fan")}));
    QVERIFY(h->selectDevice());
    TZEL_IOTPWMCtrl *pwm = h->panel().PWMItems(1);
    QCOMPARE(pwm->CtrlName(), QStringLiteral("Fan"));

    PanelHarness::click(PanelHarness::part(pwm, "Lbl_Name"));
    QVERIFY(shown(h->named(QStringLiteral("rctngl_Pop_ReName"))));
    auto *edit = qobject_cast<QLineEdit *>(h->named(QStringLiteral("edt_Pop_Input_Text")));
    QCOMPARE(edit->text(), QStringLiteral("Fan"));
    edit->setText(QStringLiteral("Blower"));
    PanelHarness::click(h->named(QStringLiteral("img_Pop_ReName_OK")));
    QVERIFY(!shown(h->named(QStringLiteral("rctngl_Pop_ReName"))));
    // The rename popup closes at once, but the row keeps the old name until the device answers.
    QCOMPARE(pwm->CtrlName(), QStringLiteral("Fan"));
    QTRY_COMPARE(pwm->CtrlName(), QStringLiteral("Blower"));
    // The picture number travels unchanged with the new name.
    QCOMPARE(device.names(IO_PWM).at(1), (TIOName{7, 0, QStringLiteral("Blower")}));

    auto *chooser = h->window().findChild<TPopImageList *>();
    PanelHarness::click(PanelHarness::part(pwm, "Img_Img"));
    QVERIFY(chooser->isVisible());
    // The chooser offers 12 pictures. Clicking item 10 gives picture number 10, and item 4 in the
    // next test gives 4.
    QCOMPARE(chooser->Count(), 12);
    const auto items = chooser->findChildren<TImageItem *>();
    QCOMPARE(items.size(), 12);
    PanelHarness::click(items.at(10));
    QTRY_COMPARE(pwm->IOName().CtrlType, Byte(10));
    // Changing the picture keeps the name that was set before.
    QCOMPARE(device.names(IO_PWM).at(1), (TIOName{10, 0, QStringLiteral("Blower")}));
}

// A name with stray bytes shows U+FFFD; a picture change must not write that
// text back (it is longer and would be cut): the device keeps its bytes.
void tst_PanelWiring::picture_keepsTheNameBytesOfTheDevice()
{
    SimDevice &device = open().device();
    const QByteArray lamp = QStringLiteral("灯").toUtf8();
    // Three copies of the name's UTF-8 bytes, separated by 0xFF bytes and ended by a zero byte.
    // The raw request stores these exact bytes on the device.
    const QByteArray field = lamp + "\xFF" + lamp + "\xFF" + lamp + QByteArray(1, '\0');
    device.handleRequest(QByteArray::fromHex("6002020700") + field);
    QVERIFY(h->selectDevice());
    TZEL_IOTPWMCtrl *pwm = h->panel().PWMItems(1);
    // UTF8BufToStr turns the stray bytes into replacement characters, and that text is what the
    // row shows.
    QCOMPARE(pwm->CtrlName(), UTF8BufToStr(field));

    PanelHarness::click(PanelHarness::part(pwm, "Img_Img"));
    const auto items = h->window().findChild<TPopImageList *>()->findChildren<TImageItem *>();
    QCOMPARE(items.size(), 12);
    PanelHarness::click(items.at(4));
    QTRY_COMPARE(pwm->IOName().CtrlType, Byte(4));
    // The device's name bytes are unchanged after the picture is changed.
    QCOMPARE(device.names(IO_PWM).at(1).NameBytes, field);
    QCOMPARE(pwm->CtrlName(), UTF8BufToStr(field));
}

// ---- PWM ----

void tst_PanelWiring::pwmDuty_throughTheSliderGate()
{
    open();
    QVERIFY(h->selectDevice());
    TZEL_IOTPWMCtrl *pwm = h->panel().PWMItems(0);
    auto *slider = pwm->findChild<QSlider *>(QStringLiteral("Trckbr_Duty"));
    h->clearRequests();
    // Three moves in a row, faster than a report period.
    slider->setValue(10);
    slider->setValue(35);
    slider->setValue(60);
    QTRY_COMPARE(h->device().pwm().at(0).Duty, Byte(60));
    // One report for the whole move, with where the slider came to rest.
    QCOMPARE(h->requests(), QByteArrayList{Api::PWM_Duty_Set_One(1, 60)});
    // The duty label follows the device.
    QTRY_COMPARE(pwm->findChild<QLabel *>(QStringLiteral("Lbl_PWM"))->text(), QStringLiteral("60"));
}

void tst_PanelWiring::pwmFrequency_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("sent");
    // 715 and 65535 are accepted, while 714, 65536 and negative values get the range message. Text
    // that is not a number gets its own message.
    const QString range = QStringLiteral("PWM values between 715 and 65535!");
    QTest::newRow("714") << QStringLiteral("714") << range << -1;
    QTest::newRow("715") << QStringLiteral("715") << QString() << 715;
    QTest::newRow("65535") << QStringLiteral("65535") << QString() << 65535;
    QTest::newRow("65536") << QStringLiteral("65536") << range << -1;
    QTest::newRow("negative") << QStringLiteral("-1000") << range << -1;
    QTest::newRow("not a number") << QStringLiteral("12k")
                                  << QStringLiteral("'12k' is not a valid integer value") << -1;
}

void tst_PanelWiring::pwmFrequency()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(int, sent);
    open();
    QVERIFY(h->selectDevice());
    TZEL_IOTPWMCtrl *pwm = h->panel().PWMItems(1);
    h->clearRequests();
    // The answer is set before the click, so the input dialog returns it at once.
    h->dialogs().answerInput(typed);
    PanelHarness::click(PanelHarness::part(pwm, "Img_PWMText"));
    const FakeDialogs::Shown &asked = h->dialogs().shown().first();
    QCOMPARE(asked.caption, QStringLiteral("Change PWM frequency (715~65535)"));
    QCOMPARE(asked.text, QStringLiteral("Value:"));
    // The dialog offers the device's current frequency of PWM channel 2, which is PWMItems(1).
    QCOMPARE(asked.value, QString::number(h->device().pwm().at(1).HZ));
    if (sent < 0) {
        QCOMPARE(h->dialogs().messages(), QStringList{message});
        QTest::qWait(50);
        QVERIFY(h->requests().isEmpty());
        return;
    }
    QVERIFY(h->dialogs().messages().isEmpty());
    // The value goes out as a Word for channel 2.
    QVERIFY(h->waitForRequest(Api::PWM_HZ_Set_One(2, Word(sent))));
    QTRY_COMPARE(pwm->PinLv(), qint64(sent));
    QCOMPARE(h->requests().size(), 1);
    QCOMPARE(h->device().pwm().at(1).HZ, Word(sent));
}

// ---- device settings ----

void tst_PanelWiring::ioSplit_data()
{
    QTest::addColumn<bool>("autoSave");
    QTest::newRow("auto save") << true;
    QTest::newRow("no save") << false;
}

void tst_PanelWiring::ioSplit()
{
    QFETCH(bool, autoSave);
    open();
    QVERIFY(h->selectDevice());
    PanelHarness::click(h->panel().findChild<QWidget *>(QStringLiteral("Img_Edit")));
    QVERIFY(shown(h->named(QStringLiteral("rctngl_Pop_DevInfo"))));
    // The spin boxes are looked up by name anywhere in the window, since the settings popup is not
    // a child of the panel.
    const auto spin = [this](const char *name) {
        return h->window().findChild<QSpinBox *>(QString::fromLatin1(name));
    };
    // These are the default device's counts.
    QCOMPARE(spin("spnbx_Pop_DevInfo_Out")->value(), 4);
    QCOMPARE(spin("spnbx_Pop_DevInfo_In")->value(), 4);
    QCOMPARE(spin("spnbx_Pop_DevInfo_PWM")->value(), 2);
    QCOMPARE(spin("spnbx_Pop_DevInfo_AD")->value(), 4);
    spin("spnbx_Pop_DevInfo_Out")->setValue(2);
    spin("spnbx_Pop_DevInfo_In")->setValue(3);
    spin("spnbx_Pop_DevInfo_PWM")->setValue(1);
    spin("spnbx_Pop_DevInfo_AD")->setValue(0);
    h->window().findChild<QCheckBox *>(QStringLiteral("chk_Pop_DevInfo_IO_Save"))->setChecked(autoSave);
    h->clearRequests();

    PanelHarness::click(h->named(QStringLiteral("img_Pop_DevInfo_IO")));
    QVERIFY(h->waitForRequest(Api::Name_Get_All()));
    // The IO request comes first and the save only when its box is checked. The reads then follow
    // for the kinds still present: registers are set to 0, so REG_Get_All drops out, and names
    // come last.
    QByteArrayList expected{Api::Sys_Set_IO(2, 3, 1, 0)};
    QStringList messages{QStringLiteral("Change device IO success!")};
    if (autoSave) {
        expected << Api::Sys_Set_Save();
        messages << QStringLiteral("Device status has been saved!");
    }
    expected << Api::Out_Get_All() << Api::In_Get_All() << Api::PWM_Get_All() << Api::Name_Get_All();
    QCOMPARE(h->requests(), expected);
    QCOMPARE(h->dialogs().messages(), messages);
    TZEL_IOTCtrlList &panel = h->panel();
    // The panel is rebuilt with the new counts.
    QCOMPARE((QList<int>{panel.OutCount(), panel.InCount(), panel.PWMCount(), panel.REGCount()}),
             (QList<int>{2, 3, 1, 0}));
}

void tst_PanelWiring::devSettings_nameAndPasswordReplies()
{
    open();
    QVERIFY(h->selectDevice());
    PanelHarness::click(h->panel().findChild<QWidget *>(QStringLiteral("Img_Edit")));
    auto *name = qobject_cast<QLineEdit *>(h->named(QStringLiteral("edt_Pop_DevInfo_DevName")));
    name->setText(QStringLiteral("Pump house"));
    PanelHarness::click(h->named(QStringLiteral("img_Pop_DevInfo_DevName")));
    QTRY_COMPARE(h->dialogs().messages(), QStringList{QStringLiteral("Change device name success!")});
    QCOMPARE(h->device().name(), QStringLiteral("Pump house"));

    h->dialogs().clearShown();
    // The old password must match the device's, and the new one is typed twice.
    for (const auto &[box, text] : {std::pair{"edt_Pop_DevInfo_Old", "velto"},
                                    std::pair{"edt_Pop_DevInfo_New", "abc123"},
                                    std::pair{"edt_Pop_DevInfo_Retype", "abc123"}})
        qobject_cast<QLineEdit *>(h->named(QString::fromLatin1(box)))->setText(QString::fromLatin1(text));
    PanelHarness::click(h->named(QStringLiteral("img_Pop_DevInfo_PSD")));
    QTRY_COMPARE(h->dialogs().messages(), QStringList{QStringLiteral("Change device Password success!")});
    QCOMPARE(h->device().password(), QStringLiteral("abc123"));
    QCOMPARE(h->session()->DevPasswordStr(), QStringLiteral("abc123"));

    // A wrong old password is refused by the device.
    h->dialogs().clearShown();
    // The boxes still hold the first old password, which no longer matches after the change, so
    // the device refuses.
    PanelHarness::click(h->named(QStringLiteral("img_Pop_DevInfo_PSD")));
    QTRY_COMPARE(h->dialogs().messages(), QStringList{QStringLiteral("Failed to change device password!")});
    // A refusal leaves the session's password unchanged.
    QCOMPARE(h->session()->DevPasswordStr(), QStringLiteral("abc123"));
}

// A new device password is written at once; when the settings file cannot
// be written (its path is a folder, which stops root too) the user is told.
void tst_PanelWiring::devSettings_newPasswordIsSavedAtOnce()
{
    open();
    QVERIFY(h->selectDevice());
    const QString iniPath = TIniFile::DefaultPath();
    // Gives an empty array when the file cannot be opened, so the before and after comparison
    // still works.
    const auto fileText = [&iniPath] {
        QFile file(iniPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const auto changePassword = [this](const char *oldPwd, const char *newPwd) {
        PanelHarness::click(h->panel().findChild<QWidget *>(QStringLiteral("Img_Edit")));
        for (const auto &[box, text] : {std::pair{"edt_Pop_DevInfo_Old", oldPwd},
                                        std::pair{"edt_Pop_DevInfo_New", newPwd},
                                        std::pair{"edt_Pop_DevInfo_Retype", newPwd}})
            qobject_cast<QLineEdit *>(h->named(QString::fromLatin1(box)))->setText(QString::fromLatin1(text));
        PanelHarness::click(h->named(QStringLiteral("img_Pop_DevInfo_PSD")));
    };
    const QByteArray before = fileText();
    changePassword("velto", "abc123");
    QTRY_COMPARE(h->dialogs().messages(), QStringList{QStringLiteral("Change device Password success!")});
    // The file changed right after the success message, without waiting for the save at shutdown.
    QVERIFY(fileText() != before);

    QVERIFY(QFile::remove(iniPath));
    // A folder at the file's path makes the next save fail.
    QVERIFY(QDir().mkdir(iniPath));
    h->dialogs().clearShown();
    changePassword("abc123", "x9");
    // The device's success comes first, then the failed save.
    QTRY_COMPARE(h->dialogs().messages(), (QStringList{QStringLiteral("Change device Password success!"),
                                                      QStringLiteral("Failed to save the device settings!")}));
    // The device has the new password, so the session keeps it.
    QCOMPARE(h->session()->DevPasswordStr(), QStringLiteral("x9"));
}

// The picture folder's path is a file: not even root can write the picture.
// The device keeps its old picture until a write succeeds.
void tst_PanelWiring::devSettings_pictureThatCannotBeWrittenIsNotTaken()
{
    open();
    QVERIFY(h->selectDevice());
    PanelHarness::click(h->panel().findChild<QWidget *>(QStringLiteral("Img_Edit")));
    // A 200x200 red picture put into the preview label stands as the new picture.
    QPixmap picture(200, 200);
    picture.fill(Qt::red);
    qobject_cast<QLabel *>(h->named(QStringLiteral("rctngl_Pop_DevInfo_NewImg")))->setPixmap(picture);
    const QString folder = DevImgDir();
    // The folder is replaced by a file with the same path, so the picture cannot be written into
    // it.
    QVERIFY(QDir(folder).removeRecursively());
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    PanelHarness::click(h->named(QStringLiteral("img_Pop_DevInfo_AddNewImg")));
    QCOMPARE(h->dialogs().messages(), QStringList{QStringLiteral("Failed to save the picture!")});
    QVERIFY(!h->session()->isCustomImg());

    QVERIFY(QFile::remove(folder));
    // With the folder back, the same click succeeds and stores the picture under the device's MAC.
    QVERIFY(QDir().mkpath(folder));
    h->dialogs().clearShown();
    PanelHarness::click(h->named(QStringLiteral("img_Pop_DevInfo_AddNewImg")));
    QCOMPARE(h->dialogs().messages(), QStringList{QStringLiteral("Change the picture Success!")});
    QVERIFY(h->session()->isCustomImg());
    QVERIFY(QFile::exists(DevImgFile(h->session()->DevMACStr())));
}

void tst_PanelWiring::devSettings_refusalsOnlyForTheLastRequest_data()
{
    QTest::addColumn<int>("lastCmd");
    QTest::addColumn<int>("refused");
    QTest::addColumn<QString>("message");
    // A refusal shows its message only when LastCMD equals the refused code. A mismatched code or
    // an unlisted code shows nothing.
    QTest::newRow("IO") << 0x72 << 0x72 << QStringLiteral("Not to support the change devie IO!");
    QTest::newRow("password") << 0x73 << 0x73
                              << QStringLiteral("Not to support the change device password now!");
    QTest::newRow("name") << 0x74 << 0x74 << QStringLiteral("Not to support the change devie name now!");
    QTest::newRow("not the last request") << 0x7E << 0x72 << QString();
    QTest::newRow("other code") << 0x0A << 0x0A << QString();
}

void tst_PanelWiring::devSettings_refusalsOnlyForTheLastRequest()
{
    QFETCH(int, lastCmd);
    QFETCH(int, refused);
    QFETCH(QString, message);
    open();
    QVERIFY(h->selectDevice());
    LastCMD = Byte(lastCmd);
    // The reply's second byte is the row's refused code.
    h->window().codec()->ReceiveData(bytes({0xFF, refused}));
    QCOMPARE(h->dialogs().messages(), message.isEmpty() ? QStringList() : QStringList{message});
}

// ---- infrared ----

void tst_PanelWiring::infrared_addOnlyOnInfraredDevices()
{
    SimDeviceConfig config;
    // On a device of type 2 the light menu keeps the infrared add button disabled.
    config.type = 2;
    open(config);
    QVERIFY(h->selectDevice());
    openLightMenu();
    QVERIFY(!h->named(QStringLiteral("img_DevCtrl_PopBtn5"))->isEnabled());
}

void tst_PanelWiring::infrared_learnSendAndRemove()
{
    SimDeviceConfig config = split(1, 0, 0, 0, 1);
    // The simulated device answers a study after 50 ms.
    config.studyDelayMs = 50;
    open(config);
    // The first value is the study wait, 5000 ms here; infrared_eachRunningReportRestartsTheWait
    // shows it with 1000.
    h->window().setInfraredTimeoutsForTesting(5000, 100);
    QVERIFY(h->selectDevice());
    TZEL_IOTCtrlList &panel = h->panel();
    QCOMPARE(panel.RedCount(), 1);

    openLightMenu();
    QVERIFY(h->named(QStringLiteral("img_DevCtrl_PopBtn5"))->isEnabled());
    PanelHarness::click(h->named(QStringLiteral("img_DevCtrl_PopBtn5")));
    // Adding makes a second slot at index 1, which has no code yet.
    QTRY_COMPARE(panel.RedCount(), 2);
    TZEL_IOTRedCtrl *slot = panel.RedItems(1);
    QVERIFY(!slot->isStudied());

    // A slot without a code opens the learning popup and sends nothing.
    h->clearRequests();
    PanelHarness::click(PanelHarness::part(slot, "Img_Power"));
    QVERIFY(shown(h->named(QStringLiteral("rctngl_Pop_RedStudy"))));
    QVERIFY(h->requests().isEmpty());
    PanelHarness::click(h->named(QStringLiteral("img_RedStudy_PopBtn2")));
    QVERIFY(!shown(h->named(QStringLiteral("rctngl_Pop_RedStudy"))));
    // The new slot is number 2 in the request, counting from 1.
    QVERIFY(h->waitForRequest(Api::Red_Study(2, 2)));
    QTRY_COMPARE(overlayText(), QStringLiteral("Infrared studying ..."));
    QTRY_COMPARE(overlayText(), QStringLiteral("Infrared study success!"));
    // The success text stays on the overlay for a while, then the overlay hides.
    QVERIFY(overlayShown());
    QVERIFY(slot->isStudied());
    QTRY_VERIFY(!overlayShown());

    // A learned slot sends its code at once.
    h->clearRequests();
    PanelHarness::click(PanelHarness::part(slot, "Img_Power"));
    // Nothing is captured at the moment of the click; the send arrives later.
    QCOMPARE(h->requests().value(0), QByteArray());
    QVERIFY(h->waitForRequest(Api::Red_Send(2)));
    QVERIFY(!shown(h->named(QStringLiteral("rctngl_Pop_RedStudy"))));

    // Remove: sent at once, the row goes with the device's confirmation.
    PanelHarness::click(PanelHarness::part(panel.RedItems(0), "Tmg_Edit"));
    QVERIFY(shown(h->named(QStringLiteral("Pop_DevCtrl_Red"))));
    PanelHarness::click(h->named(QStringLiteral("img_DevCtrl_Remove")));
    QVERIFY(!shown(h->named(QStringLiteral("Pop_DevCtrl_Red"))));
    // The remove request goes out at once, but the row stays until the device confirms.
    QCOMPARE(panel.RedCount(), 2);
    QVERIFY(h->waitForRequest(Api::Red_Remove(1)));
    QTRY_COMPARE(panel.RedCount(), 1);
    QCOMPARE(panel.RedItems(0), slot);
    // Removing slot 0 moves the learned slot to index 0 and renumbers it.
    QCOMPARE(slot->RedIndex, 0);

    // A refused removal leaves the slot.
    h->window().codec()->ReceiveData(bytes({0xAB, 1, 0}));
    QCOMPARE(panel.RedCount(), 1);
    // A full device adds no slot.
    h->window().codec()->ReceiveData(bytes({0xA8, 0xFF}));
    QCOMPARE(panel.RedCount(), 1);
}

void tst_PanelWiring::infrared_failureAndSilence_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QString>("message");
    // Each row makes the study end a different way: a failure report, an overtime report from the
    // device, or no report at all.
    QTest::newRow("failure") << bytes({0xA9, 1, 2}) << QStringLiteral("Infrared study failure!");
    QTest::newRow("device overtime") << bytes({0xA9, 1, 3}) << QStringLiteral("Infrared study overtime!");
    QTest::newRow("silence") << QByteArray() << QStringLiteral("Infrared study overtime!");
}

void tst_PanelWiring::infrared_failureAndSilence()
{
    QFETCH(QByteArray, report);
    QFETCH(QString, message);
    SimDeviceConfig config = split(0, 0, 0, 0, 1);
    // Ten minutes of study delay keep the simulated device silent, so only ReceiveData decides the
    // outcome.
    config.studyDelayMs = 600000;
    open(config);
    h->window().setInfraredTimeoutsForTesting(1000, 100);
    QVERIFY(h->selectDevice());
    TZEL_IOTRedCtrl *slot = h->panel().RedItems(0);
    PanelHarness::click(PanelHarness::part(slot, "Tmg_Edit"));
    PanelHarness::click(h->named(QStringLiteral("img_DevCtrl_ReStudy")));
    QVERIFY(shown(h->named(QStringLiteral("rctngl_Pop_RedStudy"))));
    // Re-study closes the slot menu and opens the learning popup.
    QVERIFY(!shown(h->named(QStringLiteral("Pop_DevCtrl_Red"))));
    PanelHarness::click(h->named(QStringLiteral("img_RedStudy_PopBtn1")));
    QTRY_COMPARE(overlayText(), QStringLiteral("Infrared studying ..."));
    // The silence row sends nothing, so the 1000 ms wait runs out and shows overtime.
    if (!report.isEmpty())
        h->window().codec()->ReceiveData(report);
    QTRY_COMPARE(overlayText(), message);
    QVERIFY(overlayShown());
    // The slot stays without a code after any of these endings.
    QVERIFY(!slot->isStudied());
    QTRY_VERIFY(!overlayShown());
}

void tst_PanelWiring::infrared_eachRunningReportRestartsTheWait()
{
    open(split(0, 0, 0, 0, 1));
    h->window().setInfraredTimeoutsForTesting(1000, 100);
    QVERIFY(h->selectDevice());
    TZEL_GPIOAPI *codec = h->window().codec();
    const QTimer *studyWait = h->window().findChild<QTimer *>(QStringLiteral("tmr_Red"));
    QVERIFY(studyWait);
    // A running report starts the study wait.
    codec->ReceiveData(bytes({0xA9, 1, 0}));
    // The next report comes when half the wait is gone (read on the wait's
    // own timer) and starts it again.
    for (int report = 0; report < 2; ++report) {
        // Less than 500 ms left of the 1000 ms wait means more than half of it has passed.
        QTRY_VERIFY(studyWait->isActive() && studyWait->remainingTime() < 500);
        codec->ReceiveData(bytes({0xA9, 1, 0}));
        // More than 700 ms left shows the report started the wait again.
        QVERIFY(studyWait->remainingTime() > 700);
        QCOMPARE(overlayText(), QStringLiteral("Infrared studying ..."));
    }
    // Success for a slot the panel does not show is still reported.
    codec->ReceiveData(bytes({0xA9, 5, 1}));
    QCOMPARE(overlayText(), QStringLiteral("Infrared study success!"));
    QTRY_VERIFY(!overlayShown());
}

QTEST_MAIN(tst_PanelWiring)
#include "tst_panelwiring.moc"
