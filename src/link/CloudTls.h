#pragma once
// TLS toward the cloud server, one rule for the client's web requests and
// its relay links: the system's certificate authorities (Qt's default
// configuration), the server's certificate checked against the host name,
// TLS 1.2 or newer.

#include <QString>

class QSslConfiguration;

namespace CloudTls {

QSslConfiguration clientConfiguration();

// The host whose relay links speak TLS: the cloud server's own when its
// address (CloudURL) is https; empty otherwise.
QString relayHost(const QString &cloudUrl);

} // namespace CloudTls
