// The control panel meets the device here: panel clicks and jog presses
// become requests, the codec's replies change the panel's rows, and the read
// sequence fills a freshly built panel one kind at a time, each request sent
// only when the reply to the previous one arrives.

#include "DeviceRecords.h"
#include "DeviceRequest.h"
#include "MainWindow.h"

#include "ControlPanel.h"
#include "DeviceListView.h"
#include "DeviceRow.h"
#include "ImageButton.h"
#include "InfraredRow.h"
#include "InputRow.h"
#include "Language.h"
#include "OutputRow.h"
#include "PictureChooser.h"
#include "PwmRow.h"
#include "RegisterRow.h"
#include "ShellUi.h"
#include "Skin.h"
#include "StoredDevice.h"

#include "Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMouseEvent>

namespace {
// The panel's click vocabulary (the tags its rows and title buttons report).
enum PanelTag : int {
    PanelOutputSwitch = 1,
    PanelRename = 2,
    PanelPicture = 3,
    PanelTasks = 4,
    PanelMenu = 5,
    PanelDeviceSettings = 6,
    PanelPwmFrequency = 7,
    PanelPwmDuty = 8,
    PanelLock = 9,
    PanelInfraredButton = 10,
    PanelInfraredEdit = 11,
};

// A reply's code is its request's code plus this bit, as answersLastRequest checks: CmdSetIO 0x72
// plus 0x80 gives ReplySetIO 0xF2, and CmdGetIO 0x7E gives ReplyGetIO 0xFE.
constexpr quint8 ReplyBit = 0x80;
constexpr quint8 CmdSetIO = 0x72;
constexpr quint8 CmdSetPassword = 0x73;
constexpr quint8 CmdSetName = 0x74;
constexpr quint8 CmdGetIO = 0x7E;
constexpr quint8 ReplySetIO = 0xF2;
constexpr quint8 ReplyGetIO = 0xFE;
// askPwmFrequency accepts values from 715 to 65535, both bounds included; 65535 is also the
// largest a quint16 holds, so a value that passes converts to the request without loss.
constexpr qint64 PWMMinHz = 715;
constexpr qint64 PWMMaxHz = 65535;
// applyChannelName tests this bit in a name's spare byte to mark an infrared row as learned.
constexpr quint8 NameLearnedBit = 0x01;

// Before the first kind: the read sequence starts with the IO counts.
constexpr int ReadStart = -1;

// An in-window menu closes when the mouse goes down anywhere outside it, as
// a drop-down menu does.
class OutsideClickCloser : public QObject
{
public:
    // The menu is the parent, so the closer is deleted with it. The filter is installed on the
    // whole application, so it sees presses on every widget, not only on the menu's own.
    explicit OutsideClickCloser(QWidget *menu) : QObject(menu), m_menu(menu)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Presses are only checked while the menu shows, so the closer costs nothing the rest of
        // the time.
        if (event->type() == QEvent::MouseButtonPress && m_menu->isVisible()) {
            const QPointF global = static_cast<QMouseEvent *>(event)->globalPosition();
            // The global position is mapped into the menu's own coordinates, so the test against
            // rect() holds wherever showMenuLeftOf moved it. A press on any of the menu's buttons
            // leaves it open.
            if (!m_menu->rect().contains(m_menu->mapFromGlobal(global.toPoint())))
                m_menu->hide();
        }
        // Returning false lets every press reach its target, so the click that closes the menu
        // also acts on whatever it landed on.
        return false;
    }

private:
    QWidget *m_menu;
};
} // namespace

// The read sequence and the settings replies use this to tell the answer to their own request from
// other replies carrying the same decoder signal. For example, after CmdGetIO 0x7E was sent, only
// code 0xFE matches.
bool MainWindow::answersLastRequest(quint8 code)
{
    // Computed without wrapping: a last sent code of 0x80 or above never matches.
    return DeviceRequest::lastSentCode < ReplyBit && code == DeviceRequest::lastSentCode + ReplyBit;
}

bool MainWindow::isTouchMode() const
{
    // The mode is read from the panel's current options on each call, so once switchTouchMode
    // calls setPanelOptions, every output handler below sees the new mode.
    return m_controlPanel->panelOptions().touchMode;
}

// ---- bindings ----

