/*
 * Wraps one QNetworkAccessManager so tests can send GETs, form-encoded POSTs and multipart uploads
 * to a base URL and get a plain HttpResult back. Every request is built by request(), which
 * appends the path to the base and sets the redirect rules. The reply then goes to run(), which
 * keeps the event loop turning until the reply finishes. It copies out the status, error, body and
 * content type, then schedules the reply's deletion. startPost() hands back the reply without
 * waiting, so several posts can be in flight before run() is called on each.
 */
#pragma once
// An HTTP client for the cloud server tests, set up as the Tavorin client
// sets up its own: 1000 ms transfer time-out (unless told), at most 15 redirects.

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;
using FormFields = QList<std::pair<QByteArray, QByteArray>>;

struct HttpResult {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QByteArray contentType;
    qint64 elapsedMs = 0;

    // Parses without exceptions: a body that is not JSON gives a discarded value, so a caller's
    // is_object() check fails instead of throwing.
    Json json() const { return Json::parse(body.toStdString(), nullptr, false); }
};

inline QByteArray md5Hex(const QByteArray &text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

// The member names of a JSON object, in order.
inline QStringList keysOf(const Json &object)
{
    QStringList keys;
    if (object.is_object()) {
        for (const auto &item : object.items())
            keys.append(QString::fromStdString(item.key()));
    }
    return keys;
}

inline QString str(const Json &value)
{
    // Any value that is not a string, numbers and null included, gives an empty QString, so
    // comparing a numeric status with u"1" fails.
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

class CloudTestClient
{
public:
    explicit CloudTestClient(const QString &baseUrl, int transferTimeoutMs = 1000)
        : m_base(baseUrl)
    {
        // A transfer that makes no progress for this long is aborted with a timeout error. With
        // the default of 1000 ms, that comes well inside run()'s 10 s wait.
        m_nam.setTransferTimeout(transferTimeoutMs);
    }

    // `path` is sent as written (already percent-encoded where needed).
    HttpResult get(const QString &path) { return run(m_nam.get(request(path))); }

    HttpResult post(const QString &path, const FormFields &fields) { return run(startPost(path, fields)); }

    // A post under way, for requests sent at once; run() waits for it.
    QNetworkReply *startPost(const QString &path, const FormFields &fields)
    {
        QNetworkRequest r = request(path);
        r.setHeader(QNetworkRequest::ContentTypeHeader,
                    QByteArray("application/x-www-form-urlencoded"));
        QByteArray body;
        for (const auto &[name, value] : fields) {
            if (!body.isEmpty())
                body += '&';
            // Form-urlencodes each value: a space is kept out of percent-encoding and then turned
            // into '+', so "a b&c" becomes "a+b%26c". Names are sent as given, unencoded.
            body += name + '=' + value.toPercentEncoding(" ").replace(' ', '+');
        }
        return m_nam.post(r, body);
    }

    HttpResult upload(const QString &path, const FormFields &fields, const QByteArray &file,
                      const QByteArray &fileType)
    {
        auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const auto &[name, value] : fields) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           "form-data; name=\"" + name + "\"");
            part.setBody(value);
            multi->append(part);
        }
        QHttpPart filePart;
        filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QByteArray("form-data; name=\"img\"; filename=\"Upload.jpg\""));
        filePart.setHeader(QNetworkRequest::ContentTypeHeader, fileType);
        filePart.setBody(file);
        multi->append(filePart);
        QNetworkReply *reply = m_nam.post(request(path), multi);
        // The multipart body must outlive the upload; parenting it to the reply ties its deletion
        // to the reply's, which run() schedules.
        multi->setParent(reply);
        return run(reply);
    }

    static HttpResult run(QNetworkReply *reply)
    {
        QElapsedTimer clock;
        clock.start();
        HttpResult result;
        // qWaitFor runs the event loop so the reply can progress. After 10 s it only warns and
        // goes on to read whatever the unfinished reply holds.
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000))
            qWarning("no reply within 10 s");
        result.elapsedMs = clock.elapsed();
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.error = reply->error();
        // The body is read only while the reply is still open for reading.
        if (reply->isOpen())
            result.body = reply->readAll();
        result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        reply->deleteLater();
        return result;
    }

private:
    QNetworkRequest request(const QString &path) const
    {
        // StrictMode makes QUrl reject malformed input instead of correcting it, so the path
        // reaches the server as written or not at all.
        QNetworkRequest r(QUrl(m_base + path, QUrl::StrictMode));
        r.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
        r.setMaximumRedirectsAllowed(15);
        return r;
    }

    QString m_base;
    QNetworkAccessManager m_nam;
};
