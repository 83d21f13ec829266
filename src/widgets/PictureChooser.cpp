/*
 * A popup that shows a scrolling row or column of pictures inside a white rounded body, with a
 * triangular callout aimed at the widget it was opened from. addPicture wraps each pixmap in a
 * PictureChooserItem set as an item widget. Its click or accessible activation reaches
 * itemClicked, which emits pictureChosen with the row and hides the popup. Hiding empties the
 * list, clears the keyboard outline and gives focus back to the anchor. The placement chooses the
 * callout's edge, the list's flow, the dimension setCellSide fixes and the window position from
 * anchoredPosition.
 */
#include "PictureChooser.h"

#include "AccessibleControl.h"
#include "Skin.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

PictureChooserItem::PictureChooserItem(QWidget *parent, const QPixmap &ABit) : QLabel(parent)
{
    // Scaled contents stretch the pixmap to whatever cell size the chooser gives the item.
    setScaledContents(true);
    setPixmap(ABit);
    setCursor(Qt::PointingHandCursor);
}

void PictureChooserItem::mouseReleaseEvent(QMouseEvent *event)
{
    // The signal fires only when a left release lands inside the label, so dragging off a picture
    // before releasing picks nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked(this);
}

namespace {

using Placement = PictureChooser::Placement;
// L is how far the callout sticks out. The base is twice as wide, so each side of the triangle
// runs at 45 degrees.
constexpr int L = PictureChooser::CalloutLength;
constexpr int CalloutOffset = 30;  // from the popup's edge to the callout, when not centred
constexpr int CalloutBase = 2 * L;

bool isVertical(Placement placement)
{
    // Side placements stack the pictures in a column; every other placement lays them out in a
    // row.
    return placement == Placement::LeftCenter || placement == Placement::RightCenter;
}

bool isCentred(Placement placement)
{
    // Only Bottom and Top put the callout at a fixed offset from the left end; all other
    // placements centre it on its edge.
    return placement != Placement::Bottom && placement != Placement::Top;
}

// The side of the popup the callout sticks out of: the side facing the anchor.
Qt::Edge calloutEdge(Placement placement)
{
    switch (placement) {
    case Placement::Bottom:
    case Placement::BottomCenter: return Qt::TopEdge;
    case Placement::Top:
    case Placement::TopCenter: return Qt::BottomEdge;
    case Placement::LeftCenter: return Qt::RightEdge;
    case Placement::RightCenter: return Qt::LeftEdge;
    }
    // Not reached for the six enumerators; returned only for a value outside them.
    return Qt::TopEdge;
}

// Start of the callout's base along its edge.
int calloutStart(Placement placement, int edgeLength)
{
    // Example: a centred callout on a 300-pixel edge starts at (300 - 22) / 2 = 139, so its tip
    // sits at 150, mid-edge. An uncentred one starts at 30, with its tip at 41.
    return isCentred(placement) ? (edgeLength - CalloutBase) / 2 : CalloutOffset;
}

QPainterPath calloutShape(Placement placement, const QSize &size)
{
    const Qt::Edge edge = calloutEdge(placement);
    const bool horizontalEdge = edge == Qt::TopEdge || edge == Qt::BottomEdge;
    const int start = calloutStart(placement, horizontalEdge ? size.width() : size.height());
    // The half-pixel insets put the 1-pixel pen on pixel centres for the antialiased outline. The
    // switch below then pulls in the body's callout side by L to make room for the tip.
    QRectF body(QPointF(0.5, 0.5), QSizeF(size) - QSizeF(1, 1));
    QPolygonF tip;
    switch (edge) {
    case Qt::TopEdge:
        body.setTop(L + 0.5);
        // The base points sit at L + 1, half a pixel inside the body's top at L + 0.5, so the
        // triangle overlaps the body and the union leaves no line across the callout's base.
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
    // The union makes body and callout one outline, so paintEvent strokes them as a single shape.
    return shape.united(arrow);
}

} // namespace

PictureChooser::PictureChooser(QWidget *parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint), m_list(new QListWidget(this))
{
    // A translucent background keeps the window's area outside the rounded body and around the
    // callout see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    // The transparent list style: the callout shows through the list.
    m_list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; border: none; }"));
    m_list->setFrameShape(QFrame::NoFrame);
    // Without selection or focus the list draws no highlight of its own and key presses reach the
    // frame's keyPressEvent. The outline comes from setCurrent.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setWrapping(false);
    m_list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Sets the flow, the popup size and the list geometry for the default placement before the
    // first showAt.
    setPlacement(m_placement);
    AccessibleControl *access = AccessibleControl::of(this);
    access->setRole(QAccessible::List);
    access->setName(QStringLiteral("Choose a picture"));
}

