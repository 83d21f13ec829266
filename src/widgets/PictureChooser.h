#pragma once
// The picture chooser: a popup window (Qt::Popup, so a click outside closes
// it) with a callout pointing at the control it was opened from and a row or
// column of pictures. Clicking a picture raises pictureChosen with its index and
// closes the chooser. Closing it by any means empties the list, so the caller
// adds the pictures every time before showAt. Its shadow is the window
// manager's (Qt draws no graphics effect on a top-level window).

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPointer>

class QListWidget;

class PictureChooserItem : public QLabel {
    Q_OBJECT
public:
    PictureChooserItem(QWidget *parent, const QPixmap &ABit);

signals:
    void clicked(QObject *sender);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

class PictureChooser : public QFrame {
    Q_OBJECT
public:
    enum class Placement { Bottom, Top, BottomCenter, TopCenter, LeftCenter, RightCenter };

    explicit PictureChooser(QWidget *parent);

    Placement placement() const { return m_placement; }
    void setPlacement(Placement placement);

    // The side of one picture cell; writing it lays the popup out by its
    // placement and resizes every item present.
    qreal cellSide() const { return m_cellSide; }
    void setCellSide(qreal side);

    QListWidget *listWidget() const { return m_list; }
    int count() const;
    void addPicture(const QPixmap &AImg);

    // Opens the chooser beside `anchor`, the callout pointing at it.
    void showAt(QWidget *anchor);
    // Closes the chooser (and so empties it).
    void dismiss();

    static constexpr int CalloutLength = 11;

signals:
    void pictureChosen(QObject *sender, quint16 index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeList();
    // Outlines the picture the keyboard is on.
    void setCurrent(int index);
    QSize cellSize() const;
    void itemClicked(QObject *item);
    QPoint anchoredPosition(const QWidget *anchor) const;

    Placement m_placement = Placement::TopCenter;
    qreal m_cellSide = 60;
    QListWidget *m_list;
    int m_current = -1;
    QPointer<QWidget> m_anchor;
};
