/*
 * Tracks one connection through three stages: skipping blanks between requests, collecting a
 * header block up to an empty line, and counting down the body length. Bytes may arrive split
 * anywhere, since the stage carries over between feed() calls. headerComplete() turns the
 * collected header into a body size and the next stage.
 */
#include "HttpRequestScanner.h"

#include <QList>

namespace {

bool isBlank(char c)
{
    return c == '\r' || c == '\n' || c == ' ' || c == '\t' || c == '\v';
}

} // namespace

HttpRequestScanner::HttpRequestScanner(qsizetype maxHeaderBytes, qsizetype maxBodyBytes)
    : m_maxHeader(maxHeaderBytes)
    , m_maxBody(maxBodyBytes)
{
}

HttpRequestScanner::Verdict HttpRequestScanner::feed(QByteArrayView bytes)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        switch (m_stage) {
        case Stage::Between:
            // Line ends left over from the previous request are skipped, as the server does.
            if (!isBlank(bytes[at]))
                m_stage = Stage::Header;
            else
                ++at;
            break;
        case Stage::Header: {
            const char c = bytes[at++];
            m_header.append(c);
            // The limit counts from the first header byte through the final line end.
            if (m_header.size() > m_maxHeader)
                return Verdict::HeaderTooLarge;
            if (c == '\n' && (m_header.endsWith("\n\r\n") || m_header.endsWith("\n\n"))) {
                const Verdict verdict = headerComplete();
                if (verdict != Verdict::Fine)
                    return verdict;
            }
            break;
        }
        case Stage::Body: {
            const qint64 taken = qMin<qint64>(m_bodyLeft, bytes.size() - at);
            m_bodyLeft -= taken;
            at += taken;
            if (m_bodyLeft == 0)
                m_stage = Stage::Between;
            break;
        }
        }
    }
    return Verdict::Fine;
}

HttpRequestScanner::Verdict HttpRequestScanner::headerComplete()
{
    QByteArray length;
    int lengths = 0;
    bool chunked = false;
    for (const QByteArray &line : m_header.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        if (name == "content-length") {
            ++lengths;
            length = line.mid(colon + 1).trimmed();
        } else if (name == "transfer-encoding") {
            // Any Transfer-Encoding value counts, whatever it says.
            chunked = true;
        }
    }
    m_header.clear();
    if (chunked)
        return Verdict::LengthRequired;
    // No Content-Length means no body. "Content-Length: 12" gives size 12 and the Body stage. An
    // unparsable value, a negative one, or two such headers (even equal ones) give BadRequest.
    bool ok = lengths == 0;
    const qint64 size = lengths == 0 ? 0 : length.toLongLong(&ok);
    if (!ok || lengths > 1 || size < 0)
        return Verdict::BadRequest;
    if (size > m_maxBody)
        return Verdict::BodyTooLarge;
    m_bodyLeft = size;
    m_stage = size > 0 ? Stage::Body : Stage::Between;
    return Verdict::Fine;
}
