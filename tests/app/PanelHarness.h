#pragma once
// The main window with a simulated device on 127.0.0.1: scripted dialogs, a
// settings file in a temporary folder, the device added by hand to the
// device list and selected, so that its control panel is open and read. The
// device's requests are logged in the order it received them.

#include "FakeDialogs.h"
#include "SimDeviceConfig.h"

#include <QByteArrayList>
#include <QTemporaryDir>

#include <memory>

class QWidget;
class SimDevice;
class SimServer;
class SettingsFile;
class ChannelRow;
class ControlPanel;
class DeviceRow;
class DeviceListView;
class MainWindow;

class PanelHarness
{
public:
    // `systemExtra`: more lines for the settings file's [System] section.
    explicit PanelHarness(const SimDeviceConfig &config = {}, const QString &systemExtra = {});
    ~PanelHarness();
    PanelHarness(const PanelHarness &) = delete;
    PanelHarness &operator=(const PanelHarness &) = delete;

    // Builds the window on the settings file (again after closeWindow).
    void openWindow();
    // Destroys the window, which saves the settings file.
    void closeWindow();
    // Adds the device by hand (once; a reopened window has it from the
    // settings), waits for its link, clicks its row and waits for the end of
    // the read sequence (or, without channels, for the panel alone).
    bool selectDevice();

    MainWindow &window() const { return *m_window; }
    SimDevice &device() const { return *m_device; }
    // The TCP port the simulated device listens on (on 127.0.0.1).
    quint16 devicePort() const;
    FakeDialogs &dialogs() { return m_dialogs; }
    ControlPanel &panel() const;
    DeviceListView &devList() const;
    DeviceRow *session() const;

    // The device's requests since the last clear.
    const QByteArrayList &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }
    // Waits until the device received `payload` (by value, since the last clear).
    bool waitForRequest(const QByteArray &payload, int timeoutMs = 3000) const;

    // A named control of the window; nullptr when missing.
    QWidget *named(const QString &name) const;
    // A left click in the middle of `target`.
    static void click(QWidget *target);
    // The named part ("powerButton", "lockButton", ...) of a panel row.
    static QWidget *part(const ChannelRow *row, const char *name);

private:
    QTemporaryDir m_dir;
    FakeDialogs m_dialogs;
    std::unique_ptr<SimServer> m_server;
    SimDevice *m_device = nullptr;
    std::unique_ptr<SettingsFile> m_ini;
    std::unique_ptr<MainWindow> m_window;
    QByteArrayList m_requests;
    bool m_added = false;
};
