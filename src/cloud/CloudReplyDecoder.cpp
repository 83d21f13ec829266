/*
 * Decodes reply bodies into records. The body is parsed without exceptions into ordered_json,
 * which keeps the members in the order the server wrote them. A string member at position 0
 * becomes the status and one at position 1 the info. An object or array member fills `data`,
 * mapping its string values to fields by position through fieldsOf. A record whose status is "0"
 * ends up with empty data.
 */
#include "CloudReplyDecoder.h"

#include <nlohmann/json.hpp>

#include <array>

namespace {

using Json = nlohmann::ordered_json;

// get_ref throws unless the value is a string; every caller checks is_string first.
QString text(const Json &value)
{
    const std::string &s = value.get_ref<const std::string &>();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The array order is the order of the JSON values: the Nth value fills the Nth field, so
// reordering this list shifts every later field.
std::array<QString *, 22> fieldsOf(UserProfile &d)
{
    return {&d.id,          &d.account,     &d.nickname,   &d.password,  &d.bindAccount,
            &d.lastLoginTime, &d.lastLoginIP, &d.loginCount, &d.verify, &d.email,
            &d.name,        &d.phone,         &d.address,    &d.remark,    &d.createTime,
            &d.updateTime, &d.status,      &d.typeId,    &d.adminInfo, &d.newsCount,
            &d.newsTime,    &d.feedbackCount};
}

std::array<QString *, 11> fieldsOf(ActivatedDevice &d)
{
    return {&d.id, &d.mac, &d.name, &d.password, &d.func, &d.type, &d.hardwareVersion, &d.firmwareVersion,
            &d.status, &d.userId, &d.createTime};
}

std::array<QString *, 12> fieldsOf(AccountDevice &d)
{
    return {&d.id, &d.mac, &d.name, &d.password, &d.func, &d.type, &d.hardwareVersion, &d.firmwareVersion,
            &d.picture, &d.status, &d.userId, &d.createTime};
}

std::array<QString *, 6> fieldsOf(NewsItem &d)
{
    return {&d.id, &d.picture, &d.status, &d.title, &d.createTime, &d.webUrl};
}

std::array<QString *, 7> fieldsOf(ProductItem &d)
{
    return {&d.id, &d.serialNumber, &d.name, &d.picture, &d.createTime, &d.pictureTime, &d.webUrl};
}

std::array<QString *, 9> fieldsOf(FeedbackItem &d)
{
    return {&d.id, &d.userId, &d.msg, &d.contact, &d.system, &d.type, &d.createTime,
            &d.readTime, &d.status};
}

// Values of an object by position; a value of another kind than string
// keeps its position empty, positions past the last field are ignored.
template <typename TData>
TData dataFrom(const Json &value)
{
    // For example, {"a":"1","b":2,"c":"x"} read as a ProductItem gives id "1", an empty
    // serialNumber, and name "x"; the keys are never read.
    TData data;
    if (!value.is_object())
        return data;
    const auto fields = fieldsOf(data);
    std::size_t pos = 0;
    for (auto it = value.begin(); it != value.end() && pos < fields.size(); ++it, ++pos) {
        if (it->is_string())
            *fields[pos] = text(*it);
    }
    return data;
}

// Records whose data is a QString take nothing from a data member.
void fillData(const Json &, QString &) {}

template <typename TData>
void fillData(const Json &value, TData &data)
{
    data = dataFrom<TData>(value);
}

template <typename TData>
void fillData(const Json &value, QList<TData> &list)
{
    // Every element is appended, even one that is not an object, which becomes a default item, so
    // the positions match the JSON array.
    list.clear();
    list.reserve(qsizetype(value.size()));
    for (const Json &element : value)
        list.append(dataFrom<TData>(element));
}

template <typename TData>
constexpr bool carriesData(const TData *) { return true; }
// The non-template overload is chosen for QString data, so those records never stop early and
// never fill data.
constexpr bool carriesData(const QString *) { return false; }

template <typename TData>
bool isDataMember(const Json &value, const TData *)
{
    return value.is_object();
}
template <typename TData>
bool isDataMember(const Json &value, const QList<TData> *)
{
    return value.is_array();
}
bool isDataMember(const Json &, const QString *) { return false; }

template <typename TRecord>
bool decode(const QByteArray &body, TRecord &out)
{
    out = TRecord();
    // Invalid JSON yields a discarded value, which is not an object, so the function returns false
    // rather than throwing.
    const Json doc = Json::parse(body.cbegin(), body.cend(), nullptr, false);
    if (!doc.is_object())
        return false;
    const bool hasData = carriesData(&out.data);
    // `pos` counts every member, not just strings, so a status must be the very first member and
    // the info the second.
    int pos = 0;
    for (const Json &member : doc) {
        if (member.is_string()) {
            if (pos == 0)
                out.status = text(member);
            else if (pos == 1)
                out.info = text(member);
        } else if (isDataMember(member, &out.data)) {
            // A data member may appear at any position; a later one replaces an earlier one.
            fillData(member, out.data);
        }
        // For example, {"status":"0","info":"3,text","data":[…]} stops after "info", so the data
        // is never parsed.
        if (hasData && pos == 1 && out.status == QLatin1String("0"))
            break;
        ++pos;
    }
    // A refusal yields no data, whatever came before its status.
    if (out.status == QLatin1String("0"))
        out.data = decltype(out.data)();
    // Any JSON object counts as read, even one with no status member.
    return true;
}

} // namespace

namespace Cloud {

// One overload per record type, all sharing the same template.
bool decodeReply(const QByteArray &body, StatusReply &out) { return decode(body, out); }
bool decodeReply(const QByteArray &body, LoginReply &out) { return decode(body, out); }
bool decodeReply(const QByteArray &body, ActivationReply &out) { return decode(body, out); }
bool decodeReply(const QByteArray &body, DeviceListReply &out) { return decode(body, out); }
bool decodeReply(const QByteArray &body, NewsListReply &out) { return decode(body, out); }
bool decodeReply(const QByteArray &body, ProductListReply &out) { return decode(body, out); }
bool decodeReply(const QByteArray &body, FeedbackListReply &out) { return decode(body, out); }

} // namespace Cloud
