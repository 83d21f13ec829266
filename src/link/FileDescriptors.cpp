#include "FileDescriptors.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace {

// The soft limit after raising it towards `count`; 0 when it cannot be read.
rlim_t raiseSoftLimit(rlim_t count)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    const rlim_t wanted = std::min(limit.rlim_max, count);
    if (limit.rlim_cur >= wanted)
        return limit.rlim_cur;
    rlimit raised = limit;
    raised.rlim_cur = wanted;
    return setrlimit(RLIMIT_NOFILE, &raised) == 0 ? wanted : limit.rlim_cur;
}

// F_DUPFD takes the lowest free descriptor at or above its argument, so the
// table grows to reach it and nothing open is replaced.
void growTable(rlim_t count)
{
    if (count == 0)
        return;
    const int probe = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (probe < 0)
        return;
    const int top = fcntl(probe, F_DUPFD_CLOEXEC, int(count - 1));
    if (top >= 0)
        close(top);
    close(probe);
}

} // namespace

long reserveFileDescriptors(long count)
{
    const rlim_t soft = raiseSoftLimit(rlim_t(count));
    growTable(std::min(soft, rlim_t(count)));
    return long(std::min(soft, rlim_t(LONG_MAX)));
}
