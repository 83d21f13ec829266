/*
 * Builds the device's slide-in panel: a dark title bar with menu and settings buttons, over a
 * scroll area whose column holds, for each kind that has channels, a header and then that kind's
 * rows. m_rows mirrors the layout's order and m_counts holds each kind's row count; row() derives
 * a row's position from the counts alone, so rebuild, addInfraredSlot and removeInfraredSlot
 * change both together. Every row's clicked signal and both title buttons go through onRowClicked,
 * which toggles output locks, records the last click and re-emits channelClicked. A pos animation
 * moves the panel between its open and parked places at the owner's right edge.
 */
#include "ControlPanel.h"

#include "AccessibleControl.h"
#include "ImageButton.h"
#include "InfraredRow.h"
#include "InputRow.h"
#include "OutputRow.h"
#include "Platform.h"
#include "PwmRow.h"
#include "RegisterRow.h"
#include "Skin.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Tags reported with title-button clicks (5 menu, 6 settings); an incoming tag of 9 toggles an
// output row's lock in onRowClicked.
constexpr int PanelHeight = 680;
constexpr int TitleHeight = 52;
constexpr int HeaderHeight = 30;
constexpr int LightTag = 5;
constexpr int EditTag = 6;
constexpr int LockTag = 9;
using SkinColor::MidBlue;
using SkinColor::DarkBlue;

// Indexed by kind in the same order as the counts in rebuild; only the five channel kinds are
// valid, since ChannelNone lies past the array.
const char *headerText(ChannelKind kind)
{
    // Kept untranslated so each header can translate its text again when the language changes.
    static const char *const texts[] = {
        QT_TRANSLATE_NOOP("ControlPanel", "Output"),
        QT_TRANSLATE_NOOP("ControlPanel", "Input"),
        QT_TRANSLATE_NOOP("ControlPanel", "PWM"),
        QT_TRANSLATE_NOOP("ControlPanel", "REG"),
        QT_TRANSLATE_NOOP("ControlPanel", "Infrared"),
    };
    return texts[kind];
}

QString translated(const char *text)
{
    return QCoreApplication::translate("ControlPanel", text);
}

// A kind's heading in the list: centred, not clickable, translated again
// whenever the language changes.
class KindHeader : public QLabel {
public:
    // m_text must outlive the header; the static texts of headerText always do.
    KindHeader(QWidget *AOwner, const char *text) : QLabel(AOwner), m_text(text)
    {
        setFixedHeight(HeaderHeight);
        setAlignment(Qt::AlignCenter);
        setFont(Platform::uiFont(20, true));
        setWhiteText(this);
        setText(translated(m_text));
    }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            setText(translated(m_text));
        QLabel::changeEvent(event);
    }

private:
    const char *m_text;
};

