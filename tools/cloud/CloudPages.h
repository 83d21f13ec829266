#pragma once
// What a browser opens from the client: the "About us" and "Users guide"
// pages, a page per news entry and product, and the pictures of img fields.

#include "CloudReply.h"
#include "CloudRequest.h"
#include "CloudStore.h"

#include <optional>

namespace CloudPages {

inline constexpr QStringView AboutPath = u"/index.php/Page/detail/item/about";
inline constexpr QStringView GuidePath = u"/index.php/Page/detail/item/guide";
QString newsPath(qint64 id);
QString productPath(qint64 id);
QString picturePath(const QString &name);

// Null optional: not a page of this server.
std::optional<CloudResponse> handle(const CloudRequest &request, const CloudStore &store);

} // namespace CloudPages
