/*
 * Wraps the window's LAN searcher for the command line and emits found once per MAC. start() binds
 * the searcher and sends the request, and replies then flow through the constructor's slot.
 */
#include "CliSearch.h"

#include "MacAddress.h"
#include "Ports.h"
#include "SearchReply.h"

CliSearch::CliSearch(const QString &broadcast, QObject *parent)
    : QObject(parent)
    , m_search(Ports::searchUdp, broadcast)
{
    // No window to keep painting: every reply is handed on as soon as it is read.
    m_search.setDeliverSliceNs(0);
    connect(&m_search, &LanSearch::replyReceived, this, [this](const SearchReply &reply) {
        const QString mac = MacAddress::toText(reply.mac);
        // Repeats are keyed on the MAC text and remembered for the object's lifetime.
        if (!m_seen.contains(mac)) {
            m_seen.insert(mac);
            emit found(reply);
        }
    });
}

bool CliSearch::start(QString *error)
{
    // If the search port is taken, port 0 lets the system pick any free port for a second attempt.
    if (!m_search.setListening(true)) {
        m_search.setLocalPort(0);
        if (!m_search.setListening(true)) {
            *error = QStringLiteral("cannot open a UDP port for the search: %1").arg(m_search.errorString());
            return false;
        }
    }
    if (!m_search.search()) {
        *error = QStringLiteral("the search request could not be sent: %1").arg(m_search.errorString());
        return false;
    }
    return true;
}