void MainWindow::connectReplyDecoder()
{
    // Each decoder signal goes to the handler of the same name. Handlers in the read sequence
    // compare the reply code they receive with the last request.
    DeviceReplyDecoder *api = m_replyDecoder.get();
    connect(api, &DeviceReplyDecoder::incompatibleReply, this, &MainWindow::onIncompatibleReply);
    connect(api, &DeviceReplyDecoder::outputChanged, this, &MainWindow::onOutputChanged);
    connect(api, &DeviceReplyDecoder::allOutputsChanged, this, &MainWindow::onAllOutputsChanged);
    connect(api, &DeviceReplyDecoder::outputStatesReceived, this, &MainWindow::onOutputStates);
    connect(api, &DeviceReplyDecoder::inputStatesReceived, this, &MainWindow::onInputStates);
    connect(api, &DeviceReplyDecoder::pwmDutyChanged, this, &MainWindow::onPwmDutyChanged);
    connect(api, &DeviceReplyDecoder::pwmSettingsReceived, this, &MainWindow::onPwmSettings);
    connect(api, &DeviceReplyDecoder::pwmFrequencyChanged, this, &MainWindow::onPwmFrequencyChanged);
    connect(api, &DeviceReplyDecoder::registerValuesReceived, this, &MainWindow::onRegisterValues);
    connect(api, &DeviceReplyDecoder::registerValueReceived, this, &MainWindow::onRegisterValue);
    connect(api, &DeviceReplyDecoder::registerRangeReceived, this, &MainWindow::onRegisterRange);
    connect(api, &DeviceReplyDecoder::infraredSlotAdded, this, &MainWindow::onInfraredSlotAdded);
    connect(api, &DeviceReplyDecoder::infraredLearnReported, this, &MainWindow::onInfraredLearnReported);
    connect(api, &DeviceReplyDecoder::infraredSlotRemoved, this, &MainWindow::onInfraredSlotRemoved);
    connect(api, &DeviceReplyDecoder::channelNameChanged, this, &MainWindow::onChannelNameChanged);
    connect(api, &DeviceReplyDecoder::channelNamesOfKindReceived, this, &MainWindow::onChannelNamesOfKind);
    connect(api, &DeviceReplyDecoder::channelNamesReceived, this, &MainWindow::onChannelNames);
    connect(api, &DeviceReplyDecoder::taskListReceived, this, &MainWindow::onTaskList);
    connect(api, &DeviceReplyDecoder::taskAdded, this, &MainWindow::onTaskAdded);
    connect(api, &DeviceReplyDecoder::taskStateChanged, this, &MainWindow::onTaskStateChanged);
    connect(api, &DeviceReplyDecoder::clockSet, this, &MainWindow::onClockSet);
    connect(api, &DeviceReplyDecoder::ioCountsReceived, this, &MainWindow::onIOCounts);
    connect(api, &DeviceReplyDecoder::settingsSaved, this, &MainWindow::onSettingsSaved);
    connect(api, &DeviceReplyDecoder::passwordChanged, this, &MainWindow::onPasswordChanged);
    connect(api, &DeviceReplyDecoder::deviceNameChanged, this, &MainWindow::onDeviceNameChanged);
    // The decoder's infraredSent, infraredCleared, clockReceived and
    // deviceInfoReceived need no action; the PWM lists, deviceIdReceived,
    // pwmSwitchedToIO and portChanged stay unbound.
}

void MainWindow::connectControlPanel()
{
    // Channel clicks and jog changes are the panel's two ways into this file; both end in requests
    // built by DeviceRequest.
    connect(m_controlPanel, &ControlPanel::channelClicked, this, &MainWindow::onChannelClicked);
    connect(m_controlPanel, &ControlPanel::jogChanged, this, &MainWindow::onJogChanged);
    // Both in-window menus close on a press outside them; each closer is owned by its menu.
    new OutsideClickCloser(namedWidget(QStringLiteral("panelMenu")));
    new OutsideClickCloser(namedWidget(QStringLiteral("infraredMenu")));
}

// ---- panel clicks ----

void MainWindow::onChannelClicked(QObject *sender, int index, int tag, ChannelKind kind)
{
    // `index` counts rows from 0. Every request below that carries a channel number adds 1, and
    // the replies subtract 1 to find the row.
    switch (tag) {
    case PanelOutputSwitch: toggleOutput(index); break;
    case PanelRename: renameChannel(index, kind); break;
    case PanelPicture: openPictureChooser(sender); break;
    case PanelTasks: openTaskList(index); break;
    case PanelMenu: openPanelMenu(); break;
    case PanelDeviceSettings:
        fillDeviceSettings();
        showPopup(PopupDeviceSettings);
        break;
    case PanelPwmFrequency: askPwmFrequency(index); break;
    case PanelPwmDuty:
        // If pwmRow gives no row, nothing is sent. Otherwise the duty the row now holds goes to
        // the device as channel index + 1.
        if (PwmRow *pwm = m_controlPanel->pwmRow(index))
            sendRequest(DeviceRequest::setPwmDuty(quint8(index + 1), pwm->duty()));
        break;
    // A lock click only stores the panel's current options with the selected device; nothing is
    // sent to the device.
    case PanelLock: storePanelOptions(m_controlPanel->panelOptions()); break;
    case PanelInfraredButton: onInfraredButton(index); break;
    case PanelInfraredEdit: onInfraredEdit(sender, index); break;
    default: break;
    }
}

