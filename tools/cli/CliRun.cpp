/*
 * Runs one tavorin-cli command from start to exit. start() loads the settings file and looks the
 * command name up in a table. search and devices run at once with no device link. Every other
 * command goes through withDevice, which resolves the target, builds a CliLink and runs the
 * command only after the device accepts the password. Device commands first connect decoder
 * signals to lambdas that save the decoded values into shared state or into m_status. They then
 * chain link requests whose continuations read that state and send the next request. Each path
 * ends in finish() or fail(), which share one flag, so the output is written and the event loop is
 * ended exactly once.
 */
#include "CliRun.h"

#include "CliFormat.h"
#include "CliLink.h"
#include "CliSearch.h"
#include "CliTarget.h"
#include "CloudTls.h"
#include "DeviceRecords.h"
#include "DeviceReplyDecoder.h"
#include "DeviceRequest.h"
#include "SearchReply.h"
#include "SettingsFile.h"
#include "StoredDevice.h"
#include "TaskInput.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <cstdio>

namespace {

// Used when the request's timeout is 0.
constexpr int DefaultDeviceTimeoutMs = 5000;
// A task id of 255 in the device's add reply means no slot was free.
constexpr quint8 TaskListFull = 255;
// Indexed by status kind 0 to 3, the same order as Status::counts.
const char *const KindNames[4] = {"output", "input", "pwm", "register"};

// Toggle falls out of the switch, so any action other than On and Off produces a toggle request.
QByteArray actionPayload(CliAction action, quint8 channel)
{
    switch (action) {
    case CliAction::On: return DeviceRequest::outputOn(channel);
    case CliAction::Off: return DeviceRequest::outputOff(channel);
    case CliAction::Toggle: break;
    }
    return DeviceRequest::outputToggle(channel);
}

QString onOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

void writeLine(FILE *stream, const QString &line)
{
    // Writes the line as UTF-8 to the C stream and adds the newline.
    std::fputs(line.toUtf8().constData(), stream);
    std::fputc('\n', stream);
}

std::optional<QString> environmentPassword()
{
    // A variable that is set but empty still counts as a given, empty password; only an unset
    // variable is skipped.
    if (!qEnvironmentVariableIsSet("TAVORIN_PASSWORD"))
        return std::nullopt;
    return qEnvironmentVariable("TAVORIN_PASSWORD");
}

} // namespace

CliRun::CliRun(CliRequest request, QObject *parent)
    : QObject(parent)
    , m_request(std::move(request))
{
}

void CliRun::start()
{
    // An empty settings path means the default settings file.
    SettingsFile ini(m_request.settingsFile.isEmpty() ? SettingsFile::defaultPath() : m_request.settingsFile);
    ini.load();
    m_stored = ini.devices();
    // The relay TLS host comes from the settings' cloud URL and is given to every device target.
    m_tlsHost = CloudTls::relayHost(ini.cloudUrl());

    static const std::pair<const char *, Command> commands[] = {
        {"search", &CliRun::search},
        {"devices", &CliRun::devices},
        {"status", &CliRun::status},
        {"out", &CliRun::out},
        {"pwm", &CliRun::pwm},
        {"tasks", &CliRun::tasks},
        {"task-add", &CliRun::taskAdd},
        {"task-del", &CliRun::taskDel},
    };
    for (const auto &[name, command] : commands) {
        if (m_request.command == QLatin1String(name)) {
            // These two need no device, so they run at once instead of waiting for a link.
            if (command == &CliRun::search || command == &CliRun::devices)
                (this->*command)();
            else
                withDevice(command);
            return;
        }
    }
}

void CliRun::withDevice(Command command)
{
    QString error;
    // Target errors, such as an ambiguous name or a bad port, are usage errors.
    std::optional<CliTarget> target = resolveCliTarget(
        m_request.device, m_stored, {m_request.password, environmentPassword()}, &error);
    if (!target) {
        fail(ExitUsage, error);
        return;
    }
    target->tlsHost = m_tlsHost;
    // A timeout of 0 selects the 5000 ms default.
    const int timeoutMs = m_request.timeoutMs ? m_request.timeoutMs : DefaultDeviceTimeoutMs;
    m_link = new CliLink(*target, m_request.broadcast, timeoutMs, this);
    connect(m_link, &CliLink::failed, this, &CliRun::fail);
    // The command runs only once the device is online; any link failure comes back through fail().
    m_link->open([this, command] { (this->*command)(); });
}

// ---- commands without a device link ----