// A plain QWidget paints its Window colour only with auto-fill on, so both steps are needed.
void fill(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

ControlPanel::ControlPanel(QWidget *AOwner)
    : QWidget(AOwner), m_scrollArea(new QScrollArea(this)), m_titleBar(new QWidget(this)),
      m_slide(new QPropertyAnimation(this, "pos", this))
{
    setObjectName(QStringLiteral("controlPanel"));
    // The panel's own fill shows through the scroll area, whose viewport paints nothing.
    fill(this, MidBlue);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildTitle();
    layout->addWidget(m_titleBar);

    m_scrollArea->setObjectName(QStringLiteral("channelRowScrollArea"));
    // The channels' controls take the focus, not the area around them.
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    m_rowLayout = new QVBoxLayout(content);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    // The trailing stretch keeps the rows packed at the top; appendRow inserts in front of it.
    m_rowLayout->addStretch();
    m_scrollArea->setWidget(content);
    layout->addWidget(m_scrollArea);

    m_slide->setDuration(SlideMs);
    m_slide->setEasingCurve(QEasingCurve::Linear);

    // Sets the width to PanelWidth; relayout then parks it closed at the owner's right edge, as
    // tall as the owner.
    resize(PanelWidth, PanelHeight);
    relayout();
}

void ControlPanel::buildTitle()
{
    m_titleBar->setObjectName(QStringLiteral("panelTitleBar"));
    m_titleBar->setFixedHeight(TitleHeight);
    fill(m_titleBar, DarkBlue);

    m_menuButton = new ImageButton(m_titleBar, QPixmap(), Skin::pixmap(QStringLiteral("Light_N")),
                                  Skin::pixmap(QStringLiteral("Light_HL")), 300, 7, 40, 40);
    m_menuButton->setObjectName(QStringLiteral("panelMenuButton"));
    m_settingsButton = new ImageButton(m_titleBar, QPixmap(), Skin::pixmap(QStringLiteral("Edit_N")),
                                 Skin::pixmap(QStringLiteral("Edit_HL")), 255, 7, 40, 40);
    m_settingsButton->setObjectName(QStringLiteral("deviceSettingsButton"));
    AccessibleControl::of(m_menuButton)->setToolTip(QStringLiteral("Menu"));
    AccessibleControl::of(m_settingsButton)->setToolTip(QStringLiteral("Device setting"));
    // Title buttons report index -1 and ChannelNone, which onRowClicked stores as 65535.
    for (auto [button, tag] : {std::pair{m_menuButton, LightTag}, std::pair{m_settingsButton, EditTag}}) {
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &ImageButton::clicked, this,
                [this, button, tag] { onRowClicked(button, -1, tag, ChannelNone); });
    }

    // The label is sized to fit 190 x 37 inside the title bar's top-level area.
    m_titleLabel = new QLabel(translated(QT_TRANSLATE_NOOP("ControlPanel", "Control")), m_titleBar);
    m_titleLabel->setObjectName(QStringLiteral("panelTitleLabel"));
    // Centred in the bar: x = (360 - 190) / 2 = 85 and y = (52 - 37) / 2 = 7 by integer division.
    m_titleLabel->setGeometry((PanelWidth - 190) / 2, (TitleHeight - 37) / 2, 190, 37);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setFont(Platform::uiFont(30, true));
    m_titleLabel->setWordWrap(false);
    setWhiteText(m_titleLabel);
}

void ControlPanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        m_titleLabel->setText(translated("Control"));
    QWidget::changeEvent(event);
}

// ---- rows ----

void ControlPanel::appendRow(QWidget *row)
{
    // count() - 1 is the stretch's position: with three rows and the stretch, count() is 4 and the
    // row goes in at 3, just above the stretch.
    m_rowLayout->insertWidget(m_rowLayout->count() - 1, row);
    // Shown now rather than by the layout's queued show, so that one layout
    // pass places every row.
    row->show();
    m_rows.append(row);
    // Up and Down go from channel to channel, whichever part has the focus.
    const auto parts = row->findChildren<QWidget *>();
    // findChildren searches the whole tree, but the filter finds a part's row through its parent
    // widget only.
    for (QWidget *part : parts) {
        if (part->focusPolicy() & Qt::TabFocus)
            part->installEventFilter(this);
    }
}

bool ControlPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Other events keep their normal handling.
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Any modifier other than the keypad's leaves the key unhandled, so keypad arrows move between
    // channels while Shift+Up and the like reach the part itself.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    auto *part = static_cast<QWidget *>(watched);
    const int row = static_cast<int>(m_rows.indexOf(part->parentWidget()));
    switch (key->key()) {
    case Qt::Key_Up: return focusRowPart(row, -1, part->objectName());
    case Qt::Key_Down: return focusRowPart(row, +1, part->objectName());
    // Home starts before the first row and End after the last, so each lands on the first or last
    // row that has a part to focus.
    case Qt::Key_Home: return focusRowPart(-1, +1, part->objectName());
    case Qt::Key_End: return focusRowPart(rowCount(), -1, part->objectName());
    default: return false;
    }
}

