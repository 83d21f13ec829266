#include "DeviceSaver.h"

#include "Platform.h"
#include "SettingsFile.h"

#include <QMutexLocker>

#include <utility>

DeviceSaver::DeviceSaver(SettingsFile &settings, QObject *parent) : QObject(parent), m_settings(settings)
{
    // One thread: the writes keep the order in which they were given.
    m_writer.setMaxThreadCount(1);
}

DeviceSaver::~DeviceSaver()
{
    waitForWrites();
}

void DeviceSaver::save(StoredDevices devs, bool report)
{
    {
        QMutexLocker lock(&m_waitingLock);
        m_waiting = std::move(devs);
        m_reportWaiting = m_reportWaiting || report;
    }
    // A save that replaced a waiting one finds nothing left to write when
    // its own turn comes.
    m_writer.start([this] { writeWaiting(); });
}

void DeviceSaver::waitForWrites()
{
    m_writer.waitForDone();
}

void DeviceSaver::writeWaiting()
{
    std::optional<StoredDevices> devs;
    bool report = false;
    {
        QMutexLocker lock(&m_waitingLock);
        devs = std::exchange(m_waiting, std::nullopt);
        report = std::exchange(m_reportWaiting, false);
    }
    if (!devs)
        return;
    const bool ok = m_settings.saveDevices(*devs);
    devs.reset();
    // A save after a search or the cloud's list leaves megabytes freed in
    // small pieces; handing them back here keeps it off the window's thread.
    Platform::returnFreedMemory();
    emit saved(ok, report);
}
