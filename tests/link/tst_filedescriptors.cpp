// reserveFileDescriptors: the open-file limit it leaves, the descriptor table it
// grows, and the descriptors it must not disturb.

#include "FileDescriptors.h"
#include "ProcessUsage.h"

#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

rlimit openFileLimit()
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    return limit;
}

bool setSoftLimit(rlim_t soft)
{
    rlimit limit = openFileLimit();
    limit.rlim_cur = soft;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// The slots of this process's descriptor table, as the kernel reports them.
long tableSlots()
{
    return long(ProcStatusNumber("FDSize:"));
}

} // namespace

class tst_FileDescriptors : public QObject
{
    Q_OBJECT

private:
    rlimit m_saved{};

private slots:
    void initTestCase()
    {
        m_saved = openFileLimit();
        if (m_saved.rlim_max < 8192)
            QSKIP("needs a hard open-file limit of at least 8192");
    }
    void cleanup() { setrlimit(RLIMIT_NOFILE, &m_saved); }

    void softLimit_data()
    {
        QTest::addColumn<long>("softBefore");
        QTest::addColumn<long>("count");
        QTest::addColumn<long>("softAfter");
        QTest::newRow("desktop default raised") << 1024L << 4096L << 4096L;
        QTest::newRow("higher limit kept") << 8192L << 4096L << 8192L;
        QTest::newRow("equal limit kept") << 4096L << 4096L << 4096L;
    }
    void softLimit()
    {
        QFETCH(long, softBefore);
        QFETCH(long, count);
        QFETCH(long, softAfter);
        QVERIFY(setSoftLimit(rlim_t(softBefore)));
        QCOMPARE(reserveFileDescriptors(count), softAfter);
        QCOMPARE(long(openFileLimit().rlim_cur), softAfter);
    }

    // A hard limit below the count caps the soft one; lowering a hard limit
    // cannot be undone without privileges, so a child process does it.
    void hardLimitCapsTheRaise()
    {
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            const rlimit low{256, 300};
            const bool capped = setrlimit(RLIMIT_NOFILE, &low) == 0 && reserveFileDescriptors(4096) == 300
                                && openFileLimit().rlim_cur == 300;
            _exit(capped ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    void tableHoldsTheCount()
    {
        const long count = 2 * std::max(tableSlots(), 1024L);
        QVERIFY(count <= long(openFileLimit().rlim_max));
        reserveFileDescriptors(count);
        QVERIFY2(tableSlots() >= count, qPrintable(QString::number(tableSlots())));
    }

    // A descriptor already open at the top of the reserved range still
    // belongs to its owner afterwards, and no descriptor is left behind.
    void descriptorsInUseUntouched()
    {
        int ends[2];
        QCOMPARE(pipe2(ends, O_CLOEXEC), 0);
        const long count = 2 * std::max(tableSlots(), 1024L);
        const int high = fcntl(ends[1], F_DUPFD_CLOEXEC, int(count - 1));
        QCOMPARE(high, int(count - 1));
        const int nextFree = fcntl(ends[0], F_DUPFD_CLOEXEC, 0);
        close(nextFree);

        reserveFileDescriptors(count);

        QCOMPARE(write(high, "x", 1), ssize_t(1));
        char received = 0;
        QCOMPARE(read(ends[0], &received, 1), ssize_t(1));
        QCOMPARE(received, 'x');
        const int freeAfter = fcntl(ends[0], F_DUPFD_CLOEXEC, 0);
        QCOMPARE(freeAfter, nextFree);
        for (int fd : {freeAfter, high, ends[0], ends[1]})
            close(fd);
    }
};

QTEST_GUILESS_MAIN(tst_FileDescriptors)
#include "tst_filedescriptors.moc"
