/*
 * Keeps the feedback conversation as one TChatItem bubble per list row: stored messages and server
 * replies become left bubbles, and the user's sent text becomes a right bubble. Rows are only ever
 * appended, and CollectFeedMsgs reads them back from the bubbles in row order. Server calls are
 * asynchronous and end in one call of the continuation.
 */
#include "untFeedlist.h"

#include "untFeedlistCell.h"

#include <QListWidget>

TFeedList::TFeedList(TZEL_IOTJSONAPI &api, QListWidget *list, QObject *parent)
    : QObject(parent), FApi(api), FList(list)
{
    // The white bubbles of the user stand on the popup's own background.
    FList->setStyleSheet(QStringLiteral("QListWidget { background: transparent; border: none; }"));
    // Rows can't be selected; selectLast only scrolls.
    FList->setSelectionMode(QAbstractItemView::NoSelection);
}

int TFeedList::count() const
{
    return FList->count();
}

void TFeedList::addBubble(const QString &text, bool left)
{
    auto *item = new QListWidgetItem(FList);
    item->setFlags(Qt::ItemIsEnabled);
    // The bubble is laid out for the list's current width, and the row takes the bubble's height.
    auto *bubble = new TChatItem(nullptr, text, left ? MODE_LEFT : MODE_RIGET, FList->width());
    item->setSizeHint({0, bubble->height()});
    FList->setItemWidget(item, bubble);
}

void TFeedList::selectLast()
{
    if (FList->count() > 0)
        FList->scrollToItem(FList->item(FList->count() - 1));
}

void TFeedList::AddStoredFeedMsgs(const TFeedMsgs &msgs)
{
    for (const TFeedMsg &msg : msgs)
        addBubble(msg.Msg, msg._Type);
}

TFeedMsgs TFeedList::CollectFeedMsgs() const
{
    TFeedMsgs msgs;
    for (int i = 0; i < FList->count(); ++i) {
        const auto *bubble = qobject_cast<const TChatItem *>(FList->itemWidget(FList->item(i)));
        // Rows without a bubble are skipped; a left bubble is stored with _Type true.
        if (bubble)
            msgs.append({bubble->Mode() == MODE_LEFT, bubble->Text()});
    }
    return msgs;
}

void TFeedList::LoadFeedList(TOutcomeDone done)
{
    FApi.FeedbackList(TUser::LoginAccountText(), TUser::LoginPasswordText(),
                      [this, done](const TCloudResult<TFeedBackList> &result) {
        TCloudOutcome out;
        out.answered = result.done;
        // Replies are appended after what is already shown, never replacing it; ok only when
        // status is "1" and at least one message came.
        if (result.done && result.rec.status == u"1" && !result.rec.data.isEmpty()) {
            for (const TFeedBackData &entry : result.rec.data)
                addBubble(entry.msg, true);
            out.ok = true;
        }
        // Scrolls to the end even on failure.
        selectLast();
        done(out);
    });
}

void TFeedList::SendFeedback(const QString &text, TOutcomeDone done)
{
    if (text.isEmpty())
        return done({});
    FApi.FeedbackAdd(TUser::LoginAccountText(), TUser::LoginPasswordText(), text,
                     [this, text, done](const TCloudResult<TJSInfoReturn> &result) {
        if (!result.done)
            return done({false, false, result.error});
        TCloudOutcome out = ReplyOutcome(result, {});
        if (out.ok) {
            // A success shows no text, only the new bubble; failures keep the message from
            // ReplyOutcome.
            out.message.reset();
            addBubble(text, false);
            selectLast();
        }
        done(out);
    });
}

void TFeedList::SendAnonymousFeedback(TZEL_IOTJSONAPI &api, const QString &msg,
                                      const QString &contact, const QString &system,
                                      TOutcomeDone done)
{
    if (msg.isEmpty())
        return done({false, false, QStringLiteral("Input no content!")});
    api.AnonymousFeedback(msg, contact, system, [done](const TCloudResult<TJSInfoReturn> &result) {
        if (!result.done)
            return done({});
        done(ReplyOutcome(result, QStringLiteral(
            "Thank you for your support, we will solve the problem as soon as possible!")));
    });
}
