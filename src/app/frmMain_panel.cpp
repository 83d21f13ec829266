// The control panel meets the device here: panel clicks and jog presses
// become requests, the codec's replies change the panel's rows, and the read
// sequence fills a freshly built panel one kind at a time, each request sent
// only when the reply to the previous one arrives.

#include "frmMain.h"

#include "untIOTCtrlList.h"
#include "untIOTDev.h"
#include "untIOTDevList.h"
#include "untIOTInCtrl.h"
#include "untIOTOutCtrl.h"
#include "untIOTPWMCtrl.h"
#include "untIOTREGCtrl.h"
#include "untIOTRedCtrl.h"
#include "untImgBtn.h"
#include "untLang.h"
#include "untPopImgLst.h"
#include "untShellUi.h"
#include "untSkin.h"

#include "Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMouseEvent>

namespace {
// The panel's click vocabulary (the tags its rows and title buttons report).
enum PanelTag : int {
    PanelOutSwitch = 1,
    PanelRename = 2,
    PanelPicture = 3,
    PanelTasks = 4,
    PanelLightMenu = 5,
    PanelDevSettings = 6,
    PanelPWMFrequency = 7,
    PanelPWMDuty = 8,
    PanelLock = 9,
    PanelRedButton = 10,
    PanelRedEdit = 11,
};

constexpr Byte ReplyBit = 0x80;
constexpr Byte CmdSetIO = 0x72;
constexpr Byte CmdSetPassword = 0x73;
constexpr Byte CmdSetName = 0x74;
constexpr Byte CmdGetIO = 0x7E;
constexpr Byte ReplySetIO = 0xF2;
constexpr Byte ReplyGetIO = 0xFE;
constexpr qint64 PWMMinHz = 715;
constexpr qint64 PWMMaxHz = 65535;
constexpr Byte NameLearnedBit = 0x01;

// Before the first kind: the read sequence starts with the IO counts.
constexpr int ReadStart = -1;

// An in-window menu closes when the mouse goes down anywhere outside it, as
// a drop-down menu does.
class OutsideClickCloser : public QObject
{
public:
    explicit OutsideClickCloser(QWidget *menu) : QObject(menu), FMenu(menu)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress && FMenu->isVisible()) {
            const QPointF global = static_cast<QMouseEvent *>(event)->globalPosition();
            if (!FMenu->rect().contains(FMenu->mapFromGlobal(global.toPoint())))
                FMenu->hide();
        }
        return false;
    }

private:
    QWidget *FMenu;
};
} // namespace

bool Tfrm_Main::AnswersLastCMD(Byte CMD)
{
    // Computed without wrapping: a LastCMD of 0x80 or above never matches.
    return LastCMD < ReplyBit && CMD == LastCMD + ReplyBit;
}

bool Tfrm_Main::isTouchMode() const
{
    return IOTCtrlList->DevParam().TouchMode;
}

// ---- bindings ----

