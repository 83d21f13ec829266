/*
 * Turns the store's feedback into plain-text lines for the server operator. feedbackReport walks
 * allFeedback() in the store's order and builds one line per entry, and sender names the writer
 * from the entry's kind and account.
 */
#include "CloudAdmin.h"

#include <QDateTime>
#include <QTimeZone>

Q_LOGGING_CATEGORY(lcCloudServer, "tavorin.cloud.server", QtWarningMsg)

namespace {

// Gives "anonymous", the account name, or "account N" when no account has that uid (uid 7 gone
// shows "account 7"). A maker's answer reads "answer to" the account it answers.
QString sender(const CloudStore &store, const CloudFeedback &entry)
{
    if (entry.kind == CloudFeedback::Anonymous)
        return QStringLiteral("anonymous");
    const auto account = store.accountById(entry.uid);
    const QString name = account ? account->account : QStringLiteral("account %1").arg(entry.uid);
    return entry.kind == CloudFeedback::FromMaker ? QStringLiteral("answer to ") + name : name;
}

} // namespace

namespace CloudAdmin {

QStringList feedbackReport(const CloudStore &store)
{
    QStringList lines;
    for (const CloudFeedback &entry : store.allFeedback()) {
        // The last three values go in one arg call, so a "%2"-like sequence inside a message is
        // not substituted again. Times are printed in UTC whatever the server's zone.
        QString line = QStringLiteral("#%1 %2 %3: %4")
                           .arg(entry.id)
                           .arg(QDateTime::fromSecsSinceEpoch(entry.createTime, QTimeZone::utc())
                                    .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                sender(store, entry), entry.msg);
        if (!entry.contact.isEmpty() || !entry.system.isEmpty())
            line += QStringLiteral(" (contact: %1, system: %2)").arg(entry.contact, entry.system);
        lines.append(line);
    }
    return lines;
}

} // namespace CloudAdmin
