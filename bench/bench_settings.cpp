// Cost of one device-list save (the list is saved after every search reply):
// the whole program.ini rewritten through QSaveFile. Prints the median of
// several saves of an already saved list with one device changed, per size.
#include "SettingsCipher.h"
#include "SettingsFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

StoredDevices makeDevices(int count)
{
    StoredDevices devs;
    for (int n = 0; n < count; ++n) {
        StoredDevice dev;
        dev.name = QStringLiteral("Device %1 客厅").arg(n);
        dev.macText = QStringLiteral("0A-1B-2C-3D-%1-%2")
                      .arg((n >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                      .arg(n & 0xFF, 2, 16, QLatin1Char('0'))
                      .toUpper();
        dev.host = QStringLiteral("127.0.0.1");
        dev.port = 8900;
        dev.password = QStringLiteral("pass%1").arg(n);
        dev.deviceType = 1;
        dev.capabilities = 6;
        dev.panelOptions.outputLocks = BitList(8, false);
        devs.append(dev);
    }
    return devs;
}

double medianSaveMs(const QString &path, int count, int repeats)
{
    SettingsFile ini(path);
    ini.load();
    // A search reply usually changes one device of a list already saved.
    StoredDevices devs = makeDevices(count);
    ini.saveDevices(devs);
    std::vector<double> times;
    QElapsedTimer timer;
    for (int i = 0; i < repeats; ++i) {
        devs[i % count].name = QStringLiteral("Renamed %1").arg(i);
        timer.start();
        if (!ini.saveDevices(devs))
            return -1;
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::nth_element(times.begin(), times.begin() + repeats / 2, times.end());
    return times[std::size_t(repeats / 2)];
}

// Saves in `folder`; `suffix` tells the figures of one folder from another's.
bool benchIn(const QString &folder, const char *suffix)
{
    QTemporaryDir dir(folder + QStringLiteral("/bench_settings-XXXXXX"));
    if (!dir.isValid())
        return false;
    for (int count : {16, 64, 253, 1021}) {
        const double ms = medianSaveMs(dir.filePath(QStringLiteral("program-%1.ini").arg(count)),
                                       count, 21);
        if (ms < 0)
            return false;
        std::printf("save_devices_%d%s_ms: %.2f ms\n", count, suffix, ms);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SettingsCipher::setMachineKey("0A1B2C3D4E5F0000");
    // On disk, as the program saves (QSaveFile syncs the file to disk: under
    // other disk traffic that wait dominates) ...
    if (!benchIn(QDir::tempPath(), ""))
        return 1;
    // ... and in memory, where the sync costs nothing: the cost of the code.
    const QString memory = QStringLiteral("/dev/shm");
    if (QFileInfo(memory).isDir() && QFileInfo(memory).isWritable() && !benchIn(memory, "_memfs"))
        return 1;
    return 0;
}
