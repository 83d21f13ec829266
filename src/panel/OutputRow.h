#pragma once
// The panel row of one output (relay). It only shows state and reports what
// the user does: clicks through clicked, and in jog mode the press and
// release of the power button through jogChanged. The device is asked by
// the main window; its answers come back through isOn.

#include "ChannelRow.h"

class OutputRow : public ChannelRow {
    Q_OBJECT
    Q_PROPERTY(bool on READ isOn WRITE setOn)
    Q_PROPERTY(bool locked READ isLocked WRITE setLocked)
    Q_PROPERTY(bool touchMode READ isTouchMode WRITE setTouchMode)
public:
    explicit OutputRow(QWidget *parent);

    bool isOn() const { return m_on; }
    // Shows "Power_ON"/"Power_OFF" when the state changes; an equal value
    // leaves even a pressed look in place.
    void setOn(bool value);
    bool isLocked() const { return m_locked; }
    // A locked output shows "Lock" and lays the cover over its power button.
    void setLocked(bool value);
    // true: a click switches the output; false: jog (on while held).
    bool isTouchMode() const { return m_touchMode; }
    void setTouchMode(bool value);

signals:
    void clicked(QObject *sender, int index, int tag, ChannelKind kind);
    void jogChanged(int index, bool isOn);

protected:
    void onPicturePressed(TaggedPicture *part) override;
    void onPictureReleased(TaggedPicture *part) override;
    void onPictureLeft(TaggedPicture *part) override;
    void onPictureClicked(QObject *part, int tag) override;

private:
    void showPower(bool on);

    bool m_pressed = false;
    bool m_touchMode = false;
    bool m_on = false;
    bool m_locked = false;
    TaggedPicture *m_powerButton;
    TaggedPicture *m_tasksButton;
    TaggedPicture *m_lockButton;
    TaggedPicture *m_lockCover;
};
