#pragma once
// The command line of tavorin-cli: one command, its arguments and options.

#include "DeviceRecords.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// Exit codes, the same for every command.
enum CliExit : int {
    ExitDone = 0,
    ExitUsage = 1,
    ExitUnreachable = 2,
    ExitPasswordRefused = 3,
    ExitDeviceRefused = 4,
};

enum class CliAction { On, Off, Toggle };

struct CliRequest {
    QString command;
    QString device;
    // The output or PWM channel, from 1; 0 for `out DEVICE all`.
    quint8 channel = 0;
    CliAction action = CliAction::On;
    quint8 duty = 0;
    quint8 taskId = 0;
    QDateTime start; // task-add: the wall clock, as TaskInput::readStartTime gives it
    bool json = false;
    std::optional<QString> password;
    // The bound of the whole command; 0: the command's default.
    int timeoutMs = 0;
    QString broadcast = QStringLiteral("255.255.255.255");
    std::optional<quint16> freqHz;
    WeekDays week{}; // task-add: the days, Sunday first; none: once
    QString settingsFile; // empty: the window's program.ini
};

class CliCommandLine
{
public:
    enum class Outcome { Run, Help, Version, Error };

    // `arguments` begins with the program name.
    Outcome parse(const QStringList &arguments);
    const CliRequest &request() const { return m_request; }
    QString errorText() const { return m_error; }
    static QString helpText();

private:
    bool readWeek(const QString &option, const QString &value);
    bool readArguments(const QStringList &arguments);
    bool readChannel(const QString &text, bool allowAll);
    bool readAction(const QString &text);
    bool readNumber(const QString &text, const char *what, int min, int max, int &value);
    bool fail(const QString &message);
    Outcome error(const QString &message);

    CliRequest m_request;
    QString m_error;
    bool m_weekGiven = false;
};