void MainWindow::onJogChanged(int index, bool on)
{
    const quint8 n = quint8(index + 1);
    // The request follows the state the panel reports, whatever the row shows.
    sendRequest(on ? DeviceRequest::outputOn(n) : DeviceRequest::outputOff(n));
}

void MainWindow::toggleOutput(int index)
{
    OutputRow *out = m_controlPanel->outputRow(index);
    if (!out)
        return;
    const quint8 n = quint8(index + 1);
    // The request is the opposite of the row's shown state. The row does not change here:
    // onOutputChanged updates it when the device's reply comes, and only in touch mode.
    sendRequest(out->isOn() ? DeviceRequest::outputOff(n) : DeviceRequest::outputOn(n));
}

void MainWindow::renameChannel(int index, ChannelKind kind)
{
    ChannelRow *row = m_controlPanel->row(kind, index);
    if (!row)
        return;
    // The row's whole name, with the kind and index, is kept for the rename popup; the edit shows
    // only its text.
    m_renameName = row->channelName();
    named<QLineEdit>(QStringLiteral("newNameEdit"))->setText(m_renameName.text);
    m_renameKind = kind;
    m_renameIndex = index;
    showPopup(PopupRename);
}

void MainWindow::openPictureChooser(QObject *sender)
{
    auto *anchor = qobject_cast<QWidget *>(sender);
    if (!anchor)
        return;
    for (const QPixmap &picture : Skin::channelPictures())
        m_pictureChooser->addPicture(picture);
    // The chooser is placed by the clicked widget. Its choice comes back through onPictureChosen,
    // which finds the row again from the panel's last click, not from this anchor.
    m_pictureChooser->showAt(anchor);
}

void MainWindow::onPictureChosen(QObject *, quint16 picture)
{
    const ClickedChannel now = m_controlPanel->lastClicked();
    ChannelRow *row = m_controlPanel->row(now.kind, now.index);
    if (!row)
        return;
    ChannelName name = row->channelName();
    // Only the low byte of the chosen number is kept. The rest of the name is the row's current
    // one, so only the picture changes.
    name.pictureIndex = quint8(picture & 0xFF);
    sendRequest(DeviceRequest::setChannelName(now.kind, quint8(now.index + 1), name));
}

void MainWindow::askPwmFrequency(int index)
{
    PwmRow *pwm = m_controlPanel->pwmRow(index);
    if (!pwm)
        return;
    // The row's current frequency is the default text, so pressing OK without editing sends the
    // same value again.
    const std::optional<QString> text =
        dialogs().getText(QStringLiteral("Change PWM frequency (715~65535)"), QStringLiteral("Value:"),
                        QString::number(pwm->frequencyHz()));
    if (!text)
        return;
    bool ok = false;
    // Text like "12a" or an empty entry fails to parse and gets the first message. "70000" parses
    // but fails the range check below.
    const qint64 value = text->toLongLong(&ok);
    if (!ok) {
        dialogs().message(QStringLiteral("'%1' is not a valid integer value").arg(*text));
        return;
    }
    if (value < PWMMinHz || value > PWMMaxHz) {
        dialogs().message(QStringLiteral("PWM values between 715 and 65535!"));
        return;
    }
    sendRequest(DeviceRequest::setPwmFrequency(quint8(index + 1), quint16(value)));
}

// The panel options live with the device, which the device list saves.
void MainWindow::storePanelOptions(const PanelOptions &param)
{
    // With no device selected the options are not stored, but the panel keeps the options its
    // caller gave it.
    if (DeviceRow *dev = selectedRow()) {
        dev->setPanelOptions(param);
        scheduleDeviceSave();
    }
}

// ---- light menu ----

