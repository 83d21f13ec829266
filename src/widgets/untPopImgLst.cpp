/*
 * Draws a white rounded bubble with a triangular callout on the side that faces the anchor, and
 * lays a transparent picture list inside the rest of the bubble. The placement sets the list's
 * flow, the callout's edge and where the window sits around the anchor. ClientSquare sets the size
 * of the square cells and the window's thickness across the flow. A picture's click is mapped back
 * to its row index and the popup then hides, which clears the list.
 */
#include "untPopImgLst.h"

#include "untSkin.h"

#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

TImageItem::TImageItem(QWidget *AOwner, const QPixmap &ABit) : QLabel(AOwner)
{
    setScaledContents(true);
    setPixmap(ABit);
    setCursor(Qt::PointingHandCursor);
}

void TImageItem::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit OnImgClick(this);
}

namespace {

using TPlacement = TPopImageList::TPlacement;
constexpr int L = TPopImageList::CalloutLength;
constexpr int CalloutOffset = 30;  // from the popup's edge to the callout, when not centred
// The base is twice the callout's length, so the tip forms a right angle: base 22 px, height 11
// px.
constexpr int CalloutBase = 2 * L;

bool isVertical(TPlacement placement)
{
    return placement == TPlacement::LeftCenter || placement == TPlacement::RightCenter;
}

bool isCentred(TPlacement placement)
{
    // Only Bottom and Top have an off-centre callout; every *Center placement centres it.
    return placement != TPlacement::Bottom && placement != TPlacement::Top;
}

// The side of the popup the callout sticks out of: the side facing the anchor.
Qt::Edge calloutEdge(TPlacement placement)
{
    switch (placement) {
    case TPlacement::Bottom:
    case TPlacement::BottomCenter: return Qt::TopEdge;
    case TPlacement::Top:
    case TPlacement::TopCenter: return Qt::BottomEdge;
    case TPlacement::LeftCenter: return Qt::RightEdge;
    case TPlacement::RightCenter: return Qt::LeftEdge;
    }
    // Fallback for a value outside the enum.
    return Qt::TopEdge;
}

// Start of the callout's base along its edge.
int calloutStart(TPlacement placement, int edgeLength)
{
    // Example: on a 300 px edge a centred base starts at (300 − 22) / 2 = 139, which puts the tip
    // at 150. An off-centre base starts at 30, which puts the tip at 41.
    return isCentred(placement) ? (edgeLength - CalloutBase) / 2 : CalloutOffset;
}

QPainterPath calloutShape(TPlacement placement, const QSize &size)
{
    const Qt::Edge edge = calloutEdge(placement);
    const bool horizontalEdge = edge == Qt::TopEdge || edge == Qt::BottomEdge;
    const int start = calloutStart(placement, horizontalEdge ? size.width() : size.height());
    // The half-pixel inset places the 1 px pen on pixel centres just inside the widget.
    QRectF body(QPointF(0.5, 0.5), QSizeF(size) - QSizeF(1, 1));
    QPolygonF tip;
    switch (edge) {
    case Qt::TopEdge:
        body.setTop(L + 0.5);
        // The base corners sit at L + 1, just inside the body's top edge at L + 0.5, so the union
        // merges the two shapes with no line across the callout's base. The tip is at y 0.5.
        tip << QPointF(start, L + 1) << QPointF(start + L, 0.5) << QPointF(start + CalloutBase, L + 1);
        break;
    case Qt::BottomEdge:
        body.setBottom(size.height() - L - 0.5);
        tip << QPointF(start, body.bottom() - 0.5) << QPointF(start + L, size.height() - 0.5)
            << QPointF(start + CalloutBase, body.bottom() - 0.5);
        break;
    case Qt::LeftEdge:
        body.setLeft(L + 0.5);
        tip << QPointF(L + 1, start) << QPointF(0.5, start + L) << QPointF(L + 1, start + CalloutBase);
        break;
    case Qt::RightEdge:
        body.setRight(size.width() - L - 0.5);
        tip << QPointF(body.right() - 0.5, start) << QPointF(size.width() - 0.5, start + L)
            << QPointF(body.right() - 0.5, start + CalloutBase);
        break;
    }
    QPainterPath shape;
    shape.addRoundedRect(body, 6, 6);
    QPainterPath arrow;
    arrow.addPolygon(tip);
    arrow.closeSubpath();
    // The union drops the body's outline segment under the base, leaving one continuous outline.
    return shape.united(arrow);
}

} // namespace

