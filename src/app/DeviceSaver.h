#pragma once
// Writes the device list to the settings file on a thread of its own: a
// save of a thousand devices costs tens of milliseconds of CPU, more with
// the disk's sync, which on the window's thread would stop its frames. The
// window hands over a snapshot of its list (the records share their text
// with the rows, nothing is copied); the saves are written in the order
// given, and one given while another waits replaces it, so the last wins.

#include "StoredDevice.h"

#include <QMutex>
#include <QObject>
#include <QThreadPool>

#include <optional>

class SettingsFile;

class DeviceSaver : public QObject
{
    Q_OBJECT

public:
    // `settings` outlives the saver; it is loaded before the first save.
    explicit DeviceSaver(SettingsFile &settings, QObject *parent = nullptr);
    // Writes a save still waiting before it returns.
    ~DeviceSaver() override;

    // `report`: the user acted, so a failed write is to be shown.
    void save(StoredDevices devs, bool report = false);
    // Returns once every save given so far is written or has failed.
    void waitForWrites();

signals:
    // After each write, from the writing thread (queued to a receiver on
    // another). `report`: one of the saves it wrote asked for it.
    void saved(bool ok, bool report);

private:
    // On the writing thread: the save waiting, if any.
    void writeWaiting();

    SettingsFile &m_settings;
    QThreadPool m_writer;
    QMutex m_waitingLock;
    std::optional<StoredDevices> m_waiting;
    bool m_reportWaiting = false;
};
