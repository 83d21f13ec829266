/*
 * Presents the device list's row area to assistive technology as a list whose children are per-row
 * items. A factory installed once answers for the row area of any DeviceListView and creates a
 * DeviceListAccessible for it. That interface makes a DeviceItemAccessible for a row on first
 * request, registers it with QAccessible and caches its id by row until the row is destroyed.
 * Items report a row's summary, selection and focus, and act by clicking the row's tags.
 * announceName and announceFocus send events only while AccessibleControl reports that someone is
 * listening.
 */
#include "DeviceListAccessible.h"

#include "AccessibleControl.h"
#include "DeviceListView.h"
#include "DeviceRow.h"

#include <QCoreApplication>

namespace {

// This action is offered, and carried out, only while the list is in remove mode.
const QString RemoveAction = QStringLiteral("Remove");

// One device of the list.
class DeviceItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    DeviceItemAccessible(DeviceListView *list, DeviceRow *row) : m_list(list), m_row(row) {}

    // The QPointers turn null when the list or the row is destroyed, and a negative listIndex also
    // counts as gone, so each method below checks this before touching either.
    bool isValid() const override { return m_list && m_row && index() >= 0; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        return m_list ? m_list->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *parent() const override
    {
        // The item's parent is the row area's interface, which the factory below answers as a
        // DeviceListAccessible.
        return m_list ? QAccessible::queryAccessibleInterface(m_list->rowArea()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return DeviceListView::rowSummary(m_row);
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!isValid() || !m_row->isVisible())
            return {};
        // Screen coordinates: the row's top-left corner mapped to global, with the row's size.
        return QRect(m_row->mapToGlobal(QPoint(0, 0)), m_row->size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        s.selectable = true;
        s.selected = m_row->isSelected();
        // Focused only while the row area holds keyboard focus and this row is the list's current
        // index.
        s.focused = m_list->rowArea()->hasFocus() && m_list->currentIndex() == index();
        s.offscreen = !m_row->isVisible();
        s.invisible = !m_list->isVisible();
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The action interface is the only extra interface an item answers for.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        if (!isValid())
            return {};
        QStringList names = {pressAction(), setFocusAction()};
        if (m_list->isRemoveMode())
            names << RemoveAction;
        return names;
    }
    void doAction(const QString &action) override
    {
        if (!isValid())
            return;
        // Focus means making this row current and then giving the row area keyboard focus, so that
        // keys act on this row.
        if (action == setFocusAction()) {
            m_list->setCurrentIndex(index());
            m_list->rowArea()->setFocus(Qt::OtherFocusReason);
        } else if (action == pressAction()) {
            m_row->clickTag(DeviceRow::TagRow);
        } else if (action == RemoveAction && m_list->isRemoveMode()) {
            m_row->clickTag(DeviceRow::TagRemove);
        }
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    int index() const { return m_list && m_row ? m_row->listIndex() : -1; }

    QPointer<DeviceListView> m_list;
    QPointer<DeviceRow> m_row;
};

QAccessibleInterface *listFactory(const QString &, QObject *object)
{
    // Non-widget objects are left to other factories.
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    // Only the nearest DeviceListView ancestor decides: its row area gets the list interface, and
    // every other widget inside it gets null.
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (auto *list = qobject_cast<DeviceListView *>(up))
            return list->rowArea() == widget ? new DeviceListAccessible(widget, list) : nullptr;
    }
    return nullptr;
}

} // namespace

DeviceListAccessible::DeviceListAccessible(QWidget *rowArea, DeviceListView *list)
    : QAccessibleWidget(rowArea, QAccessible::List), m_list(list), m_itemGuard(std::make_unique<QObject>())
{
}

DeviceListAccessible::~DeviceListAccessible()
{
    // Items still registered when the list interface goes are deleted with it.
    for (const QAccessible::Id id : std::as_const(m_items))
        QAccessible::deleteAccessibleInterface(id);
}

void DeviceListAccessible::installFactory()
{
    // A function-local static initialiser runs once, so the factory is installed only once however
    // often this is called.
    static const bool installed = [] {
        QAccessible::installFactory(listFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

QString DeviceListAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name)
        return QCoreApplication::translate("Tavorin", "Device list");
    return QAccessibleWidget::text(t);
}

int DeviceListAccessible::childCount() const
{
    return m_list ? m_list->count() : 0;
}

QAccessibleInterface *DeviceListAccessible::item(DeviceRow *row) const
{
    if (!row)
        return nullptr;
    // A cached id is reused, so a row always maps to the same interface.
    if (const auto found = m_items.constFind(row); found != m_items.constEnd())
        return QAccessible::accessibleInterface(*found);
    auto *made = new DeviceItemAccessible(m_list, row);
    const QAccessible::Id id = QAccessible::registerAccessibleInterface(made);
    m_items.insert(row, id);
    // The item goes with its row (or with this interface, whichever goes first).
    QObject::connect(row, &QObject::destroyed, m_itemGuard.get(), [items = &m_items, row, id] {
        items->remove(row);
        QAccessible::deleteAccessibleInterface(id);
    });
    return made;
}

QAccessibleInterface *DeviceListAccessible::child(int index) const
{
    return m_list ? item(m_list->row(index)) : nullptr;
}

int DeviceListAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    for (int i = 0; i < childCount(); ++i) {
        // Linear scan; asking for each row creates the items of rows not asked for before.
        if (item(m_list->row(i)) == child)
            return i;
    }
    return -1;
}

QAccessibleInterface *DeviceListAccessible::childAt(int x, int y) const
{
    if (!m_list)
        return nullptr;
    const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
    // Rows have a fixed height, so the row index is the local y divided by RowHeight: a point 2.5
    // rows down gives row 2.
    return child(local.y() / DeviceRow::RowHeight);
}

QAccessibleInterface *DeviceListAccessible::focusChild() const
{
    if (!m_list || !widget()->hasFocus())
        return nullptr;
    // A child has focus only while the row area itself has focus; the current row is that child.
    return child(m_list->currentIndex());
}

void DeviceListAccessible::announceName(DeviceListView *list, DeviceRow *row)
{
    // Each row's item is made when first asked for: a thousand links coming
    // online must not make a thousand items that nobody hears of.
    if (!AccessibleControl::isHeard())
        return;
    // dynamic_cast returns null if the row area's interface was not made by this factory, and then
    // nothing is announced.
    auto *iface = dynamic_cast<DeviceListAccessible *>(QAccessible::queryAccessibleInterface(list->rowArea()));
    if (QAccessibleInterface *changed = iface ? iface->item(row) : nullptr) {
        QAccessibleEvent event(changed, QAccessible::NameChanged);
        AccessibleControl::announce(&event);
    }
}

void DeviceListAccessible::announceFocus(DeviceListView *list, DeviceRow *row)
{
    if (!AccessibleControl::isHeard())
        return;
    auto *iface = dynamic_cast<DeviceListAccessible *>(QAccessible::queryAccessibleInterface(list->rowArea()));
    // The row's item is made here if needed, so the focus event always names an item.
    if (QAccessibleInterface *focused = iface ? iface->item(row) : nullptr) {
        QAccessibleEvent event(focused, QAccessible::Focus);
        AccessibleControl::announce(&event);
    }
}
