/*
 * Builds a server-side TLS configuration from a PEM certificate file and a PEM key file, failing
 * with a message that names the option and the file. Every certificate in the first file becomes
 * the local chain. The key is tried as RSA, then as EC, without a passphrase, so an encrypted key
 * is reported as missing.
 */
#include "CloudTlsFiles.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>

namespace CloudTlsFiles {

std::optional<QSslConfiguration> serverConfiguration(const QString &certificateFile,
                                                     const QString &keyFile, QString *error)
{
    // error must not be null: each failure writes it before returning an empty result.
    const auto fail = [error](const QString &why) {
        *error = why;
        return std::nullopt;
    };
    QFile certificates(certificateFile);
    if (!certificates.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("--tls-cert: cannot read %1: %2").arg(certificateFile, certificates.errorString()));
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certificates.readAll(), QSsl::Pem);
    if (chain.isEmpty())
        return fail(QStringLiteral("--tls-cert: %1 holds no PEM certificate").arg(certificateFile));
    QFile keyIn(keyFile);
    if (!keyIn.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("--tls-key: cannot read %1: %2").arg(keyFile, keyIn.errorString()));
    const QByteArray pem = keyIn.readAll();
    QSslKey key(pem, QSsl::Rsa, QSsl::Pem);
    if (key.isNull())
        key = QSslKey(pem, QSsl::Ec, QSsl::Pem);
    if (key.isNull())
        return fail(QStringLiteral("--tls-key: %1 holds no unencrypted RSA or EC private key").arg(keyFile));

    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(chain);
    configuration.setPrivateKey(key);
    // Clients that offer only TLS versions below 1.2 fail the handshake.
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    // Clients are known by their accounts and passwords, not by certificates.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

} // namespace CloudTlsFiles
