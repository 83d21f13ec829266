// The device list in the main window: its clicks, the selected device's
// events and received bytes, the manual add popup, the device saves and the
// router join popup.

#include "frmMain.h"

#include "untAddRouter.h"
#include "untIOTCtrlList.h"
#include "untIOTDev.h"
#include "untIOTDevList.h"
#include "untIni.h"
#include "untShellTags.h"

#include "Dialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

namespace {
const QString DefaultAddminiMAC = QStringLiteral("5E8A1C");
// A search brings its replies over about a second, and one save of a
// thousand devices takes tens of milliseconds on this thread: the changes of
// that time are written together, once.
constexpr int DevSaveDelayMs = 1500;
} // namespace

TZEL_IOTDev *Tfrm_Main::nowDev() const
{
    return IOTDevList ? IOTDevList->NowDev() : nullptr;
}

void Tfrm_Main::DevReceiveData(TZEL_IOTDev *, const QByteArray &APayload)
{
    // The session has found the frame; its payload goes to the codec.
    GPIOAPI->ReceiveData(APayload);
}

void Tfrm_Main::createDevList()
{
    IOTDevList = new TZEL_IOTDevList(widget(QStringLiteral("rctngl_Dev_Back")));
    IOTDevList->setGeometry(IOTDevList->parentWidget()->rect());
    connect(IOTDevList, &TZEL_IOTDevList::OnIOTListBeforeClick, this, &Tfrm_Main::IOTListBeforeClick);
    connect(IOTDevList, &TZEL_IOTDevList::OnIOTListClick, this, &Tfrm_Main::IOTListClick);
    connect(IOTDevList, &TZEL_IOTDevList::OnIOTListDisConnect, this, &Tfrm_Main::IOTListDisConnect);
}

void Tfrm_Main::IOTListBeforeClick(bool &aisDoClick)
{
    aisDoClick = !IOTCtrlList->Appeared();
    if (aisDoClick)
        return;
    // While a device is open, a click in the list only closes it.
    if (TZEL_IOTDev *dev = nowDev())
        dev->setClickState(false);
    IOTCtrlList->setAppeared(false);
    IOTDevList->setAnimated(false);
}

void Tfrm_Main::IOTListClick(int, int Tag)
{
    switch (Tag) {
    case TZEL_IOTDevList::TagCollapse:
        IOTCtrlList->setAppeared(false);
        break;
    case TZEL_IOTDevList::TagRefresh:
        devListRefresh();
        break;
    case TZEL_IOTDevList::TagAdd:
        openAddmini();
        break;
    case TZEL_IOTDevList::TagRemoveMode:
        IOTCtrlList->setAppeared(false);
        IOTDevList->setAnimated(false);
        break;
    case TZEL_IOTDevList::TagSelect:
        if (nowDev())
            IOTCtrlList->setAppearedWait(false, this, [this] { openSelectedDev(); });
        break;
    case TZEL_IOTDevList::TagRemove:
        saveDevs(true);
        break;
    default:
        break;
    }
}

void Tfrm_Main::openSelectedDev()
{
    // The selection may have changed while the panel slid out.
    TZEL_IOTDev *dev = nowDev();
    if (!dev)
        return;
    IOTCtrlList->ScrollToTop();
    bindSelectedDev(dev);
    IOTCtrlList->setDevParam(dev->DevParam());
    if (dev->NetState() == NET_OK)
        TCPSend(TZEL_GPIOAPI::Sys_Get_IO());
}

void Tfrm_Main::bindSelectedDev(TZEL_IOTDev *dev)
{
    // Only the selected device's state and bytes reach the window.
    if (FBoundDev && FBoundDev != dev)
        FBoundDev->disconnect(this);
    if (FBoundDev == dev)
        return;
    FBoundDev = dev;
    connect(dev, &TZEL_IOTDev::OnIOTDevState, this, &Tfrm_Main::IOTDevState);
    connect(dev, &TZEL_IOTDev::OnIOTDevReceive, this, &Tfrm_Main::DevReceiveData);
}

void Tfrm_Main::IOTDevState(TIOTNETSTYLE AStyle, TIOTNETSTATE AState)
{
    if (AStyle == NET_LAN && AState == NET_OK)
        TCPSend(TZEL_GPIOAPI::Sys_Get_IO());
}

void Tfrm_Main::IOTListDisConnect(QObject *Sender)
{
    // The panel shows the selected device; another device's drop leaves it.
    if (IOTCtrlList->Appeared() && Sender == nowDev())
        IOTCtrlList->setAppeared(false);
}

void Tfrm_Main::openAddmini()
{
    ctrl<QLineEdit>(QStringLiteral("edt_PopAddmini_MAC"))->setText(DefaultAddminiMAC);
    for (const QString &name : {QStringLiteral("edt_PopAddmini_IP"), QStringLiteral("edt_PopAddmini_Port"),
                                QStringLiteral("edt_PopAddmini_PSD")})
        ctrl<QLineEdit>(name)->clear();
    ShowPopup(PopAddmini);
}

void Tfrm_Main::popAddminiAdd()
{
    const auto text = [this](const QString &name) { return ctrl<QLineEdit>(name)->text(); };
    if (!IOTDevList->Addmini(text(QStringLiteral("edt_PopAddmini_MAC")),
                             text(QStringLiteral("edt_PopAddmini_IP")),
                             text(QStringLiteral("edt_PopAddmini_Port")),
                             text(QStringLiteral("edt_PopAddmini_PSD")))) {
        dialogs().Message(QStringLiteral("Input error!"));
        return;
    }
    ClosePopup(PopAddmini);
}

void Tfrm_Main::scheduleDevSave()
{
    // Changes that come together are written once, a little later.
    if (FDevSavePending)
        return;
    FDevSavePending = true;
    QTimer::singleShot(DevSaveDelayMs, this, [this] {
        if (FDevSavePending)
            saveDevs();
    });
}

void Tfrm_Main::saveDevs(bool report)
{
    FDevSavePending = false;
    if (!FIni.SaveDevices(IOTDevList->GetIniDevs()) && report)
        dialogs().Message(QStringLiteral("Failed to save the device settings!"));
}

void Tfrm_Main::createRouterJoin()
{
    setRouterDevicePort(0);
}

void Tfrm_Main::setRouterDevicePort(Word port)
{
    delete AddRouter;
    AddRouter = new TAddRouter(ctrl<QComboBox>(QStringLiteral("edt_Pop_DevInfo_RouterSearch")),
                               ctrl<QLineEdit>(QStringLiteral("edt_Pop_DevInfo_RouterPWD")),
                               widget(QStringLiteral("img_Pop_DevInfo_RouterSearch")),
                               TRouterEndpoint{RouterUDPPort, FBroadcast, port}, this);
}

void Tfrm_Main::leaveDevicePage()
{
    if (TZEL_IOTDev *dev = nowDev())
        dev->setClickState(false);
    IOTCtrlList->setAppeared(false);
    IOTDevList->setAnimated(false);
    if (FLastMainPage == TabDevice)
        IOTDevList->ItemIndexInit();
}
