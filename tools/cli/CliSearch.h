#pragma once
// The LAN search of the command line: the window's searcher, reporting each
// device once. It binds the search port like the window; when the window
// holds that port it listens on another one, which devices answer as well.

#include "LanSearch.h"

#include <QObject>
#include <QSet>

class CliSearch : public QObject
{
    Q_OBJECT

public:
    explicit CliSearch(const QString &broadcast, QObject *parent = nullptr);
    // Sends the request; false with *error set when no port can be bound.
    bool start(QString *error);

signals:
    void found(const SearchReply &reply);

private:
    LanSearch m_search;
    QSet<QString> m_seen;
};
