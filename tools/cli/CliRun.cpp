#include "CliRun.h"

#include "CliFormat.h"
#include "CliLink.h"
#include "CliSearch.h"
#include "CliTarget.h"
#include "untIni.h"
#include "untTaskTime.h"
#include "zelGPIOAPI.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int DefaultDeviceTimeoutMs = 5000;
constexpr Byte TaskListFull = 255;
const char *const KindNames[4] = {"output", "input", "pwm", "register"};

QByteArray actionPayload(CliAction action, Byte channel)
{
    switch (action) {
    case CliAction::On: return TZEL_GPIOAPI::Out_Set_ON(channel);
    case CliAction::Off: return TZEL_GPIOAPI::Out_Set_OFF(channel);
    case CliAction::Toggle: break;
    }
    return TZEL_GPIOAPI::Out_Set_NOT(channel);
}

QString onOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

void writeLine(FILE *stream, const QString &line)
{
    std::fputs(line.toUtf8().constData(), stream);
    std::fputc('\n', stream);
}

std::optional<QString> environmentPassword()
{
    if (!qEnvironmentVariableIsSet("TAVORIN_PASSWORD"))
        return std::nullopt;
    return qEnvironmentVariable("TAVORIN_PASSWORD");
}

} // namespace

CliRun::CliRun(CliRequest request, QObject *parent)
    : QObject(parent)
    , FRequest(std::move(request))
{
}