void Tfrm_Main::bindCodecEvents()
{
    TZEL_GPIOAPI *api = GPIOAPI.get();
    connect(api, &TZEL_GPIOAPI::OnData_Incompatible, this, &Tfrm_Main::onData_Incompatible);
    connect(api, &TZEL_GPIOAPI::OnOut_One, this, &Tfrm_Main::onOut_One);
    connect(api, &TZEL_GPIOAPI::OnOut_All, this, &Tfrm_Main::onOut_All);
    connect(api, &TZEL_GPIOAPI::OnOut_Bools, this, &Tfrm_Main::onOut_Bools);
    connect(api, &TZEL_GPIOAPI::OnIn_All, this, &Tfrm_Main::onIn_All);
    connect(api, &TZEL_GPIOAPI::OnPWM_Duty_One, this, &Tfrm_Main::onPWM_Duty_One);
    connect(api, &TZEL_GPIOAPI::OnPWM_All, this, &Tfrm_Main::onPWM_All);
    connect(api, &TZEL_GPIOAPI::OnPWM_HZ_One, this, &Tfrm_Main::onPWM_HZ_One);
    connect(api, &TZEL_GPIOAPI::OnREG_All, this, &Tfrm_Main::onREG_All);
    connect(api, &TZEL_GPIOAPI::OnREG_One, this, &Tfrm_Main::onREG_One);
    connect(api, &TZEL_GPIOAPI::OnREG_Part, this, &Tfrm_Main::onREG_Part);
    connect(api, &TZEL_GPIOAPI::OnRed_Create, this, &Tfrm_Main::onRed_Create);
    connect(api, &TZEL_GPIOAPI::OnRed_Study, this, &Tfrm_Main::onRed_Study);
    connect(api, &TZEL_GPIOAPI::OnRed_Remove, this, &Tfrm_Main::onRed_Remove);
    connect(api, &TZEL_GPIOAPI::OnName_One, this, &Tfrm_Main::onName_One);
    connect(api, &TZEL_GPIOAPI::OnName_Type, this, &Tfrm_Main::onName_Type);
    connect(api, &TZEL_GPIOAPI::OnName_All, this, &Tfrm_Main::onName_All);
    connect(api, &TZEL_GPIOAPI::OnTask_List, this, &Tfrm_Main::onTask_List);
    connect(api, &TZEL_GPIOAPI::OnTask_Add, this, &Tfrm_Main::onTask_Add);
    connect(api, &TZEL_GPIOAPI::OnTask_State, this, &Tfrm_Main::onTask_State);
    connect(api, &TZEL_GPIOAPI::OnTask_SetTime, this, &Tfrm_Main::onTask_SetTime);
    connect(api, &TZEL_GPIOAPI::OnSys_IO, this, &Tfrm_Main::onSys_IO);
    connect(api, &TZEL_GPIOAPI::OnSys_Save, this, &Tfrm_Main::onSys_Save);
    connect(api, &TZEL_GPIOAPI::OnSys_Password, this, &Tfrm_Main::onSys_Password);
    connect(api, &TZEL_GPIOAPI::OnSys_Name, this, &Tfrm_Main::onSys_Name);
    // OnRed_Send, OnRed_Clear, OnTask_GetTime and OnSys_Info need no action;
    // the PWM lists, OnSys_ID, OnSys_PWM2IO and OnSys_Port stay unbound.
}

void Tfrm_Main::bindPanelEvents()
{
    connect(IOTCtrlList, &TZEL_IOTCtrlList::OnIOTCtrlClick, this, &Tfrm_Main::IOTCtrlClick);
    connect(IOTCtrlList, &TZEL_IOTCtrlList::OnIOTJogMode, this, &Tfrm_Main::IOTJogMode);
    new OutsideClickCloser(widget(QStringLiteral("Pop_DevCtrl_Light")));
    new OutsideClickCloser(widget(QStringLiteral("Pop_DevCtrl_Red")));
}

// ---- panel clicks ----

void Tfrm_Main::IOTCtrlClick(QObject *Sender, int Index, int Tag, TIOTYPE AIOType)
{
    switch (Tag) {
    case PanelOutSwitch: outSwitch(Index); break;
    case PanelRename: renameCtrl(Index, AIOType); break;
    case PanelPicture: openPictureChooser(Sender); break;
    case PanelTasks: openTaskList(Index); break;
    case PanelLightMenu: openLightMenu(); break;
    case PanelDevSettings:
        FillDevSettings();
        ShowPopup(PopDevInfo);
        break;
    case PanelPWMFrequency: pwmFrequencyDialog(Index); break;
    case PanelPWMDuty:
        if (TZEL_IOTPWMCtrl *pwm = IOTCtrlList->PWMItems(Index))
            TCPSend(TZEL_GPIOAPI::PWM_Duty_Set_One(Byte(Index + 1), pwm->Duty()));
        break;
    case PanelLock: keepDevParam(IOTCtrlList->DevParam()); break;
    case PanelRedButton: redButtonClick(Index); break;
    case PanelRedEdit: redEditClick(Sender, Index); break;
    default: break;
    }
}

void Tfrm_Main::IOTJogMode(int Index, bool isOn)
{
    const Byte n = Byte(Index + 1);
    TCPSend(isOn ? TZEL_GPIOAPI::Out_Set_ON(n) : TZEL_GPIOAPI::Out_Set_OFF(n));
}

void Tfrm_Main::outSwitch(int Index)
{
    TZEL_IOTOutCtrl *out = IOTCtrlList->OutItems(Index);
    if (!out)
        return;
    const Byte n = Byte(Index + 1);
    TCPSend(out->isOn() ? TZEL_GPIOAPI::Out_Set_OFF(n) : TZEL_GPIOAPI::Out_Set_ON(n));
}

void Tfrm_Main::renameCtrl(int Index, TIOTYPE AIOType)
{
    TIOTCtrlRow *row = IOTCtrlList->Items(AIOType, Index);
    if (!row)
        return;
    TmpIOName = row->IOName();
    ctrl<QLineEdit>(QStringLiteral("edt_Pop_Input_Text"))->setText(TmpIOName.Name);
    TmpIOType = AIOType;
    TmpIndex = Index;
    ShowPopup(PopReName);
}