void CliRun::search()
{
    auto *finder = new CliSearch(m_request.broadcast, this);
    // Shared because the found slot and the timer lambda both outlive this call.
    auto replies = std::make_shared<QList<SearchReply>>();
    connect(finder, &CliSearch::found, this, [replies](const SearchReply &reply) { replies->append(reply); });
    QString error;
    if (!finder->start(&error)) {
        fail(ExitUnreachable, error);
        return;
    }
    // Replies are collected until the timer fires, which uses the request's timeout or else the
    // usual search time. CliSearch has already dropped repeats of a MAC.
    QTimer::singleShot(m_request.timeoutMs ? m_request.timeoutMs : SearchTimeoutMs, this, [this, replies] {
        // Sorted by their ipv4 field, so the output order does not depend on the order in which
        // replies arrived.
        std::sort(replies->begin(), replies->end(), [](const SearchReply &a, const SearchReply &b) {
            return a.ipv4 < b.ipv4;
        });
        QJsonArray list;
        QStringList text;
        for (const SearchReply &reply : std::as_const(*replies)) {
            list.append(searchReplyJson(reply));
            text << searchReplyText(reply);
        }
        // The count line is text only; the JSON carries just the list.
        text << QStringLiteral("%1 device(s) answered").arg(replies->size());
        finish({{QStringLiteral("devices"), list}}, text);
    });
}

void CliRun::devices()
{
    QJsonArray list;
    QStringList text;
    for (const StoredDevice &dev : std::as_const(m_stored)) {
        list.append(storedDeviceJson(dev));
        text << storedDeviceText(dev);
    }
    text << QStringLiteral("%1 stored device(s)").arg(m_stored.size());
    finish({{QStringLiteral("devices"), list}}, text);
}

// ---- status ----

void CliRun::status()
{
    DeviceReplyDecoder *api = m_link->decoder();
    // The counts arrive as outputs, inputs, PWM, registers and infrared, the order of
    // Status::counts.
    connect(api, &DeviceReplyDecoder::ioCountsReceived, this, [this](quint8, quint8 x, quint8 y, quint8 z, quint8 k, quint8 m) {
        m_status.counts = {x, y, z, k, m};
    });
    connect(api, &DeviceReplyDecoder::outputStatesReceived, this, [this](quint8, const BitList &bits) { m_status.outputs = bits; });
    connect(api, &DeviceReplyDecoder::inputStatesReceived, this, [this](quint8, const BitList &bits) { m_status.inputs = bits; });
    connect(api, &DeviceReplyDecoder::pwmSettingsReceived, this, [this](quint8, const PwmSettings &pwm) { m_status.pwm = pwm; });
    connect(api, &DeviceReplyDecoder::registerValuesReceived, this, [this](quint8, const RegisterValues &regs) { m_status.registers = regs; });
    connect(api, &DeviceReplyDecoder::channelNamesReceived, this, [this](quint8, const ChannelNames &names) { m_status.names = names; });
    // The counts are read first because they decide which further reads are needed.
    m_link->request(DeviceRequest::readIOCounts(), [this] {
        using Builder = QByteArray (*)();
        static const Builder kindReads[] = {&DeviceRequest::readOutputs, &DeviceRequest::readInputs,
                                            &DeviceRequest::readPwm, &DeviceRequest::readRegisters};
        QList<QByteArray> reads;
        int channels = 0;
        // Kind 4, infrared, has no read of its own, but its count still adds to channels. Counts
        // {2, 0, 1, 0, 0}, for example, give readOutputs, readPwm and then readChannelNames.
        for (int kind = 0; kind < 5; ++kind) {
            if (kind < 4 && m_status.counts[kind] > 0)
                reads << kindReads[kind]();
            channels += m_status.counts[kind];
        }
        if (channels > 0)
            reads << DeviceRequest::readChannelNames();
        readStatus(reads);
    });
}

// Sends the first read and passes the rest to its own continuation, so the reads go out one at a
// time as CliLink requires. An empty list goes straight to the report.
void CliRun::readStatus(QList<QByteArray> reads)
{
    if (reads.isEmpty()) {
        reportStatus();
        return;
    }
    const QByteArray next = reads.takeFirst();
    m_link->request(next, [this, reads] { readStatus(reads); });
}

