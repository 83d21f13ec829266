/*
 * Decodes the parts of an HTTP request the API reads: path segments, URL-encoded form bodies and
 * multipart form bodies with their file parts. The decoders share one `valid` flag that any piece
 * that is not UTF-8 turns false while decoding goes on, so the caller checks it once after all
 * parsing. Repeated form fields keep their first value.
 */
#include "CloudRequest.h"

#include <QStringDecoder>

#include <cctype>

QString CloudRequest::pathValue(const QString &key, int from) const
{
    // Reads segments as key and value pairs from `from`, two at a time: segments a, b, id, 5 with
    // from 0 give "5" for "id"; a missing key or a key in the last place gives an empty string.
    for (int i = from; i + 1 < segments.size(); i += 2) {
        if (segments.at(i) == key)
            return segments.at(i + 1);
    }
    return {};
}

namespace {

// UTF-8 text; `valid` turns false (and stays so) when the bytes are not UTF-8.
QString utf8(const QByteArray &bytes, bool *valid)
{
    // Stateless makes an incomplete sequence at the end an error instead of state held for a later
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError() && valid)
        *valid = false;
    return text;
}

QString decodeFormValue(QByteArray value, bool *valid)
{
    // '+' becomes a space before percent decoding, so a literal plus survives only as %2B.
    value.replace('+', ' ');
    return utf8(QByteArray::fromPercentEncoding(value), valid);
}

// `name="..."` out of a Content-Disposition header value.
QByteArray headerParameter(const QByteArray &header, const QByteArray &name)
{
    const QByteArray key = name + "=\"";
    qsizetype start = header.indexOf(key);
    // "name" must not match the tail of "filename".
    while (start > 0 && std::isalpha(static_cast<unsigned char>(header.at(start - 1))))
        start = header.indexOf(key, start + 1);
    if (start < 0)
        return {};
    const qsizetype valueStart = start + key.size();
    const qsizetype end = header.indexOf('"', valueStart);
    // A value without its closing quote gives an empty result.
    return end < 0 ? QByteArray() : header.mid(valueStart, end - valueStart);
}

QByteArray boundaryOf(const QByteArray &contentType)
{
    const qsizetype at = contentType.indexOf("boundary=");
    if (at < 0)
        return {};
    // 9 is the length of "boundary="; the value runs to the next ';' and may be quoted.
    QByteArray boundary = contentType.mid(at + 9);
    const qsizetype semicolon = boundary.indexOf(';');
    if (semicolon >= 0)
        boundary.truncate(semicolon);
    boundary = boundary.trimmed();
    if (boundary.size() >= 2 && boundary.startsWith('"') && boundary.endsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    return boundary;
}

struct PartHeaders {
    QByteArray disposition;
    QByteArray contentType;
};

PartHeaders readPartHeaders(QByteArrayView block)
{
    PartHeaders headers;
    // Split on '\n' only; trimming drops the '\r'. Lines without a colon are skipped, and a later
    // header of the same name replaces an earlier one.
    for (const QByteArray &line : block.toByteArray().split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-disposition")
            headers.disposition = value;
        else if (name == "content-type")
            headers.contentType = value;
    }
    return headers;
}

} // namespace

namespace CloudRequestParse {

QStringList pathSegments(const QByteArray &encodedPath, bool *valid)
{
    QStringList segments;
    for (const QByteArray &part : encodedPath.split('/')) {
        // Empty parts are dropped, so leading, trailing and doubled slashes vanish; each part is
        // decoded after the split, so %2F stays inside its segment.
        if (!part.isEmpty())
            segments.append(utf8(QByteArray::fromPercentEncoding(part), valid));
    }
    return segments;
}

QHash<QString, QString> urlEncodedForm(const QByteArray &body, bool *valid)
{
    QHash<QString, QString> fields;
    for (const QByteArray &pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype equals = pair.indexOf('=');
        // A pair without '=' is a name with an empty value.
        const QString name = decodeFormValue(equals < 0 ? pair : pair.left(equals), valid);
        const QString value = equals < 0 ? QString() : decodeFormValue(pair.mid(equals + 1), valid);
        if (!fields.contains(name))
            fields.insert(name, value);
    }
    return fields;
}

bool multipartForm(const QByteArray &contentType, const QByteArray &body,
                   QHash<QString, QString> &fields, QHash<QString, CloudFilePart> &files, bool *valid)
{
    const QByteArray boundary = boundaryOf(contentType);
    if (boundary.isEmpty())
        return false;
    const QByteArray delimiter = "--" + boundary;
    // Whatever precedes the first delimiter is ignored.
    qsizetype at = body.indexOf(delimiter);
    if (at < 0)
        return false;
    while (true) {
        at += delimiter.size();
        // Two dashes after a delimiter end the body; the result is true even when there were no
        // parts.
        if (body.mid(at, 2) == "--")
            return true;
        const qsizetype headersStart = body.indexOf("\r\n", at);
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", at);
        const qsizetype next = body.indexOf("\r\n" + delimiter, at);
        // A part needs its blank line before the next CRLF-led delimiter, and a body without a
        // closing delimiter ends here; false still leaves earlier parts in fields and files.
        if (headersStart < 0 || headersEnd < 0 || next < 0 || headersEnd > next)
            return false;
        const PartHeaders headers =
            readPartHeaders(QByteArrayView(body).sliced(headersStart, headersEnd - headersStart));
        // Data runs from after the blank line to the CRLF before the next delimiter; that CRLF
        // belongs to the delimiter, not to the data.
        const QByteArray data = body.mid(headersEnd + 4, next - headersEnd - 4);
        const QString name = utf8(headerParameter(headers.disposition, "name"), valid);
        // A part with filename= is a file; files of the same name replace one another, unlike
        // fields, where the first one stays.
        if (headers.disposition.contains("filename=")) {
            files.insert(name, {utf8(headerParameter(headers.disposition, "filename"), valid),
                                headers.contentType, data});
        } else if (!fields.contains(name)) {
            fields.insert(name, utf8(data, valid));
        }
        // next points at the CRLF, so +2 lands on the delimiter, which the top of the loop steps
        // over.
        at = next + 2;
    }
}

} // namespace CloudRequestParse
