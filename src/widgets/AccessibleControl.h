#pragma once
// What a picture control is to the keyboard and to assistive technologies.
// The skin's controls are labels and plain widgets that only know the mouse;
// this object, a child of the control, gives one of them a role, a name in
// the current language, a toggle state, a value, Tab focus and what Space or
// Enter does. The accessibility factory (installFactory) turns it into the
// control's QAccessibleInterface, so a screen reader sees a button, a toggle
// or an indicator where the mouse user sees a picture.

#include <QAccessible>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QWidget;

class AccessibleControl : public QObject
{
    Q_OBJECT

public:
    // The traits of `control`, made the first time (role Button, no name).
    static AccessibleControl *of(QWidget *control);
    // The traits of `control`, or null when it has none.
    static AccessibleControl *find(const QObject *control);
    // Registers the factory with Qt's accessibility (once; later calls do nothing).
    static void installFactory();
    // Tells assistive technologies what happened. Every announcement passes
    // through announce on its way to Qt's accessibility, where a test may
    // watch it (Qt passes events on only while an assistive technology is
    // active, which a headless test cannot start).
    static void announce(QAccessibleEvent *event);
    // Whether an announcement is heard now (an assistive technology or a
    // test's observer): one that is not need not be built.
    static bool isHeard();
    using Observer = std::function<void(QAccessibleEvent *event)>;
    static void setObserver(Observer observer);
    static void announceChecked(QWidget *control);
    static void announceValue(QWidget *control, const QVariant &value);

    QWidget *control() const;

    QAccessible::Role role() const { return m_role; }
    void setRole(QAccessible::Role role) { m_role = role; }

    // The name: an English text, translated each time it is read; or a
    // function giving the name in the current language. With neither, the
    // control's own accessibleName or its first child label's text.
    void setName(const QString &english);
    void setNameFunction(std::function<QString()> name);
    QString name() const;
    // The tooltip: an English text, translated now and at every language
    // change, followed by the shortcuts that do the same, if any ("Search
    // again (F5, Ctrl+R)"). It names a control that has no other name.
    void setToolTip(const QString &english, const QList<QKeySequence> &shortcuts = {});

    // A toggle: `checked` reads its state.
    void setChecked(std::function<bool()> checked) { m_checked = std::move(checked); }
    bool isCheckable() const { return bool(m_checked); }
    bool isChecked() const { return m_checked && m_checked(); }
    // One of a set of which one is chosen (a page tab): `selected` reads it.
    void setSelected(std::function<bool()> selected) { m_selected = std::move(selected); }
    bool isSelectable() const { return bool(m_selected); }
    bool isSelected() const { return m_selected && m_selected(); }
    // A text value ("40 %", "715 Hz", "On").
    void setValue(std::function<QString()> value) { m_value = std::move(value); }
    QString value() const { return m_value ? m_value() : QString(); }
    // Shown only: reachable with the keyboard, activated by nothing.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }

    // Space, Enter and the accessible press action run `activate`; the
    // control takes Tab focus (never the mouse's: a click does not move the
    // focus, so the mouse user's window behaves as before). Empty: none.
    void setActivation(std::function<void()> activate);
    // Instead of a click, Space or Enter held down: `hold(true)` when the key
    // goes down, `hold(false)` when it comes up or the focus leaves.
    void setHold(std::function<void(bool down)> hold);
    bool isActivatable() const { return m_activate || m_hold; }
    void activate();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit AccessibleControl(QWidget *control);
    void updateFocusPolicy();
    void applyToolTip();
    void release();

    QAccessible::Role m_role = QAccessible::Button;
    QString m_name;
    std::function<QString()> m_nameFunction;
    QString m_toolTip;
    QList<QKeySequence> m_shortcuts;
    std::function<bool()> m_checked;
    std::function<bool()> m_selected;
    std::function<QString()> m_value;
    std::function<void()> m_activate;
    std::function<void(bool)> m_hold;
    bool m_readOnly = false;
    bool m_held = false;
};
