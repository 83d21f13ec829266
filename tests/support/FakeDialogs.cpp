#include "FakeDialogs.h"

#include <QTest>

FakeDialogs::FakeDialogs()
{
    setDialogs(this);
}

FakeDialogs::~FakeDialogs()
{
    setDialogs(nullptr);
    // An answer nobody asked for means the code skipped a question the test
    // expected it to ask.
    if (!FFailOnUnexpected || !QTest::currentTestFunction())
        return;
    if (pendingAnswers() > 0)
        QTest::qFail(qPrintable(QStringLiteral("%1 scripted answer(s) never asked for").arg(pendingAnswers())),
                     __FILE__, __LINE__);
    QStringList unseen;
    for (qsizetype i = FLookedAt; i < FShown.size(); ++i) {
        if (FShown.at(i).kind == Kind::Message)
            unseen << FShown.at(i).text;
    }
    if (!unseen.isEmpty())
        QTest::qFail(qPrintable(QStringLiteral("message(s) the test never looked at: \"%1\"")
                                    .arg(unseen.join(QStringLiteral("\", \"")))),
                     __FILE__, __LINE__);
}

const QList<FakeDialogs::Shown> &FakeDialogs::shown() const
{
    FLookedAt = FShown.size();
    return FShown;
}

void FakeDialogs::answerQuestion(bool yes)
{
    FQuestionAnswers.enqueue(yes);
}

void FakeDialogs::answerInput(std::optional<QString> value)
{
    FInputAnswers.enqueue(std::move(value));
}

void FakeDialogs::answerOpenFile(QString path)
{
    FFileAnswers.enqueue(std::move(path));
}

qsizetype FakeDialogs::pendingAnswers() const
{
    return FQuestionAnswers.size() + FInputAnswers.size() + FFileAnswers.size();
}

QStringList FakeDialogs::textsOf(Kind kind) const
{
    FLookedAt = FShown.size();
    QStringList texts;
    for (const Shown &entry : FShown) {
        if (entry.kind == kind)
            texts << entry.text;
    }
    return texts;
}

void FakeDialogs::unscripted(const QString &what)
{
    FUnexpected << what;
    if (FFailOnUnexpected)
        QTest::qFail(qPrintable(QStringLiteral("unscripted dialog: ") + what), __FILE__, __LINE__);
}

void FakeDialogs::Message(const QString &text)
{
    FShown.append({Kind::Message, text, {}, {}});
}

bool FakeDialogs::Question(const QString &text)
{
    FShown.append({Kind::Question, text, {}, {}});
    if (FQuestionAnswers.isEmpty()) {
        unscripted(QStringLiteral("question \"%1\"").arg(text));
        return false;
    }
    return FQuestionAnswers.dequeue();
}

std::optional<QString> FakeDialogs::Input(const QString &caption, const QString &prompt,
                                          const QString &value)
{
    FShown.append({Kind::Input, prompt, caption, value});
    if (FInputAnswers.isEmpty()) {
        unscripted(QStringLiteral("input \"%1\" / \"%2\"").arg(caption, prompt));
        return std::nullopt;
    }
    return FInputAnswers.dequeue();
}

QString FakeDialogs::OpenFile(const QString &filter)
{
    FShown.append({Kind::OpenFile, filter, {}, {}});
    if (FFileAnswers.isEmpty()) {
        unscripted(QStringLiteral("open file \"%1\"").arg(filter));
        return {};
    }
    return FFileAnswers.dequeue();
}