// The next row from `row` in that direction that has a part to focus: the
// part of the same name if it has one (power to power), else its first.
bool ControlPanel::focusRowPart(int row, int step, const QString &partName)
{
    // Rows with no visible tab-focusable part, such as the headers, which create no child widgets,
    // are stepped over.
    for (int r = row + step; r >= 0 && r < rowCount(); r += step) {
        QWidget *target = nullptr;
        const auto parts = m_rows.at(r)->findChildren<QWidget *>();
        for (QWidget *candidate : parts) {
            if (!(candidate->focusPolicy() & Qt::TabFocus) || candidate->isHidden())
                continue;
            // The first focusable part is taken unless one with the same object name turns up,
            // which wins and ends the search: an infrared row's sendButton moves to the next
            // infrared row's sendButton.
            if (!target || candidate->objectName() == partName)
                target = candidate;
            if (candidate->objectName() == partName)
                break;
        }
        if (target) {
            target->setFocus(Qt::TabFocusReason);
            // Scrolls the list so the newly focused part is in view.
            m_scrollArea->ensureWidgetVisible(target);
            return true;
        }
    }
    // Returns true even when no row beyond has a part, so the key is still consumed and the focus
    // stays put.
    return true;
}

void ControlPanel::appendHeader(ChannelKind kind)
{
    appendRow(new KindHeader(m_scrollArea->widget(), headerText(kind)));
}

// Rows leave the list at once but are freed later: a row may be removed by a
// handler that runs inside its own click.
void ControlPanel::removeRow(int row)
{
    // removeWidget alone leaves the row visible as a child of the content until it is freed, hence
    // the hide.
    QWidget *widget = m_rows.takeAt(row);
    m_rowLayout->removeWidget(widget);
    widget->hide();
    widget->deleteLater();
}

void ControlPanel::clearRows()
{
    // Counts go to zero first; rows come off from the end so each takeAt leaves the earlier
    // entries in place.
    std::fill(std::begin(m_counts), std::end(m_counts), 0);
    while (!m_rows.isEmpty())
        removeRow(rowCount() - 1);
}

InfraredRow *ControlPanel::createInfraredRow(int index, bool studied)
{
    auto *row = new InfraredRow(m_scrollArea->widget());
    row->setLearned(studied);
    row->setIndex(index);
    connect(row, &InfraredRow::clicked, this, &ControlPanel::onRowClicked);
    return row;
}

ChannelRow *ControlPanel::createRow(ChannelKind kind, int index)
{
    QWidget *parent = m_scrollArea->widget();
    switch (kind) {
    case ChannelOutput: {
        auto *row = new OutputRow(parent);
        row->setIndex(index);
        // The stored lock of that output, false when the options hold no entry for it.
        row->setLocked(m_panelOptions.outputLocks.value(index, false));
        connect(row, &OutputRow::clicked, this, &ControlPanel::onRowClicked);
        // Jog changes pass straight through as the panel's own signal.
        connect(row, &OutputRow::jogChanged, this, &ControlPanel::jogChanged);
        return row;
    }
    case ChannelInput: {
        auto *row = new InputRow(parent);
        row->setIndex(index);
        connect(row, &InputRow::clicked, this, &ControlPanel::onRowClicked);
        return row;
    }
    case ChannelPwm: {
        auto *row = new PwmRow(parent);
        row->setIndex(index);
        connect(row, &PwmRow::clicked, this, &ControlPanel::onRowClicked);
        return row;
    }
    case ChannelRegister: {
        auto *row = new RegisterRow(parent);
        row->setIndex(index);
        connect(row, &RegisterRow::clicked, this, &ControlPanel::onRowClicked);
        return row;
    }
    case ChannelInfrared:
        // Slots of a fresh panel count as learned until the names say otherwise.
        return createInfraredRow(index, true);
    case ChannelNone:
        break;
    }
    // ChannelNone has no row type.
    return nullptr;
}

void ControlPanel::appendKind(ChannelKind kind)
{
    // A kind with no rows gets no header either, which row() relies on when it skips empty kinds.
    if (m_counts[kind] <= 0)
        return;
    appendHeader(kind);
    for (int i = 0; i < m_counts[kind]; ++i)
        appendRow(createRow(kind, i));
}

