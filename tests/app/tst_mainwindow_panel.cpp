// The control panel against a simulated device on 127.0.0.1, through the
// whole window: the read sequence, outputs, jog, locks, the light menu,
// names and pictures, PWM, the device settings replies and the infrared flow.

#include "DeviceRecords.h"
#include "DeviceRequest.h"
#include "PanelHarness.h"

#include "AppPaths.h"
#include "ClickTags.h"
#include "ControlPanel.h"
#include "DeviceListView.h"
#include "DeviceReplyDecoder.h"
#include "DeviceRow.h"
#include "ImageButton.h"
#include "InfraredRow.h"
#include "InputRow.h"
#include "MainWindow.h"
#include "OutputRow.h"
#include "PictureChooser.h"
#include "PwmRow.h"
#include "RegisterRow.h"
#include "SettingsFile.h"
#include "ShellUi.h"
#include "SimDevice.h"
#include "Wire.h"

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

using Api = DeviceReplyDecoder;
// Registered so SimDeviceConfig can be a QTest data column in readSequence_data.
Q_DECLARE_METATYPE(SimDeviceConfig)

namespace {
// Turns ints into raw bytes, each cut to its low 8 bits by the char cast; e.g. bytes({0x82, 2, 1})
// is three bytes fed straight to the reply decoder.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Fills only the five channel counts, in the order outputs, inputs, PWM, registers, infrared; all
// other fields keep the SimDeviceConfig defaults. e.g. split(0, 2, 0, 0, 0) is an inputs-only
// device.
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

// Null gives false. isHidden rather than isVisible: a widget counts as shown when it was not
// hidden itself, even while an ancestor is hidden.
bool shown(const QWidget *w)
{
    return w && !w->isHidden();
}

// Null or a widget that is not a QLabel gives an empty string, so comparisons fail instead of
// crashing.
QString labelText(const QWidget *w)
{
    const auto *label = qobject_cast<const QLabel *>(w);
    return label ? label->text() : QString();
}
} // namespace

class tst_MainWindowPanel : public QObject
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
    PanelHarness &open(const SimDeviceConfig &config = {});
    void openLightMenu();
    QString overlayText() const;
    bool overlayShown() const;

    // One harness per test, owning its window and simulated device; cleanup drops it so nothing
    // carries over to the next test.
    std::unique_ptr<PanelHarness> h;
};

void tst_MainWindowPanel::cleanup()
{
    h.reset();
}

// Replaces any earlier harness. With the default config the device shows 4 outputs, 4 inputs, 2
// PWM channels and 4 registers, as ioSplit reads from the settings popup.
PanelHarness &tst_MainWindowPanel::open(const SimDeviceConfig &config)
{
    h = std::make_unique<PanelHarness>(config);
    return *h;
}

void tst_MainWindowPanel::openLightMenu()
{
    // Opens the panel menu through its button and checks that it shows; tests call it after
    // selectDevice.
    PanelHarness::click(h->panel().menuButton());
    QVERIFY(shown(h->named(QStringLiteral("panelMenu"))));
}

QString tst_MainWindowPanel::overlayText() const
{
    // This label of the overlay carries the infrared study status texts checked below.
    return labelText(h->named(QStringLiteral("searchTip1Label")));
}

bool tst_MainWindowPanel::overlayShown() const
{
    return shown(h->named(QStringLiteral("searchOverlay")));
}

// ---- read sequence ----

void tst_MainWindowPanel::readSequence_data()
{
    // Each row pairs a device layout with the exact requests expected after selecting it. The IO
    // counts come first, then one read per channel kind present, in the order outputs, inputs,
    // PWM, registers. The names are read last whenever any channel exists.
    QTest::addColumn<SimDeviceConfig>("config");
    QTest::addColumn<QByteArrayList>("expected");
    QTest::newRow("inputs only") << split(0, 2, 0, 0, 0)
                                 << QByteArrayList{DeviceRequest::readIOCounts(), DeviceRequest::readInputs(), DeviceRequest::readChannelNames()};
    QTest::newRow("registers only") << split(0, 0, 0, 3, 0)
                                    << QByteArrayList{DeviceRequest::readIOCounts(), DeviceRequest::readRegisters(), DeviceRequest::readChannelNames()};
    QTest::newRow("outputs and PWM") << split(3, 0, 1, 0, 0)
                                     << QByteArrayList{DeviceRequest::readIOCounts(), DeviceRequest::readOutputs(),
                                                       DeviceRequest::readPwm(), DeviceRequest::readChannelNames()};
    // No channels: the IO counts are the only request, and no names read follows.
    QTest::newRow("nothing") << split(0, 0, 0, 0, 0) << QByteArrayList{DeviceRequest::readIOCounts()};
    // The names say which slots hold a code.
    QTest::newRow("infrared only") << split(0, 0, 0, 0, 2)
                                   << QByteArrayList{DeviceRequest::readIOCounts(), DeviceRequest::readChannelNames()};
    QTest::newRow("full device") << split(4, 4, 2, 4, 2)
                                 << QByteArrayList{DeviceRequest::readIOCounts(), DeviceRequest::readOutputs(), DeviceRequest::readInputs(),
                                                   DeviceRequest::readPwm(), DeviceRequest::readRegisters(), DeviceRequest::readChannelNames()};
    // Replies cut across TCP segments or led by junk read the same.
    SimDeviceConfig cut = split(4, 4, 2, 4, 2);
    cut.splitReplies = true;
    QTest::newRow("full device, split replies")
        << cut << QByteArrayList{DeviceRequest::readIOCounts(), DeviceRequest::readOutputs(), DeviceRequest::readInputs(),
                                 DeviceRequest::readPwm(), DeviceRequest::readRegisters(), DeviceRequest::readChannelNames()};
    SimDeviceConfig junk = cut;
    // Seven junk bytes ahead of the split replies; the expected requests stay those of the full
    // device.
    junk.junkPrefix = 7;
    QTest::newRow("full device, split replies after junk")
        << junk << QByteArrayList{DeviceRequest::readIOCounts(), DeviceRequest::readOutputs(), DeviceRequest::readInputs(),
                                  DeviceRequest::readPwm(), DeviceRequest::readRegisters(), DeviceRequest::readChannelNames()};
}

