#pragma once
// The Message page's list: the "Products" group and the "News" group from
// the cloud server, and "Read", which opens an entry's web page.

#include "zelIOTJSONAPI.h"

#include <QObject>

class QListWidget;
class TMsgCell;

class TMessageLists : public QObject
{
    Q_OBJECT

public:
    TMessageLists(TZEL_IOTJSONAPI &api, QListWidget *list, QObject *parent = nullptr);

    // Set once a product list was shown; the page reloads while it is unset.
    bool Loaded() const { return FLoaded; }
    // Empties the list, then fills it: products, then news. Errors end the
    // loading silently, keeping what was added. `done` runs at the end.
    void LoadMessageLists(std::function<void()> done);

    // "Read" of a cell: "Read message failed!" without an id, otherwise the
    // address opens in the browser when it is a web address.
    static void ReadEntry(const QString &id, const QString &url);

protected:
    // The group headers follow the language.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addHeader(const QString &text);
    void addCell(TMsgCell *cell, const QString &img);
    void showProducts(const TProductsList &products);
    void showNews(const TNewsList &news);

    TZEL_IOTJSONAPI &FApi;
    QListWidget *FList;
    bool FLoaded = false;
};
