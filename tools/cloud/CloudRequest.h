#pragma once
// An API request taken apart: method, path segments (each percent-decoded on
// its own, so an escaped "/" stays inside its value), form fields from a
// urlencoded or multipart body, and the base URL that addresses in replies use.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

struct CloudFilePart {
    QString fileName;
    QByteArray contentType;
    QByteArray data;
};

struct CloudRequest {
    bool post = false;
    QStringList segments;              // "/api.php/User/login" -> api.php, User, login
    QHash<QString, QString> fields;    // form fields, the first of a repeated name wins
    QHash<QString, CloudFilePart> files;
    QString baseUrl;                   // "http://host:port", no trailing slash
    QString remoteIp;
    bool validText = true;             // every path segment, field and name was UTF-8

    // The value after `key` in a path such as .../account/A/password/D.
    // Searched from `from` (the segment after the operation's own name).
    QString pathValue(const QString &key, int from) const;
    QString field(const QString &name) const { return fields.value(name); }
};

namespace CloudRequestParse {

// Each takes text as UTF-8 and sets `*valid` to false when some is not.

// Segments of an encoded path, each decoded by itself; empty segments dropped.
QStringList pathSegments(const QByteArray &encodedPath, bool *valid = nullptr);
// name=value&... with "+" for a blank, UTF-8 values.
QHash<QString, QString> urlEncodedForm(const QByteArray &body, bool *valid = nullptr);
// multipart/form-data: text parts into `fields`, parts with a file name into
// `files` (their data as it came). False when the body does not follow the boundary.
bool multipartForm(const QByteArray &contentType, const QByteArray &body,
                   QHash<QString, QString> &fields, QHash<QString, CloudFilePart> &files,
                   bool *valid = nullptr);

} // namespace CloudRequestParse
