/*
 * Decodes the cloud server's JSON replies into the record types, purely by member position. Each
 * fieldsOf lists a data record's fields in reply order, and dataFrom fills them from an object's
 * values. fillData chooses between a single record, a list of records and no data. decode walks
 * the top-level members to find status, info and data, and the DecodeReply overloads only forward
 * to it.
 */
#include "zelIOTJSONDecode.h"

#include <nlohmann/json.hpp>

#include <array>

namespace {

using Json = nlohmann::ordered_json;

// Callers pass only string values; get_ref on any other kind of value would throw.
QString text(const Json &value)
{
    const std::string &s = value.get_ref<const std::string &>();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The order of these pointers must match the member order of the reply, because the values are
// assigned to them one by one.
std::array<QString *, 22> fieldsOf(TUserReadData &d)
{
    return {&d.id,          &d.account,     &d.nickname,   &d.password,  &d.bind_account,
            &d.last_login_time, &d.last_login_ip, &d.login_count, &d.verify, &d.email,
            &d.name,        &d.tel,         &d.address,    &d.remark,    &d.create_time,
            &d.update_time, &d.status,      &d.type_id,    &d.admininfo, &d.newscount,
            &d.newstime,    &d.feedbackcount};
}

std::array<QString *, 11> fieldsOf(TDevActiveData &d)
{
    return {&d.id, &d.mac, &d.name, &d.pass, &d.func, &d._type, &d.hardver, &d.softver,
            &d.status, &d.uid, &d.create_time};
}

std::array<QString *, 12> fieldsOf(TDevInfoData &d)
{
    return {&d.id, &d.mac, &d.name, &d.pass, &d.func, &d._type, &d.hardver, &d.softver,
            &d.img, &d.status, &d.uid, &d.create_time};
}

std::array<QString *, 6> fieldsOf(TNewsListData &d)
{
    return {&d.id, &d.img, &d.status, &d.title, &d.create_time, &d.weburl};
}

std::array<QString *, 7> fieldsOf(TProduct &d)
{
    return {&d.id, &d.sn, &d.name, &d.img, &d.create_time, &d.imgtime, &d.weburl};
}

std::array<QString *, 9> fieldsOf(TFeedBackData &d)
{
    return {&d.id, &d.uid, &d.msg, &d.contact, &d.System, &d._type, &d.create_time,
            &d.read_time, &d.status};
}

// Values of an object by position; a value of another kind than string
// keeps its position empty, positions past the last field are ignored.
template <typename TData>
TData dataFrom(const Json &value)
{
    TData data;
    if (!value.is_object())
        return data;
    const auto fields = fieldsOf(data);
    std::size_t pos = 0;
    // ordered_json keeps members in the order of the text, which is what gives positions a
    // meaning. For example, {"a":"1","b":2,"c":"x"} read into a news entry gives id "1", an empty
    // img and status "x".
    for (auto it = value.begin(); it != value.end() && pos < fields.size(); ++it, ++pos) {
        if (it->is_string())
            *fields[pos] = text(*it);
    }
    return data;
}

// Records whose data is a QString carry none. This overload does nothing, and isDataMember refuses
// every member for such records anyway.
void fillData(const Json &, QString &) {}

template <typename TData>
void fillData(const Json &value, TData &data)
{
    data = dataFrom<TData>(value);
}

template <typename TData>
void fillData(const Json &value, QList<TData> &list)
{
    list.clear();
    // Every element becomes an entry, even one that is not an object; such an entry stays empty.
    list.reserve(qsizetype(value.size()));
    for (const Json &element : value)
        list.append(dataFrom<TData>(element));
}

template <typename TData>
constexpr bool carriesData(const TData *) { return true; }
// For QString the non-template overload is chosen over the template, which marks the records that
// carry no data.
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
    // Without exceptions, bad input gives a discarded value, which is not an object. The record
    // then stays reset with status "0".
    const Json doc = Json::parse(body.cbegin(), body.cend(), nullptr, false);
    if (!doc.is_object())
        return false;
    const bool hasData = carriesData(&out.data);
    // pos counts every member, not only strings, so status must be the very first member and info
    // the second. If a number comes first, status stays "0".
    int pos = 0;
    for (const Json &member : doc) {
        if (member.is_string()) {
            if (pos == 0)
                out.status = text(member);
            else if (pos == 1)
                out.info = text(member);
        } else if (isDataMember(member, &out.data)) {
            fillData(member, out.data);
        }
        // After a refusal's info the loop stops, so any data that follows is never read. Records
        // without data read on past this point.
        if (hasData && pos == 1 && out.status == QLatin1String("0"))
            break;
        ++pos;
    }
    // A refusal yields no data, whatever came before its status.
    if (out.status == QLatin1String("0"))
        out.data = decltype(out.data)();
    return true;
}

} // namespace

bool DecodeReply(const QByteArray &body, TJSInfoReturn &out) { return decode(body, out); }
bool DecodeReply(const QByteArray &body, TUserRead &out) { return decode(body, out); }
bool DecodeReply(const QByteArray &body, TDevActive &out) { return decode(body, out); }
bool DecodeReply(const QByteArray &body, TCloudDevs &out) { return decode(body, out); }
bool DecodeReply(const QByteArray &body, TNewsList &out) { return decode(body, out); }
bool DecodeReply(const QByteArray &body, TProductsList &out) { return decode(body, out); }
bool DecodeReply(const QByteArray &body, TFeedBackList &out) { return decode(body, out); }