void ControlPanel::rebuild(int outputs, int inputs, int pwm, int registers, int infrared)
{
    clearRows();
    // Negative counts become 0. Example: rebuild(2, 0, 1, 0, 0) gives five rows: Output header,
    // two outputs, PWM header, one PWM.
    const int counts[KindCount] = {outputs, inputs, pwm, registers, infrared};
    for (int kind = 0; kind < KindCount; ++kind)
        m_counts[kind] = std::max(0, counts[kind]);

    QWidget *content = m_scrollArea->widget();
    // Painting is held off while rows are added so the content repaints once at the end.
    content->setUpdatesEnabled(false);
    appendKind(ChannelOutput);
    // The new outputs take the stored mode; in jog mode they all show off.
    setPanelOptions(m_panelOptions);
    for (int kind = ChannelInput; kind < KindCount; ++kind)
        appendKind(static_cast<ChannelKind>(kind));
    content->setUpdatesEnabled(true);
}

void ControlPanel::addInfraredSlot(quint8 slot)
{
    // Slots are numbered from 1; the row's index is slot - 1.
    if (slot == 0)
        return;
    // The count is tested before it grows, so the header comes with the first slot only.
    if (infraredCount() == 0)
        appendHeader(ChannelInfrared);
    ++m_counts[ChannelInfrared];
    // Infrared is the last kind, so the end of the list is its section, and row() finds the new
    // row by position: with three infrared rows it becomes infraredRow(3).
    appendRow(createInfraredRow(slot - 1, false));
}

void ControlPanel::removeInfraredSlot(quint8 slot)
{
    // quint8 arithmetic promotes to int, so slot 0 asks for index -1, which row() answers with
    // nullptr.
    InfraredRow *gone = infraredRow(slot - 1);
    if (!gone)
        return;
    removeRow(m_rows.indexOf(gone));
    // The count drops only after the row is gone, so the renumbering below sees both the shorter
    // list and the new count.
    --m_counts[ChannelInfrared];
    for (int k = 0; k < infraredCount(); ++k)
        infraredRow(k)->setIndex(k);
    // With no infrared rows left, the last row is the infrared header.
    if (infraredCount() == 0)
        removeRow(rowCount() - 1);
}

// Only the rows' display changes.
void ControlPanel::showAllOutputs(bool on)
{
    for (int i = 0; i < outputCount(); ++i)
        outputRow(i)->setOn(on);
}

// ---- lookups ----

// Rows of a kind follow the rows (header and controls) of every earlier kind
// that has any, and their own header.
ChannelRow *ControlPanel::row(ChannelKind kind, int index) const
{
    if (index < 0 || index >= count(kind))
        return nullptr;
    // Example: with 2 outputs, no inputs and 1 PWM, PWM index 0 is row 1 + (2 + 1) = 4, after the
    // output header, two outputs and the PWM header.
    int row = index + 1;
    for (int earlier = 0; earlier < kind; ++earlier) {
        if (m_counts[earlier] > 0)
            row += m_counts[earlier] + 1;
    }
    // value() gives nullptr past the end; the cast relies on this position holding a channel row,
    // not a header.
    return static_cast<ChannelRow *>(m_rows.value(row));
}

OutputRow *ControlPanel::outputRow(int index) const
{
    return static_cast<OutputRow *>(row(ChannelOutput, index));
}

InputRow *ControlPanel::inputRow(int index) const
{
    return static_cast<InputRow *>(row(ChannelInput, index));
}

PwmRow *ControlPanel::pwmRow(int index) const
{
    return static_cast<PwmRow *>(row(ChannelPwm, index));
}

RegisterRow *ControlPanel::registerRow(int index) const
{
    return static_cast<RegisterRow *>(row(ChannelRegister, index));
}

InfraredRow *ControlPanel::infraredRow(int index) const
{
    return static_cast<InfraredRow *>(row(ChannelInfrared, index));
}

// ---- panel options ----

