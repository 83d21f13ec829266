/*
 * Builds the browser pages and picture replies of this server. handle() rebuilds a path from the
 * request's segments and checks it against the fixed About and Guide paths, then the shapes
 * /img/NAME and /index.php/KIND/detail/id/N, looking news, products and pictures up in the store.
 * Anything else, including an id that does not parse or names no entry, gives an empty optional so
 * the caller can answer another way. The path builders write the same shapes handle() accepts.
 */
#include "CloudPages.h"

namespace {

// The title is escaped and fills both <title> and <h1> (both are %1), while body goes in as it is,
// so callers escape what they put into it.
QString page(const QString &title, const QString &body)
{
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>"
                          "<style>body{font-family:sans-serif;max-width:42em;margin:2em auto;"
                          "padding:0 1em;line-height:1.5}</style></head>\n<body><h1>%1</h1>\n%2"
                          "\n</body></html>\n")
        .arg(title.toHtmlEscaped(), body);
}

CloudResponse aboutPage()
{
    return CloudResponse::html(page(
        QStringLiteral("About us"),
        QStringLiteral("<p>This server is <b>tavorin-cloud</b>: it keeps the cloud accounts of "
                       "Tavorin users, their activated IO controllers, news, products and "
                       "feedback, and relays remote connections to the controllers.</p>"
                       "<p>Anyone can run it for their own devices; the Tavorin client "
                       "reaches it through the <code>CloudURL</code> setting.</p>")));
}

CloudResponse guidePage()
{
    return CloudResponse::html(page(
        QStringLiteral("Users guide"),
        QStringLiteral(
            "<ol><li>Register an account on the User page and log in.</li>"
            "<li>Select a device on the Device page, open its settings and press "
            "<i>Activation</i> to add it to the account.</li>"
            "<li><i>Manage cloud devices</i> renames, removes and sets a picture for the "
            "account's devices.</li>"
            "<li><i>Synchronized to local</i> puts the account's devices into the device list; "
            "they are reached through the relay when they are not on the LAN.</li>"
            "<li>The Message page shows products and news; feedback is sent from the User "
            "page or, without an account, from the More page.</li></ol>")));
}

// An index past the end gives an empty string, which fails toLongLong, so the result is then empty
// as well.
std::optional<qint64> idAt(const QStringList &segments, int index)
{
    bool ok = false;
    const qint64 id = segments.value(index).toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// Linear search over all news; the page shows only the entry's title and its id.
std::optional<CloudResponse> newsPage(const CloudStore &store, qint64 id)
{
    for (const CloudNews &n : store.news()) {
        if (n.id == id)
            return CloudResponse::html(page(n.title, QStringLiteral("<p>News entry %1.</p>").arg(id)));
    }
    return std::nullopt;
}

std::optional<CloudResponse> productPage(const CloudStore &store, qint64 id)
{
    for (const CloudProduct &p : store.products()) {
        if (p.id == id) {
            return CloudResponse::html(page(
                p.name, QStringLiteral("<p>Serial number: %1</p>").arg(p.sn.toHtmlEscaped())));
        }
    }
    return std::nullopt;
}

// Every picture is labelled image/jpeg, whatever its bytes are.
std::optional<CloudResponse> picture(const CloudStore &store, const QString &name)
{
    const auto data = store.picture(name);
    if (!data)
        return std::nullopt;
    return CloudResponse::bytes(*data, "image/jpeg");
}

} // namespace

namespace CloudPages {

// The shape handle() matches: newsPath(7) is /index.php/News/detail/id/7.
QString newsPath(qint64 id)
{
    return QStringLiteral("/index.php/News/detail/id/%1").arg(id);
}

QString productPath(qint64 id)
{
    return QStringLiteral("/index.php/Product/detail/id/%1").arg(id);
}

QString picturePath(const QString &name)
{
    return QStringLiteral("/img/") + name;
}

std::optional<CloudResponse> handle(const CloudRequest &request, const CloudStore &store)
{
    // Rejoined with single slashes and a leading one, so it can be compared with AboutPath and
    // GuidePath.
    const QString path = u'/' + request.segments.join(u'/');
    if (path == AboutPath)
        return aboutPage();
    if (path == GuidePath)
        return guidePage();
    const QStringList &s = request.segments;
    // Exactly two segments; the name goes to the store unchanged.
    if (s.size() == 2 && s.at(0) == QStringLiteral("img"))
        return picture(store, s.at(1));
    // Segments index.php, News, detail, id, 7 give news entry 7; a non-numeric id or a kind other
    // than News or Product falls through to the empty result.
    if (s.size() == 5 && s.at(0) == QStringLiteral("index.php") && s.at(2) == QStringLiteral("detail")
        && s.at(3) == QStringLiteral("id")) {
        const auto id = idAt(s, 4);
        if (id && s.at(1) == QStringLiteral("News"))
            return newsPage(store, *id);
        if (id && s.at(1) == QStringLiteral("Product"))
            return productPage(store, *id);
    }
    return std::nullopt;
}

} // namespace CloudPages
