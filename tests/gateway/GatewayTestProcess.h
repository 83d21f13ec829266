#pragma once
// The real parts a gateway test starts on 127.0.0.1: a mosquitto broker, a
// tavorin-devsim, the gateway itself and mosquitto_sub as an outside client,
// each a process whose output lines can be waited for.

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

// A TCP port of 127.0.0.1 that was free a moment ago.
inline quint16 freeTcpPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

class TestProcess
{
public:
    explicit TestProcess(QString name) : m_name(std::move(name))
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
    }
    ~TestProcess() { stop(); }

    void start(const QString &program, const QStringList &arguments)
    {
        m_output.clear();
        m_read = 0;
        m_process.start(program, arguments);
    }
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    void stop()
    {
        if (!isRunning())
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    // Everything said so far.
    QString output()
    {
        m_output += QString::fromUtf8(m_process.readAll());
        return m_output;
    }
    // Waits for a line matching `pattern` said after the previous match;
    // the match, or an empty one on time-out.
    QRegularExpressionMatch waitFor(const QString &pattern, int timeoutMs = 10000)
    {
        const QRegularExpression re(pattern, QRegularExpression::MultilineOption);
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            const QRegularExpressionMatch m = re.match(output(), m_read);
            if (m.hasMatch()) {
                m_read = m.capturedEnd();
                return m;
            }
            if (clock.elapsed() > timeoutMs) {
                qWarning().noquote() << m_name << "did not say" << pattern << "; it said:\n" << output().mid(m_read).right(3000);
                return m;
            }
            m_process.waitForReadyRead(50);
        }
    }
    // Lines said from now on only; that includes what was said before but
    // is still waiting in the pipe, which would otherwise match a later wait.
    void skipSaid()
    {
        while (m_process.waitForReadyRead(0)) {
        }
        m_read = output().size();
    }
    QProcess &process() { return m_process; }

private:
    QString m_name;
    QProcess m_process;
    QString m_output;
    qsizetype m_read = 0;
};
