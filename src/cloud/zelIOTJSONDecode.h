#pragma once
// Pure decoders of the cloud server's replies: body bytes in, record out.
// Members are taken by position, never by key: the first string member is
// `status`, the second `info`; an object member (single records) or an array
// member (list records) fills `data`, whose values again go by position.
// A refusal (`status` "0") yields no data. Each decoder returns false when
// the body is not a JSON object; the record then keeps `status` "0".

#include "untCloudRecords.h"

#include <QByteArray>

bool DecodeReply(const QByteArray &body, TJSInfoReturn &out);
bool DecodeReply(const QByteArray &body, TUserRead &out);
bool DecodeReply(const QByteArray &body, TDevActive &out);
bool DecodeReply(const QByteArray &body, TCloudDevs &out);
bool DecodeReply(const QByteArray &body, TNewsList &out);
bool DecodeReply(const QByteArray &body, TProductsList &out);
bool DecodeReply(const QByteArray &body, TFeedBackList &out);