void tst_MainWindowPanel::readSequence()
{
    QFETCH(SimDeviceConfig, config);
    QFETCH(QByteArrayList, expected);
    open(config);
    // selectDevice runs the read sequence; afterwards the panel is open beside the device list.
    QVERIFY(h->selectDevice());
    ControlPanel &panel = h->panel();
    QVERIFY(panel.isOpen());
    QVERIFY(h->devList().isBesidePanel());
    // Every count on the panel equals the simulated layout, so the counts reply was read in full.
    QCOMPARE(panel.outputCount(), config.outputs);
    QCOMPARE(panel.inputCount(), config.inputs);
    QCOMPARE(panel.pwmCount(), config.pwm);
    QCOMPARE(panel.registerCount(), config.registers);
    QCOMPARE(panel.infraredCount(), config.infrared);
    // Nothing more follows the last reply.
    QTest::qWait(100);
    // Compares the whole list, so an extra, missing or reordered request fails.
    QCOMPARE(h->requests(), expected);
}

void tst_MainWindowPanel::readSequence_showsTheDeviceState()
{
    // The device state is set before selection, either by feeding requests to the simulator or by
    // setting inputs and registers directly. So only the read sequence can bring it to the panel.
    SimDevice &device = open().device();
    // Requests count channels from 1 and rows from 0: outputOn(2) shows on outputRow(1),
    // setPwmFrequency(2, …) on pwmRow(1) and setChannelName(ChannelInput, 1, …) on inputRow(0).
    // setInput and setRegister use the row index itself.
    device.handleRequest(DeviceRequest::outputOn(2));
    device.setInput(2, true);
    device.handleRequest(DeviceRequest::setPwmFrequency(2, 1200));
    device.handleRequest(DeviceRequest::setPwmDuty(2, 40));
    device.setRegister(1, 12.5f);
    device.handleRequest(DeviceRequest::setChannelName(ChannelInput, 1, ChannelName{5, 0, QStringLiteral("Door")}));
    QVERIFY(h->selectDevice());

    ControlPanel &panel = h->panel();
    QCOMPARE(panel.outputRow(1)->isOn(), true);
    QCOMPARE(panel.outputRow(0)->isOn(), false);
    QCOMPARE(panel.inputRow(2)->isOn(), true);
    QCOMPARE(panel.pwmRow(1)->frequencyHz(), 1200);
    QCOMPARE(panel.pwmRow(1)->duty(), quint8(40));
    QCOMPARE(panel.registerRow(1)->value(), 12.5f);
    QCOMPARE(panel.inputRow(0)->channelName().text, QStringLiteral("Door"));
    // The picture index set along with the name comes back too.
    QCOMPARE(panel.inputRow(0)->channelName().pictureIndex, quint8(5));
    // Fresh slots count as learned until the names say they hold no code.
    QCOMPARE(panel.infraredRow(0)->isLearned(), false);
    QCOMPARE(panel.infraredRow(1)->isLearned(), false);
}

void tst_MainWindowPanel::readSequence_lateAnswerAfterLeavingThePage()
{
    open();
    QVERIFY(h->selectDevice());
    // Leaving for the "more" tab closes the panel; requests are cleared to see what the late reply
    // sets off.
    PanelHarness::click(h->named(QStringLiteral("moreTab")));
    QVERIFY(!h->panel().isOpen());
    h->clearRequests();
    DeviceRequest::lastSentCode = 0x7E;
    // A reply fed straight to the decoder after the page was left must not reopen the panel. It
    // must also start no read, which is checked after 50 ms.
    h->window().replyDecoder()->decode(bytes({0xFE, 4, 4, 2, 4, 2}));
    QVERIFY(!h->panel().isOpen());
    QTest::qWait(50);
    QVERIFY(h->requests().isEmpty());
}

void tst_MainWindowPanel::selectDevice_showsThePanelFromTheTop()
{
    // 24 outputs make the panel taller than its scroll area, so the bar has room to move.
    open(split(24, 0, 2, 4, 0));
    QVERIFY(h->selectDevice());
    QScrollBar *bar = h->panel().findChild<QScrollArea *>()->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    // Scrolled to the bottom so that a reset to 0 is visible.
    bar->setValue(bar->maximum());
    // The device list opens a device (this one again): its first outputs show.
    emit h->devList().clicked(0, DeviceListView::TagSelect);
    // Waits until the panel is open again and lastSentCode is back to 0; then the bar must be at
    // the top.
    QTRY_VERIFY(h->panel().isOpen() && DeviceRequest::lastSentCode == 0);
    QCOMPARE(bar->value(), 0);
}

void tst_MainWindowPanel::pwmWheel_scrollsThePanelNotTheDuty()
{
    open(split(2, 0, 2, 0, 0));
    QVERIFY(h->selectDevice());
    auto *slider = h->panel().pwmRow(0)->findChild<QSlider *>(QStringLiteral("dutySlider"));
    QVERIFY(slider);
    h->panel().pwmRow(0)->setDuty(50); // room to move either way
    const int duty = slider->value();
    h->clearRequests();
    const QPointF at = QRectF(slider->rect()).center();
    // One notch down (angle delta -120) at the slider's centre, sent to the slider itself.
    QWheelEvent wheel(at, slider->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider, &wheel);
    // Left to the widgets beneath, which scroll the panel.
    QVERIFY(!wheel.isAccepted());
    // Neither the slider nor the device changes: no duty request goes out within three
    // DutyReportMs periods.
    QCOMPARE(slider->value(), duty);
    QTest::qWait(3 * PwmRow::DutyReportMs);
    QVERIFY(h->requests().isEmpty());
}

