#pragma once
// The picture chooser: a popup window (Qt::Popup, so a click outside closes
// it) with a callout pointing at the control it was opened from and a row or
// column of pictures. Clicking a picture raises OnImgClick with its index and
// closes the chooser. Closing it by any means empties the list, so the caller
// adds the pictures every time before ShowAt. Its shadow is the window
// manager's (Qt draws no graphics effect on a top-level window).

#include <QFrame>
#include <QLabel>
#include <QPixmap>

class QListWidget;

class TImageItem : public QLabel {
    Q_OBJECT
public:
    TImageItem(QWidget *AOwner, const QPixmap &ABit);

signals:
    void OnImgClick(QObject *Sender);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

class TPopImageList : public QFrame {
    Q_OBJECT
public:
    enum class TPlacement { Bottom, Top, BottomCenter, TopCenter, LeftCenter, RightCenter };

    explicit TPopImageList(QWidget *AOwner);

    TPlacement Placement() const { return FPlacement; }
    void setPlacement(TPlacement placement);

    // The side of one picture cell; writing it lays the popup out by its
    // placement and resizes every item present.
    qreal ClientSquare() const { return FClientSquare; }
    void setClientSquare(qreal side);

    QListWidget *ListBox() const { return FLstbx; }
    int Count() const;
    void AddImg(const QPixmap &AImg);

    // Opens the chooser beside `anchor`, the callout pointing at it.
    void ShowAt(QWidget *anchor);
    // Closes the chooser (and so empties it).
    void ClosePopup();

    static constexpr int CalloutLength = 11;

signals:
    void OnImgClick(QObject *Sender, quint16 AIndex);

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeList();
    QSize cellSize() const;
    void itemClicked(QObject *item);
    QPoint anchoredPosition(const QWidget *anchor) const;

    TPlacement FPlacement = TPlacement::TopCenter;
    qreal FClientSquare = 60;
    QListWidget *FLstbx;
};