void CliRun::start()
{
    TIniFile ini(FRequest.settingsFile.isEmpty() ? TIniFile::DefaultPath() : FRequest.settingsFile);
    ini.Load();
    FStored = ini.LoadedDevs();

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
        if (FRequest.command == QLatin1String(name)) {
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
    const std::optional<CliTarget> target = ResolveCliTarget(
        FRequest.device, FStored, {FRequest.password, environmentPassword()}, &error);
    if (!target) {
        fail(ExitUsage, error);
        return;
    }
    const int timeoutMs = FRequest.timeoutMs ? FRequest.timeoutMs : DefaultDeviceTimeoutMs;
    FLink = new CliLink(*target, FRequest.broadcast, timeoutMs, this);
    connect(FLink, &CliLink::failed, this, &CliRun::fail);
    FLink->open([this, command] { (this->*command)(); });
}

// ---- commands without a device link ----

void CliRun::search()
{
    auto *finder = new CliSearch(FRequest.broadcast, this);
    auto replies = std::make_shared<QList<TUDPRcvRcd>>();
    connect(finder, &CliSearch::found, this, [replies](const TUDPRcvRcd &reply) { replies->append(reply); });
    QString error;
    if (!finder->start(&error)) {
        fail(ExitUnreachable, error);
        return;
    }
    QTimer::singleShot(FRequest.timeoutMs ? FRequest.timeoutMs : UDPTimeOut, this, [this, replies] {
        std::sort(replies->begin(), replies->end(), [](const TUDPRcvRcd &a, const TUDPRcvRcd &b) {
            return a.DevIP < b.DevIP;
        });
        QJsonArray list;
        QStringList text;
        for (const TUDPRcvRcd &reply : std::as_const(*replies)) {
            list.append(SearchReplyJson(reply));
            text << SearchReplyText(reply);
        }
        text << QStringLiteral("%1 device(s) answered").arg(replies->size());
        finish({{QStringLiteral("devices"), list}}, text);
    });
}

void CliRun::devices()
{
    QJsonArray list;
    QStringList text;
    for (const TIniDev &dev : std::as_const(FStored)) {
        list.append(StoredDeviceJson(dev));
        text << StoredDeviceText(dev);
    }
    text << QStringLiteral("%1 stored device(s)").arg(FStored.size());
    finish({{QStringLiteral("devices"), list}}, text);
}

// ---- status ----

void CliRun::status()
{
    TZEL_GPIOAPI *api = FLink->Api();
    connect(api, &TZEL_GPIOAPI::OnSys_IO, this, [this](Byte, Byte x, Byte y, Byte z, Byte k, Byte m) {
        FStatus.counts = {x, y, z, k, m};
    });
    connect(api, &TZEL_GPIOAPI::OnOut_Bools, this, [this](Byte, const TBools &bits) { FStatus.outputs = bits; });
    connect(api, &TZEL_GPIOAPI::OnIn_All, this, [this](Byte, const TBools &bits) { FStatus.inputs = bits; });
    connect(api, &TZEL_GPIOAPI::OnPWM_All, this, [this](Byte, const TPWMs &pwm) { FStatus.pwm = pwm; });
    connect(api, &TZEL_GPIOAPI::OnREG_All, this, [this](Byte, const TREGs &regs) { FStatus.registers = regs; });
    connect(api, &TZEL_GPIOAPI::OnName_All, this, [this](Byte, const TIONames &names) { FStatus.names = names; });
    FLink->request(TZEL_GPIOAPI::Sys_Get_IO(), [this] {
        using Builder = QByteArray (*)();
        static const Builder kindReads[] = {&TZEL_GPIOAPI::Out_Get_All, &TZEL_GPIOAPI::In_Get_All,
                                            &TZEL_GPIOAPI::PWM_Get_All, &TZEL_GPIOAPI::REG_Get_All};
        QList<QByteArray> reads;
        int channels = 0;
        for (int kind = 0; kind < 5; ++kind) {
            if (kind < 4 && FStatus.counts[kind] > 0)
                reads << kindReads[kind]();
            channels += FStatus.counts[kind];
        }
        if (channels > 0)
            reads << TZEL_GPIOAPI::Name_Get_All();
        readStatus(reads);
    });
}

void CliRun::readStatus(QList<QByteArray> reads)
{
    if (reads.isEmpty()) {
        reportStatus();
        return;
    }
    const QByteArray next = reads.takeFirst();
    FLink->request(next, [this, reads] { readStatus(reads); });
}

void CliRun::reportStatus()
{
    QJsonObject json{{QStringLiteral("device"),
                      QJsonObject{{QStringLiteral("host"), FLink->Host()}, {QStringLiteral("port"), FLink->Port()}}},
                     {QStringLiteral("infrared"), FStatus.counts[4]}};
    QStringList text{QStringLiteral("%1:%2: %3 outputs, %4 inputs, %5 PWM, %6 registers, %7 infrared")
                         .arg(FLink->Host())
                         .arg(FLink->Port())
                         .arg(FStatus.counts[0])
                         .arg(FStatus.counts[1])
                         .arg(FStatus.counts[2])
                         .arg(FStatus.counts[3])
                         .arg(FStatus.counts[4])};
    static const char *const listNames[4] = {"outputs", "inputs", "pwm", "registers"};
    int nameIndex = 0;
    for (int kind = 0; kind < 4; ++kind) {
        QJsonArray list;
        for (int i = 0; i < FStatus.counts[kind]; ++i, ++nameIndex) {
            const QString name = nameIndex < FStatus.names.size() ? FStatus.names.at(nameIndex).Name : QString();
            QJsonObject channel{{QStringLiteral("n"), i + 1}, {QStringLiteral("name"), name}};
            QString value;
            if (kind == IO_OUT || kind == IO_IN) {
                const TBools &bits = kind == IO_OUT ? FStatus.outputs : FStatus.inputs;
                const bool on = i < bits.size() && bits.at(i);
                channel.insert(QStringLiteral("on"), on);
                value = onOff(on);
            } else if (kind == IO_PWM) {
                const TPWM pwm = i < FStatus.pwm.size() ? FStatus.pwm.at(i) : TPWM{};
                channel.insert(QStringLiteral("duty"), pwm.Duty);
                channel.insert(QStringLiteral("freq"), pwm.HZ);
                value = QStringLiteral("duty %1 %, %2 Hz").arg(pwm.Duty).arg(pwm.HZ);
            } else {
                const double reg = i < FStatus.registers.size() ? FStatus.registers.at(i) : 0.0;
                channel.insert(QStringLiteral("value"), reg);
                value = QString::number(reg);
            }
            list.append(channel);
            text << QStringLiteral("%1 %2  \"%3\"  %4").arg(QLatin1String(KindNames[kind])).arg(i + 1).arg(name, value);
        }
        json.insert(QLatin1String(listNames[kind]), list);
    }
    finish(json, text);
}

// ---- switching ----

void CliRun::out()
{
    const Byte n = FRequest.channel;
    const bool all = n == 0;
    const QByteArray payload = all ? (FRequest.action == CliAction::On ? TZEL_GPIOAPI::Out_Set_ON_All()
                                                                       : TZEL_GPIOAPI::Out_Set_OFF_All())
                                   : actionPayload(FRequest.action, n);
    auto report = [this, all, n](bool on) {
        const QJsonValue output = all ? QJsonValue(QStringLiteral("all")) : QJsonValue(n);
        finish({{QStringLiteral("output"), output}, {QStringLiteral("on"), on}},
               {all ? QStringLiteral("all outputs %1").arg(onOff(on))
                    : QStringLiteral("output %1 %2").arg(n).arg(onOff(on))});
    };
    auto state = std::make_shared<bool>(false);
    connect(FLink->Api(), &TZEL_GPIOAPI::OnOut_One, this, [state](Byte, Byte, bool on) { *state = on; });
    connect(FLink->Api(), &TZEL_GPIOAPI::OnOut_All, this, [state](Byte, bool on) { *state = on; });
    FLink->request(payload, [state, report] { report(*state); });
}

void CliRun::pwm()
{
    const Byte n = FRequest.channel;
    auto duty = std::make_shared<Byte>(0);
    connect(FLink->Api(), &TZEL_GPIOAPI::OnPWM_Duty_One, this, [duty](Byte, Byte, Byte value) { *duty = value; });
    auto setDuty = [this, n, duty] {
        FLink->request(TZEL_GPIOAPI::PWM_Duty_Set_One(n, FRequest.duty), [this, n, duty] {
            QJsonObject json{{QStringLiteral("pwm"), n}, {QStringLiteral("duty"), *duty}};
            QString text = QStringLiteral("pwm %1 duty %2 %").arg(n).arg(*duty);
            if (FRequest.freqHz) {
                json.insert(QStringLiteral("freq"), *FRequest.freqHz);
                text += QStringLiteral(", %1 Hz").arg(*FRequest.freqHz);
            }
            finish(json, {text});
        });
    };
    if (FRequest.freqHz)
        FLink->request(TZEL_GPIOAPI::PWM_HZ_Set_One(n, *FRequest.freqHz), setDuty);
    else
        setDuty();
}

// ---- timed tasks ----

void CliRun::tasks()
{
    const Byte n = FRequest.channel;
    auto list = std::make_shared<TTaskRcds>();
    connect(FLink->Api(), &TZEL_GPIOAPI::OnTask_List, this,
            [list](Byte, Byte, const TTaskRcds &tasks) { *list = tasks; });
    FLink->request(TZEL_GPIOAPI::Task_Get_List(n), [this, n, list] {
        QJsonArray json;
        QStringList text;
        for (const TTaskRcd &task : std::as_const(*list)) {
            json.append(TaskJson(task));
            text << TaskText(task);
        }
        text << QStringLiteral("%1 task(s) for output %2").arg(list->size()).arg(n);
        finish({{QStringLiteral("output"), n}, {QStringLiteral("tasks"), json}}, text);
    });
}

// The device's clock is set first, as the window does: tasks run on it.
void CliRun::taskAdd()
{
    const Byte n = FRequest.channel;
    const TTaskRcd task = MakeTask(FRequest.start, actionPayload(FRequest.action, n), FRequest.week);
    auto clockSet = std::make_shared<bool>(false);
    auto added = std::make_shared<TTaskRcd>();
    connect(FLink->Api(), &TZEL_GPIOAPI::OnTask_SetTime, this,
            [clockSet](Byte, bool ok, const QDateTime &) { *clockSet = ok; });
    connect(FLink->Api(), &TZEL_GPIOAPI::OnTask_Add, this, [added](Byte, Byte id, const TTaskRcd &rcd) {
        *added = rcd;
        added->ID = id;
    });
    FLink->request(TZEL_GPIOAPI::Task_Set_Time(QDateTime::currentDateTime()), [=, this] {
        if (!*clockSet) {
            fail(ExitDeviceRefused, QStringLiteral("Failed to set the time, please check your hardware!"));
            return;
        }
        FLink->request(TZEL_GPIOAPI::Task_Set_Add(task), [=, this] {
            if (added->ID == TaskListFull) {
                fail(ExitDeviceRefused, QStringLiteral("Task list was full!"));
                return;
            }
            finish({{QStringLiteral("output"), n}, {QStringLiteral("task"), TaskJson(*added)}},
                   {QStringLiteral("added ") + TaskText(*added)});
        });
    });
}

// Only a task of the output named is removed: the list is read first.
void CliRun::taskDel()
{
    const Byte n = FRequest.channel;
    const Byte id = FRequest.taskId;
    auto list = std::make_shared<TTaskRcds>();
    connect(FLink->Api(), &TZEL_GPIOAPI::OnTask_List, this,
            [list](Byte, Byte, const TTaskRcds &tasks) { *list = tasks; });
    FLink->request(TZEL_GPIOAPI::Task_Get_List(n), [=, this] {
        const bool present = std::any_of(list->cbegin(), list->cend(), [id](const TTaskRcd &t) { return t.ID == id; });
        if (!present) {
            fail(ExitDeviceRefused, QStringLiteral("output %1 has no task %2").arg(n).arg(id));
            return;
        }
        FLink->request(TZEL_GPIOAPI::Task_Set_State(id, TASK_STATE_DEL), [=, this] {
            finish({{QStringLiteral("output"), n}, {QStringLiteral("deleted"), id}},
                   {QStringLiteral("task %1 of output %2 removed").arg(id).arg(n)});
        });
    });
}

// ---- results ----

void CliRun::finish(const QJsonObject &json, const QStringList &text)
{
    if (std::exchange(FFinished, true))
        return;
    if (FRequest.json) {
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
    if (std::exchange(FFinished, true))
        return;
    writeLine(stderr, QStringLiteral("tavorin-cli: ") + message);
    if (FRequest.json) {
        const QJsonObject json{{QStringLiteral("error"), message}, {QStringLiteral("exit"), exitCode}};
        writeLine(stdout, QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
        std::fflush(stdout);
    }
    QCoreApplication::exit(exitCode);
}
