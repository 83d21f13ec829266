#pragma once
// Pure decoders of the cloud server's replies: body bytes in, record out.
// Members are taken by position, never by key: the first string member is
// `status`, the second `info`; an object member (single records) or an array
// member (list records) fills `data`, whose values again go by position.
// A refusal (`status` "0") yields no data. Each decoder returns false when
// the body is not a JSON object; the record then keeps `status` "0".

#include "CloudRecords.h"

#include <QByteArray>

namespace Cloud {

bool decodeReply(const QByteArray &body, StatusReply &out);
bool decodeReply(const QByteArray &body, LoginReply &out);
bool decodeReply(const QByteArray &body, ActivationReply &out);
bool decodeReply(const QByteArray &body, DeviceListReply &out);
bool decodeReply(const QByteArray &body, NewsListReply &out);
bool decodeReply(const QByteArray &body, ProductListReply &out);
bool decodeReply(const QByteArray &body, FeedbackListReply &out);

} // namespace Cloud
