#pragma once
// The entries of the Message page: a news cell and, in
// untNewslistProductCell, a product cell. Both are rows 80 high on the
// "MsgCell_BG" picture with a title, a second line, an optional 70 x 70
// picture and a "Read" button that raises OnClick.

#include <QPixmap>
#include <QString>
#include <QWidget>

class QLabel;
class TImageButton;

class TMsgCell : public QWidget
{
    Q_OBJECT

public:
    static constexpr int ItemHeight = 80;

    QLabel *titleLabel() const { return FTitle; }
    QLabel *lineLabel() const { return FLine; }
    QLabel *pictureLabel() const { return FPicture; }
    TImageButton *readButton() const { return FRead; }
    void setPicture(const QPixmap &picture);

signals:
    // The "Read" button.
    void OnClick(QObject *Sender);

protected:
    // `titleAt` and `lineAt` are positions on the background picture.
    TMsgCell(QWidget *parent, QRect titleRect, int titleSize, QRect lineRect);
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QLabel *FBack;
    QLabel *FTitle;
    QLabel *FLine;
    QLabel *FPicture;
    TImageButton *FRead;
};

class TNewsListCell : public TMsgCell
{
    Q_OBJECT

public:
    explicit TNewsListCell(QWidget *parent = nullptr);

    QString NewsID = QStringLiteral("0");
    QString NewsURL;
    QString NewsTitle() const;
    void setNewsTitle(const QString &title);
    // Unix seconds, shown as a date.
    void setNewsTime(const QString &unixSeconds);
    // A non-empty address makes room for the picture; the picture itself is
    // set once fetched.
    void SetNewImg(const QString &aURL);
};
