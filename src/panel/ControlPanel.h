#pragma once
// The control panel of the selected device: a side panel that slides in from
// the right edge of its owner and lists one row per channel, grouped by kind
// under a header each (outputs, inputs, PWM, registers, infrared). It keeps
// the device's panel options (output locks, touch mode) and funnels every
// click of every row, and of its two title buttons, into channelClicked.
// It sends nothing to the device itself.

#include "DeviceRecords.h"
#include "StoredDevice.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPropertyAnimation;
class QScrollArea;
class QVBoxLayout;
class ImageButton;
class ChannelRow;
class InputRow;
class OutputRow;
class PwmRow;
class RegisterRow;
class InfraredRow;

// The control clicked last: its number within its kind and the kind. A title
// button stores 65535 (-1 in 16 bits) and ChannelNone.
struct ClickedChannel {
    quint16 index = 0;
    ChannelKind kind = ChannelNone;
};

class ControlPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int PanelWidth = 360;
    static constexpr int SlideMs = 300;

    // Parked just right of the owner's right edge, as tall as the owner.
    explicit ControlPanel(QWidget *AOwner);

    // Replaces the whole content by the given number of rows of each kind.
    void rebuild(int outputs, int inputs, int pwm, int registers, int infrared);
    // Appends a not learned row for device slot N (from 1); N = 0 is ignored.
    void addInfraredSlot(quint8 slot);
    // Removes the row of slot N (from 1) and renumbers the slots after it;
    // the "Infrared" header goes with the last slot.
    void removeInfraredSlot(quint8 slot);
    // Shows every output on or off (the device is not asked).
    void showAllOutputs(bool on);
    // Puts the panel at its resting place for the owner's present size.
    void relayout();
    // Shows the list from its first row.
    void scrollToTop();

    // touchMode as stored; outputLocks with one entry per output row.
    PanelOptions panelOptions() const;
    // Stores the options; in jog mode shows every output off; sets every
    // output row's mode. The locks reach the rows with the next rebuild.
    void setPanelOptions(const PanelOptions &value);

    bool isOpen() const { return m_open; }
    // Slides in (true) or out over 300 ms and returns at once.
    void setOpen(bool value);
    // As setOpen; `then` runs once the slide has ended or been taken
    // over by another, at once when there is nothing to slide. No nested
    // event loop: the window stays live meanwhile.
    void setOpen(bool value, const QObject *context, std::function<void()> then);
    // Ends a running slide at once, where it was going.
    void finishSlide();

    ImageButton *menuButton() const { return m_menuButton; }

    // The row of that kind and number, or nullptr outside the kind's range
    // (always for ChannelNone).
    ChannelRow *row(ChannelKind kind, int index) const;
    OutputRow *outputRow(int index) const;
    InputRow *inputRow(int index) const;
    PwmRow *pwmRow(int index) const;
    RegisterRow *registerRow(int index) const;
    InfraredRow *infraredRow(int index) const;

    // The number of rows of that kind; 0 for ChannelNone.
    int count(ChannelKind kind) const { return kind < KindCount ? m_counts[kind] : 0; }
    int outputCount() const { return m_counts[ChannelOutput]; }
    int inputCount() const { return m_counts[ChannelInput]; }
    int pwmCount() const { return m_counts[ChannelPwm]; }
    int registerCount() const { return m_counts[ChannelRegister]; }
    int infraredCount() const { return m_counts[ChannelInfrared]; }

    // The list's rows in order, headers included.
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    QWidget *rowAt(int row) const { return m_rows.value(row); }

    // The channel of the last click on a row (kind ChannelNone for a title button).
    const ClickedChannel &lastClicked() const { return m_lastClicked; }

signals:
    void channelClicked(QObject *sender, int index, int tag, ChannelKind kind);
    void jogChanged(int index, bool on);

protected:
    void changeEvent(QEvent *event) override;
    // The rows' parts: Up, Down, Home and End move between channels.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ClickedChannel m_lastClicked;
    static constexpr int KindCount = ChannelNone;

    void buildTitle();
    void clearRows();
    void appendRow(QWidget *row);
    void appendHeader(ChannelKind kind);
    void appendKind(ChannelKind kind);
    ChannelRow *createRow(ChannelKind kind, int index);
    InfraredRow *createInfraredRow(int index, bool studied);
    void removeRow(int row);
    bool focusRowPart(int row, int step, const QString &partName);

    int ownerWidth() const;
    int restingX(bool appeared) const;
    void slideTo(bool appeared);

    void onRowClicked(QObject *sender, int index, int tag, ChannelKind kind);
    void rememberLock(int index, bool locked);

    PanelOptions m_panelOptions;
    QScrollArea *m_scrollArea;
    QVBoxLayout *m_rowLayout = nullptr;
    QList<QWidget *> m_rows;
    QWidget *m_titleBar;
    ImageButton *m_menuButton;
    ImageButton *m_settingsButton;
    QLabel *m_titleLabel;
    QPropertyAnimation *m_slide;
    bool m_open = false;
    int m_counts[KindCount] = {};
};
