/*
 * Keeps the feedback conversation as a list of FeedbackBubble items, with the user's messages on
 * the right and the other side's on the left. Bubbles arrive three ways: restore from saved
 * messages, loadReplies from the server, and send once the server accepts a text. All three go
 * through addBubble, and messages reads the sides and texts back from the item widgets. Server
 * calls use the stored login account and password.
 */
#include "FeedbackConversation.h"

#include "FeedbackBubble.h"

#include <QListWidget>

#include <algorithm>

FeedbackConversation::FeedbackConversation(CloudClient &api, QListWidget *list, QObject *parent)
    : QObject(parent), m_client(api), m_list(list)
{
    // The white bubbles of the user stand on the popup's own background.
    m_list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; border: none; }"));
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
}

int FeedbackConversation::count() const
{
    return m_list->count();
}

// The bubble's layout is computed once from the list's width at this moment. The item's height
// hint copies the bubble's fixed height so the row fits it, and setItemWidget hands the bubble to
// the list.
void FeedbackConversation::addBubble(const QString &text, bool left)
{
    auto *item = new QListWidgetItem(m_list);
    item->setFlags(Qt::ItemIsEnabled);
    auto *bubble = new FeedbackBubble(nullptr, text, left ? BubbleSide::Left : BubbleSide::Right, m_list->width());
    item->setSizeHint({0, bubble->height()});
    m_list->setItemWidget(item, bubble);
}

// A list that holds the user's own messages is the whole conversation and
// replaces what is shown; a list of answers alone (what older servers send,
// each answer once) is added to it.
void FeedbackConversation::showReplies(const QList<FeedbackItem> &entries)
{
    // Type "0" marks the user's own entries, which are drawn on the right.
    const auto fromUser = [](const FeedbackItem &entry) { return entry.type == u"0"; };
    if (std::any_of(entries.cbegin(), entries.cend(), fromUser))
        m_list->clear();
    for (const FeedbackItem &entry : entries)
        addBubble(entry.msg, !fromUser(entry));
}

void FeedbackConversation::selectLast()
{
    if (m_list->count() > 0)
        m_list->scrollToItem(m_list->item(m_list->count() - 1));
}

void FeedbackConversation::restore(const FeedbackMessages &msgs)
{
    for (const FeedbackMessage &msg : msgs)
        addBubble(msg.text, msg.fromOtherSide);
}

FeedbackMessages FeedbackConversation::messages() const
{
    FeedbackMessages msgs;
    for (int i = 0; i < m_list->count(); ++i) {
        // Items without a FeedbackBubble widget are skipped.
        const auto *bubble = qobject_cast<const FeedbackBubble *>(m_list->itemWidget(m_list->item(i)));
        if (bubble)
            msgs.append({bubble->side() == BubbleSide::Left, bubble->text()});
    }
    return msgs;
}

void FeedbackConversation::loadReplies(OutcomeCallback done)
{
    m_client.fetchFeedback(UserAccount::loginAccount(), UserAccount::loginPassword(),
                      [this, done](const CloudResult<FeedbackListReply> &result) {
        CloudOutcome out;
        out.answered = result.completed;
        // A failure or a refusal sets a message. Status "1" with no entries, or any other status,
        // leaves ok false and no message. The last item is scrolled to in every case.
        if (!result.completed || result.record.status == u"0")
            out.message = failureMessage(result, QStringLiteral("Loading the conversation failed"));
        else if (result.record.status == u"1" && !result.record.data.isEmpty()) {
            showReplies(result.record.data);
            out.ok = true;
        }
        selectLast();
        done(out);
    });
}

void FeedbackConversation::send(const QString &text, OutcomeCallback done)
{
    // An empty text ends at once with a default outcome: not ok, not answered and no message.
    if (text.isEmpty())
        return done({});
    m_client.addFeedback(UserAccount::loginAccount(), UserAccount::loginPassword(), text,
                     [this, text, done](const CloudResult<StatusReply> &result) {
        CloudOutcome out = outcomeOf(result, QStringLiteral("Sending the feedback failed"), {});
        if (out.ok) {
            // outcomeOf stores the empty okText as a message; resetting it means a success shows
            // no box.
            out.message.reset();
            addBubble(text, false);
            selectLast();
        }
        done(out);
    });
}

void FeedbackConversation::sendAnonymous(CloudClient &api, const QString &msg,
                                      const QString &contact, const QString &system,
                                      OutcomeCallback done)
{
    // Empty input is refused here without a server call, so answered stays false.
    if (msg.isEmpty())
        return done({false, false, QStringLiteral("Input no content!")});
    api.sendAnonymousFeedback(msg, contact, system, [done](const CloudResult<StatusReply> &result) {
        done(outcomeOf(result, QStringLiteral("Sending the feedback failed"), QStringLiteral(
            "Thank you for your support, we will solve the problem as soon as possible!")));
    });
}