void MainWindow::openPanelMenu()
{
    QWidget *menu = namedWidget(QStringLiteral("panelMenu"));
    const DeviceRow *dev = selectedRow();
    // The add-infrared button is enabled only for a selected WifiIoMini device; with no device
    // selected it is disabled.
    const bool infrared = dev && dev->deviceType() == quint8(DeviceModel::WifiIoMini);
    namedWidget(QStringLiteral("addInfraredButton"))->setEnabled(infrared);
    showModeButton(isTouchMode());
    showMenuLeftOf(menu, m_controlPanel->menuButton());
}

void MainWindow::showMenuLeftOf(QWidget *menu, const QWidget *anchor)
{
    // The menu's right edge is set against the anchor's left edge. An anchor at x 300 with a
    // 200-wide menu gives x 100; at x 150 the menu would start at −50 and is held at 0.
    const QPoint anchorPos = anchor->mapTo(m_content, QPoint(0, 0));
    const int x = std::max(0, anchorPos.x() - menu->width());
    // The menu's bottom is kept inside the content: with content 600 high and a menu 250 high, an
    // anchor at y 500 puts the menu at y 350.
    const int y = std::clamp(anchorPos.y(), 0, std::max(0, m_content->height() - menu->height()));
    menu->move(x, y);
    // show() comes before focusInto: its tab stops must be visible to be found, and raise() puts
    // the menu above the page.
    menu->show();
    menu->raise();
    focusInto(menu);
}

// Picked by the language rather than the table, like the original wording.
void MainWindow::showModeButton(bool touch)
{
    // The shown caption depends on the current language only.
    const bool chinese = Language::current() == Language::Chinese;
    QString text;
    if (touch)
        text = chinese ? QStringLiteral("触动模式") : QStringLiteral("Touch mode");
    else
        text = chinese ? QStringLiteral("点动模式") : QStringLiteral("Jog mode");
    auto *label = named<QLabel>(QStringLiteral("touchModeButtonCaption"));
    // The label gets the English caption as its source text and, separately, the caption in the
    // current language as its shown text.
    ShellUi::setSourceText(label, touch ? QStringLiteral("Touch mode") : QStringLiteral("Jog mode"));
    label->setText(text);
    Skin::showPicture(named<QLabel>(QStringLiteral("touchModeButton")),
                 touch ? QStringLiteral("Button_N") : QStringLiteral("Button_HL"));
}

void MainWindow::switchTouchMode()
{
    // The caption, the panel's options and the stored options change before the request goes out,
    // so the replies it brings already see the new mode through isTouchMode.
    PanelOptions param = m_controlPanel->panelOptions();
    param.touchMode = !param.touchMode;
    showModeButton(param.touchMode);
    m_controlPanel->setPanelOptions(param);
    storePanelOptions(param);
    // Jog: nothing may stay on. Touch: read the outputs again, which runs
    // the rest of the read sequence.
    sendRequest(param.touchMode ? DeviceRequest::readOutputs() : DeviceRequest::allOutputsOff());
}

// ---- read sequence ----

// Sends the read request of the first kind after `doneKind` that the panel
// has; after the last kind the names are read. From ReadStart with no
// channels at all nothing is sent; with infrared slots alone the names are
// read, since only they tell which slots hold a code.
void MainWindow::sendNextRead(int doneKind)
{
    using Builder = QByteArray (*)();
    // Indexed by ChannelKind value: from ReadStart the loop starts at 0, so this order must follow
    // the kinds from ChannelOutput to ChannelRegister.
    static const Builder reads[] = {&DeviceRequest::readOutputs, &DeviceRequest::readInputs,
                                    &DeviceRequest::readPwm, &DeviceRequest::readRegisters};
    // Example: a panel with outputs and registers only. From ReadStart the outputs are read; after
    // their reply, inputs and PWM are skipped and the registers are read; after those come the
    // names.
    for (int kind = doneKind + 1; kind <= ChannelRegister; ++kind) {
        if (m_controlPanel->count(ChannelKind(kind)) > 0) {
            sendRequest(reads[kind]());
            return;
        }
    }
    // Once any kind has been read, the names always follow. From ReadStart, only infrared slots
    // can still call for them.
    if (doneKind != ReadStart || m_controlPanel->infraredCount() > 0)
        sendRequest(DeviceRequest::readChannelNames());
}

void MainWindow::showPanelAndRead()
{
    // An answer that arrives after the user left the device page opens nothing.
    if (!selectedRow())
        return;
    // The panel opens before the first read goes out, so the replies find its rows already built.
    m_controlPanel->setOpen(true);
    m_deviceList->setBesidePanel(true);
    sendNextRead(ReadStart);
}

