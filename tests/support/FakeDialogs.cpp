#include "FakeDialogs.h"

#include <QTest>

FakeDialogs::FakeDialogs()
{
    setDialogs(this);
}

FakeDialogs::~FakeDialogs()
{
    // The fake is uninstalled before the checks below, so no failure they report leaves this
    // object installed as the dialog service.
    setDialogs(nullptr);
    // An answer nobody asked for means the code skipped a question the test
    // expected it to ask.
    if (!m_failOnUnexpected || !QTest::currentTestFunction())
        return;
    // A leftover answer means the code under test skipped a question, input or file dialog that
    // the test scripted.
    if (pendingAnswers() > 0)
        QTest::qFail(qPrintable(QStringLiteral("%1 scripted answer(s) never asked for").arg(pendingAnswers())),
                     __FILE__, __LINE__);
    QStringList unseen;
    // Only the entries added after the last shown(), messages() or questions() call count. For
    // example, with four entries shown and the test looking after two, only entries 2 and 3 are
    // checked. Only messages count here, because the other kinds already fail through unscripted()
    // when no answer is queued.
    for (qsizetype i = m_lookedAt; i < m_shown.size(); ++i) {
        if (m_shown.at(i).kind == Kind::Message)
            unseen << m_shown.at(i).text;
    }
    if (!unseen.isEmpty())
        QTest::qFail(qPrintable(QStringLiteral("message(s) the test never looked at: \"%1\"")
                                    .arg(unseen.join(QStringLiteral("\", \"")))),
                     __FILE__, __LINE__);
}

const QList<FakeDialogs::Shown> &FakeDialogs::shown() const
{
    // m_lookedAt is mutable, so even this const read marks every entry recorded so far as seen.
    m_lookedAt = m_shown.size();
    return m_shown;
}

void FakeDialogs::answerQuestion(bool yes)
{
    m_questionAnswers.enqueue(yes);
}

void FakeDialogs::answerInput(std::optional<QString> value)
{
    m_inputAnswers.enqueue(std::move(value));
}

void FakeDialogs::answerOpenFile(QString path)
{
    m_fileAnswers.enqueue(std::move(path));
}

qsizetype FakeDialogs::pendingAnswers() const
{
    return m_questionAnswers.size() + m_inputAnswers.size() + m_fileAnswers.size();
}

QStringList FakeDialogs::textsOf(Kind kind) const
{
    // Any kind marks all entries seen, so looking at messages() also clears pending questions from
    // the destructor's check.
    m_lookedAt = m_shown.size();
    QStringList texts;
    for (const Shown &entry : m_shown) {
        if (entry.kind == kind)
            texts << entry.text;
    }
    return texts;
}

void FakeDialogs::unscripted(const QString &what)
{
    m_unexpected << what;
    // With failing turned off, the dialog is only listed in m_unexpected and the caller still gets
    // its default answer.
    if (m_failOnUnexpected)
        QTest::qFail(qPrintable(QStringLiteral("unscripted dialog: ") + what), __FILE__, __LINE__);
}

void FakeDialogs::message(const QString &text)
{
    m_shown.append({Kind::Message, text, {}, {}});
}

bool FakeDialogs::question(const QString &text)
{
    m_shown.append({Kind::Question, text, {}, {}});
    if (m_questionAnswers.isEmpty()) {
        unscripted(QStringLiteral("question \"%1\"").arg(text));
        // No is the reply when no answer is scripted, so the code under test goes on without
        // blocking.
        return false;
    }
    return m_questionAnswers.dequeue();
}

std::optional<QString> FakeDialogs::getText(const QString &caption, const QString &prompt,
                                          const QString &value)
{
    // The prompt goes in text, the caption and offered value in their own fields.
    m_shown.append({Kind::Input, prompt, caption, value});
    if (m_inputAnswers.isEmpty()) {
        unscripted(QStringLiteral("input \"%1\" / \"%2\"").arg(caption, prompt));
        // Returning nullopt is what a cancelled input dialog gives the caller.
        return std::nullopt;
    }
    return m_inputAnswers.dequeue();
}

QString FakeDialogs::getOpenFileName(const QString &filter)
{
    m_shown.append({Kind::OpenFile, filter, {}, {}});
    if (m_fileAnswers.isEmpty()) {
        unscripted(QStringLiteral("open file \"%1\"").arg(filter));
        // An empty path stands for a cancelled file dialog.
        return {};
    }
    return m_fileAnswers.dequeue();
}