PanelOptions ControlPanel::panelOptions() const
{
    PanelOptions param;
    param.touchMode = m_panelOptions.touchMode;
    // Locks are read from the rows themselves, so the list has exactly one entry per output row
    // even if the stored list is longer.
    for (int i = 0; i < outputCount(); ++i)
        param.outputLocks.append(outputRow(i)->isLocked());
    return param;
}

void ControlPanel::setPanelOptions(const PanelOptions &value)
{
    m_panelOptions = value;
    // touchMode false is the jog mode, where every output is shown off.
    if (!m_panelOptions.touchMode)
        showAllOutputs(false);
    for (int i = 0; i < outputCount(); ++i)
        outputRow(i)->setTouchMode(m_panelOptions.touchMode);
}

// The stored options follow the lock switches, so that the next rebuild (after
// an IO change or a saved start-up state) keeps the locks the user set.
void ControlPanel::rememberLock(int index, bool locked)
{
    // Missing entries are filled with false: with two stored locks and index 4, the list grows to
    // five and entries 2 and 3 are unlocked.
    if (m_panelOptions.outputLocks.size() <= index)
        m_panelOptions.outputLocks.resize(index + 1, false);
    m_panelOptions.outputLocks[index] = locked;
}

// ---- clicks ----

void ControlPanel::onRowClicked(QObject *sender, int index, int tag, ChannelKind kind)
{
    if (tag == LockTag) {
        // Only an index inside the output range has a row to toggle.
        if (OutputRow *out = outputRow(index)) {
            out->setLocked(!out->isLocked());
            // The stored options follow the row, so a later rebuild restores this lock.
            rememberLock(index, out->isLocked());
        }
    }
    m_lastClicked.kind = kind;
    // A title button's -1 wraps to 65535 in the 16-bit field.
    m_lastClicked.index = static_cast<quint16>(index);
    // Emitted after any lock toggle, so listeners see the new lock state.
    emit channelClicked(sender, index, tag, kind);
}

// ---- placement and slide ----

int ControlPanel::ownerWidth() const
{
    // Without an owner the panel measures against itself.
    return parentWidget() ? parentWidget()->width() : width();
}

int ControlPanel::restingX(bool appeared) const
{
    // Example: an owner 1280 wide gives x = 920 when open and 1280 when parked just out of view.
    return appeared ? ownerWidth() - width() : ownerWidth();
}

void ControlPanel::scrollToTop()
{
    m_scrollArea->verticalScrollBar()->setValue(0);
}

void ControlPanel::relayout()
{
    // A running slide would otherwise move the panel away from the place set here.
    m_slide->stop();
    const int height = parentWidget() ? parentWidget()->height() : this->height();
    // Keeps the open or closed state and only follows the owner's present size.
    setGeometry(restingX(m_open), 0, width(), height);
}

void ControlPanel::slideTo(bool appeared)
{
    // m_open holds the target at once, so isOpen reports where the panel is going while it moves.
    m_open = appeared;
    m_slide->stop();
    // Starting from the present position lets a reversed slide carry on from wherever the last one
    // stopped.
    m_slide->setStartValue(pos());
    m_slide->setEndValue(QPoint(restingX(appeared), y()));
    m_slide->start();
}

void ControlPanel::finishSlide()
{
    // Setting the time to the duration puts the panel at the end value and stops the animation,
    // which lets a waiting setOpen callback run.
    if (m_slide->state() == QAbstractAnimation::Running)
        m_slide->setCurrentTime(m_slide->duration());
}

void ControlPanel::setOpen(bool value)
{
    if (value != m_open)
        slideTo(value);
}

void ControlPanel::setOpen(bool value, const QObject *context,
                                       std::function<void()> then)
{
    if (value == m_open) {
        // Nothing to slide, so the callback runs before this returns.
        then();
        return;
    }
    slideTo(value);
    // The next state change after the start is the stop: the slide's end or
    // a later slide taking it over.
    connect(m_slide, &QAbstractAnimation::stateChanged, context,
            [then = std::move(then)](QAbstractAnimation::State) { then(); },
            Qt::SingleShotConnection);
}