void CliRun::reportStatus()
{
    QJsonObject json{{QStringLiteral("device"),
                      QJsonObject{{QStringLiteral("host"), m_link->host()}, {QStringLiteral("port"), m_link->port()}}},
                     {QStringLiteral("infrared"), m_status.counts[4]}};
    QStringList text{QStringLiteral("%1:%2: %3 outputs, %4 inputs, %5 PWM, %6 registers, %7 infrared")
                         .arg(m_link->host())
                         .arg(m_link->port())
                         .arg(m_status.counts[0])
                         .arg(m_status.counts[1])
                         .arg(m_status.counts[2])
                         .arg(m_status.counts[3])
                         .arg(m_status.counts[4])};
    static const char *const listNames[4] = {"outputs", "inputs", "pwm", "registers"};
    // The names form one flat list over the kinds in count order. With 2 outputs, input 1 takes
    // name index 2.
    int nameIndex = 0;
    for (int kind = 0; kind < 4; ++kind) {
        QJsonArray list;
        for (int i = 0; i < m_status.counts[kind]; ++i, ++nameIndex) {
            // A missing name is empty, and a missing value reads as off, a default PwmSetting or
            // 0.0, so short replies still give a full report.
            const QString name = nameIndex < m_status.names.size() ? m_status.names.at(nameIndex).text : QString();
            QJsonObject channel{{QStringLiteral("n"), i + 1}, {QStringLiteral("name"), name}};
            QString value;
            if (kind == ChannelOutput || kind == ChannelInput) {
                const BitList &bits = kind == ChannelOutput ? m_status.outputs : m_status.inputs;
                const bool on = i < bits.size() && bits.at(i);
                channel.insert(QStringLiteral("on"), on);
                value = onOff(on);
            } else if (kind == ChannelPwm) {
                const PwmSetting pwm = i < m_status.pwm.size() ? m_status.pwm.at(i) : PwmSetting{};
                channel.insert(QStringLiteral("duty"), pwm.duty);
                channel.insert(QStringLiteral("freq"), pwm.frequencyHz);
                value = QStringLiteral("duty %1 %, %2 Hz").arg(pwm.duty).arg(pwm.frequencyHz);
            } else {
                const double reg = i < m_status.registers.size() ? m_status.registers.at(i) : 0.0;
                channel.insert(QStringLiteral("value"), reg);
                value = QString::number(reg);
            }
            list.append(channel);
            // A text line reads, for example, output 1  "lamp"  on.
            text << QStringLiteral("%1 %2  \"%3\"  %4").arg(QLatin1String(KindNames[kind])).arg(i + 1).arg(name, value);
        }
        json.insert(QLatin1String(listNames[kind]), list);
    }
    finish(json, text);
}

// ---- switching ----

void CliRun::out()
{
    const quint8 n = m_request.channel;
    // Channel 0 means every output. For all outputs only On switches them on; Off and Toggle both
    // send all-off.
    const bool all = n == 0;
    const QByteArray payload = all ? (m_request.action == CliAction::On ? DeviceRequest::allOutputsOn()
                                                                       : DeviceRequest::allOutputsOff())
                                   : actionPayload(m_request.action, n);
    auto report = [this, all, n](bool on) {
        const QJsonValue output = all ? QJsonValue(QStringLiteral("all")) : QJsonValue(n);
        finish({{QStringLiteral("output"), output}, {QStringLiteral("on"), on}},
               {all ? QStringLiteral("all outputs %1").arg(onOff(on))
                    : QStringLiteral("output %1 %2").arg(n).arg(onOff(on))});
    };
    // Stays false unless the decoder reports a change with the reply, so the result shows the
    // state the device reported rather than the one asked for.
    auto state = std::make_shared<bool>(false);
    connect(m_link->decoder(), &DeviceReplyDecoder::outputChanged, this, [state](quint8, quint8, bool on) { *state = on; });
    connect(m_link->decoder(), &DeviceReplyDecoder::allOutputsChanged, this, [state](quint8, bool on) { *state = on; });
    // The continuation runs after the reply has been decoded, so the change signals have already
    // updated state.
    m_link->request(payload, [state, report] { report(*state); });
}

void CliRun::pwm()
{
    const quint8 n = m_request.channel;
    // The duty the device reports back, or 0 if it reports none.
    auto duty = std::make_shared<quint8>(0);
    connect(m_link->decoder(), &DeviceReplyDecoder::pwmDutyChanged, this, [duty](quint8, quint8, quint8 value) { *duty = value; });
    auto setDuty = [this, n, duty] {
        m_link->request(DeviceRequest::setPwmDuty(n, m_request.duty), [this, n, duty] {
            QJsonObject json{{QStringLiteral("pwm"), n}, {QStringLiteral("duty"), *duty}};
            QString text = QStringLiteral("pwm %1 duty %2 %").arg(n).arg(*duty);
            if (m_request.freqHz) {
                json.insert(QStringLiteral("freq"), *m_request.freqHz);
                text += QStringLiteral(", %1 Hz").arg(*m_request.freqHz);
            }
            finish(json, {text});
        });
    };
    // A given frequency is set first and the duty second. The frequency in the result is the
    // requested value, not one the device reported.
    if (m_request.freqHz)
        m_link->request(DeviceRequest::setPwmFrequency(n, *m_request.freqHz), setDuty);
    else
        setDuty();
}

