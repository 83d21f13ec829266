#pragma once
// The panel row of one infrared slot: the infrared button (send the learned
// code, or learn when the slot has none) and the edit button (re-learn or
// remove). Clicks are reported through clicked.

#include "ChannelRow.h"

class InfraredRow : public ChannelRow {
    Q_OBJECT
    Q_PROPERTY(bool learned READ isLearned WRITE setLearned)
public:
    explicit InfraredRow(QWidget *parent);

    bool isLearned() const { return m_learned; }
    // A learned slot shows "IR_N", one without a code "IR_UN".
    void setLearned(bool value);

signals:
    void clicked(QObject *sender, int index, int tag, ChannelKind kind);

protected:
    void onPicturePressed(TaggedPicture *part) override;
    void onPictureReleased(TaggedPicture *part) override;
    void onPictureLeft(TaggedPicture *part) override;
    void onPictureClicked(QObject *part, int tag) override;

private:
    void showRest(TaggedPicture *part);

    bool m_learned = false;
    TaggedPicture *m_sendButton;
    TaggedPicture *m_editButton;
};
