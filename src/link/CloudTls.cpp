/*
 * Builds Qt's default TLS settings for cloud links, and takes the relay's TLS host from the cloud
 * address.
 */
#include "CloudTls.h"

#include <QSslConfiguration>
#include <QUrl>

namespace CloudTls {

QSslConfiguration clientConfiguration()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return configuration;
}

QString relayHost(const QString &cloudUrl)
{
    const QUrl url(cloudUrl.trimmed());
    // Only an https address yields a host; an http or unparsable address gives an empty string.
    return url.scheme() == QLatin1String("https") ? url.host() : QString();
}

} // namespace CloudTls