void PictureChooser::setPlacement(Placement placement)
{
    m_placement = placement;
    m_list->setFlow(isVertical(placement) ? QListView::TopToBottom : QListView::LeftToRight);
    setCellSide(m_cellSide);
}

void PictureChooser::setCellSide(qreal side)
{
    m_cellSide = side;
    // Example: a cell side of 60 gives 60 + 11 + 20 = 91 pixels across the flow, as the width for
    // a column or the height for a row. The other dimension keeps its current size.
    const int extent = qRound(side) + L + 20;
    if (isVertical(m_placement))
        resize(extent, height());
    else
        resize(width(), extent);
    // The list is placed right away, so its geometry matches the new size before any later resize
    // event.
    placeList();
    const QSize cell = cellSize();
    // Items already present take the new cell as both size hint and widget size, keeping the
    // list's layout and the pictures in step.
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *item = m_list->item(i);
        item->setSizeHint(cell);
        if (QWidget *picture = m_list->itemWidget(item))
            picture->resize(cell);
    }
}

void PictureChooser::placeList()
{
    switch (calloutEdge(m_placement)) {
    // Each case keeps a 1-pixel margin inside the outline, plus L on the callout's side.
    case Qt::TopEdge: m_list->setGeometry(1, L + 1, width() - 2, height() - L - 2); break;
    case Qt::BottomEdge: m_list->setGeometry(1, 1, width() - 2, height() - L - 2); break;
    case Qt::RightEdge: m_list->setGeometry(1, 1, width() - L - 2, height() - 2); break;
    case Qt::LeftEdge: m_list->setGeometry(L + 1, 1, width() - L - 2, height() - 2); break;
    }
}

QSize PictureChooser::cellSize() const
{
    // Round, for example 60.4 to 60, so a cell is always a whole-pixel square.
    return {qRound(m_cellSide), qRound(m_cellSide)};
}

int PictureChooser::count() const
{
    return m_list->count();
}

void PictureChooser::addPicture(const QPixmap &AImg)
{
    const QSize cell = cellSize();
    auto *item = new QListWidgetItem(m_list);
    item->setSizeHint(cell);
    // The picture starts without a parent; setItemWidget hands it to the list, which owns it from
    // then on.
    auto *picture = new PictureChooserItem(nullptr, AImg);
    picture->resize(cell);
    m_list->setItemWidget(item, picture);
    connect(picture, &PictureChooserItem::clicked, this, &PictureChooser::itemClicked);
    // The count is read after the item is added, so accessible names are 1-based: the first is
    // "Picture 1" while pictureChosen reports index 0 for it.
    const int number = m_list->count();
    AccessibleControl *access = AccessibleControl::of(picture);
    access->setRole(QAccessible::ListItem);
    access->setNameFunction([number] {
        return QCoreApplication::translate("Tavorin", "Picture %1").arg(number);
    });
    // Accessible activation goes through itemClicked exactly as a mouse click does, so it also
    // emits and closes.
    access->setActivation([this, picture] { itemClicked(picture); });
}

void PictureChooser::setCurrent(int index)
{
    // With no pictures there is nothing to outline, and m_current stays -1.
    if (m_list->count() == 0)
        return;
    const auto look = [this](int row, bool current) {
        if (QWidget *picture = m_list->itemWidget(m_list->item(row)))
            picture->setStyleSheet(current ? QStringLiteral("border: 3px solid %1;").arg(SkinColor::Orange.name())
                                           : QString());
    };
    // The old outline is removed first, but only if its row still exists.
    if (m_current >= 0 && m_current < m_list->count())
        look(m_current, false);
    // Clamping stops at the ends: with five pictures, an index of 7 becomes 4 and -2 becomes 0.
    m_current = std::clamp(index, 0, m_list->count() - 1);
    look(m_current, true);
    // Scrolls so the outlined picture is in view when the row or column is longer than the popup.
    m_list->scrollToItem(m_list->item(m_current));
}

