#include "CloudReply.h"

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

Json recordObject(const CloudRecord &record)
{
    Json object = Json::object();
    for (const auto &[name, value] : record)
        object[name.toStdString()] = value.toStdString();
    return object;
}

Json head(const char *status, const QString &info)
{
    Json reply = Json::object();
    reply["status"] = status;
    reply["info"] = info.toStdString();
    return reply;
}

// Non-ASCII text leaves as \u escapes, which every JSON reader takes intact.
QByteArray serialize(const Json &reply)
{
    return QByteArray::fromStdString(reply.dump(-1, ' ', true));
}

} // namespace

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
    CloudResponse response = bytes({}, "text/plain");
    response.httpStatus = 302;
    response.headers.append({"Location", location});
    return response;
}

namespace CloudReply {

QByteArray ok(const QString &info)
{
    return serialize(head("1", info));
}

QByteArray refuse(const QString &info)
{
    return serialize(head("0", info));
}

QByteArray withRecord(const QString &info, const CloudRecord &record)
{
    Json reply = head("1", info);
    reply["data"] = recordObject(record);
    return serialize(reply);
}

QByteArray withList(const QString &info, const QList<CloudRecord> &records)
{
    Json reply = head("1", info);
    Json list = Json::array();
    for (const CloudRecord &record : records)
        list.push_back(recordObject(record));
    reply["data"] = std::move(list);
    return serialize(reply);
}

} // namespace CloudReply
