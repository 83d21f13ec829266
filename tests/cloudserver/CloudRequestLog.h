#pragma once
// Every request a CloudServer receives, for tests of what a client sends.

#include "CloudServer.h"

#include <memory>

class CloudRequestLog
{
public:
    explicit CloudRequestLog(CloudServer &server)
        : m_seen(std::make_shared<QList<CloudSeenRequest>>())
    {
        server.setRequestHook([seen = m_seen](const CloudSeenRequest &request) { seen->append(request); });
    }
    QList<CloudSeenRequest> seenRequests() const { return *m_seen; }
    void clearSeenRequests() { m_seen->clear(); }

private:
    std::shared_ptr<QList<CloudSeenRequest>> m_seen;
};
