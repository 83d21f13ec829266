#pragma once
// What the entries of the Message page share (NewsCell, ProductCell): a row
// 80 high on the "MsgCell_BG" picture with a title, a second line, an
// optional 70 x 70 picture and a "Read" button that raises readClicked.

#include <QPixmap>
#include <QString>
#include <QWidget>

class QLabel;
class ImageButton;

class MessageCell : public QWidget
{
    Q_OBJECT

public:
    static constexpr int ItemHeight = 80;

    QLabel *titleLabel() const { return m_title; }
    QLabel *detailLabel() const { return m_detail; }
    QLabel *pictureLabel() const { return m_picture; }
    ImageButton *readButton() const { return m_readButton; }
    void setPicture(const QPixmap &picture);

signals:
    // The "Read" button.
    void readClicked(QObject *sender);

protected:
    // `titleAt` and `lineAt` are positions on the background picture.
    MessageCell(QWidget *parent, QRect titleRect, int titleSize, QRect lineRect);
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QLabel *m_background;
    QLabel *m_title;
    QLabel *m_detail;
    QLabel *m_picture;
    ImageButton *m_readButton;
};