void Tfrm_Main::openPictureChooser(QObject *Sender)
{
    auto *anchor = qobject_cast<QWidget *>(Sender);
    if (!anchor)
        return;
    for (const QPixmap &picture : CtrlListImgs())
        PopImgLst->AddImg(picture);
    PopImgLst->ShowAt(anchor);
}

void Tfrm_Main::PopImgClick(QObject *, quint16 AIndex)
{
    const TNowCtrl now = IOTCtrlList->NowCtrl;
    TIOTCtrlRow *row = IOTCtrlList->Items(now.IOType, now.TypeIndex);
    if (!row)
        return;
    TIOName name = row->IOName();
    name.CtrlType = Byte(AIndex & 0xFF);
    TCPSend(TZEL_GPIOAPI::Name_Set_One(now.IOType, Byte(now.TypeIndex + 1), name));
}

void Tfrm_Main::pwmFrequencyDialog(int Index)
{
    TZEL_IOTPWMCtrl *pwm = IOTCtrlList->PWMItems(Index);
    if (!pwm)
        return;
    const std::optional<QString> text =
        dialogs().Input(QStringLiteral("Change PWM frequency (715~65535)"), QStringLiteral("Value:"),
                        QString::number(pwm->PinLv()));
    if (!text)
        return;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    if (!ok) {
        dialogs().Message(QStringLiteral("'%1' is not a valid integer value").arg(*text));
        return;
    }
    if (value < PWMMinHz || value > PWMMaxHz) {
        dialogs().Message(QStringLiteral("PWM values between 715 and 65535!"));
        return;
    }
    TCPSend(TZEL_GPIOAPI::PWM_HZ_Set_One(Byte(Index + 1), Word(value)));
}

// The panel options live with the device, which the device list saves.
void Tfrm_Main::keepDevParam(const TDevParam &param)
{
    if (TZEL_IOTDev *dev = nowDev()) {
        dev->setDevParam(param);
        scheduleDevSave();
    }
}

// ---- light menu ----

void Tfrm_Main::openLightMenu()
{
    QWidget *menu = widget(QStringLiteral("Pop_DevCtrl_Light"));
    const TZEL_IOTDev *dev = nowDev();
    const bool infrared = dev && dev->DevType() == DEV_WIFIIOMINI;
    widget(QStringLiteral("img_DevCtrl_PopBtn5"))->setEnabled(infrared);
    showModeButton(isTouchMode());
    showMenuLeftOf(menu, IOTCtrlList->Img_Light());
}

void Tfrm_Main::showMenuLeftOf(QWidget *menu, const QWidget *anchor)
{
    const QPoint anchorPos = anchor->mapTo(FContent, QPoint(0, 0));
    const int x = std::max(0, anchorPos.x() - menu->width());
    const int y = std::clamp(anchorPos.y(), 0, std::max(0, FContent->height() - menu->height()));
    menu->move(x, y);
    menu->show();
    menu->raise();
}

// Picked by the language rather than the table, like the original wording.
void Tfrm_Main::showModeButton(bool touch)
{
    const bool chinese = LangCurrent() == LangCn;
    QString text;
    if (touch)
        text = chinese ? QStringLiteral("触动模式") : QStringLiteral("Touch mode");
    else
        text = chinese ? QStringLiteral("点动模式") : QStringLiteral("Jog mode");
    auto *label = ctrl<QLabel>(QStringLiteral("lbl_DevCtrl_PopBtn3"));
    SetSourceText(label, touch ? QStringLiteral("Touch mode") : QStringLiteral("Jog mode"));
    label->setText(text);
    LoadResImage(ctrl<QLabel>(QStringLiteral("img_DevCtrl_PopBtn3")),
                 touch ? QStringLiteral("Button_N") : QStringLiteral("Button_HL"));
}

void Tfrm_Main::switchTouchMode()
{
    TDevParam param = IOTCtrlList->DevParam();
    param.TouchMode = !param.TouchMode;
    showModeButton(param.TouchMode);
    IOTCtrlList->setDevParam(param);
    keepDevParam(param);
    // Jog: nothing may stay on. Touch: read the outputs again, which runs
    // the rest of the read sequence.
    TCPSend(param.TouchMode ? TZEL_GPIOAPI::Out_Get_All() : TZEL_GPIOAPI::Out_Set_OFF_All());
}

