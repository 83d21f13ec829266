#pragma once
// Follows the requests of one HTTP connection byte by byte, only as far as
// their sizes: where a header block ends, how long the body is. It decides
// whether a request may be read on before the HTTP server buffers it.

#include <QByteArray>
#include <QByteArrayView>

class HttpRequestScanner
{
public:
    enum class Verdict {
        Fine,
        BadRequest,       // 400: a length that is not a number, or two lengths
        LengthRequired,   // 411: a body without Content-Length (chunked)
        BodyTooLarge,     // 413
        HeaderTooLarge,   // 431
    };

    HttpRequestScanner(qsizetype maxHeaderBytes, qsizetype maxBodyBytes);

    // The next bytes of the connection. Once not Fine, the connection is done.
    Verdict feed(QByteArrayView bytes);
    // A request has begun and not all of it arrived.
    bool inRequest() const { return m_stage != Stage::Between; }

private:
    enum class Stage { Between, Header, Body };
    Verdict headerComplete();

    qsizetype m_maxHeader;
    qsizetype m_maxBody;
    Stage m_stage = Stage::Between;
    QByteArray m_header;
    qint64 m_bodyLeft = 0;
};
