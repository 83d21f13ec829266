#pragma once
// One cloud device in the "Cloud devices" list: its picture in a rounded
// frame, its name and its MAC text.

#include <QWidget>

class QLabel;
class TRoundedPicture;

class TCloudDevsCell : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString CellName READ CellName WRITE setCellName)
    Q_PROPERTY(QString CellMAC READ CellMAC WRITE setCellMAC)

public:
    static constexpr int ItemHeight = 65;

    explicit TCloudDevsCell(QWidget *parent = nullptr);

    QString CellName() const;
    void setCellName(const QString &name);
    QString CellMAC() const;
    void setCellMAC(const QString &mac);
    // Stretched into the 45 x 45 frame; an empty picture clears it.
    void setPicture(const QPixmap &picture);
    QPixmap picture() const;

private:
    QLabel *FLbl_Name;
    QLabel *FLbl_MAC;
    TRoundedPicture *Rctngl_Dev;
};