// ---- read sequence ----

// Sends the read request of the first kind after `doneKind` that the panel
// has; after the last kind the names are read. From ReadStart with no
// channels at all nothing is sent; with infrared slots alone the names are
// read, since only they tell which slots hold a code.
void Tfrm_Main::sendNextRead(int doneKind)
{
    using Builder = QByteArray (*)();
    static const Builder reads[] = {&TZEL_GPIOAPI::Out_Get_All, &TZEL_GPIOAPI::In_Get_All,
                                    &TZEL_GPIOAPI::PWM_Get_All, &TZEL_GPIOAPI::REG_Get_All};
    for (int kind = doneKind + 1; kind <= IO_REG; ++kind) {
        if (IOTCtrlList->Count(TIOTYPE(kind)) > 0) {
            TCPSend(reads[kind]());
            return;
        }
    }
    if (doneKind != ReadStart || IOTCtrlList->RedCount() > 0)
        TCPSend(TZEL_GPIOAPI::Name_Get_All());
}

void Tfrm_Main::showPanelAndRead()
{
    // An answer that arrives after the user left the device page opens nothing.
    if (!nowDev())
        return;
    IOTCtrlList->setAppeared(true);
    IOTDevList->setAnimated(true);
    sendNextRead(ReadStart);
}

void Tfrm_Main::onSys_IO(Byte CMD, Byte x, Byte y, Byte z, Byte k, Byte M)
{
    if (CMD == ReplySetIO) {
        IOTCtrlList->Add(x, y, z, k, M);
        if (LastCMD == CmdSetIO) {
            dialogs().Message(QStringLiteral("Change device IO success!"));
            // The save's answer reads the device again.
            if (ctrl<QCheckBox>(QStringLiteral("chk_Pop_DevInfo_IO_Save"))->isChecked()) {
                TCPSend(TZEL_GPIOAPI::Sys_Set_Save());
                return;
            }
        }
    } else if (CMD == ReplyGetIO && LastCMD == CmdGetIO) {
        IOTCtrlList->Add(x, y, z, k, M);
    }
    if (AnswersLastCMD(CMD))
        showPanelAndRead();
}

void Tfrm_Main::onSys_Save(Byte CMD)
{
    if (!AnswersLastCMD(CMD))
        return;
    dialogs().Message(QStringLiteral("Device status has been saved!"));
    sendNextRead(ReadStart);
}

// ---- outputs, inputs, PWM, registers ----

void Tfrm_Main::onOut_One(Byte, Byte N, bool isON)
{
    if (!isTouchMode())
        return;
    if (TZEL_IOTOutCtrl *out = IOTCtrlList->OutItems(int(N) - 1))
        out->setisOn(isON);
}

void Tfrm_Main::onOut_All(Byte, bool isON)
{
    if (isTouchMode())
        IOTCtrlList->OutAll(isON);
}

void Tfrm_Main::onOut_Bools(Byte CMD, const TBools &Bools)
{
    if (isTouchMode()) {
        const int n = std::min(IOTCtrlList->OutCount(), int(Bools.size()));
        for (int i = 0; i < n; ++i)
            IOTCtrlList->OutItems(i)->setisOn(Bools.at(i));
    }
    if (AnswersLastCMD(CMD))
        sendNextRead(IO_OUT);
}

void Tfrm_Main::onIn_All(Byte CMD, const TBools &Bools)
{
    const int n = std::min(IOTCtrlList->InCount(), int(Bools.size()));
    for (int i = 0; i < n; ++i)
        IOTCtrlList->InItems(i)->setisON(Bools.at(i));
    if (AnswersLastCMD(CMD))
        sendNextRead(IO_IN);
}

void Tfrm_Main::onPWM_Duty_One(Byte, Byte N, Byte ADuty)
{
    if (TZEL_IOTPWMCtrl *pwm = IOTCtrlList->PWMItems(int(N) - 1))
        pwm->setDuty(ADuty);
}

void Tfrm_Main::onPWM_All(Byte CMD, const TPWMs &APWMs)
{
    const int n = std::min(IOTCtrlList->PWMCount(), int(APWMs.size()));
    for (int i = 0; i < n; ++i) {
        TZEL_IOTPWMCtrl *pwm = IOTCtrlList->PWMItems(i);
        pwm->setDuty(APWMs.at(i).Duty);
        pwm->setPinLv(APWMs.at(i).HZ);
    }
    if (AnswersLastCMD(CMD))
        sendNextRead(IO_PWM);
}

