#pragma once
// What this process uses, as the kernel counts it; for tests and benchmarks.

#include <QByteArray>
#include <QFile>

#include <sys/resource.h>

// The number after `key` (as "VmRSS:" or "FDSize:") in /proc/self/status,
// or -1 when it is not there.
inline long long ProcStatusNumber(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Resident memory in MB, or a negative number when it cannot be read.
inline double ResidentMegabytes()
{
    return double(ProcStatusNumber("VmRSS:")) / 1024.0;
}

// CPU time used so far, user and system, in seconds.
inline double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}