void tst_MainWindowPanel::replies_missingChannelsAreIgnored()
{
    // Two outputs, one PWM channel and two registers, so indexes just outside each range can be
    // tried.
    open(split(2, 0, 1, 2, 0));
    QVERIFY(h->selectDevice());
    ControlPanel &panel = h->panel();
    DeviceReplyDecoder *codec = h->window().replyDecoder();
    // On two outputs, channels 0 and 3 are out of range and ignored; only channel 2 below turns on
    // outputRow(1).
    codec->decode(bytes({0x82, 0, 1}));
    codec->decode(bytes({0x82, 3, 1}));
    QCOMPARE(panel.outputRow(0)->isOn(), false);
    QCOMPARE(panel.outputRow(1)->isOn(), false);
    codec->decode(bytes({0x82, 2, 1}));
    QCOMPARE(panel.outputRow(1)->isOn(), true);
    // Registers count from 0 in this reply, PWM channels from 1.
    codec->decode(bytes({0xC1, 0, 0x00, 0x7B}));
    // 0x007B is 123, and the row shows 12.3, a tenth of the raw value.
    QCOMPARE(panel.registerRow(0)->value(), 12.3f);
    const float second = panel.registerRow(1)->value();
    // Register 2 does not exist on a two-register panel, so row 1 keeps its value.
    codec->decode(bytes({0xC1, 2, 0x00, 0x01}));
    QCOMPARE(panel.registerRow(1)->value(), second);
    // PWM channel 1 goes to pwmRow(0); 0x03E8 is 1000, read as 1000 Hz.
    codec->decode(bytes({0xB2, 1, 0x03, 0xE8}));
    QCOMPARE(panel.pwmRow(0)->frequencyHz(), 1000);
    // A run of registers stops at the panel's last one.
    codec->decode(bytes({0xC3, 1, 4, 0x00, 0x0A, 0x00, 0x14, 0x00, 0x1E}));
    // Row 1 takes the first value, 0x000A = 10, shown as 1.0; the later values lie past the
    // panel's last register.
    QCOMPARE(panel.registerRow(1)->value(), 1.0f);
}

// ---- outputs ----

void tst_MainWindowPanel::output_clickSwitchesOnTheReply()
{
    open();
    QVERIFY(h->selectDevice());
    // outputRow(2) is wire channel 3, as outputOn(3) below shows.
    OutputRow *out = h->panel().outputRow(2);
    PanelHarness::click(PanelHarness::part(out, "powerButton"));
    // Sent, but the row waits for the device's answer.
    QCOMPARE(out->isOn(), false);
    QVERIFY(h->waitForRequest(DeviceRequest::outputOn(3)));
    // The row turns on only once the device answers, and the simulator now holds that output on.
    QTRY_VERIFY(out->isOn());
    QCOMPARE(h->device().outputs().at(2), true);

    PanelHarness::click(PanelHarness::part(out, "powerButton"));
    // A second click leaves the row on until the off reply arrives, the same wait as for switching
    // on.
    QVERIFY(out->isOn());
    QVERIFY(h->waitForRequest(DeviceRequest::outputOff(3)));
    QTRY_VERIFY(!out->isOn());
    QCOMPARE(h->device().outputs().at(2), false);
}

void tst_MainWindowPanel::lightMenu_allOnAllOffStartMode()
{
    open();
    QVERIFY(h->selectDevice());
    ControlPanel &panel = h->panel();
    openLightMenu();
    // All on reaches every output; rows 0 and 3 are the first and last of the default four.
    PanelHarness::click(h->named(QStringLiteral("allOnButton")));
    QTRY_VERIFY(panel.outputRow(0)->isOn() && panel.outputRow(3)->isOn());
    QCOMPARE(h->device().outputs(), BitList(4, true));

    // "Start mode" keeps the outputs as the start-up state and reads again.
    h->clearRequests();
    PanelHarness::click(h->named(QStringLiteral("startModeButton")));
    // The names read is the last request of the re-read, so waiting for it means the whole
    // sequence was sent.
    QVERIFY(h->waitForRequest(DeviceRequest::readChannelNames()));
    QCOMPARE(h->device().startupOutputs(), BitList(4, true));
    QCOMPARE(h->dialogs().messages(), QStringList{QStringLiteral("Device status has been saved!")});
    // The save goes first, then the outputs are read back.
    QCOMPARE(h->requests().first(), DeviceRequest::saveSettings());
    QCOMPARE(h->requests().at(1), DeviceRequest::readOutputs());

    PanelHarness::click(h->named(QStringLiteral("allOffButton")));
    QTRY_VERIFY(!panel.outputRow(0)->isOn() && !panel.outputRow(3)->isOn());
    QCOMPARE(h->device().outputs(), BitList(4, false));

    // A press outside the menu closes it.
    QTest::mousePress(h->named(QStringLiteral("leftBar")), Qt::LeftButton);
    QVERIFY(!shown(h->named(QStringLiteral("panelMenu"))));
}

