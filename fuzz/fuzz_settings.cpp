// program.ini as anyone may have edited it, and values from devices, the
// server and the user. Properties: what a file says is what it still says
// after a save, and a second save writes the same bytes; afterwards any
// values saved read back exactly and change nothing else the file holds.
#include "AppPaths.h"
#include "DeviceRecords.h"
#include "FuzzCheck.h"
#include "Ports.h"
#include "SettingsCipher.h"
#include "SettingsFile.h"
#include "StoredDevice.h"
#include "Wire.h"

#include <QDir>
#include <QFile>

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <unistd.h>

namespace {

struct Snapshot {
    std::array<quint16, 3> ports;
    bool chinese;
    QString lock;
    QString cloudUrl;
    StoredDevices devices;
    FeedbackMessages feedback;
    bool rememberPassword, autoLogin;
    QString account, password;
    bool operator==(const Snapshot &) const = default;
};

const QString &folder()
{
    static const QString path = [] {
        const QString shm = QStringLiteral("/dev/shm");
        const QString base = QFileInfo(shm).isWritable() ? shm : QDir::tempPath();
        const QString dir = base + QStringLiteral("/tavorin-fuzz-settings-%1").arg(getpid());
        QDir().mkpath(dir);
        AppPaths::setDataDir(dir);
        SettingsCipher::setMachineKey("0A1B2C3D4E5F0000");
        return dir;
    }();
    return path;
}

QString iniPath()
{
    return folder() + QStringLiteral("/program.ini");
}

QByteArray fileBytes()
{
    QFile file(iniPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Snapshot load(SettingsFile &ini)
{
    Ports::deviceTcp = 8899;
    Ports::relayTcp = 8900;
    Ports::searchUdp = 1901;
    ini.load();
    const RememberedLogin login = ini.rememberedLogin();
    return {{Ports::deviceTcp, Ports::relayTcp, Ports::searchUdp}, ini.isChinese(), ini.lockPassword(),
            ini.cloudUrl(), ini.devices(), ini.feedbackMessages(), login.rememberPassword, login.autoLogin,
            login.account, login.password};
}

// UTF-8 text from a device or the server, or UTF-16 from anywhere; either
// may start with a byte-order mark.
QString value(FuzzedDataProvider &provider)
{
    const bool utf16 = provider.ConsumeBool();
    const bool marked = provider.ConsumeBool();
    const std::string bytes = provider.ConsumeRandomLengthString(300);
    const QString text = utf16 ? QString(reinterpret_cast<const QChar *>(bytes.data()), qsizetype(bytes.size() / 2))
                               : Wire::utf8Text(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return marked ? QChar(QChar::ByteOrderMark) + text : text;
}

// A file as anyone may have written it, now and then with a byte-order
// mark somewhere after its start.
std::string fileText(FuzzedDataProvider &provider)
{
    std::string file = provider.ConsumeRandomLengthString(4096);
    if (provider.ConsumeBool())
        file.insert(provider.ConsumeIntegralInRange<std::size_t>(0, file.size()), "\xEF\xBB\xBF");
    return file;
}

// The cipher works on UTF-8 text and ends at a zero byte.
QString cipherable(const QString &text)
{
    const bool ok = !text.contains(QChar::Null) && QString::fromUtf8(text.toUtf8()) == text;
    return ok ? text : QStringLiteral("pw");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider provider(data, size);
    const std::string file = fileText(provider);
    {
        QFile out(iniPath());
        FUZZ_CHECK(out.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the input file");
        out.write(file.data(), qint64(file.size()));
    }

    SettingsFile first(iniPath());
    const Snapshot before = load(first);
    // Counts up to the bound are the unit tests' business; here they would
    // only slow every run down.
    if (before.devices.size() > 64 || before.feedback.size() > 64)
        return 0;
    FUZZ_CHECK(first.saveLanguage(before.chinese), "save failed");
    const QByteArray saved = fileBytes();

    SettingsFile second(iniPath());
    FUZZ_CHECK(load(second) == before, "a save changed what the file says");
    FUZZ_CHECK(second.saveLanguage(before.chinese), "save failed");
    FUZZ_CHECK(fileBytes() == saved, "a second save changed the file");

    StoredDevice dev;
    dev.name = value(provider);
    dev.macText = value(provider);
    dev.host = value(provider);
    dev.password = cipherable(value(provider));
    dev.port = provider.ConsumeIntegral<quint16>();
    dev.panelOptions.outputLocks = {provider.ConsumeBool(), true};
    const FeedbackMessages msgs{{true, value(provider)}, {false, value(provider)}};
    const QString lock = value(provider);
    const StoredDevices devs{dev, before.devices.value(0)};
    FUZZ_CHECK(second.saveDevices(devs), "save failed");
    FUZZ_CHECK(second.saveFeedback(msgs), "save failed");
    FUZZ_CHECK(second.saveLockPassword(lock), "save failed");

    SettingsFile third(iniPath());
    Snapshot expected = before;
    expected.lock = lock;
    expected.feedback = msgs;
    expected.devices = devs;
    for (StoredDevice &saved : expected.devices) {
        if (saved.password.isEmpty())
            saved.password = DefaultDevicePassword; // an empty one is stored as the default
    }
    const Snapshot after = load(third);
    FUZZ_CHECK(after.lock == expected.lock, "the lock password did not read back");
    FUZZ_CHECK(after.feedback == expected.feedback, "feedback did not read back");
    FUZZ_CHECK(after.devices == expected.devices, "devices did not read back");
    FUZZ_CHECK(after == expected, "saving values changed something else");
    return 0;
}
