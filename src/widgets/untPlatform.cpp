/*
 * Opens a URL or a local file, either through an opener the program installs or else through the
 * desktop's handler. Also builds the UI font and registers substitute font families.
 */
#include "untPlatform.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace {

std::function<void(const QUrl &)> &urlOpener()
{
    // The opener is empty until SetUrlOpener is called, and OpenURL falls back to QDesktopServices
    // while it is empty.
    static std::function<void(const QUrl &)> opener;
    return opener;
}

} // namespace

QUrl UrlForOpen(const QString &urlOrFile)
{
    const QString text = urlOrFile.trimmed();
    if (text.isEmpty())
        return {};
    const QFileInfo file(text);
    // An existing path takes precedence over URL parsing; a relative path is made absolute against
    // the current directory.
    if (file.exists())
        return QUrl::fromLocalFile(file.absoluteFilePath());
    // QUrl keeps schemes in lower case, so "Http://" works like "http://".
    return QUrl::fromUserInput(text);
}

void OpenURL(const QString &urlOrFile)
{
    const QUrl url = UrlForOpen(urlOrFile);
    // Input that is empty or only whitespace gives an invalid QUrl, so nothing is opened.
    if (!url.isValid())
        return;
    if (urlOpener())
        urlOpener()(url);
    else
        QDesktopServices::openUrl(url);
}

void SetUrlOpener(std::function<void(const QUrl &)> opener)
{
    // Passing an empty function restores the desktop handler.
    urlOpener() = std::move(opener);
}

QFont UiFont(int pixelSize, bool bold)
{
    QFont font(UiFontFamily);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

void InstallFontSubstitutions()
{
    const QString chineseUiFont = QStringLiteral("WenQuanYi Micro Hei");
    // Substitutions apply when the requested family is not installed.
    QFont::insertSubstitution(UiFontFamily, chineseUiFont);
    QFont::insertSubstitution(QStringLiteral("Microsoft YaHei"), chineseUiFont);
}