void tst_MainWindowPanel::modeSwitch_jogPressReleaseLeaveAndBack()
{
    open();
    SimDevice &device = h->device();
    // Output 1 is on before selection, so the switch to jog mode has an output to clear.
    device.handleRequest(DeviceRequest::outputOn(1));
    QVERIFY(h->selectDevice());
    ControlPanel &panel = h->panel();
    QVERIFY(panel.outputRow(0)->isOn());
    auto *modeLabel = qobject_cast<QLabel *>(h->named(QStringLiteral("touchModeButtonCaption")));

    openLightMenu();
    QCOMPARE(modeLabel->text(), QStringLiteral("Touch mode"));
    h->clearRequests();
    PanelHarness::click(h->named(QStringLiteral("touchModeButton")));
    QCOMPARE(modeLabel->text(), QStringLiteral("Jog mode"));
    // The mode is kept both in the panel's options and in the session row's options.
    QVERIFY(!panel.panelOptions().touchMode);
    QVERIFY(!h->session()->panelOptions().touchMode);
    // Entering jog mode sends all outputs off, and the rows show off too.
    QVERIFY(h->waitForRequest(DeviceRequest::allOutputsOff()));
    QTRY_COMPARE(device.outputs(), BitList(4, false));
    QVERIFY(!panel.outputRow(0)->isOn());

    // Held: on; released: off; leaving the button while held: off.
    QWidget *power = PanelHarness::part(panel.outputRow(1), "powerButton");
    QTest::mousePress(power, Qt::LeftButton, {}, power->rect().center());
    QVERIFY(h->waitForRequest(DeviceRequest::outputOn(2)));
    QTRY_VERIFY(device.outputs().at(1));
    QVERIFY2(!panel.outputRow(1)->isOn(), "jog mode shows no device state");
    QTest::mouseRelease(power, Qt::LeftButton, {}, power->rect().center());
    QVERIFY(h->waitForRequest(DeviceRequest::outputOff(2)));
    QTRY_VERIFY(!device.outputs().at(1));

    h->clearRequests();
    QTest::mousePress(power, Qt::LeftButton, {}, power->rect().center());
    QTRY_VERIFY(device.outputs().at(1));
    // Moving the pointer off the button while still pressed sends off at once, before any release.
    QTest::mouseMove(power, QPoint(-20, -20));
    QVERIFY(h->waitForRequest(DeviceRequest::outputOff(2)));
    QTRY_VERIFY(!device.outputs().at(1));
    QTest::mouseRelease(power, Qt::LeftButton, {}, QPoint(-20, -20));

    // Back to touch: the outputs and the rest are read again.
    device.handleRequest(DeviceRequest::outputOn(4));
    h->clearRequests();
    openLightMenu();
    PanelHarness::click(h->named(QStringLiteral("touchModeButton")));
    QCOMPARE(modeLabel->text(), QStringLiteral("Touch mode"));
    QVERIFY(h->waitForRequest(DeviceRequest::readChannelNames()));
    // The re-read skips the IO counts and goes straight to outputs, inputs, PWM, registers and
    // names.
    QCOMPARE(h->requests(), (QByteArrayList{DeviceRequest::readOutputs(), DeviceRequest::readInputs(), DeviceRequest::readPwm(),
                                            DeviceRequest::readRegisters(), DeviceRequest::readChannelNames()}));
    QTRY_VERIFY(panel.outputRow(3)->isOn());
}

void tst_MainWindowPanel::lock_survivesARestart()
{
    open();
    QVERIFY(h->selectDevice());
    h->clearRequests();
    // Locking outputRow(1) changes only a panel option, so no request may follow within 50 ms.
    PanelHarness::click(PanelHarness::part(h->panel().outputRow(1), "lockButton"));
    QVERIFY(h->panel().outputRow(1)->isLocked());
    QCOMPARE(h->session()->panelOptions().outputLocks.value(1), true);
    QTest::qWait(50);
    QVERIFY2(h->requests().isEmpty(), "a lock is the panel's own option");
    // Saved at once, not only by the save at shutdown.
    const auto savedLock = [] {
        SettingsFile file(SettingsFile::defaultPath());
        file.load();
        // Reads the file fresh from disk. value() gives a default instead of failing when the
        // device or the lock entry is not there yet.
        return file.devices().value(0).panelOptions.outputLocks.value(1);
    };
    QTRY_VERIFY(savedLock());

    // After a restart the lock is read back for row 1 only; row 0 stays unlocked.
    h->closeWindow();
    h->openWindow();
    QVERIFY(h->selectDevice());
    QVERIFY(h->panel().outputRow(1)->isLocked());
    QVERIFY(!h->panel().outputRow(0)->isLocked());
}

// ---- names and pictures ----

void tst_MainWindowPanel::rename_andPictureReachTheDeviceAndComeBack()
{
    SimDevice &device = open().device();
    // PWM wire channel 2 is named "Fan" with picture 7, and appears on pwmRow(1).
    device.handleRequest(DeviceRequest::setChannelName(ChannelPwm, 2, ChannelName{7, 0, QStringLiteral("Fan")}));
    QVERIFY(h->selectDevice());
    PwmRow *pwm = h->panel().pwmRow(1);
    QCOMPARE(pwm->displayName(), QStringLiteral("Fan"));

    PanelHarness::click(PanelHarness::part(pwm, "nameLabel"));
    QVERIFY(shown(h->named(QStringLiteral("renamePopup"))));
    auto *edit = qobject_cast<QLineEdit *>(h->named(QStringLiteral("newNameEdit")));
    QCOMPARE(edit->text(), QStringLiteral("Fan"));
    edit->setText(QStringLiteral("Blower"));
    // After OK the popup closes, but the row keeps "Fan" until the device confirms, then shows
    // "Blower".
    PanelHarness::click(h->named(QStringLiteral("renameOkButton")));
    QVERIFY(!shown(h->named(QStringLiteral("renamePopup"))));
    QCOMPARE(pwm->displayName(), QStringLiteral("Fan"));
    QTRY_COMPARE(pwm->displayName(), QStringLiteral("Blower"));
    // The picture number travels unchanged with the new name.
    QCOMPARE(device.names(ChannelPwm).at(1), (ChannelName{7, 0, QStringLiteral("Blower")}));

    auto *chooser = h->window().findChild<PictureChooser *>();
    PanelHarness::click(PanelHarness::part(pwm, "channelPicture"));
    QVERIFY(chooser->isVisible());
    // The chooser offers 12 pictures, each a PictureChooserItem.
    QCOMPARE(chooser->count(), 12);
    const auto items = chooser->findChildren<PictureChooserItem *>();
    QCOMPARE(items.size(), 12);
    // Item 10 sets picture index 10 on the row and in the device, leaving the name as it was.
    PanelHarness::click(items.at(10));
    QTRY_COMPARE(pwm->channelName().pictureIndex, quint8(10));
    QCOMPARE(device.names(ChannelPwm).at(1), (ChannelName{10, 0, QStringLiteral("Blower")}));
}

