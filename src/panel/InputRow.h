#pragma once
// The panel row of one digital input: shows the input's level and reports
// clicks on its background, picture and name through clicked.

#include "ChannelRow.h"

class InputRow : public ChannelRow {
    Q_OBJECT
    Q_PROPERTY(bool on READ isOn WRITE setOn)
public:
    explicit InputRow(QWidget *parent);

    bool isOn() const { return m_on; }
    // Shows "Signal_ON"/"Signal_OFF" when the level changes.
    void setOn(bool value);

signals:
    void clicked(QObject *sender, int index, int tag, ChannelKind kind);

protected:
    void onPictureClicked(QObject *part, int tag) override;

private:
    bool m_on = false;
    TaggedPicture *m_levelPicture;
};