void MainWindow::onIOCounts(quint8 code, quint8 outputs, quint8 inputs, quint8 pwm, quint8 registers, quint8 result)
{
    // Any set-IO reply rebuilds the panel. The success message and the auto-save follow only when
    // the last request sent was CmdSetIO.
    if (code == ReplySetIO) {
        m_controlPanel->rebuild(outputs, inputs, pwm, registers, result);
        if (DeviceRequest::lastSentCode == CmdSetIO) {
            dialogs().message(QStringLiteral("Change device IO success!"));
            // The save's answer reads the device again.
            if (named<QCheckBox>(QStringLiteral("ioSplitAutoSaveCheck"))->isChecked()) {
                // Returning skips showPanelAndRead: the save's reply restarts the reading in
                // onSettingsSaved.
                sendRequest(DeviceRequest::saveSettings());
                return;
            }
        }
    } else if (code == ReplyGetIO && DeviceRequest::lastSentCode == CmdGetIO) {
        m_controlPanel->rebuild(outputs, inputs, pwm, registers, result);
    }
    // Reached after an answered get-IO, or after a set-IO without auto-save. Count replies that do
    // not answer the last request may rebuild the rows but start no reading.
    if (answersLastRequest(code))
        showPanelAndRead();
}

void MainWindow::onSettingsSaved(quint8 code)
{
    if (!answersLastRequest(code))
        return;
    dialogs().message(QStringLiteral("Device status has been saved!"));
    // The read sequence starts again from the first kind; the panel is not reopened.
    sendNextRead(ReadStart);
}

// ---- outputs, inputs, PWM, registers ----

void MainWindow::onOutputChanged(quint8, quint8 n, bool on)
{
    // In jog mode the rows ignore reported output states.
    if (!isTouchMode())
        return;
    if (OutputRow *out = m_controlPanel->outputRow(int(n) - 1))
        out->setOn(on);
}

void MainWindow::onAllOutputsChanged(quint8, bool on)
{
    if (isTouchMode())
        m_controlPanel->showAllOutputs(on);
}

void MainWindow::onOutputStates(quint8 code, const BitList &bits)
{
    if (isTouchMode()) {
        // Extra bits or extra rows are left alone: 8 bits for 4 rows sets rows 0 to 3.
        const int n = std::min(m_controlPanel->outputCount(), int(bits.size()));
        for (int i = 0; i < n; ++i)
            m_controlPanel->outputRow(i)->setOn(bits.at(i));
    }
    // The sequence goes on even in jog mode, where no row was changed.
    if (answersLastRequest(code))
        sendNextRead(ChannelOutput);
}

void MainWindow::onInputStates(quint8 code, const BitList &bits)
{
    const int n = std::min(m_controlPanel->inputCount(), int(bits.size()));
    for (int i = 0; i < n; ++i)
        m_controlPanel->inputRow(i)->setOn(bits.at(i));
    if (answersLastRequest(code))
        sendNextRead(ChannelInput);
}

void MainWindow::onPwmDutyChanged(quint8, quint8 n, quint8 duty)
{
    if (PwmRow *pwm = m_controlPanel->pwmRow(int(n) - 1))
        pwm->setDuty(duty);
}

void MainWindow::onPwmSettings(quint8 code, const PwmSettings &settings)
{
    const int n = std::min(m_controlPanel->pwmCount(), int(settings.size()));
    for (int i = 0; i < n; ++i) {
        PwmRow *pwm = m_controlPanel->pwmRow(i);
        pwm->setDuty(settings.at(i).duty);
        pwm->setFrequencyHz(settings.at(i).frequencyHz);
    }
    if (answersLastRequest(code))
        sendNextRead(ChannelPwm);
}

void MainWindow::onPwmFrequencyChanged(quint8, quint8 n, quint16 hz)
{
    if (PwmRow *pwm = m_controlPanel->pwmRow(int(n) - 1))
        pwm->setFrequencyHz(hz);
}

void MainWindow::onRegisterValues(quint8 code, const RegisterValues &values)
{
    setRegisters(0, values);
    // With no register rows, this reply does not move the sequence on to the names.
    if (answersLastRequest(code) && m_controlPanel->registerCount() > 0)
        sendNextRead(ChannelRegister);
}

// Registers are numbered from 0 in this reply, unlike outputs and PWM.
void MainWindow::onRegisterValue(quint8, quint8 n, float value)
{
    // `n` is used as the row index unchanged.
    if (RegisterRow *reg = m_controlPanel->registerRow(n))
        reg->setValue(value);
}

