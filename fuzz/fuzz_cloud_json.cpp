// Cloud server replies (or whatever answers in its place). Properties: any
// body decodes without harm, and a body that is not a JSON object leaves the
// record as a refusal; replies built from a small model of members (strings,
// numbers, objects, arrays, in any order) decode by position exactly as the
// model says: the first member's string is status, the second's info, an
// object or array member is data, values by position, a non-string value
// keeps its field empty, and a refusal carries no data.
#include "CloudReplyDecoder.h"
#include "FuzzCheck.h"

#include <nlohmann/json.hpp>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

using Json = nlohmann::ordered_json;

// A string the server could send: the fuzzer's bytes made valid UTF-8.
std::string text(FuzzedDataProvider &provider)
{
    const std::string bytes = provider.ConsumeRandomLengthString(40);
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).toStdString();
}

QString qtext(const Json &value)
{
    const std::string &s = value.get_ref<const std::string &>();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

Json scalar(FuzzedDataProvider &provider)
{
    switch (provider.ConsumeIntegralInRange(0, 3)) {
    case 0: return provider.ConsumeIntegral<int>();
    case 1: return nullptr;
    case 2: return provider.ConsumeBool();
    default: return text(provider);
    }
}

Json object(FuzzedDataProvider &provider)
{
    Json o = Json::object();
    const int n = provider.ConsumeIntegralInRange(0, 14);
    for (int i = 0; i < n; ++i)
        o["v" + std::to_string(i)] = provider.ConsumeIntegralInRange(0, 3) ? Json(text(provider)) : scalar(provider);
    return o;
}

Json member(FuzzedDataProvider &provider)
{
    switch (provider.ConsumeIntegralInRange(0, 5)) {
    case 0: return scalar(provider);
    case 1: return object(provider);
    case 2: {
        Json a = Json::array();
        const int n = provider.ConsumeIntegralInRange(0, 4);
        for (int i = 0; i < n; ++i)
            a.push_back(provider.ConsumeIntegralInRange(0, 4) ? object(provider) : scalar(provider));
        return a;
    }
    case 3: return std::string(provider.ConsumeBool() ? "1" : "0");
    default: return text(provider);
    }
}

// The model: fields by position from an object of the reply.
QStringList fieldsFrom(const Json &value, int count)
{
    QStringList fields(count);
    if (!value.is_object())
        return fields;
    int pos = 0;
    for (const Json &v : value) {
        if (pos >= count)
            break;
        if (v.is_string())
            fields[pos] = qtext(v);
        ++pos;
    }
    return fields;
}

QStringList fieldsOf(const ActivatedDevice &d)
{
    return {d.id, d.mac, d.name, d.password, d.func, d.type, d.hardwareVersion, d.firmwareVersion, d.status, d.userId, d.createTime};
}

QStringList fieldsOf(const AccountDevice &d)
{
    return {d.id, d.mac, d.name, d.password, d.func, d.type, d.hardwareVersion, d.firmwareVersion, d.picture, d.status, d.userId, d.createTime};
}

struct Expected {
    QString status = QStringLiteral("0");
    QString info;
    const Json *object = nullptr;
    const Json *array = nullptr;
};

Expected model(const Json &reply)
{
    Expected e;
    int pos = 0;
    for (const Json &m : reply) {
        if (m.is_string() && pos < 2)
            (pos == 0 ? e.status : e.info) = qtext(m);
        else if (m.is_object())
            e.object = &m;
        else if (m.is_array())
            e.array = &m;
        if (pos == 1 && e.status == QLatin1String("0"))
            break;
        ++pos;
    }
    return e;
}

void checkModel(const Json &reply)
{
    const QByteArray body = QByteArray::fromStdString(reply.dump());
    const Expected e = model(reply);
    const bool refused = e.status == QLatin1String("0");

    ActivationReply one;
    FUZZ_CHECK(Cloud::decodeReply(body, one), "an object was not decoded");
    FUZZ_CHECK(one.status == e.status && one.info == e.info, "status or info");
    const QStringList oneFields = refused || !e.object ? QStringList(11) : fieldsFrom(*e.object, 11);
    FUZZ_CHECK(fieldsOf(one.data) == oneFields, "object data by position");

    DeviceListReply list;
    FUZZ_CHECK(Cloud::decodeReply(body, list), "an object was not decoded");
    FUZZ_CHECK(list.status == e.status && list.info == e.info, "status or info");
    const qsizetype count = refused || !e.array ? 0 : qsizetype(e.array->size());
    FUZZ_CHECK(list.data.size() == count, "array data count");
    for (qsizetype i = 0; i < count; ++i)
        FUZZ_CHECK(fieldsOf(list.data.at(i)) == fieldsFrom(e.array->at(std::size_t(i)), 12), "array element by position");

    StatusReply plain;
    FUZZ_CHECK(Cloud::decodeReply(body, plain), "an object was not decoded");
    const Expected p = [&] {
        Expected x;
        int pos = 0;
        for (const Json &m : reply) {
            if (m.is_string() && pos < 2)
                (pos == 0 ? x.status : x.info) = qtext(m);
            ++pos;
        }
        return x;
    }();
    FUZZ_CHECK(plain.status == p.status && plain.info == p.info && plain.data.isEmpty(), "reply without data");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray raw = inputBytes(data, size).toByteArray();
    DeviceListReply any;
    const bool isObject = Json::parse(raw.cbegin(), raw.cend(), nullptr, false).is_object();
    FUZZ_CHECK(Cloud::decodeReply(raw, any) == isObject, "decoded something that is not a JSON object");
    if (!isObject)
        FUZZ_CHECK(any == DeviceListReply(), "a body that is no object left data");

    FuzzedDataProvider provider(data, size);
    Json reply = Json::object();
    const int members = provider.ConsumeIntegralInRange(0, 5);
    for (int i = 0; i < members; ++i)
        reply["m" + std::to_string(i)] = member(provider);
    checkModel(reply);
    return 0;
}
