/*
 * Writes the API's JSON by hand so the member order is fixed: head() writes status and info, the
 * CloudReply builders add data as one record or an array of records, and every string goes through
 * appendString. The CloudResponse factories fill the HTTP status, content type, body and headers
 * for JSON, HTML, raw bytes, 404 and 302 answers.
 */
#include "CloudReply.h"

namespace {

void appendEscape(QByteArray &out, char16_t unit)
{
    static constexpr char Hex[] = "0123456789abcdef";
    const char escape[] = {'\\', 'u', Hex[unit >> 12], Hex[(unit >> 8) & 0xf], Hex[(unit >> 4) & 0xf], Hex[unit & 0xf]};
    out.append(escape, sizeof escape);
}

// `text` as a JSON string, written straight into the reply. Non-ASCII text
// leaves as \u escapes (UTF-16 units, so a character beyond the BMP as its
// surrogate pair), which every JSON reader takes intact; a surrogate without
// its other half as "?", as a conversion to UTF-8 writes it.
void appendString(QByteArray &out, QStringView text)
{
    out.append('"');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        // The seven characters with short JSON escapes; other control characters are handled
        // below.
        switch (unit) {
        case u'"': out.append("\\\"", 2); continue;
        case u'\\': out.append("\\\\", 2); continue;
        case u'\b': out.append("\\b", 2); continue;
        case u'\t': out.append("\\t", 2); continue;
        case u'\n': out.append("\\n", 2); continue;
        case u'\f': out.append("\\f", 2); continue;
        case u'\r': out.append("\\r", 2); continue;
        default: break;
        }
        if (unit >= 0x20 && unit < 0x7f) {
            out.append(char(unit));
        } else if (!QChar::isSurrogate(unit)) {
            appendEscape(out, unit);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            appendEscape(out, unit);
            appendEscape(out, text[++i].unicode());
        } else {
            out.append('?');
        }
    }
    out.append('"');
}

void appendRecord(QByteArray &out, const CloudRecord &record)
{
    out.append('{');
    for (const auto &[name, value] : record) {
        // A comma goes before every member but the first, told apart by the '{' just written, so
        // out.back() always has a byte to read.
        if (out.back() != '{')
            out.append(',');
        appendString(out, name);
        out.append(':');
        appendString(out, value);
    }
    out.append('}');
}

// {"status":status,"info":info and, when there is data, ,"data":... to follow.
QByteArray head(const char *status, const QString &info, qsizetype dataBytes = 0)
{
    QByteArray reply;
    // Only a guess: info counts UTF-16 units and escapes take more bytes, so the array may still
    // grow past it.
    reply.reserve(32 + info.size() + dataBytes);
    reply.append("{\"status\":\"").append(status).append("\",\"info\":");
    appendString(reply, info);
    return reply;
}

// Room for a record's text in most replies; the buffer grows when it is more.
qsizetype guessBytes(const CloudRecord &record)
{
    qsizetype bytes = 2;
    for (const auto &[name, value] : record)
        bytes += name.size() + value.size() + 6;
    return bytes;
}

} // namespace

// Keeps the default status 200 and the JSON content type.
CloudResponse CloudResponse::json(const QByteArray &body)
{
    CloudResponse response;
    response.body = body;
    return response;
}

CloudResponse CloudResponse::html(const QString &page)
{
    return bytes(page.toUtf8(), "text/html; charset=utf-8");
}

CloudResponse CloudResponse::bytes(const QByteArray &data, const QByteArray &type)
{
    CloudResponse response;
    response.contentType = type;
    response.body = data;
    return response;
}

CloudResponse CloudResponse::notFound()
{
    CloudResponse response = html(QStringLiteral("<html><body><h1>Not found</h1></body></html>"));
    response.httpStatus = 404;
    return response;
}

CloudResponse CloudResponse::redirect(const QByteArray &location)
{
    // Empty body; the target is carried only by the Location header.
    CloudResponse response = bytes({}, "text/plain");
    response.httpStatus = 302;
    response.headers.append({"Location", location});
    return response;
}

namespace CloudReply {

QByteArray ok(const QString &info)
{
    // ok and refuse differ only in the status value, "1" against "0".
    return head("1", info).append('}');
}

QByteArray refuse(const QString &info)
{
    return head("0", info).append('}');
}

QByteArray withRecord(const QString &info, const CloudRecord &record)
{
    QByteArray reply = head("1", info, guessBytes(record));
    reply.append(",\"data\":");
    appendRecord(reply, record);
    return reply.append('}');
}

QByteArray withList(const QString &info, const QList<CloudRecord> &records)
{
    // Sized from the first record times the count, assuming records of similar size; an empty list
    // reserves nothing and writes "data":[].
    QByteArray reply = head("1", info, records.isEmpty() ? 0 : records.size() * guessBytes(records.first()));
    reply.append(",\"data\":[");
    for (const CloudRecord &record : records) {
        if (reply.back() != '[')
            reply.append(',');
        appendRecord(reply, record);
    }
    return reply.append("]}");
}

} // namespace CloudReply
