#pragma once
// The panel row of one register: a read-only value with one decimal place.
// Clicks on the background, picture and name are reported through
// clicked; the value box takes no clicks.

#include "ChannelRow.h"

class QLabel;

class RegisterRow : public ChannelRow {
    Q_OBJECT
    Q_PROPERTY(float value READ value WRITE setValue)
public:
    explicit RegisterRow(QWidget *parent);

    // The value as shown (so 3.14159 reads back as 3.1).
    float value() const;
    void setValue(float value);

signals:
    void clicked(QObject *sender, int index, int tag, ChannelKind kind);

protected:
    void onPictureClicked(QObject *part, int tag) override;

private:
    TaggedPicture *m_valueBox;
    QLabel *m_valueLabel;
};
