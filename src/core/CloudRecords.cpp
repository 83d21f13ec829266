#include "CloudRecords.h"

#include <QDateTime>
#include <QTimeZone>

QString unixSecondsText(const QString &unixSeconds)
{
    bool ok = false;
    const qint64 seconds = unixSeconds.toLongLong(&ok);
    if (!ok || seconds == 0) // 0: never, as for the last login of a new account
        return {};
    return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc())
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