// A name with stray bytes shows U+FFFD; a picture change must not write that
// text back (it is longer and would be cut): the device keeps its bytes.
void tst_MainWindowPanel::picture_keepsTheNameBytesOfTheDevice()
{
    SimDevice &device = open().device();
    // Three copies of the same UTF-8 character separated by 0xFF bytes, which are not valid UTF-8,
    // followed by a NUL ending.
    const QByteArray lamp = QStringLiteral("灯").toUtf8();
    const QByteArray field = lamp + "\xFF" + lamp + "\xFF" + lamp + QByteArray(1, '\0');
    // Raw bytes, so the device stores the field exactly as given, invalid bytes included.
    device.handleRequest(QByteArray::fromHex("6002020700") + field);
    QVERIFY(h->selectDevice());
    PwmRow *pwm = h->panel().pwmRow(1);
    // The row shows the field as Wire::textFromField decodes it.
    QCOMPARE(pwm->displayName(), Wire::textFromField(field));

    PanelHarness::click(PanelHarness::part(pwm, "channelPicture"));
    const auto items = h->window().findChild<PictureChooser *>()->findChildren<PictureChooserItem *>();
    QCOMPARE(items.size(), 12);
    PanelHarness::click(items.at(4));
    QTRY_COMPARE(pwm->channelName().pictureIndex, quint8(4));
    // After picking picture 4, the device's name bytes still equal the original field, not a
    // re-encoding of the shown text.
    QCOMPARE(device.names(ChannelPwm).at(1).wireBytes, field);
    QCOMPARE(pwm->displayName(), Wire::textFromField(field));
}

// ---- PWM ----

void tst_MainWindowPanel::pwmDuty_throughTheSliderGate()
{
    open();
    QVERIFY(h->selectDevice());
    PwmRow *pwm = h->panel().pwmRow(0);
    auto *slider = pwm->findChild<QSlider *>(QStringLiteral("dutySlider"));
    h->clearRequests();
    // Three moves in quick succession, all before the event loop runs.
    slider->setValue(10);
    slider->setValue(35);
    slider->setValue(60);
    QTRY_COMPARE(h->device().pwm().at(0).duty, quint8(60));
    // One report for the whole move, with where the slider came to rest.
    QCOMPARE(h->requests(), QByteArrayList{DeviceRequest::setPwmDuty(1, 60)});
    // The duty label also comes to 60.
    QTRY_COMPARE(pwm->findChild<QLabel *>(QStringLiteral("dutyLabel"))->text(), QStringLiteral("60"));
}

void tst_MainWindowPanel::pwmFrequency_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("sent");
    // Both bounds are inclusive: 715 and 65535 are sent, while 714 and 65536 are refused.
    const QString range = QStringLiteral("PWM values between 715 and 65535!");
    // A value of -1 in "sent" marks rows where no request may follow.
    QTest::newRow("714") << QStringLiteral("714") << range << -1;
    QTest::newRow("715") << QStringLiteral("715") << QString() << 715;
    QTest::newRow("65535") << QStringLiteral("65535") << QString() << 65535;
    QTest::newRow("65536") << QStringLiteral("65536") << range << -1;
    QTest::newRow("negative") << QStringLiteral("-1000") << range << -1;
    // Text that is not a number gets its own message, which quotes the input.
    QTest::newRow("not a number") << QStringLiteral("12k")
                                  << QStringLiteral("'12k' is not a valid integer value") << -1;
}

void tst_MainWindowPanel::pwmFrequency()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(int, sent);
    open();
    QVERIFY(h->selectDevice());
    PwmRow *pwm = h->panel().pwmRow(1);
    h->clearRequests();
    // The scripted dialog answers the next input prompt with `typed`.
    h->dialogs().answerInput(typed);
    PanelHarness::click(PanelHarness::part(pwm, "frequencyBox"));
    // The prompt names the allowed range and starts from the channel's current frequency on the
    // device.
    const FakeDialogs::Shown &asked = h->dialogs().shown().first();
    QCOMPARE(asked.caption, QStringLiteral("Change PWM frequency (715~65535)"));
    QCOMPARE(asked.text, QStringLiteral("Value:"));
    QCOMPARE(asked.value, QString::number(h->device().pwm().at(1).frequencyHz));
    // Refused input: only the message shows, and no request goes out within 50 ms.
    if (sent < 0) {
        QCOMPARE(h->dialogs().messages(), QStringList{message});
        QTest::qWait(50);
        QVERIFY(h->requests().isEmpty());
        return;
    }
    QVERIFY(h->dialogs().messages().isEmpty());
    // pwmRow(1) is wire channel 2.
    QVERIFY(h->waitForRequest(DeviceRequest::setPwmFrequency(2, quint16(sent))));
    QTRY_COMPARE(pwm->frequencyHz(), qint64(sent));
    // Exactly one request is sent, the frequency change.
    QCOMPARE(h->requests().size(), 1);
    QCOMPARE(h->device().pwm().at(1).frequencyHz, quint16(sent));
}

// ---- device settings ----

void tst_MainWindowPanel::ioSplit_data()
{
    QTest::addColumn<bool>("autoSave");
    QTest::newRow("auto save") << true;
    QTest::newRow("no save") << false;
}

