#pragma once
// What a benchmark of the whole window inside the LAN sandbox needs around
// it: no dialogs (one would stop the run), the program's fonts and a data
// folder of its own; and a way to let the window run for a while.

#include "AppPaths.h"
#include "NoDialogs.h"
#include "Platform.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

class SandboxWindowSetup
{
public:
    SandboxWindowSetup()
    {
        setDialogs(&m_noDialogs);
        Platform::installFontSubstitutions();
        AppPaths::setDataDir(m_dataDir.path());
    }
    QString iniPath() const { return m_dataDir.filePath(QStringLiteral("program.ini")); }
    QString dataPath() const { return m_dataDir.path(); }

private:
    NoDialogs m_noDialogs;
    QTemporaryDir m_dataDir;
};

// Lets the event loop run for `ms` (a benchmark has no user to keep out).
inline void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
