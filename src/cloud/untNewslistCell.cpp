/*
 * Builds the rows of the Message page. TMsgCell puts a background label across the row, with the
 * title label, the second-line label and the Read button on it, and places a picture label beside
 * it. The subclasses only choose where the title and the line sit. On each resize the background
 * is sized again, on a language change the Read text is translated again, and a click on Read is
 * passed on as OnClick with the cell itself. TNewsListCell keeps its title in the title label and
 * shows its time as a date. When the entry has a picture address, it moves both labels to the
 * right.
 */
#include "untNewslistCell.h"

#include "untImgBtn.h"
#include "untPlatform.h"
#include "untPublic.h"
#include "untSkin.h"

#include <QEvent>
#include <QLabel>

namespace {
// The background is inset by this much on both sides. A row 700 wide gets a background 640 wide
// that starts at x 30.
constexpr int BackLeft = 30;
// Title and line sit on the background, which starts at x 30. A news title moved from 5 to 95
// therefore starts at 125 in the row, to the right of the picture, which covers 35 to 105.
constexpr int PictureShift = 90;
} // namespace

TMsgCell::TMsgCell(QWidget *parent, QRect titleRect, int titleSize, QRect lineRect)
    : QWidget(parent), FBack(new QLabel(this)), FTitle(new QLabel(FBack)),
      FLine(new QLabel(FBack)), FPicture(new QLabel(this)),
      FRead(new TImageButton(FBack, SkinPixmap(QStringLiteral("Button_N")),
                             SkinPixmap(QStringLiteral("Button_N")),
                             SkinPixmap(QStringLiteral("Button_HL")), 520, 18, 100, 45))
{
    setFixedHeight(ItemHeight);
    FBack->setObjectName(QStringLiteral("img_MsgCell_BG"));
    FBack->setScaledContents(true);
    FBack->setPixmap(SkinPixmap(QStringLiteral("MsgCell_BG")));
    FTitle->setObjectName(QStringLiteral("lbl_MsgCell_Title"));
    FTitle->setGeometry(titleRect);
    FTitle->setFont(UiFont(titleSize, true));
    FLine->setObjectName(QStringLiteral("lbl_MsgCell_Line"));
    FLine->setGeometry(lineRect);
    FLine->setFont(UiFont(13));
    FPicture->setObjectName(QStringLiteral("img_MsgCell_Picture"));
    FPicture->setGeometry(35, 3, 70, 70);
    FPicture->setScaledContents(true);
    FRead->setObjectName(QStringLiteral("img_MsgCell_Read"));
    FRead->LabelText()->setFont(UiFont(15));
    FRead->LabelText()->setText(tr("Read"));
    connect(FRead, &TImageButton::clicked, this, [this] { emit OnClick(this); });
}

void TMsgCell::setPicture(const QPixmap &picture)
{
    FPicture->setPixmap(picture);
    // The picture is a child of the cell, not of the background, so raising it keeps it above the
    // background label.
    FPicture->raise();
}

void TMsgCell::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The base handler runs first, and only a language change sets the button text again.
    if (event->type() == QEvent::LanguageChange)
        FRead->LabelText()->setText(tr("Read"));
}

void TMsgCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // std::max keeps the width at zero or more in a row narrower than 60.
    FBack->setGeometry(BackLeft, 0, std::max(0, width() - 2 * BackLeft), height());
    FPicture->raise();
}

TNewsListCell::TNewsListCell(QWidget *parent)
    : TMsgCell(parent, {5, 3, 500, 50}, 18, {12, 45, 400, 30})
{
}

QString TNewsListCell::NewsTitle() const
{
    return titleLabel()->text();
}

void TNewsListCell::setNewsTitle(const QString &title)
{
    titleLabel()->setText(title);
}

void TNewsListCell::setNewsTime(const QString &unixSeconds)
{
    lineLabel()->setText(UnixToDateStr(unixSeconds));
}

void TNewsListCell::SetNewImg(const QString &aURL)
{
    // An empty address leaves the labels where they are, so the text starts at the left edge of
    // the background.
    if (aURL.isEmpty())
        return;
    for (QLabel *label : {titleLabel(), lineLabel()})
        label->move(label->x() + PictureShift, label->y());
}
