#pragma once
// A news entry of the Message page (see MessageCell).

#include "MessageCell.h"

class NewsCell : public MessageCell
{
    Q_OBJECT

public:
    explicit NewsCell(QWidget *parent = nullptr);

    QString title() const;
    void setTitle(const QString &title);
    // Unix seconds, shown as a date.
    void setTime(const QString &unixSeconds);
    // A non-empty address makes room for the picture; the picture itself is
    // set once fetched.
    void setPictureUrl(const QString &url);
};
