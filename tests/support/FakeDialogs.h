#pragma once
// A scripted Dialogs service for tests: it records every dialog the code under
// test shows, in order, and answers from queues the test fills. A question,
// input or file dialog with no scripted answer never blocks: it is recorded in
// unexpected(), answered with No / cancel, and fails the running test; so do
// answers still queued when it is destroyed during a test function, and
// messages shown after the test last looked at what was shown (shown(),
// messages(), questions() or clearShown()): a message no test expected is a
// message the user would meet unexplained.
// Constructing one installs it; destroying it restores Qt's dialogs.

#include "Dialogs.h"

#include <QList>
#include <QQueue>
#include <QStringList>

class FakeDialogs : public Dialogs {
public:
    enum class Kind { Message, Question, Input, OpenFile };
    struct Shown {
        Kind kind;
        QString text;     // message, question or input prompt; the filter of a file dialog
        QString caption;  // input only
        QString value;    // input only: the value offered
    };

    FakeDialogs();
    ~FakeDialogs() override;
    FakeDialogs(const FakeDialogs &) = delete;
    FakeDialogs &operator=(const FakeDialogs &) = delete;

    void answerQuestion(bool yes);
    void answerInput(std::optional<QString> value);
    void answerOpenFile(QString path);

    const QList<Shown> &shown() const;
    QStringList messages() const { return textsOf(Kind::Message); }
    QStringList questions() const { return textsOf(Kind::Question); }
    const QStringList &unexpected() const { return m_unexpected; }
    // Answers still queued (a test can check that the code asked everything).
    qsizetype pendingAnswers() const;
    // For tests of the fake itself: record unscripted dialogs without failing.
    void setFailOnUnexpected(bool fail) { m_failOnUnexpected = fail; }
    void clearShown()
    {
        m_shown.clear();
        m_lookedAt = 0;
    }

    void message(const QString &text) override;
    bool question(const QString &text) override;
    std::optional<QString> getText(const QString &caption, const QString &prompt,
                                 const QString &value) override;
    QString getOpenFileName(const QString &filter) override;

private:
    QStringList textsOf(Kind kind) const;
    void unscripted(const QString &what);

    QList<Shown> m_shown;
    // How many of m_shown the test has looked at.
    mutable qsizetype m_lookedAt = 0;
    QQueue<bool> m_questionAnswers;
    QQueue<std::optional<QString>> m_inputAnswers;
    QQueue<QString> m_fileAnswers;
    QStringList m_unexpected;
    bool m_failOnUnexpected = true;
};