void tst_MainWindowPanel::ioSplit()
{
    QFETCH(bool, autoSave);
    open();
    QVERIFY(h->selectDevice());
    PanelHarness::click(h->panel().findChild<QWidget *>(QStringLiteral("deviceSettingsButton")));
    QVERIFY(shown(h->named(QStringLiteral("deviceSettingsPopup"))));
    const auto spin = [this](const char *name) {
        return h->window().findChild<QSpinBox *>(QString::fromLatin1(name));
    };
    // The spin boxes open on the default layout of 4, 4, 2 and 4.
    QCOMPARE(spin("outputCountSpin")->value(), 4);
    QCOMPARE(spin("inputCountSpin")->value(), 4);
    QCOMPARE(spin("pwmCountSpin")->value(), 2);
    QCOMPARE(spin("registerCountSpin")->value(), 4);
    spin("outputCountSpin")->setValue(2);
    spin("inputCountSpin")->setValue(3);
    spin("pwmCountSpin")->setValue(1);
    // Zero registers is accepted; the re-read below then has no register read.
    spin("registerCountSpin")->setValue(0);
    h->window().findChild<QCheckBox *>(QStringLiteral("ioSplitAutoSaveCheck"))->setChecked(autoSave);
    h->clearRequests();

    // Expected order: set IO counts, the save only with auto save, then reads of outputs, inputs,
    // PWM and names. There is no register read, as the count is now 0, and no IO counts read.
    PanelHarness::click(h->named(QStringLiteral("ioSplitChangeButton")));
    QVERIFY(h->waitForRequest(DeviceRequest::readChannelNames()));
    QByteArrayList expected{DeviceRequest::setIOCounts(2, 3, 1, 0)};
    QStringList messages{QStringLiteral("Change device IO success!")};
    if (autoSave) {
        expected << DeviceRequest::saveSettings();
        messages << QStringLiteral("Device status has been saved!");
    }
    expected << DeviceRequest::readOutputs() << DeviceRequest::readInputs() << DeviceRequest::readPwm() << DeviceRequest::readChannelNames();
    QCOMPARE(h->requests(), expected);
    // Each step shows its own message, the save message only with auto save.
    QCOMPARE(h->dialogs().messages(), messages);
    ControlPanel &panel = h->panel();
    // The panel is rebuilt to the new counts.
    QCOMPARE((QList<int>{panel.outputCount(), panel.inputCount(), panel.pwmCount(), panel.registerCount()}),
             (QList<int>{2, 3, 1, 0}));
}

void tst_MainWindowPanel::devSettings_nameAndPasswordReplies()
{
    open();
    QVERIFY(h->selectDevice());
    PanelHarness::click(h->panel().findChild<QWidget *>(QStringLiteral("deviceSettingsButton")));
    auto *name = qobject_cast<QLineEdit *>(h->named(QStringLiteral("deviceNameEdit")));
    // The new name reaches the simulator once the success message shows.
    name->setText(QStringLiteral("Pump house"));
    PanelHarness::click(h->named(QStringLiteral("deviceNameChangeButton")));
    QTRY_COMPARE(h->dialogs().messages(), QStringList{QStringLiteral("Change device name success!")});
    QCOMPARE(h->device().name(), QStringLiteral("Pump house"));

    h->dialogs().clearShown();
    // The old password given here is the one the device accepts at this point; new and retype
    // match.
    for (const auto &[box, text] : {std::pair{"deviceOldPasswordEdit", "velto"},
                                    std::pair{"deviceNewPasswordEdit", "abc123"},
                                    std::pair{"deviceRetypePasswordEdit", "abc123"}})
        qobject_cast<QLineEdit *>(h->named(QString::fromLatin1(box)))->setText(QString::fromLatin1(text));
    PanelHarness::click(h->named(QStringLiteral("devicePasswordChangeButton")));
    QTRY_COMPARE(h->dialogs().messages(), QStringList{QStringLiteral("Change device Password success!")});
    QCOMPARE(h->device().password(), QStringLiteral("abc123"));
    QCOMPARE(h->session()->password(), QStringLiteral("abc123"));

    // A wrong old password is refused by the device.
    h->dialogs().clearShown();
    // The boxes still hold the first old password, which the device no longer has after the
    // change.
    PanelHarness::click(h->named(QStringLiteral("devicePasswordChangeButton")));
    QTRY_COMPARE(h->dialogs().messages(), QStringList{QStringLiteral("Failed to change device password!")});
    QCOMPARE(h->session()->password(), QStringLiteral("abc123"));
}

