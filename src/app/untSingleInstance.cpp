#include "untSingleInstance.h"

#include <QDir>
#include <QStandardPaths>

TSingleInstance::TSingleInstance(const QString &dir)
    : FLock(QDir(dir).filePath(QStringLiteral("Tavorin.lock")))
{
    // No age limit: only a lock whose process is gone counts as stale.
    FLock.setStaleLockTime(0);
}

bool TSingleInstance::tryAcquire()
{
    return FLock.tryLock(0);
}

QString TSingleInstance::DefaultDir()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}
