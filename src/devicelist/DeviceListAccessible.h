#pragma once
// The device list as assistive technologies see it: a list whose items are
// the devices, each named by its name, MAC and link state, selected when it
// is the open device, focused when the keyboard is on it. The items are made
// from the list's own answers (count, row, currentIndex, rowSummary), not
// from the row widgets' insides, so they hold when the rows are drawn some
// other way.

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

#include <memory>

class DeviceListView;
class DeviceRow;

class DeviceListAccessible : public QAccessibleWidget
{
public:
    // `rowArea` is the list's focus widget, the one that holds the rows.
    DeviceListAccessible(QWidget *rowArea, DeviceListView *list);
    ~DeviceListAccessible() override;

    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;

    DeviceListView *list() const { return m_list; }
    // The item of `row`, made the first time and kept while the row lives.
    QAccessibleInterface *item(DeviceRow *row) const;

    // Registers the factory that gives the list's row area this interface.
    static void installFactory();
    // Tells assistive technologies that the row's item changed its name
    // (its link state) or took the keyboard focus.
    static void announceName(DeviceListView *list, DeviceRow *row);
    static void announceFocus(DeviceListView *list, DeviceRow *row);

private:
    QPointer<DeviceListView> m_list;
    mutable QHash<DeviceRow *, QAccessible::Id> m_items;
    // The context of the rows' connections, which end with this interface.
    std::unique_ptr<QObject> m_itemGuard;
};
