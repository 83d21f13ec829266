/*
 * Gives a mouse-only picture widget keyboard activation and an accessible face. An
 * AccessibleControl child, found by its object name, holds the role, name, states, value and
 * actions. A process-wide factory builds an AccessibleControlInterface for any widget that has
 * such a child, and that interface reads the traits through a guarded pointer each time it is
 * asked. An event filter on the control turns Space, Enter, Return and Select into activate() or
 * into hold(true)/hold(false), and releases a held key when the control loses focus, hides or
 * changes enabled state. Announcements go to an optional observer before reaching Qt.
 */
#include "AccessibleControl.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace {

// find() locates the traits among the control's direct children by this object name.
const QString TraitsName = QStringLiteral("accessibleControl");

QString translated(const QString &english)
{
    // The English text is converted to UTF-8 at each call, so the name follows the current
    // translator.
    return QCoreApplication::translate("Tavorin", english.toUtf8().constData());
}

bool isActivationKey(const QKeyEvent *key)
{
    // The keypad flag is the only modifier allowed, so keypad Enter counts but Ctrl+Space or
    // Shift+Enter does not.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (key->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select:
        return true;
    default:
        return false;
    }
}

// The control as assistive technologies see it: the traits' role, name,
// states and value over what Qt knows of any widget (geometry, focus,
// visibility, enabled), and a press or toggle action.
class AccessibleControlInterface : public QAccessibleWidget
{
public:
    // The base is given the traits' role at creation, but role() below reads the traits each time,
    // so a later setRole still shows.
    AccessibleControlInterface(QWidget *widget, AccessibleControl *traits)
        : QAccessibleWidget(widget, traits->role()), m_traits(traits)
    {
    }

    // The traits go with their control's children, a moment before it.
    bool isValid() const override { return QAccessibleWidget::isValid() && m_traits; }

    QAccessible::Role role() const override
    {
        return m_traits ? m_traits->role() : QAccessibleWidget::role();
    }

    QString text(QAccessible::Text t) const override
    {
        if (!m_traits)
            return QAccessibleWidget::text(t);
        switch (t) {
        case QAccessible::Name: return m_traits->name();
        case QAccessible::Value: return m_traits->value();
        default: return QAccessibleWidget::text(t);
        }
    }

    // readOnly is taken from the traits even when false, which overrides whatever the base
    // reported.
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (!m_traits)
            return s;
        if (m_traits->isCheckable()) {
            s.checkable = true;
            s.checked = m_traits->isChecked();
        }
        if (m_traits->isSelectable()) {
            s.selectable = true;
            s.selected = m_traits->isSelected();
        }
        s.readOnly = m_traits->isReadOnly();
        return s;
    }

    // The press or toggle action is put first, so it comes before the widget's own actions. A
    // checkable control offers toggle instead of press.
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (m_traits && m_traits->isActivatable())
            names.prepend(m_traits->isCheckable() ? toggleAction() : pressAction());
        return names;
    }

    void doAction(const QString &action) override
    {
        // Either action name triggers activate(), whichever of the two actionNames offered.
        if (m_traits && m_traits->isActivatable() && (action == pressAction() || action == toggleAction()))
            m_traits->activate();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QPointer<AccessibleControl> m_traits;
};

QAccessibleInterface *controlFactory(const QString &, QObject *object)
{
    // Returning nullptr for non-widgets and for widgets without traits leaves those objects to
    // Qt's other factories.
    if (!object || !object->isWidgetType())
        return nullptr;
    AccessibleControl *traits = AccessibleControl::find(object);
    return traits ? new AccessibleControlInterface(static_cast<QWidget *>(object), traits) : nullptr;
}

} // namespace

