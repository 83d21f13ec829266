#pragma once
// One cloud device in the "Cloud devices" list: its picture in a rounded
// frame, its name and its MAC text.

#include <QWidget>

class QLabel;
class RoundedPicture;

class AccountDeviceCell : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString macText READ macText WRITE setMacText)

public:
    static constexpr int ItemHeight = 65;

    explicit AccountDeviceCell(QWidget *parent = nullptr);

    QString name() const;
    void setName(const QString &name);
    QString macText() const;
    void setMacText(const QString &mac);
    // Stretched into the 45 x 45 frame; an empty picture clears it.
    void setPicture(const QPixmap &picture);
    QPixmap picture() const;

private:
    QLabel *m_nameLabel;
    QLabel *m_macLabel;
    RoundedPicture *m_picture;
};