// The arrows go from picture to picture, Space or Enter takes the one
// outlined, Escape closes the chooser as a click outside does.
void PictureChooser::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    // With nothing outlined (m_current is -1), Left gives -2, clamped to 0, and Right gives 0, so
    // either arrow starts at the first picture.
    case Qt::Key_Up: setCurrent(m_current - 1); break;
    case Qt::Key_Right:
    case Qt::Key_Down: setCurrent(m_current + 1); break;
    case Qt::Key_Home: setCurrent(0); break;
    case Qt::Key_End: setCurrent(m_list->count() - 1); break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Space or Enter picks only when a picture is outlined; otherwise the key is accepted and
        // does nothing.
        if (m_current >= 0 && m_current < m_list->count())
            itemClicked(m_list->itemWidget(m_list->item(m_current)));
        break;
    // Other keys go to the base handler and return before accept, so that handler alone decides
    // whether they are accepted.
    default: QFrame::keyPressEvent(event); return;
    }
    event->accept();
}

void PictureChooser::itemClicked(QObject *picture)
{
    // The row is found by comparing item widgets. A sender not in the list emits nothing, but the
    // chooser still closes.
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->itemWidget(m_list->item(i)) == picture) {
            emit pictureChosen(this, quint16(i));
            break;
        }
    }
    dismiss();
}

QPoint PictureChooser::anchoredPosition(const QWidget *anchor) const
{
    // The anchor's rectangle in global coordinates, because the popup is a top-level window placed
    // on the screen.
    const QRect a(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    const QPoint centre = a.center();
    // Left end of the popup so that the callout's tip is over the anchor's centre.
    const int alongX = isCentred(m_placement) ? centre.x() - width() / 2
                                             : centre.x() - CalloutOffset - L;
    // Side placements centre the popup vertically on the anchor, matching their centred callout.
    const int alongY = centre.y() - height() / 2;
    switch (m_placement) {
    case Placement::Bottom:
    // QRect::bottom is the anchor's last row, so + 1 starts the popup just below it and the
    // callout's tip touches the anchor.
    case Placement::BottomCenter: return {alongX, a.bottom() + 1};
    case Placement::Top:
    // Subtracting the full height puts the popup's bottom row just above the anchor's top row.
    case Placement::TopCenter: return {alongX, a.top() - height()};
    case Placement::LeftCenter: return {a.left() - width(), alongY};
    case Placement::RightCenter: return {a.right() + 1, alongY};
    }
    // Not reached for the six enumerators.
    return a.bottomLeft();
}

void PictureChooser::showAt(QWidget *anchor)
{
    // Kept in a QPointer, so an anchor deleted while the chooser is open reads as null in
    // hideEvent.
    m_anchor = anchor;
    move(anchoredPosition(anchor));
    // The position is computed before show, from the size setCellSide and any resizes have already
    // set.
    show();
    raise();
}

void PictureChooser::dismiss()
{
    hide();
}

void PictureChooser::hideEvent(QHideEvent *event)
{
    // The list widget hands its item widgets to deleteLater, so a picture
    // whose click closed the popup is not deleted under its own handler.
    m_list->clear();
    // Reset, so the next opening starts with no picture outlined and the first arrow press
    // outlines the first picture.
    m_current = -1;
    QFrame::hideEvent(event);
    // The keyboard goes back to the control that opened the chooser.
    if (m_anchor && m_anchor->focusPolicy() != Qt::NoFocus) {
        m_anchor->activateWindow();
        m_anchor->setFocus(Qt::PopupFocusReason);
    }
}

void PictureChooser::resizeEvent(QResizeEvent *event)
{
    // Keeps the list inside the drawn outline whenever the popup's size changes.
    placeList();
    QFrame::resizeEvent(event);
}

void PictureChooser::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 1-pixel MidBlue outline around a white fill; the transparent list shows that fill.
    painter.setPen(QPen(SkinColor::MidBlue, 1));
    painter.setBrush(Qt::white);
    painter.drawPath(calloutShape(m_placement, size()));
}
