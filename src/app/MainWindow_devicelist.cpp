// The device list in the main window: its clicks, the selected device's
// events and received bytes, the manual add popup, the device saves and the
// router join popup.

#include "DeviceRequest.h"
#include "MainWindow.h"

#include "ClickTags.h"
#include "ControlPanel.h"
#include "DeviceListView.h"
#include "DeviceRow.h"
#include "DeviceSaver.h"
#include "Ports.h"
#include "RouterJoin.h"
#include "SettingsFile.h"

#include "Dialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

namespace {
const QString DefaultAddminiMAC = QStringLiteral("5E8A1C");
// A search brings its replies over about a second, and one save of a
// thousand devices takes tens of milliseconds: the changes of that time are
// written together, once.
constexpr int DevSaveDelayMs = 1500;
} // namespace

DeviceRow *MainWindow::selectedRow() const
{
    return m_deviceList ? m_deviceList->selectedRow() : nullptr;
}

void MainWindow::onDeviceReply(DeviceRow *, const QByteArray &payload)
{
    // The session has found the frame; its payload goes to the codec.
    m_replyDecoder->decode(payload);
}

void MainWindow::createDevList()
{
    m_deviceList = new DeviceListView(namedWidget(QStringLiteral("devicePage")));
    m_deviceList->setGeometry(m_deviceList->parentWidget()->rect());
}

// Once the window's handlers have what they use: a click before that does nothing.
void MainWindow::connectDevList()
{
    connect(m_deviceList, &DeviceListView::clickRequested, this, &MainWindow::onListClickRequested);
    connect(m_deviceList, &DeviceListView::clicked, this, &MainWindow::onListClicked);
    connect(m_deviceList, &DeviceListView::linkClosed, this, &MainWindow::onLinkClosed);
    m_deviceSaver = new DeviceSaver(m_settings, this);
    connect(m_deviceSaver, &DeviceSaver::saved, this, &MainWindow::onDevicesSaved);
}

void MainWindow::onListClickRequested(bool &aisDoClick)
{
    aisDoClick = !m_controlPanel->isOpen();
    if (aisDoClick)
        return;
    // While a device is open, a click in the list only closes it.
    if (DeviceRow *dev = selectedRow())
        dev->setSelected(false);
    m_controlPanel->setOpen(false);
    m_deviceList->setBesidePanel(false);
}

void MainWindow::onListClicked(int, int tag)
{
    switch (tag) {
    case DeviceListView::TagCollapse:
        m_controlPanel->setOpen(false);
        break;
    case DeviceListView::TagRefresh:
        startSearch();
        break;
    case DeviceListView::TagAdd:
        openAddDevice();
        break;
    case DeviceListView::TagRemoveMode:
        m_controlPanel->setOpen(false);
        m_deviceList->setBesidePanel(false);
        break;
    case DeviceListView::TagSelect:
        if (selectedRow())
            m_controlPanel->setOpen(false, this, [this] { openSelectedDevice(); });
        break;
    case DeviceListView::TagRemove:
        saveDevices(true);
        break;
    default:
        break;
    }
}

void MainWindow::openSelectedDevice()
{
    // The selection may have changed while the panel slid out.
    DeviceRow *dev = selectedRow();
    if (!dev)
        return;
    m_controlPanel->scrollToTop();
    bindSelectedRow(dev);
    m_controlPanel->setPanelOptions(dev->panelOptions());
    if (dev->linkState() == LinkState::Online)
        sendRequest(DeviceRequest::readIOCounts());
}

void MainWindow::bindSelectedRow(DeviceRow *dev)
{
    // Only the selected device's state and bytes reach the window.
    if (m_boundRow && m_boundRow != dev)
        m_boundRow->disconnect(this);
    if (m_boundRow == dev)
        return;
    m_boundRow = dev;
    connect(dev, &DeviceRow::linkStateChanged, this, &MainWindow::onLinkStateChanged);
    connect(dev, &DeviceRow::replyReceived, this, &MainWindow::onDeviceReply);
}

void MainWindow::onLinkStateChanged(LinkRoute style, LinkState state)
{
    if (style == LinkRoute::Lan && state == LinkState::Online)
        sendRequest(DeviceRequest::readIOCounts());
}

void MainWindow::onLinkClosed(QObject *sender)
{
    // The panel shows the selected device; another device's drop leaves it.
    if (m_controlPanel->isOpen() && sender == selectedRow())
        m_controlPanel->setOpen(false);
}

void MainWindow::openAddDevice()
{
    named<QLineEdit>(QStringLiteral("addDeviceMacEdit"))->setText(DefaultAddminiMAC);
    for (const QString &name : {QStringLiteral("addDeviceHostEdit"), QStringLiteral("addDevicePortEdit"),
                                QStringLiteral("addDevicePasswordEdit")})
        named<QLineEdit>(name)->clear();
    showPopup(PopupAddDevice);
}

void MainWindow::addDeviceByHand()
{
    const auto text = [this](const QString &name) { return named<QLineEdit>(name)->text(); };
    if (!m_deviceList->addByHand(text(QStringLiteral("addDeviceMacEdit")),
                             text(QStringLiteral("addDeviceHostEdit")),
                             text(QStringLiteral("addDevicePortEdit")),
                             text(QStringLiteral("addDevicePasswordEdit")))) {
        dialogs().message(QStringLiteral("Input error!"));
        return;
    }
    closePopup(PopupAddDevice);
}

void MainWindow::scheduleDeviceSave()
{
    // Changes that come together are written once, a little later.
    if (m_deviceSavePending)
        return;
    m_deviceSavePending = true;
    QTimer::singleShot(DevSaveDelayMs, this, [this] {
        if (m_deviceSavePending)
            saveDevices();
    });
}

void MainWindow::saveDevices(bool report)
{
    m_deviceSavePending = false;
    m_deviceSaver->save(m_deviceList->storedDevices(), report);
}

void MainWindow::onDevicesSaved(bool ok, bool report)
{
    if (!ok && report && !m_destroyed)
        dialogs().message(QStringLiteral("Failed to save the device settings!"));
}

void MainWindow::createRouterJoin()
{
    setRouterDevicePort(0);
}

void MainWindow::setRouterDevicePort(quint16 port)
{
    delete m_routerJoin;
    m_routerJoin = new RouterJoin(named<QComboBox>(QStringLiteral("ssidCombo")),
                               named<QLineEdit>(QStringLiteral("ssidPasswordEdit")),
                               namedWidget(QStringLiteral("ssidSearchButton")),
                               RouterEndpoint{Ports::routerUdp, m_broadcastAddress, port}, this);
}

void MainWindow::leaveDevicePage()
{
    if (DeviceRow *dev = selectedRow())
        dev->setSelected(false);
    m_controlPanel->setOpen(false);
    m_deviceList->setBesidePanel(false);
    if (m_previousPage == TabDevice)
        m_deviceList->resetSelection();
}
