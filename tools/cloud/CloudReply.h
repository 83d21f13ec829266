#pragma once
// What one HTTP request gets back, and the JSON bodies of the API: members in
// the order status, info, data, every value a string, data values in the
// order of their record.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

// One data record: field names and values in record order.
using CloudRecord = QList<QPair<QString, QString>>;

struct CloudResponse {
    int httpStatus = 200;
    QByteArray contentType = "application/json; charset=utf-8";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    // Set when the answer comes later (after a device was asked): the server
    // calls it once with where the answer goes, and sends nothing before.
    using Deliver = std::function<void(const CloudResponse &)>;
    std::function<void(Deliver)> later;

    static CloudResponse json(const QByteArray &body);
    static CloudResponse html(const QString &page);
    static CloudResponse bytes(const QByteArray &data, const QByteArray &type);
    static CloudResponse notFound();
    static CloudResponse redirect(const QByteArray &location);
};

namespace CloudReply {

// {"status":"1","info":info}
QByteArray ok(const QString &info);
// {"status":"0","info":info}
QByteArray refuse(const QString &info);
// {"status":"1","info":info,"data":{record}}
QByteArray withRecord(const QString &info, const CloudRecord &record);
// {"status":"1","info":info,"data":[{record},...]}
QByteArray withList(const QString &info, const QList<CloudRecord> &records);

} // namespace CloudReply