void MainWindow::onRegisterRange(quint8, quint8 start, quint8 end, const RegisterValues &values)
{
    // An empty or reversed range is ignored. Otherwise at most end − start values go to rows from
    // start: start 2, end 5 with 4 values sets rows 2, 3 and 4.
    if (end <= start)
        return;
    setRegisters(start, values.first(std::min(qsizetype(end - start), values.size())));
}

void MainWindow::setRegisters(int first, const RegisterValues &values)
{
    for (int i = 0; i < values.size(); ++i) {
        if (RegisterRow *reg = m_controlPanel->registerRow(first + i))
            reg->setValue(values.at(i));
    }
}

// ---- names ----

void MainWindow::applyChannelName(ChannelKind kind, int index, const ChannelName &name, bool withLearned)
{
    ChannelRow *row = m_controlPanel->row(kind, index);
    if (!row)
        return;
    row->setChannelName(name);
    // Only infrared rows carry the learned flag, which is why the cast is guarded by the kind.
    if (withLearned && kind == ChannelInfrared)
        static_cast<InfraredRow *>(row)->setLearned(name.spare & NameLearnedBit);
}

void MainWindow::onChannelNameChanged(quint8, ChannelKind kind, quint8 n, const ChannelName &name)
{
    // Channels count from 1 here; n = 0 is dropped, since n − 1 would give row −1.
    if (n >= 1)
        applyChannelName(kind, n - 1, name, false);
}

// Infrared names only come unasked this way; they are taken like the names
// of the full list, learned state included.
void MainWindow::onChannelNamesOfKind(quint8, ChannelKind kind, const ChannelNames &names)
{
    const int n = std::min(m_controlPanel->count(kind), int(names.size()));
    for (int i = 0; i < n; ++i)
        applyChannelName(kind, i, names.at(i), true);
}

void MainWindow::onChannelNames(quint8 code, const ChannelNames &names)
{
    // The full list is one flat run of names, taken in kind order, each kind using as many entries
    // as it has rows. With 2 outputs and 1 input, entries 0–1 name the outputs and entry 2 the
    // input. A short list leaves the last rows as they were.
    int entry = 0;
    for (int kind = ChannelOutput; kind <= ChannelInfrared; ++kind) {
        const int count = m_controlPanel->count(ChannelKind(kind));
        for (int i = 0; i < count && entry < names.size(); ++i, ++entry)
            applyChannelName(ChannelKind(kind), i, names.at(entry), true);
    }
    if (!answersLastRequest(code))
        return;
    // The end of the read sequence: no output of a jog-mode device stays on.
    if (!isTouchMode())
        sendRequest(DeviceRequest::allOutputsOff());
    // The last sent code is cleared after the closing request, so a later names reply no longer
    // counts as the answer to the last request.
    DeviceRequest::lastSentCode = 0;
}

// ---- device settings replies ----

void MainWindow::onPasswordChanged(quint8, bool ok)
{
    DeviceRow *dev = selectedRow();
    // The reply is handled only when set-password was the last request and a device is still
    // selected; otherwise it is ignored.
    if (DeviceRequest::lastSentCode != CmdSetPassword || !dev)
        return;
    if (!ok) {
        dialogs().message(QStringLiteral("Failed to change device password!"));
        return;
    }
    // The device now has the new password: keep it, and keep it on disk at
    // once, or say that the next start will not know it.
    dev->setPassword(named<QLineEdit>(QStringLiteral("deviceNewPasswordEdit"))->text());
    dialogs().message(QStringLiteral("Change device Password success!"));
    saveDevices(true);
}

void MainWindow::onDeviceNameChanged(quint8, const QString &)
{
    // The session takes the new name from the reply itself.
    if (DeviceRequest::lastSentCode == CmdSetName && selectedRow())
        dialogs().message(QStringLiteral("Change device name success!"));
}

void MainWindow::onIncompatibleReply(quint8 code)
{
    // Only a reply to the request just sent is reported. The code compared here is the command's
    // own, without ReplyBit.
    if (code != DeviceRequest::lastSentCode)
        return;
    switch (code) {
    case CmdSetPassword:
        dialogs().message(QStringLiteral("Not to support the change device password now!"));
        break;
    case CmdSetName:
        dialogs().message(QStringLiteral("Not to support the change devie name now!"));
        break;
    case CmdSetIO: dialogs().message(QStringLiteral("Not to support the change devie IO!")); break;
    default: break;
    }
}
