// The one-running-copy rule: in process, a later start asks the running copy
// to show its window; with real processes, a second copy leaves the first
// alone and ends by itself, a copy that was killed does not block the next,
// and the signals that end a session end the program normally, saving its
// settings. Each copy runs in a network namespace of its own with only
// loopback, so its start-up search cannot reach any network.

#include "SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <csignal>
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
    void showBringsTheRunningWindowForward();
    void silentRunningCopyLeavesTheMessage();

    void initTestCase();
    void cleanup();
    void secondCopyReportsAndLeavesTheFirst();
    void killedCopyDoesNotBlockTheNext();
    void quitSignalsSaveTheSettings_data();
    void quitSignalsSaveTheSettings();

private:
    Copy *start(const QString &loggingRules = {});
    qint64 lockOwner() const;
    QString lockPath() const { return m_dir.filePath(QStringLiteral("run/Tavorin.lock")); }

    QTemporaryDir m_dir;
    QString m_exe;
    std::vector<std::unique_ptr<Copy>> m_copies;
};

void tst_SingleInstance::showBringsTheRunningWindowForward()
{
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    QVERIFY(first.tryAcquire());
    QWidget window;
    window.showMinimized();
    first.setWindow(&window);

    SingleInstance second(dir.path());
    QVERIFY(!second.tryAcquire());
    QSignalSpy answered(&second, &SingleInstance::showAnswered);
    second.askToShow();
    QTRY_COMPARE(answered.count(), 1);
    QCOMPARE(answered.at(0).at(0).toBool(), true);
    QVERIFY(!window.isMinimized());
    QVERIFY(window.isVisible());
    QTRY_VERIFY(window.isActiveWindow());
}

void tst_SingleInstance::silentRunningCopyLeavesTheMessage()
{
    // A running copy that holds the lock but does not listen.
    QTemporaryDir dir;
    QLockFile held(QDir(dir.path()).filePath(QStringLiteral("Tavorin.lock")));
    QVERIFY(held.tryLock(0));

    SingleInstance later(dir.path());
    QVERIFY(!later.tryAcquire());
    QSignalSpy answered(&later, &SingleInstance::showAnswered);
    later.askToShow(200);
    QTRY_COMPARE(answered.count(), 1);
    QCOMPARE(answered.at(0).at(0).toBool(), false);
}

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

Copy *tst_SingleInstance::start(const QString &loggingRules)
{
    auto copy = std::make_unique<Copy>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!loggingRules.isEmpty())
        env.insert(QStringLiteral("QT_LOGGING_RULES"), loggingRules);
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
    // The first copy answers, so the second shows no box and ends by itself.
    QVERIFY(second->process.waitForFinished(StartTimeoutMs));
    QCOMPARE(second->process.exitCode(), 2);
    second->errors += second->process.readAllStandardError();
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

void tst_SingleInstance::quitSignalsSaveTheSettings_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// The settings are written when the window closes: a program that a signal
// ended without closing it would leave program.ini as it found it.
void tst_SingleInstance::quitSignalsSaveTheSettings()
{
    QFETCH(int, signal);
    const QString ini = m_dir.filePath(QStringLiteral("program.ini"));
    QFile file(ini);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[System]\n");
    file.close();
    // A copy signalled before it builds its window ends without touching the
    // settings (it has changed nothing yet): signal it once it says it builds.
    Copy *copy = start({QStringLiteral("tavorin.startup.debug=true")});
    QVERIFY(copy);
    QTRY_COMPARE_WITH_TIMEOUT(lockOwner(), copy->process.processId(), StartTimeoutMs);
    QTRY_VERIFY2_WITH_TIMEOUT(copy->errors.contains("building the window"), copy->errors.constData(), StartTimeoutMs);
    QVERIFY(::kill(pid_t(copy->process.processId()), signal) == 0);
    QVERIFY(copy->process.waitForFinished(StartTimeoutMs));
    QCOMPARE(copy->process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(copy->process.exitCode(), 0);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    QVERIFY2(saved.contains("Language="), saved.constData());
    QVERIFY(!QFile::exists(lockPath()));
}

QTEST_MAIN(tst_SingleInstance)
#include "tst_singleinstance.moc"
