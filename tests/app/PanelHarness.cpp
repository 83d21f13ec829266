/*
 * Builds a simulated server with one device and points the application's data folder at a
 * temporary folder. It writes a settings file there and opens the main window on it. Each request
 * the device receives is appended to m_requests through a signal. selectDevice adds the device
 * once, forces the relay route, waits for the link, clicks the row and polls until the panel has
 * been read. The panel, list and control lookups search the live window, so they need openWindow
 * to have run.
 */
#include "PanelHarness.h"

#include "DeviceRequest.h"
#include "NetTestUtil.h"

#include "AppPaths.h"
#include "ChannelRow.h"
#include "ControlPanel.h"
#include "DeviceListView.h"
#include "DeviceRow.h"
#include "LanSearch.h"
#include "RowParts.h"
#include "MainWindow.h"
#include "SettingsFile.h"
#include "SimDevice.h"
#include "SimServer.h"

#include <QTest>
#include <QTimer>

namespace {
// Time limit for the link and read waits in selectDevice.
constexpr int LinkTimeoutMs = 5000;

} // namespace

PanelHarness::PanelHarness(const SimDeviceConfig &config, const QString &systemExtra)
    : m_server(std::make_unique<SimServer>())
{
    // Set before any window is built, since the window reads its paths from here; the destructor
    // clears it.
    AppPaths::setDataDir(m_dir.path());
    m_device = m_server->addDevice(config);
    QObject::connect(m_device, &SimDevice::requestReceived,
                     [this](const QByteArray &payload) { m_requests.append(payload); });
    QFile ini(m_dir.filePath(QStringLiteral("program.ini")));
    ini.open(QIODevice::WriteOnly);
    // A free UDP port for the start-up search. The systemExtra lines are appended unchanged inside
    // [System].
    ini.write(QStringLiteral("[System]\nLanguage=0\nUDPSCanPort=%1\n%2\n")
                  .arg(freeUdpPort())
                  .arg(systemExtra)
                  .toUtf8());
    ini.close();
    openWindow();
}

PanelHarness::~PanelHarness()
{
    // The window goes first because it was built on *m_ini; the data folder is reset last.
    m_window.reset();
    m_ini.reset();
    AppPaths::setDataDir({});
}

void PanelHarness::openWindow()
{
    // The old window is destroyed before m_ini is replaced, because it holds a reference to the
    // old settings object.
    m_window.reset();
    m_ini = std::make_unique<SettingsFile>(m_dir.filePath(QStringLiteral("program.ini")));
    m_window = std::make_unique<MainWindow>(*m_ini, QStringLiteral("127.0.0.1"));
    m_window->show();
    // Nobody answers the start-up search on loopback: end it now rather than
    // after its 3 s, so that its overlay does not cover the tests' own.
    if (QTimer *searchEnd = m_window->lanSearch()->findChild<QTimer *>())
        searchEnd->setInterval(0);
    const bool searchEnded =
        QTest::qWaitFor([this] { return named(QStringLiteral("searchOverlay"))->isHidden(); });
    if (!searchEnded)
        qWarning("the start-up search did not end");
}

void PanelHarness::closeWindow()
{
    m_window.reset();
    m_ini.reset();
}

ControlPanel &PanelHarness::panel() const
{
    // Dereferences the findChild result without a check, so a window without a ControlPanel is
    // undefined behaviour.
    return *m_window->findChild<ControlPanel *>();
}

DeviceListView &PanelHarness::devList() const
{
    return *m_window->findChild<DeviceListView *>();
}

DeviceRow *PanelHarness::session() const
{
    // The row is matched by the MAC text, so it is found again after the window is reopened.
    const QString mac = MacAddress::toText(m_device->config().mac);
    for (int i = 0; i < devList().count(); ++i) {
        DeviceRow *dev = devList().row(i);
        if (dev->macText() == mac)
            return dev;
    }
    return nullptr;
}

bool PanelHarness::selectDevice()
{
    if (!m_added) {
        // The device is reached at loopback on the server's first TCP port, with the device's own
        // password.
        const bool added = devList().addByHand(MacAddress::toText(m_device->config().mac),
                                             QStringLiteral("127.0.0.1"),
                                             QString::number(m_server->tcpPort(0)),
                                             m_device->password());
        if (!added) {
            qWarning("the device list refused the device");
            return false;
        }
        // m_added survives closeWindow and openWindow, so a reopened window gets the device from
        // the saved settings instead.
        m_added = true;
    }
    DeviceRow *dev = session();
    if (!dev)
        return false;
    // A device added by hand learns its type and capabilities from a search.
    dev->setDeviceType(m_device->config().type);
    dev->setCapabilities(m_device->config().ctrlByte);
    // The route is set only when it differs from Relay.
    if (dev->route() != LinkRoute::Relay)
        dev->setRoute(LinkRoute::Relay);
    if (!QTest::qWaitFor([dev] { return dev->linkState() == LinkState::Online; }, LinkTimeoutMs)) {
        qWarning("no link to the device: state %d", int(dev->linkState()));
        return false;
    }
    clickRowPart(dev, RowPart::Background);
    ControlPanel &list = panel();
    const auto readDone = [&list] {
        const bool empty = list.outputCount() + list.inputCount() + list.pwmCount() + list.registerCount()
                + list.infraredCount() == 0;
        // The read is done when the panel is open and either has no channels to read or
        // DeviceRequest::lastSentCode has returned to 0.
        return list.isOpen() && (empty || DeviceRequest::lastSentCode == 0);
    };
    if (!QTest::qWaitFor(readDone, LinkTimeoutMs)) {
        qWarning("the read sequence did not end: LastCMD %02x, %lld requests", DeviceRequest::lastSentCode,
                 qlonglong(m_requests.size()));
        return false;
    }
    return true;
}

quint16 PanelHarness::devicePort() const
{
    return m_server->tcpPort(0);
}

bool PanelHarness::waitForRequest(const QByteArray &payload, int timeoutMs) const
{
    // Matches whole payloads by equality. Capturing payload by reference is sound because qWaitFor
    // returns before this function does.
    return QTest::qWaitFor([this, &payload] { return m_requests.contains(payload); }, timeoutMs);
}

QWidget *PanelHarness::named(const QString &name) const
{
    return m_window->findChild<QWidget *>(name);
}

void PanelHarness::click(QWidget *target)
{
    // A click on a control that is not there would pass for one that did nothing.
    if (!target) {
        // qFail records a failure in the running test; the return is needed because target is
        // null.
        QTest::qFail("click on a control that does not exist", __FILE__, __LINE__);
        return;
    }
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
}

QWidget *PanelHarness::part(const ChannelRow *row, const char *name)
{
    // A null row gives null, which click then reports as a failure.
    return row ? row->findChild<QWidget *>(QString::fromLatin1(name)) : nullptr;
}
