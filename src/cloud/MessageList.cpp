/*
 * Fills the Message page's list with a Products header and its cells, followed by a News header
 * and its cells. reload chains two server requests and rebuilds the list only after both have
 * completed. showProducts and showNews each skip their group when the server refused. Headers keep
 * their English text in Qt::UserRole so the event filter can retranslate them; cell items carry no
 * such data.
 */
#include "MessageList.h"

#include "Language.h"
#include "NewsCell.h"
#include "ProductCell.h"

#include "Dialogs.h"

#include <QEvent>
#include <QListWidget>

namespace {
constexpr int HeaderHeight = 30;
} // namespace

MessageList::MessageList(CloudClient &api, QListWidget *list, QObject *parent)
    : QObject(parent), m_client(api), m_list(list)
{
    m_list->installEventFilter(this);
}

bool MessageList::eventFilter(QObject *watched, QEvent *event)
{
    // The base call returns false, so the list still receives the event.
    if (watched == m_list && event->type() == QEvent::LanguageChange) {
        for (int i = 0; i < m_list->count(); ++i) {
            QListWidgetItem *item = m_list->item(i);
            const QVariant english = item->data(Qt::UserRole);
            if (english.isValid())
                item->setText(Language::translate(english.toString()));
        }
    }
    return QObject::eventFilter(watched, event);
}

void MessageList::openEntry(const QString &id, const QString &url)
{
    if (id.isEmpty()) {
        dialogs().message(QStringLiteral("Read message failed!"));
        return;
    }
    if (Cloud::isWebAddress(url))
        openInBrowser(url);
}

void MessageList::reload(OutcomeCallback done)
{
    const QString what = QStringLiteral("Loading the messages failed");
    m_client.fetchProducts([this, done, what](const CloudResult<ProductListReply> &products) {
        if (!products.completed)
            return done({false, false, failureMessage(products, what)});
        // The products result is copied into the news callback so that it outlives the outer
        // callback.
        m_client.fetchNews([this, done, what, products](const CloudResult<NewsListReply> &news) {
            if (!news.completed)
                return done({false, false, failureMessage(news, what)});
            // m_loaded is cleared before the rebuild and set again only by showProducts. A refused
            // group adds no header, yet done still reports ok.
            m_loaded = false;
            m_list->clear();
            showProducts(products.record);
            showNews(news.record);
            done({true, true, std::nullopt});
        });
    });
}

void MessageList::addHeader(const QString &text)
{
    auto *item = new QListWidgetItem(Language::translate(text), m_list);
    item->setData(Qt::UserRole, text);
    // NoItemFlags makes the header neither selectable nor enabled.
    item->setFlags(Qt::NoItemFlags);
    item->setTextAlignment(Qt::AlignCenter);
    QFont font = m_list->font();
    font.setPixelSize(16);
    font.setBold(true);
    item->setFont(font);
    item->setForeground(Qt::black);
    item->setSizeHint({0, HeaderHeight});
}

void MessageList::addCell(MessageCell *cell, const QString &img)
{
    auto *item = new QListWidgetItem(m_list);
    item->setFlags(Qt::NoItemFlags);
    item->setSizeHint({0, MessageCell::ItemHeight});
    m_list->setItemWidget(item, cell);
    // Only picture addresses are fetched. The callback sets the pixmap on the cell once the image
    // arrives.
    if (Cloud::isPictureAddress(img)) {
        m_client.fetchPicture(img, cell, [cell](const QImage &image) {
            cell->setPicture(QPixmap::fromImage(image));
        });
    }
}

void MessageList::showProducts(const ProductListReply &products)
{
    if (products.status == u"0")
        return;
    addHeader(QStringLiteral("Products"));
    for (const ProductItem &product : products.data) {
        auto *cell = new ProductCell;
        cell->setTitle(product.name);
        cell->setSerialNumber(product.serialNumber);
        // The cell is the connection's context, so the connection ends with the cell. openEntry is
        // static, so the lambda needs only the copied id and address.
        connect(cell, &MessageCell::readClicked, cell,
                [id = product.id, url = product.webUrl] { openEntry(id, url); });
        addCell(cell, product.picture);
    }
    // This is set even for an empty product list, as long as the server did not refuse.
    m_loaded = true;
}

void MessageList::showNews(const NewsListReply &news)
{
    if (news.status == u"0")
        return;
    addHeader(QStringLiteral("News"));
    for (const NewsItem &entry : news.data) {
        auto *cell = new NewsCell;
        cell->setPictureUrl(entry.picture);
        cell->setTitle(entry.title);
        cell->setTime(entry.createTime);
        connect(cell, &MessageCell::readClicked, cell,
                [id = entry.id, url = entry.webUrl] { openEntry(id, url); });
        addCell(cell, entry.picture);
    }
}
