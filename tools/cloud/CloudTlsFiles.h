#pragma once
// The server's side of TLS from the operator's PEM files: a certificate file
// (the server's certificate, optionally followed by its chain, as certificate
// authorities hand them out) and the private key (RSA or EC, not encrypted).

#include <QSslConfiguration>

#include <optional>

namespace CloudTlsFiles {

// Empty, with *error saying which file and why, when they cannot serve.
std::optional<QSslConfiguration> serverConfiguration(const QString &certificateFile,
                                                     const QString &keyFile, QString *error);

} // namespace CloudTlsFiles
