#include "AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

QString &overriddenDir()
{
    static QString dir;
    return dir;
}

// Permission bits do not tell about read-only mounts or ACLs: try it.
bool canCreateFileIn(const QString &dir)
{
    if (!QFileInfo(dir).isDir())
        return false;
    QTemporaryFile probe(dir + QStringLiteral("/.tavorin-probe-XXXXXX"));
    return probe.open();
}

// The install rules put the desktop entry under <prefix>/share/applications
// and the program under <prefix>/bin. Such a copy is shared by every user of
// the machine, so its folder never holds one user's settings, even for root,
// who can write there.
bool isInstalledLayout(const QString &exeDir)
{
    const QDir dir(exeDir);
    return dir.dirName() == QStringLiteral("bin")
        && QFileInfo::exists(dir.filePath(QStringLiteral("../share/applications/org.tavorin.Tavorin.desktop")));
}

QString ruleDir()
{
    return AppPaths::chooseDataDir(QCoreApplication::applicationDirPath(),
                            QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

} // namespace

namespace AppPaths {

QString chooseDataDir(const QString &exeDir, const QString &fallback)
{
    if (!isInstalledLayout(exeDir) && canCreateFileIn(exeDir))
        return QDir::cleanPath(exeDir);
    return AppPaths::ensureDir(QDir::cleanPath(fallback));
}

QString dataDir()
{
    if (!overriddenDir().isEmpty())
        return overriddenDir();
    // Without the application object the executable's folder is unknown.
    if (!QCoreApplication::instance())
        return QDir::currentPath();
    static const QString dir = ruleDir();
    return dir;
}

void setDataDir(const QString &dir)
{
    overriddenDir() = dir.isEmpty() ? QString() : QDir::cleanPath(dir);
}

QString devicePictureDir()
{
    return AppPaths::ensureDir(AppPaths::dataDir() + QStringLiteral("/devimg"));
}

QString devicePictureFile(const QString &name)
{
    return AppPaths::devicePictureDir() + u'/' + name + QStringLiteral(".jpg");
}

QString ensureDir(const QString &path)
{
    QDir().mkpath(path);
    return path;
}

QString existingFile(const QString &fileName)
{
    return QFileInfo(fileName).isFile() ? fileName : QString();
}

} // namespace AppPaths
