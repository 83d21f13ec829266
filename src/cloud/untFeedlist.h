#pragma once
// The feedback conversation of the account (the bubbles of the feedback
// popup, restored at start-up and collected at exit) and the anonymous
// feedback of the More page.

#include "untPublic.h"
#include "untUser.h"

#include <QObject>

class QListWidget;

class TFeedList : public QObject
{
    Q_OBJECT

public:
    TFeedList(TZEL_IOTJSONAPI &api, QListWidget *list, QObject *parent = nullptr);

    // `_Type` true: a bubble of the other side.
    void AddStoredFeedMsgs(const TFeedMsgs &msgs);
    TFeedMsgs CollectFeedMsgs() const;

    // Appends the account's messages as bubbles of the other side; ok when
    // some arrived (the unread badge may go). The last bubble is selected.
    void LoadFeedList(TOutcomeDone done);
    // Nothing for an empty text; otherwise sent and, once accepted, shown.
    void SendFeedback(const QString &text, TOutcomeDone done);
    static void SendAnonymousFeedback(TZEL_IOTJSONAPI &api, const QString &msg,
                                      const QString &contact, const QString &system,
                                      TOutcomeDone done);

    int count() const;

private:
    void addBubble(const QString &text, bool left);
    void selectLast();

    TZEL_IOTJSONAPI &FApi;
    QListWidget *FList;
};