void Tfrm_Main::onPWM_HZ_One(Byte, Byte N, Word AHZ)
{
    if (TZEL_IOTPWMCtrl *pwm = IOTCtrlList->PWMItems(int(N) - 1))
        pwm->setPinLv(AHZ);
}

void Tfrm_Main::onREG_All(Byte CMD, const TREGs &AREGs)
{
    setRegisters(0, AREGs);
    if (AnswersLastCMD(CMD) && IOTCtrlList->REGCount() > 0)
        sendNextRead(IO_REG);
}

// Registers are numbered from 0 in this reply, unlike outputs and PWM.
void Tfrm_Main::onREG_One(Byte, Byte N, float AREG)
{
    if (TZEL_IOTREGCtrl *reg = IOTCtrlList->REGItems(N))
        reg->setREG(AREG);
}

void Tfrm_Main::onREG_Part(Byte, Byte S, Byte N, const TREGs &AREGs)
{
    if (N <= S)
        return;
    setRegisters(S, AREGs.first(std::min(qsizetype(N - S), AREGs.size())));
}

void Tfrm_Main::setRegisters(int first, const TREGs &values)
{
    for (int i = 0; i < values.size(); ++i) {
        if (TZEL_IOTREGCtrl *reg = IOTCtrlList->REGItems(first + i))
            reg->setREG(values.at(i));
    }
}

// ---- names ----

void Tfrm_Main::applyName(TIOTYPE kind, int index, const TIOName &name, bool withLearned)
{
    TIOTCtrlRow *row = IOTCtrlList->Items(kind, index);
    if (!row)
        return;
    row->setIOName(name);
    if (withLearned && kind == IO_Red)
        static_cast<TZEL_IOTRedCtrl *>(row)->setisStudied(name.BeiYong & NameLearnedBit);
}

void Tfrm_Main::onName_One(Byte, TIOTYPE AIOType, Byte N, const TIOName &AName)
{
    if (N >= 1)
        applyName(AIOType, N - 1, AName, false);
}

// Infrared names only come unasked this way; they are taken like the names
// of the full list, learned state included.
void Tfrm_Main::onName_Type(Byte, TIOTYPE AIOType, const TIONames &ANames)
{
    const int n = std::min(IOTCtrlList->Count(AIOType), int(ANames.size()));
    for (int i = 0; i < n; ++i)
        applyName(AIOType, i, ANames.at(i), true);
}

void Tfrm_Main::onName_All(Byte CMD, const TIONames &ANames)
{
    int entry = 0;
    for (int kind = IO_OUT; kind <= IO_Red; ++kind) {
        const int count = IOTCtrlList->Count(TIOTYPE(kind));
        for (int i = 0; i < count && entry < ANames.size(); ++i, ++entry)
            applyName(TIOTYPE(kind), i, ANames.at(entry), true);
    }
    if (!AnswersLastCMD(CMD))
        return;
    // The end of the read sequence: no output of a jog-mode device stays on.
    if (!isTouchMode())
        TCPSend(TZEL_GPIOAPI::Out_Set_OFF_All());
    LastCMD = 0;
}

// ---- device settings replies ----

void Tfrm_Main::onSys_Password(Byte, bool isOk)
{
    TZEL_IOTDev *dev = nowDev();
    if (LastCMD != CmdSetPassword || !dev)
        return;
    if (!isOk) {
        dialogs().Message(QStringLiteral("Failed to change device password!"));
        return;
    }
    // The device now has the new password: keep it, and keep it on disk at
    // once, or say that the next start will not know it.
    dev->setDevPasswordStr(ctrl<QLineEdit>(QStringLiteral("edt_Pop_DevInfo_New"))->text());
    dialogs().Message(QStringLiteral("Change device Password success!"));
    saveDevs(true);
}

void Tfrm_Main::onSys_Name(Byte, const QString &)
{
    // The session takes the new name from the reply itself.
    if (LastCMD == CmdSetName && nowDev())
        dialogs().Message(QStringLiteral("Change device name success!"));
}

void Tfrm_Main::onData_Incompatible(Byte CMD)
{
    if (CMD != LastCMD)
        return;
    switch (CMD) {
    case CmdSetPassword:
        dialogs().Message(QStringLiteral("Not to support the change device password now!"));
        break;
    case CmdSetName:
        dialogs().Message(QStringLiteral("Not to support the change devie name now!"));
        break;
    case CmdSetIO: dialogs().Message(QStringLiteral("Not to support the change devie IO!")); break;
    default: break;
    }
}
