#pragma once
// A throw-away certificate for the name 127.0.0.1, made by the openssl
// command in a temporary folder, and this process's trust in it.

#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>

class TestCertificate
{
public:
    // Self-signed, an EC key; valid for a day.
    TestCertificate()
    {
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                       QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                       QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"),
                       keyFile(), QStringLiteral("-out"), certificateFile()});
        if (openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0)
            m_certificate = QSslCertificate::fromPath(certificateFile()).value(0);
    }
    // False when openssl could not make it.
    bool isValid() const { return !m_certificate.isNull(); }
    QString certificateFile() const { return m_dir.filePath(QStringLiteral("cert.pem")); }
    QString keyFile() const { return m_dir.filePath(QStringLiteral("key.pem")); }
    const QSslCertificate &certificate() const { return m_certificate; }

private:
    QTemporaryDir m_dir;
    QSslCertificate m_certificate;
};

// While it lives, this process's TLS clients (they start from Qt's default
// configuration) trust the certificate as they trust a certificate authority.
class CertificateTrust
{
public:
    explicit CertificateTrust(const QSslCertificate &certificate)
        : m_before(QSslConfiguration::defaultConfiguration())
    {
        QSslConfiguration trusting = m_before;
        trusting.addCaCertificate(certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~CertificateTrust() { QSslConfiguration::setDefaultConfiguration(m_before); }
    CertificateTrust(const CertificateTrust &) = delete;
    CertificateTrust &operator=(const CertificateTrust &) = delete;

private:
    QSslConfiguration m_before;
};
