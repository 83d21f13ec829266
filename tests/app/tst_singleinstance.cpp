// The one-running-copy rule with real processes: a second copy reports and
// leaves the first alone; a copy that was killed does not block the next.
// Each copy runs in a network namespace of its own with only loopback, so
// its start-up search cannot reach any network.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
const QByteArray AlreadyRunning = "The program is already running!";
constexpr int StartTimeoutMs = 15000;

// A copy of the program and what it printed.
struct Copy {
    QProcess process;
    QByteArray errors;
};
} // namespace

class tst_SingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void secondCopyReportsAndLeavesTheFirst();
    void killedCopyDoesNotBlockTheNext();

private:
    Copy *start();
    qint64 lockOwner() const;
    QString lockPath() const { return m_dir.filePath(QStringLiteral("run/Tavorin.lock")); }

    QTemporaryDir m_dir;
    QString m_exe;
    std::vector<std::unique_ptr<Copy>> m_copies;
};

void tst_SingleInstance::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The program keeps program.ini beside itself: give it a folder of its own.
    m_exe = m_dir.filePath(QStringLiteral("tavorin"));
    QVERIFY(QFile::copy(QStringLiteral(TAVORIN_EXE), m_exe));
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("run")));
    QFile::setPermissions(m_dir.filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-rn"), QStringLiteral("true")}) != 0)
        QSKIP("unshare -rn is not available: cannot keep the program off the network");
}

void tst_SingleInstance::cleanup()
{
    for (auto &copy : m_copies) {
        copy->process.kill();
        copy->process.waitForFinished();
    }
    m_copies.clear();
}

Copy *tst_SingleInstance::start()
{
    auto copy = std::make_unique<Copy>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("run")));
    copy->process.setProcessEnvironment(env);
    Copy *raw = copy.get();
    connect(&raw->process, &QProcess::readyReadStandardError, this,
            [raw] { raw->errors += raw->process.readAllStandardError(); });
    // unshare execs the program, so the process id is the program's own.
    raw->process.start(QStringLiteral("unshare"), {QStringLiteral("-rn"), m_exe});
    m_copies.push_back(std::move(copy));
    return raw->process.waitForStarted() ? raw : nullptr;
}

qint64 tst_SingleInstance::lockOwner() const
{
    QFile file(lockPath());
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readLine().trimmed().toLongLong();
}

void tst_SingleInstance::secondCopyReportsAndLeavesTheFirst()
{
    Copy *first = start();
    QVERIFY(first);
    QTRY_COMPARE_WITH_TIMEOUT(lockOwner(), first->process.processId(), StartTimeoutMs);

    Copy *second = start();
    QVERIFY(second);
    QTRY_VERIFY_WITH_TIMEOUT(second->errors.contains(AlreadyRunning), StartTimeoutMs);
    QCOMPARE(second->errors.count(AlreadyRunning), 1);

    QCOMPARE(first->process.state(), QProcess::Running);
    QCOMPARE(lockOwner(), first->process.processId());
    QVERIFY(!first->errors.contains(AlreadyRunning));
}

void tst_SingleInstance::killedCopyDoesNotBlockTheNext()
{
    Copy *first = start();
    QVERIFY(first);
    QTRY_COMPARE_WITH_TIMEOUT(lockOwner(), first->process.processId(), StartTimeoutMs);
    first->process.kill(); // SIGKILL: the lock file stays behind
    QVERIFY(first->process.waitForFinished());
    QVERIFY(QFile::exists(lockPath()));

    Copy *next = start();
    QVERIFY(next);
    QTRY_COMPARE_WITH_TIMEOUT(lockOwner(), next->process.processId(), StartTimeoutMs);
    QTest::qWait(500);
    QCOMPARE(next->process.state(), QProcess::Running);
    QVERIFY(!next->errors.contains(AlreadyRunning));
}

QTEST_GUILESS_MAIN(tst_SingleInstance)
#include "tst_singleinstance.moc"
