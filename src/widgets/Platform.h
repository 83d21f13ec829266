#pragma once
// Small platform services: opening a URL or file in the desktop shell and the
// font substitution for the design's Chinese UI font. (The original platform
// also cleared the ARP cache before opening a URL; Linux desktops offer no
// unprivileged equivalent, so that step does not exist here.)

#include <QFont>
#include <QString>
#include <QUrl>
#include <functional>

namespace Platform {

// Opens a web address (any letter case in the scheme, e.g. "Http://10.77.0.5")
// or a local file in the desktop shell; false when nothing could open it.
bool openUrl(const QString &urlOrFile);
// Tests route openUrl to `opener`, which says whether it opened the URL; an
// empty function restores the desktop.
void setUrlOpener(std::function<bool(const QUrl &)> opener);
// The URL openUrl hands to the opener ("" gives an invalid URL, not opened).
QUrl urlForOpen(const QString &urlOrFile);

// The design's UI font family.
inline const QString UiFontFamily = QStringLiteral("微软雅黑");
// The UI font at a pixel size.
QFont uiFont(int pixelSize, bool bold = false);

// UiFontFamily is drawn with WenQuanYi Micro Hei.
void installFontSubstitutions();

// Hands memory freed in the middle of the heap back to the system. After a
// burst of small allocations (a search of a thousand devices, their save)
// the allocator would otherwise keep the freed pages resident.
void returnFreedMemory();

} // namespace Platform