AccessibleControl::AccessibleControl(QWidget *control) : QObject(control)
{
    // The name must be set before anything calls find(); otherwise the factory would not recognise
    // this object as the traits.
    setObjectName(TraitsName);
    control->installEventFilter(this);
    installFactory();
    // An interface Qt made before these traits (a caption set in the
    // constructor reports a change) would keep the plain label's role.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(control)) {
        // Only an interface of another class is dropped; the next query then goes through the
        // factory again and gets this class.
        if (!dynamic_cast<AccessibleControlInterface *>(made))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

AccessibleControl *AccessibleControl::of(QWidget *control)
{
    // Returning an existing child keeps one traits object per control, so repeated calls to of()
    // share its settings.
    if (AccessibleControl *existing = find(control))
        return existing;
    return new AccessibleControl(control);
}

AccessibleControl *AccessibleControl::find(const QObject *control)
{
    // Direct children only: traits belonging to a nested child widget do not count for this
    // control.
    return control ? control->findChild<AccessibleControl *>(TraitsName, Qt::FindDirectChildrenOnly)
                   : nullptr;
}

void AccessibleControl::installFactory()
{
    // A function-local static runs the lambda once, even with concurrent callers, so the factory
    // is registered a single time.
    static const bool installed = [] {
        QAccessible::installFactory(controlFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

QWidget *AccessibleControl::control() const
{
    // The parent is the widget passed to the constructor, so the cast holds while the traits
    // exist.
    return static_cast<QWidget *>(parent());
}

void AccessibleControl::setName(const QString &english)
{
    m_name = english;
    // A text name and a name function exclude each other: setting one clears the other.
    m_nameFunction = {};
}

void AccessibleControl::setNameFunction(std::function<QString()> name)
{
    m_nameFunction = std::move(name);
    m_name.clear();
}

// The first source found wins: name function, set text, accessibleName, the first non-empty direct
// child label, the control's own label text, then the tooltip. For a button whose child label
// reads "Save" and which has no other name, the result is "Save".
QString AccessibleControl::name() const
{
    if (m_nameFunction)
        return m_nameFunction();
    if (!m_name.isEmpty())
        return translated(m_name);
    if (!control()->accessibleName().isEmpty())
        return control()->accessibleName();
    // A picture button's caption is a label child of it.
    const auto labels = control()->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    for (const QLabel *caption : labels) {
        if (!caption->text().isEmpty())
            return caption->text().simplified();
    }
    // A link is its own text.
    if (const auto *label = qobject_cast<const QLabel *>(control()); label && !label->text().isEmpty())
        return label->text().simplified();
    return m_toolTip.isEmpty() ? QString() : translated(m_toolTip);
}

void AccessibleControl::setToolTip(const QString &english, const QList<QKeySequence> &shortcuts)
{
    m_toolTip = english;
    m_shortcuts = shortcuts;
    applyToolTip();
}

void AccessibleControl::applyToolTip()
{
    // With no tooltip text the control's existing tooltip is left as it is.
    if (m_toolTip.isEmpty())
        return;
    QString tip = translated(m_toolTip);
    // With text "Search again" and shortcut F5 the tooltip reads "Search again (F5)", written in
    // the platform's native key names.
    if (!m_shortcuts.isEmpty())
        tip += QStringLiteral(" (%1)").arg(QKeySequence::listToString(m_shortcuts, QKeySequence::NativeText));
    control()->setToolTip(tip);
}

void AccessibleControl::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    updateFocusPolicy();
}

void AccessibleControl::setActivation(std::function<void()> activate)
{
    m_activate = std::move(activate);
    // Activation and hold exclude each other; isActivatable() is true with either one.
    m_hold = {};
    updateFocusPolicy();
}

void AccessibleControl::setHold(std::function<void(bool)> hold)
{
    // A key still held under the old hold function gets its hold(false) before the function is
    // replaced.
    release();
    m_hold = std::move(hold);
    updateFocusPolicy();
}

void AccessibleControl::updateFocusPolicy()
{
    // Tab focus only, so a mouse click never moves the focus; read-only controls stay reachable
    // from the keyboard.
    control()->setFocusPolicy(isActivatable() || m_readOnly ? Qt::TabFocus : Qt::NoFocus);
}

void AccessibleControl::activate()
{
    // A disabled control ignores both keys and accessible actions.
    if (!control()->isEnabled())
        return;
    if (m_activate) {
        m_activate();
    } else if (m_hold) {
        // Without a click action, a hold control gets a full down-up pair for one accessible
        // press.
        m_hold(true);
        m_hold(false);
    }
}

void AccessibleControl::release()
{
    // hold(false) is sent only for a press that actually sent hold(true), so a release without a
    // press is silent.
    if (m_held && m_hold) {
        m_held = false;
        m_hold(false);
    }
    m_held = false;
}

bool AccessibleControl::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        // Keys that do not activate are passed on; a key that does is consumed (true), so the
        // control's own key handling never sees it.
        if (!isActivatable() || !isActivationKey(key) || !control()->isEnabled())
            return false;
        // A held key repeats: the control acts once per press.
        if (!key->isAutoRepeat()) {
            if (m_hold) {
                m_held = true;
                m_hold(true);
            } else {
                activate();
            }
        }
        return true;
    }
    case QEvent::KeyRelease: {
        auto *key = static_cast<QKeyEvent *>(event);
        // The release is consumed only for hold controls; a click control acted on the press
        // alone.
        if (!m_hold || !isActivationKey(key))
            return false;
        // Auto-repeated releases come between repeated presses and must not end the hold.
        if (!key->isAutoRepeat())
            release();
        return true;
    }
    // A jog held by the keyboard never stays on behind the user's back.
    case QEvent::LanguageChange:
        // The tooltip is translated again in the new language; false lets the control handle the
        // event too.
        applyToolTip();
        return false;
    case QEvent::FocusOut:
    case QEvent::Hide:
    case QEvent::EnabledChange:
        // Losing focus, hiding or being disabled ends a hold, so hold(true) is never left without
        // its hold(false).
        release();
        return false;
    default:
        return false;
    }
}

namespace {
AccessibleControl::Observer &observer()
{
    // One observer for the whole process; an empty function means nobody watches.
    static AccessibleControl::Observer watching;
    return watching;
}
} // namespace

void AccessibleControl::setObserver(Observer watching)
{
    observer() = std::move(watching);
}

void AccessibleControl::announce(QAccessibleEvent *event)
{
    // The observer sees the event before Qt does, even when no assistive technology is running.
    if (observer())
        observer()(event);
    QAccessible::updateAccessibility(event);
}

bool AccessibleControl::isHeard()
{
    return QAccessible::isActive() || bool(observer());
}

void AccessibleControl::announceChecked(QWidget *control)
{
    // Only the checked flag is set: the event says that the checked state changed, and a reader
    // asks the interface for its new value.
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(control, changed);
    announce(&event);
}

void AccessibleControl::announceValue(QWidget *control, const QVariant &value)
{
    QAccessibleValueChangeEvent event(control, value);
    announce(&event);
}
