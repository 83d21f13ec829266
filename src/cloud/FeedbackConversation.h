#pragma once
// The feedback conversation of the account (the bubbles of the feedback
// popup, restored at start-up and collected at exit) and the anonymous
// feedback of the More page.

#include "CloudRecords.h"
#include "UserAccount.h"

#include <QObject>

class QListWidget;

class FeedbackConversation : public QObject
{
    Q_OBJECT

public:
    FeedbackConversation(CloudClient &api, QListWidget *list, QObject *parent = nullptr);

    // `_Type` true: a bubble of the other side.
    void restore(const FeedbackMessages &msgs);
    FeedbackMessages messages() const;

    // Appends the account's messages as bubbles of the other side; ok when
    // some arrived (the unread badge may go). The last bubble is selected.
    void loadReplies(OutcomeCallback done);
    // Nothing for an empty text; otherwise sent and, once accepted, shown.
    void send(const QString &text, OutcomeCallback done);
    static void sendAnonymous(CloudClient &api, const QString &msg,
                                      const QString &contact, const QString &system,
                                      OutcomeCallback done);

    int count() const;

private:
    void addBubble(const QString &text, bool left);
    void showReplies(const QList<FeedbackItem> &entries);
    void selectLast();

    CloudClient &m_client;
    QListWidget *m_list;
};
