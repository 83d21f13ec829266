/*
 * Turns a string into a URL and opens it with an installed opener, or with QDesktopServices when
 * none is set. An existing path becomes a file URL; anything else goes through
 * QUrl::fromUserInput. It also builds UI fonts, registers font substitutions and, on glibc, trims
 * the heap.
 */
#include "Platform.h"

#include <QDesktopServices>
#include <QFileInfo>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

std::function<bool(const QUrl &)> &urlOpener()
{
    // A function-local static that starts empty, so openUrl uses the desktop until setUrlOpener
    // installs a function.
    static std::function<bool(const QUrl &)> opener;
    return opener;
}

} // namespace

namespace Platform {

QUrl urlForOpen(const QString &urlOrFile)
{
    const QString text = urlOrFile.trimmed();
    if (text.isEmpty())
        return {};
    const QFileInfo file(text);
    // Existing paths are checked first, so a relative file name present on disk opens as a file
    // rather than being read as a host name.
    if (file.exists())
        return QUrl::fromLocalFile(file.absoluteFilePath());
    // QUrl keeps schemes in lower case, so "Http://" works like "http://".
    return QUrl::fromUserInput(text);
}

bool openUrl(const QString &urlOrFile)
{
    const QUrl url = Platform::urlForOpen(urlOrFile);
    // Blank input gives an invalid URL, so openUrl returns false without calling any opener.
    if (!url.isValid())
        return false;
    if (urlOpener())
        return urlOpener()(url);
    return QDesktopServices::openUrl(url);
}

void setUrlOpener(std::function<bool(const QUrl &)> opener)
{
    urlOpener() = std::move(opener);
}

QFont uiFont(int pixelSize, bool bold)
{
    QFont font(Platform::UiFontFamily);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

void installFontSubstitutions()
{
    const QString chineseUiFont = QStringLiteral("WenQuanYi Micro Hei");
    QFont::insertSubstitution(Platform::UiFontFamily, chineseUiFont);
    QFont::insertSubstitution(QStringLiteral("Microsoft YaHei"), chineseUiFont);
}

void returnFreedMemory()
{
#ifdef __GLIBC__
    // The argument 0 keeps no extra free space at the top of the heap.
    malloc_trim(0);
#endif
}

} // namespace Platform
