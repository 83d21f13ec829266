#pragma once
// The Message page's list: the "Products" group and the "News" group from
// the cloud server, and "Read", which opens an entry's web page.

#include "CloudClient.h"
#include "UserAccount.h"

#include <QObject>

class QListWidget;
class MessageCell;

class MessageList : public QObject
{
    Q_OBJECT

public:
    MessageList(CloudClient &api, QListWidget *list, QObject *parent = nullptr);

    // Set once a product list was shown; the page reloads while it is unset.
    bool isLoaded() const { return m_loaded; }
    // Fetches products, then news, and only then replaces the list with
    // them; a failed exchange leaves the list as it was and `done` gets the
    // message that says why.
    void reload(OutcomeCallback done);

    // "Read" of a cell: "Read message failed!" without an id, otherwise the
    // address opens in the browser when it is a web address.
    static void openEntry(const QString &id, const QString &url);

protected:
    // The group headers follow the language.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addHeader(const QString &text);
    void addCell(MessageCell *cell, const QString &img);
    void showProducts(const ProductListReply &products);
    void showNews(const NewsListReply &news);

    CloudClient &m_client;
    QListWidget *m_list;
    bool m_loaded = false;
};