// ---- timed tasks ----

void CliRun::tasks()
{
    const quint8 n = m_request.channel;
    auto list = std::make_shared<TimedTasks>();
    connect(m_link->decoder(), &DeviceReplyDecoder::taskListReceived, this,
            [list](quint8, quint8, const TimedTasks &tasks) { *list = tasks; });
    m_link->request(DeviceRequest::readTasks(n), [this, n, list] {
        QJsonArray json;
        QStringList text;
        for (const TimedTask &task : std::as_const(*list)) {
            json.append(taskJson(task));
            text << taskText(task);
        }
        text << QStringLiteral("%1 task(s) for output %2").arg(list->size()).arg(n);
        finish({{QStringLiteral("output"), n}, {QStringLiteral("tasks"), json}}, text);
    });
}

// The device's clock is set first, as the window does: tasks run on it.
void CliRun::taskAdd()
{
    const quint8 n = m_request.channel;
    // The task's command is the same output payload a direct switch would send to channel n.
    const TimedTask task = TaskInput::makeTask(m_request.start, actionPayload(m_request.action, n), m_request.week);
    auto clockSet = std::make_shared<bool>(false);
    auto added = std::make_shared<TimedTask>();
    connect(m_link->decoder(), &DeviceReplyDecoder::clockSet, this,
            [clockSet](quint8, bool ok, const QDateTime &) { *clockSet = ok; });
    connect(m_link->decoder(), &DeviceReplyDecoder::taskAdded, this, [added](quint8, quint8 id, const TimedTask &rcd) {
        *added = rcd;
        added->id = id;
    });
    // The lambdas copy the shared pointers and the task, so each later step still has them.
    m_link->request(DeviceRequest::setClock(QDateTime::currentDateTime()), [=, this] {
        // clockSet is true only if the decoder reported the clock as set with success.
        if (!*clockSet) {
            fail(ExitDeviceRefused, QStringLiteral("Failed to set the time, please check your hardware!"));
            return;
        }
        m_link->request(DeviceRequest::addTask(task), [=, this] {
            // The device signals a full list through the returned id rather than through a
            // refusal.
            if (added->id == TaskListFull) {
                fail(ExitDeviceRefused, QStringLiteral("Task list was full!"));
                return;
            }
            finish({{QStringLiteral("output"), n}, {QStringLiteral("task"), taskJson(*added)}},
                   {QStringLiteral("added ") + taskText(*added)});
        });
    });
}

// Only a task of the output named is removed: the list is read first.
void CliRun::taskDel()
{
    const quint8 n = m_request.channel;
    const quint8 id = m_request.taskId;
    auto list = std::make_shared<TimedTasks>();
    connect(m_link->decoder(), &DeviceReplyDecoder::taskListReceived, this,
            [list](quint8, quint8, const TimedTasks &tasks) { *list = tasks; });
    m_link->request(DeviceRequest::readTasks(n), [=, this] {
        // The id must be among the tasks read for output n.
        const bool present = std::any_of(list->cbegin(), list->cend(), [id](const TimedTask &t) { return t.id == id; });
        if (!present) {
            fail(ExitDeviceRefused, QStringLiteral("output %1 has no task %2").arg(n).arg(id));
            return;
        }
        // The delete request names only the task id, which is why the list of output n is checked
        // first.
        m_link->request(DeviceRequest::setTaskState(id, TaskState::Deleted), [=, this] {
            finish({{QStringLiteral("output"), n}, {QStringLiteral("deleted"), id}},
                   {QStringLiteral("task %1 of output %2 removed").arg(id).arg(n)});
        });
    });
}

// ---- results ----

void CliRun::finish(const QJsonObject &json, const QStringList &text)
{
    // finish and fail share m_finished, so only the first result is written.
    if (std::exchange(m_finished, true))
        return;
    if (m_request.json) {
        // Compact JSON keeps the whole result on one stdout line.
        writeLine(stdout, QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
    } else {
        for (const QString &line : text)
            writeLine(stdout, line);
    }
    std::fflush(stdout);
    QCoreApplication::exit(ExitDone);
}

void CliRun::fail(int exitCode, const QString &message)
{
    if (std::exchange(m_finished, true))
        return;
    // The message always goes to stderr. In JSON mode stdout also receives one object such as
    // {"error": "...", "exit": N}.
    writeLine(stderr, QStringLiteral("tavorin-cli: ") + message);
    if (m_request.json) {
        const QJsonObject json{{QStringLiteral("error"), message}, {QStringLiteral("exit"), exitCode}};
        writeLine(stdout, QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
        std::fflush(stdout);
    }
    QCoreApplication::exit(exitCode);
}
