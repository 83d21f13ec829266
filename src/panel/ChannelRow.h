#pragma once
// What every channel row of the control panel shares: the background, the
// channel picture chosen by pictureIndex, the name label with its translated
// "No name", and the tagged parts whose clicks the row reports.

#include "DeviceRecords.h"

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class LinkLabel;

// White text on the panel's blue (a palette, cheaper than a style sheet).
void setWhiteText(QLabel *label);

// A skin picture drawn stretched over its box. The pixmap is shared with the
// skin cache, never copied. Tag says which element this is (see the panel's
// click vocabulary); pictureName names the picture shown now.
class TaggedPicture : public QWidget {
    Q_OBJECT
public:
    TaggedPicture(QWidget *parent, const QRect &box, int ATag, const QString &skinName);

    int tag() const { return m_tag; }
    QString pictureName() const { return m_pictureName; }
    // Shows the skin picture of that name (an unknown name shows nothing).
    void setPicture(const QString &skinName);
    void setPicture(const QString &name, const QPixmap &picture);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap scaledPicture() const;

    int m_tag;
    QString m_pictureName;
    QPixmap m_picture;
};

class ChannelRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int RowHeight = 104;

    // The name label's text: the channel name, or "No name" when it is empty.
    QString displayName() const;
    ChannelKind kind() const { return m_kind; }
    // The channel as a screen reader names it: kind, number and its name,
    // if any ("Output 2: Lamp"), in the current language.
    QString channelLabel() const;
    // The row's place among the rows of its kind, reported with its clicks.
    int index() const { return m_index; }
    void setIndex(int index);
    const ChannelName &channelName() const { return m_channelName; }
    // Stores the record and refreshes the name label and the picture.
    void setChannelName(const ChannelName &value);

protected:
    ChannelRow(QWidget *parent, ChannelKind kind, int nameTop);

    // Names `part` for screen readers by `format` ("Rename %1"), translated,
    // with the channel label for %1.
    void nameAfterChannel(QWidget *part, const char *format);

    // A picture part; `clickable` reports its clicks (hand cursor unless it
    // is the background-like tag 0) and passes it its pointer handlers.
    TaggedPicture *addPicture(const QRect &box, int tag, const QString &skinName, bool clickable);
    // A centred white text over the whole of `box` (the PWM and register values).
    QLabel *addValueLabel(TaggedPicture *box, const QString &name, bool bold);

    // Pointer handlers of the clickable pictures other than the background.
    virtual void onPicturePressed(TaggedPicture *) {}
    virtual void onPictureReleased(TaggedPicture *) {}
    virtual void onPictureLeft(TaggedPicture *) {}
    // A press and release inside one clickable part (Sender, its tag).
    virtual void onPictureClicked(QObject *part, int tag) = 0;
    // The channel label changed (number, name or language): for names kept
    // by Qt's own controls rather than computed when asked.
    virtual void channelLabelChanged() {}

    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    ChannelKind m_kind;
    int m_index = 0;
    void refreshName();
    void refreshPicture();
    void pointerLeft(QWidget *part);

    ChannelName m_channelName;
    TaggedPicture *m_background;
    TaggedPicture *m_picture;
    LinkLabel *m_nameLabel;
    QPointer<QWidget> m_pressedPicture;
    bool m_pressedLeft = false;
};
