/*
 * Fills one list with a Products section and then a News section, from two requests made one after
 * the other. Headers are plain text rows that keep their English text in UserRole, so a language
 * change can translate them again. Entries are cell widgets whose pictures are fetched separately
 * and which open their web address through ReadEntry when clicked.
 */
#include "untNewsList.h"

#include "untNewslistProductCell.h"
#include "untLang.h"
#include "untPlatform.h"

#include "Dialogs.h"

#include <QEvent>
#include <QListWidget>

namespace {
constexpr int HeaderHeight = 30;
} // namespace

TMessageLists::TMessageLists(TZEL_IOTJSONAPI &api, QListWidget *list, QObject *parent)
    : QObject(parent), FApi(api), FList(list)
{
    FList->installEventFilter(this);
}

bool TMessageLists::eventFilter(QObject *watched, QEvent *event)
{
    // Only rows with English text in UserRole, which are the headers, are translated again; the
    // event itself is passed on untouched.
    if (watched == FList && event->type() == QEvent::LanguageChange) {
        for (int i = 0; i < FList->count(); ++i) {
            QListWidgetItem *item = FList->item(i);
            const QVariant english = item->data(Qt::UserRole);
            if (english.isValid())
                item->setText(LangAuto(english.toString()));
        }
    }
    return QObject::eventFilter(watched, event);
}

void TMessageLists::ReadEntry(const QString &id, const QString &url)
{
    // An entry without an id reports a failure; one with an id but no web address does nothing.
    if (id.isEmpty()) {
        dialogs().Message(QStringLiteral("Read message failed!"));
        return;
    }
    if (IsWebAddress(url))
        OpenURL(url);
}

void TMessageLists::LoadMessageLists(std::function<void()> done)
{
    // FLoaded stays false unless a product list with a status other than "0" gets shown.
    FLoaded = false;
    FList->clear();
    // News is requested only after products answer; when the products request fails, done runs
    // with no news request. Every path calls done once.
    FApi.ProductsList([this, done](const TCloudResult<TProductsList> &products) {
        if (!products.done)
            return done();
        showProducts(products.rec);
        FApi.NewsList([this, done](const TCloudResult<TNewsList> &news) {
            if (news.done)
                showNews(news.rec);
            done();
        });
    });
}

void TMessageLists::addHeader(const QString &text)
{
    auto *item = new QListWidgetItem(LangAuto(text), FList);
    item->setData(Qt::UserRole, text);
    // Headers can't be selected or clicked.
    item->setFlags(Qt::NoItemFlags);
    item->setTextAlignment(Qt::AlignCenter);
    QFont font = FList->font();
    font.setPixelSize(16);
    font.setBold(true);
    item->setFont(font);
    item->setForeground(Qt::black);
    item->setSizeHint({0, HeaderHeight});
}

void TMessageLists::addCell(TMsgCell *cell, const QString &img)
{
    auto *item = new QListWidgetItem(FList);
    item->setFlags(Qt::NoItemFlags);
    item->setSizeHint({0, TMsgCell::ItemHeight});
    FList->setItemWidget(item, cell);
    if (IsPictureAddress(img)) {
        // The picture arrives later and goes straight into the cell.
        FApi.URLBitmap(img, cell, [cell](const QImage &image) {
            cell->setPicture(QPixmap::fromImage(image));
        });
    }
}

void TMessageLists::showProducts(const TProductsList &products)
{
    // Status "0" adds neither a header nor cells.
    if (products.status == u"0")
        return;
    addHeader(QStringLiteral("Products"));
    for (const TProduct &product : products.data) {
        auto *cell = new TNewsListProductCell;
        cell->CellID = product.id;
        cell->setCellTitle(product.name);
        cell->setCellSN(product.sn);
        cell->CellURL = product.weburl;
        // The id and address are read from the cell at click time.
        connect(cell, &TMsgCell::OnClick, cell, [cell] { ReadEntry(cell->CellID, cell->CellURL); });
        addCell(cell, product.img);
    }
    FLoaded = true;
}

void TMessageLists::showNews(const TNewsList &news)
{
    if (news.status == u"0")
        return;
    addHeader(QStringLiteral("News"));
    for (const TNewsListData &entry : news.data) {
        auto *cell = new TNewsListCell;
        cell->SetNewImg(entry.img);
        cell->NewsID = entry.id;
        cell->setNewsTitle(entry.title);
        cell->setNewsTime(entry.create_time);
        cell->NewsURL = entry.weburl;
        connect(cell, &TMsgCell::OnClick, cell, [cell] { ReadEntry(cell->NewsID, cell->NewsURL); });
        addCell(cell, entry.img);
    }
}