TPopImageList::TPopImageList(QWidget *AOwner)
    : QFrame(AOwner, Qt::Popup | Qt::FramelessWindowHint), FLstbx(new QListWidget(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The transparent list style: the callout shows through the list.
    FLstbx->setStyleSheet(QStringLiteral("QListWidget { background: transparent; border: none; }"));
    FLstbx->setFrameShape(QFrame::NoFrame);
    FLstbx->setSelectionMode(QAbstractItemView::NoSelection);
    FLstbx->setFocusPolicy(Qt::NoFocus);
    FLstbx->setWrapping(false);
    FLstbx->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    FLstbx->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Applies the default placement's flow and size.
    setPlacement(FPlacement);
}

void TPopImageList::setPlacement(TPlacement placement)
{
    FPlacement = placement;
    FLstbx->setFlow(isVertical(placement) ? QListView::TopToBottom : QListView::LeftToRight);
    setClientSquare(FClientSquare);
}

void TPopImageList::setClientSquare(qreal side)
{
    FClientSquare = side;
    // Extent = cell side + callout length + 20 px margin; for the default 60 that is 60 + 11 + 20
    // = 91. Only the size across the flow is set, and the size along it is kept.
    const int extent = qRound(side) + L + 20;
    if (isVertical(FPlacement))
        resize(extent, height());
    else
        resize(width(), extent);
    // Called directly because a hidden widget receives its resize event only once it is shown.
    placeList();
    const QSize cell = cellSize();
    for (int i = 0; i < FLstbx->count(); ++i) {
        QListWidgetItem *item = FLstbx->item(i);
        item->setSizeHint(cell);
        if (QWidget *picture = FLstbx->itemWidget(item))
            picture->resize(cell);
    }
}

void TPopImageList::placeList()
{
    switch (calloutEdge(FPlacement)) {
    // The list is inset 1 px from the border and L px more on the callout side. Example: with a
    // top callout and a height of 91, the list starts at y 12 with a height of 78.
    case Qt::TopEdge: FLstbx->setGeometry(1, L + 1, width() - 2, height() - L - 2); break;
    case Qt::BottomEdge: FLstbx->setGeometry(1, 1, width() - 2, height() - L - 2); break;
    case Qt::RightEdge: FLstbx->setGeometry(1, 1, width() - L - 2, height() - 2); break;
    case Qt::LeftEdge: FLstbx->setGeometry(L + 1, 1, width() - L - 2, height() - 2); break;
    }
}

QSize TPopImageList::cellSize() const
{
    // Both sides use the same rounded value, so the cells stay square.
    return {qRound(FClientSquare), qRound(FClientSquare)};
}

int TPopImageList::Count() const
{
    return FLstbx->count();
}

void TPopImageList::AddImg(const QPixmap &AImg)
{
    const QSize cell = cellSize();
    // Giving the list as parent appends the item as the last row.
    auto *item = new QListWidgetItem(FLstbx);
    item->setSizeHint(cell);
    // Created without a parent; setItemWidget places it into the list's viewport, which takes
    // ownership.
    auto *picture = new TImageItem(nullptr, AImg);
    picture->resize(cell);
    FLstbx->setItemWidget(item, picture);
    connect(picture, &TImageItem::OnImgClick, this, &TPopImageList::itemClicked);
}

void TPopImageList::itemClicked(QObject *picture)
{
    for (int i = 0; i < FLstbx->count(); ++i) {
        if (FLstbx->itemWidget(FLstbx->item(i)) == picture) {
            // The index is the row, which is the order of the AddImg calls since the last clear.
            emit OnImgClick(this, quint16(i));
            break;
        }
    }
    // The popup closes even if the sender matches no row.
    ClosePopup();
}

QPoint TPopImageList::anchoredPosition(const QWidget *anchor) const
{
    // The anchor's rectangle in global coordinates, because the popup is a top-level window.
    const QRect a(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    const QPoint centre = a.center();
    // Left end of the popup so that the callout's tip is over the anchor's centre.
    const int alongX = isCentred(FPlacement) ? centre.x() - width() / 2
                                             : centre.x() - CalloutOffset - L;
    const int alongY = centre.y() - height() / 2;
    switch (FPlacement) {
    case TPlacement::Bottom:
    // QRect::bottom() is the last row inside the anchor, so +1 starts the popup just below it.
    case TPlacement::BottomCenter: return {alongX, a.bottom() + 1};
    case TPlacement::Top:
    // The popup's bottom row ends directly above the anchor.
    case TPlacement::TopCenter: return {alongX, a.top() - height()};
    case TPlacement::LeftCenter: return {a.left() - width(), alongY};
    case TPlacement::RightCenter: return {a.right() + 1, alongY};
    }
    return a.bottomLeft();
}

void TPopImageList::ShowAt(QWidget *anchor)
{
    move(anchoredPosition(anchor));
    show();
    raise();
}

void TPopImageList::ClosePopup()
{
    hide();
}

void TPopImageList::hideEvent(QHideEvent *event)
{
    // The list widget hands its item widgets to deleteLater, so a picture
    // whose click closed the popup is not deleted under its own handler.
    FLstbx->clear();
    // Runs before the base class handler, on every hide, whether caused by ClosePopup or by a
    // click outside.
    QFrame::hideEvent(event);
}

void TPopImageList::resizeEvent(QResizeEvent *event)
{
    // Keeps the list inside the bubble after any size change.
    placeList();
    QFrame::resizeEvent(event);
}

void TPopImageList::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(SkinColor::MidBlue, 1));
    painter.setBrush(Qt::white);
    // The background is translucent, so everything outside this path stays see-through.
    painter.drawPath(calloutShape(FPlacement, size()));
}