// A new device password is written at once; when the settings file cannot
// be written (its path is a folder, which stops root too) the user is told.
void tst_MainWindowPanel::devSettings_newPasswordIsSavedAtOnce()
{
    open();
    QVERIFY(h->selectDevice());
    const QString iniPath = SettingsFile::defaultPath();
    // Empty when the path cannot be opened as a file.
    const auto fileText = [&iniPath] {
        QFile file(iniPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Opens the settings popup each time and fills the old, new and retype boxes before pressing
    // change.
    const auto changePassword = [this](const char *oldPwd, const char *newPwd) {
        PanelHarness::click(h->panel().findChild<QWidget *>(QStringLiteral("deviceSettingsButton")));
        for (const auto &[box, text] : {std::pair{"deviceOldPasswordEdit", oldPwd},
                                        std::pair{"deviceNewPasswordEdit", newPwd},
                                        std::pair{"deviceRetypePasswordEdit", newPwd}})
            qobject_cast<QLineEdit *>(h->named(QString::fromLatin1(box)))->setText(QString::fromLatin1(text));
        PanelHarness::click(h->named(QStringLiteral("devicePasswordChangeButton")));
    };
    const QByteArray before = fileText();
    changePassword("velto", "abc123");
    QTRY_COMPARE(h->dialogs().messages(), QStringList{QStringLiteral("Change device Password success!")});
    // The file content changed, so the password was written at once.
    QVERIFY(fileText() != before);

    QVERIFY(QFile::remove(iniPath));
    // A folder now stands at the settings file's path.
    QVERIFY(QDir().mkdir(iniPath));
    h->dialogs().clearShown();
    changePassword("abc123", "x9");
    // The device still accepts the change, so the success message is followed by the save failure.
    QTRY_COMPARE(h->dialogs().messages(), (QStringList{QStringLiteral("Change device Password success!"),
                                                      QStringLiteral("Failed to save the device settings!")}));
    // The device has the new password, so the session keeps it.
    QCOMPARE(h->session()->password(), QStringLiteral("x9"));
}

// The picture folder's path is a file: not even root can write the picture.
// The device keeps its old picture until a write succeeds.
void tst_MainWindowPanel::devSettings_pictureThatCannotBeWrittenIsNotTaken()
{
    open();
    QVERIFY(h->selectDevice());
    PanelHarness::click(h->panel().findChild<QWidget *>(QStringLiteral("deviceSettingsButton")));
    // The red 200×200 pixmap placed in the popup's picture label is what the change button tries
    // to write.
    QPixmap picture(200, 200);
    picture.fill(Qt::red);
    qobject_cast<QLabel *>(h->named(QStringLiteral("deviceSettingsPicture")))->setPixmap(picture);
    const QString folder = AppPaths::devicePictureDir();
    // The picture folder is replaced by an empty plain file with the same path.
    QVERIFY(QDir(folder).removeRecursively());
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    PanelHarness::click(h->named(QStringLiteral("devicePictureChangeButton")));
    // Failure message only, and the session row keeps no custom picture.
    QCOMPARE(h->dialogs().messages(), QStringList{QStringLiteral("Failed to save the picture!")});
    QVERIFY(!h->session()->hasCustomPicture());

    // With the folder restored, the same button succeeds and the picture file for the device's MAC
    // exists.
    QVERIFY(QFile::remove(folder));
    QVERIFY(QDir().mkpath(folder));
    h->dialogs().clearShown();
    PanelHarness::click(h->named(QStringLiteral("devicePictureChangeButton")));
    QCOMPARE(h->dialogs().messages(), QStringList{QStringLiteral("Change the picture Success!")});
    QVERIFY(h->session()->hasCustomPicture());
    QVERIFY(QFile::exists(AppPaths::devicePictureFile(h->session()->macText())));
}

void tst_MainWindowPanel::devSettings_refusalsOnlyForTheLastRequest_data()
{
    QTest::addColumn<int>("lastCmd");
    QTest::addColumn<int>("refused");
    QTest::addColumn<QString>("message");
    // Each refusal gets its message only while the refused code equals lastSentCode.
    QTest::newRow("IO") << 0x72 << 0x72 << QStringLiteral("Not to support the change devie IO!");
    QTest::newRow("password") << 0x73 << 0x73
                              << QStringLiteral("Not to support the change device password now!");
    QTest::newRow("name") << 0x74 << 0x74 << QStringLiteral("Not to support the change devie name now!");
    // A refusal of a code other than the last sent one shows nothing.
    QTest::newRow("not the last request") << 0x7E << 0x72 << QString();
    // A code outside the three above shows nothing, even when it was the last sent.
    QTest::newRow("other code") << 0x0A << 0x0A << QString();
}

void tst_MainWindowPanel::devSettings_refusalsOnlyForTheLastRequest()
{
    QFETCH(int, lastCmd);
    QFETCH(int, refused);
    QFETCH(QString, message);
    open();
    QVERIFY(h->selectDevice());
    // Set by hand, so the refusal is judged against this code alone.
    DeviceRequest::lastSentCode = quint8(lastCmd);
    // A two-byte refusal reply naming the refused code.
    h->window().replyDecoder()->decode(bytes({0xFF, refused}));
    QCOMPARE(h->dialogs().messages(), message.isEmpty() ? QStringList() : QStringList{message});
}

// ---- infrared ----

void tst_MainWindowPanel::infrared_addOnlyOnInfraredDevices()
{
    SimDeviceConfig config;
    // A device of type 2 must get a disabled add button in the menu.
    config.type = 2;
    open(config);
    QVERIFY(h->selectDevice());
    openLightMenu();
    QVERIFY(!h->named(QStringLiteral("addInfraredButton"))->isEnabled());
}

void tst_MainWindowPanel::infrared_learnSendAndRemove()
{
    SimDeviceConfig config = split(1, 0, 0, 0, 1);
    // The simulator finishes learning 50 ms after the request.
    config.studyDelayMs = 50;
    open(config);
    // The first value is the study wait in ms, as infrared_eachRunningReportRestartsTheWait reads
    // off its timer; 5000 leaves ample room for the 50 ms learning.
    h->window().setInfraredTimeoutsForTesting(5000, 100);
    QVERIFY(h->selectDevice());
    ControlPanel &panel = h->panel();
    QCOMPARE(panel.infraredCount(), 1);

    openLightMenu();
    QVERIFY(h->named(QStringLiteral("addInfraredButton"))->isEnabled());
    PanelHarness::click(h->named(QStringLiteral("addInfraredButton")));
    // The slot appears only after the device confirms the add.
    QTRY_COMPARE(panel.infraredCount(), 2);
    // The new slot at row 1 is not learned yet.
    InfraredRow *slot = panel.infraredRow(1);
    QVERIFY(!slot->isLearned());

    // A slot without a code opens the learning popup and sends nothing.
    h->clearRequests();
    PanelHarness::click(PanelHarness::part(slot, "sendButton"));
    QVERIFY(shown(h->named(QStringLiteral("infraredLearnPopup"))));
    QVERIFY(h->requests().isEmpty());
    PanelHarness::click(h->named(QStringLiteral("learnTwiceButton")));
    QVERIFY(!shown(h->named(QStringLiteral("infraredLearnPopup"))));
    // Learning row 1 goes out as wire slot 2.
    QVERIFY(h->waitForRequest(DeviceRequest::learnInfrared(2, 2)));
    // The overlay shows studying, then success; the slot is then learned and the overlay hides by
    // itself.
    QTRY_COMPARE(overlayText(), QStringLiteral("Infrared studying ..."));
    QTRY_COMPARE(overlayText(), QStringLiteral("Infrared study success!"));
    QVERIFY(overlayShown());
    QVERIFY(slot->isLearned());
    QTRY_VERIFY(!overlayShown());

    // A learned slot sends its code at once.
    h->clearRequests();
    PanelHarness::click(PanelHarness::part(slot, "sendButton"));
    // Nothing is sent during the click itself; the send request arrives afterwards.
    QCOMPARE(h->requests().value(0), QByteArray());
    QVERIFY(h->waitForRequest(DeviceRequest::sendInfrared(2)));
    QVERIFY(!shown(h->named(QStringLiteral("infraredLearnPopup"))));

    // Remove: sent at once, the row goes with the device's confirmation.
    PanelHarness::click(PanelHarness::part(panel.infraredRow(0), "editButton"));
    QVERIFY(shown(h->named(QStringLiteral("infraredMenu"))));
    PanelHarness::click(h->named(QStringLiteral("removeInfraredButton")));
    QVERIFY(!shown(h->named(QStringLiteral("infraredMenu"))));
    QCOMPARE(panel.infraredCount(), 2);
    // Removing row 0 sends slot 1.
    QVERIFY(h->waitForRequest(DeviceRequest::removeInfraredSlot(1)));
    // After the confirmation, the former row 1 moves up to row 0 and its index becomes 0.
    QTRY_COMPARE(panel.infraredCount(), 1);
    QCOMPARE(panel.infraredRow(0), slot);
    QCOMPARE(slot->index(), 0);

    // A refused removal leaves the slot.
    h->window().replyDecoder()->decode(bytes({0xAB, 1, 0}));
    QCOMPARE(panel.infraredCount(), 1);
    // A full device adds no slot.
    h->window().replyDecoder()->decode(bytes({0xA8, 0xFF}));
    QCOMPARE(panel.infraredCount(), 1);
}

void tst_MainWindowPanel::infrared_failureAndSilence_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QString>("message");
    // The third byte picks the outcome per row; the silence row feeds no report at all.
    QTest::newRow("failure") << bytes({0xA9, 1, 2}) << QStringLiteral("Infrared study failure!");
    QTest::newRow("device overtime") << bytes({0xA9, 1, 3}) << QStringLiteral("Infrared study overtime!");
    QTest::newRow("silence") << QByteArray() << QStringLiteral("Infrared study overtime!");
}

void tst_MainWindowPanel::infrared_failureAndSilence()
{
    QFETCH(QByteArray, report);
    QFETCH(QString, message);
    SimDeviceConfig config = split(0, 0, 0, 0, 1);
    // At 600000 ms the simulator never finishes learning within the test, so only the fed report
    // or the 1000 ms wait ends the study.
    config.studyDelayMs = 600000;
    open(config);
    h->window().setInfraredTimeoutsForTesting(1000, 100);
    QVERIFY(h->selectDevice());
    InfraredRow *slot = h->panel().infraredRow(0);
    PanelHarness::click(PanelHarness::part(slot, "editButton"));
    // Relearn from the slot menu closes the menu and opens the learning popup.
    PanelHarness::click(h->named(QStringLiteral("relearnButton")));
    QVERIFY(shown(h->named(QStringLiteral("infraredLearnPopup"))));
    QVERIFY(!shown(h->named(QStringLiteral("infraredMenu"))));
    PanelHarness::click(h->named(QStringLiteral("learnOnceButton")));
    QTRY_COMPARE(overlayText(), QStringLiteral("Infrared studying ..."));
    // With no report, the wait running out gives the overtime message, the same text as the
    // device's own overtime report.
    if (!report.isEmpty())
        h->window().replyDecoder()->decode(report);
    QTRY_COMPARE(overlayText(), message);
    QVERIFY(overlayShown());
    // A failed or timed-out study leaves the slot unlearned.
    QVERIFY(!slot->isLearned());
    QTRY_VERIFY(!overlayShown());
}

void tst_MainWindowPanel::infrared_eachRunningReportRestartsTheWait()
{
    open(split(0, 0, 0, 0, 1));
    h->window().setInfraredTimeoutsForTesting(1000, 100);
    QVERIFY(h->selectDevice());
    DeviceReplyDecoder *codec = h->window().replyDecoder();
    // Found by object name so its remaining time can be read.
    const QTimer *studyWait = h->window().findChild<QTimer *>(QStringLiteral("infraredLearnTimer"));
    QVERIFY(studyWait);
    // The first running report starts the wait.
    codec->decode(bytes({0xA9, 1, 0}));
    // The next report comes when half the wait is gone (read on the wait's
    // own timer) and starts it again.
    for (int report = 0; report < 2; ++report) {
        QTRY_VERIFY(studyWait->isActive() && studyWait->remainingTime() < 500);
        codec->decode(bytes({0xA9, 1, 0}));
        // More than 700 ms left shows a restart to the full 1000 ms, not a continuation from below
        // 500.
        QVERIFY(studyWait->remainingTime() > 700);
        QCOMPARE(overlayText(), QStringLiteral("Infrared studying ..."));
    }
    // Success for a slot the panel does not show is still reported.
    codec->decode(bytes({0xA9, 5, 1}));
    // The status text shows even though the panel has no slot 5.
    QCOMPARE(overlayText(), QStringLiteral("Infrared study success!"));
    QTRY_VERIFY(!overlayShown());
}

QTEST_MAIN(tst_MainWindowPanel)
#include "tst_mainwindow_panel.moc"
