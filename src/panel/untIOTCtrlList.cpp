/*
 * Builds the sliding control panel: a title bar with two buttons and a scroll area whose content
 * is one flat list, each kind's header followed by its rows, in the kind order of Add. FRows
 * mirrors that list and FCounts holds the rows per kind. Items finds a row from the counts of
 * earlier kinds, so both must change together; infrared rows, being last, are the only ones added
 * or removed one at a time. Every click passes through ctrlClick, which applies lock toggles and
 * records NowCtrl before emitting OnIOTCtrlClick.
 */
#include "untIOTCtrlList.h"

#include "untImgBtn.h"
#include "untIOTInCtrl.h"
#include "untIOTOutCtrl.h"
#include "untIOTPWMCtrl.h"
#include "untIOTREGCtrl.h"
#include "untIOTRedCtrl.h"
#include "untPlatform.h"
#include "untSkin.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int PanelHeight = 680;
constexpr int TitleHeight = 52;
constexpr int HeaderHeight = 30;
constexpr int LightTag = 5;
constexpr int EditTag = 6;
constexpr int LockTag = 9;
using SkinColor::MidBlue;
using SkinColor::DarkBlue;

const char *headerText(TIOTYPE kind)
{
    // Indexed by kind, so the order must follow the kinds Output, Input, PWM, REG, Infrared as Add
    // counts them; kind must be below IO_NIL.
    static const char *const texts[] = {
        QT_TRANSLATE_NOOP("TZEL_IOTCtrlList", "Output"),
        QT_TRANSLATE_NOOP("TZEL_IOTCtrlList", "Input"),
        QT_TRANSLATE_NOOP("TZEL_IOTCtrlList", "PWM"),
        QT_TRANSLATE_NOOP("TZEL_IOTCtrlList", "REG"),
        QT_TRANSLATE_NOOP("TZEL_IOTCtrlList", "Infrared"),
    };
    return texts[kind];
}

QString translated(const char *text)
{
    return QCoreApplication::translate("TZEL_IOTCtrlList", text);
}

// A kind's heading in the list: centred, not clickable, translated again
// whenever the language changes.
class TCtrlListHeader : public QLabel {
public:
    // Keeps the untranslated source text, so that the heading can be translated again into each
    // new language.
    TCtrlListHeader(QWidget *AOwner, const char *text) : QLabel(AOwner), FText(text)
    {
        setFixedHeight(HeaderHeight);
        setAlignment(Qt::AlignCenter);
        setFont(UiFont(20, true));
        SetWhiteText(this);
        setText(translated(FText));
    }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            setText(translated(FText));
        QLabel::changeEvent(event);
    }

private:
    const char *FText;
};

// Sets the window colour and turns on autofill, since the widget would otherwise not paint that
// background.
void fill(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

// FSlide animates this widget's own pos and is parented to the panel.
TZEL_IOTCtrlList::TZEL_IOTCtrlList(QWidget *AOwner)
    : QWidget(AOwner), FLstbx(new QScrollArea(this)), Frctngl_Title(new QWidget(this)),
      FSlide(new QPropertyAnimation(this, "pos", this))
{
    setObjectName(QStringLiteral("IOTCtrlList"));
    fill(this, MidBlue);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildTitle();
    layout->addWidget(Frctngl_Title);

    FLstbx->setObjectName(QStringLiteral("Lstbx"));
    FLstbx->setFrameShape(QFrame::NoFrame);
    FLstbx->setWidgetResizable(true);
    FLstbx->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FLstbx->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    FRowLayout = new QVBoxLayout(content);
    FRowLayout->setContentsMargins(0, 0, 0, 0);
    FRowLayout->setSpacing(0);
    // The stretch stays last, keeping the rows packed at the top; appendRow inserts in front of
    // it.
    FRowLayout->addStretch();
    FLstbx->setWidget(content);
    layout->addWidget(FLstbx);

    FSlide->setDuration(SlideMs);
    FSlide->setEasingCurve(QEasingCurve::Linear);

    resize(PanelWidth, PanelHeight);
    // FAppeared is still false here, so the panel starts parked just beyond the owner's right
    // edge.
    CtrlListResize();
}

void TZEL_IOTCtrlList::buildTitle()
{
    Frctngl_Title->setObjectName(QStringLiteral("rctngl_Title"));
    Frctngl_Title->setFixedHeight(TitleHeight);
    fill(Frctngl_Title, DarkBlue);

    FImg_Light = new TImageButton(Frctngl_Title, QPixmap(), SkinPixmap(QStringLiteral("Light_N")),
                                  SkinPixmap(QStringLiteral("Light_HL")), 300, 7, 40, 40);
    FImg_Light->setObjectName(QStringLiteral("Img_Light"));
    FImg_Edit = new TImageButton(Frctngl_Title, QPixmap(), SkinPixmap(QStringLiteral("Edit_N")),
                                 SkinPixmap(QStringLiteral("Edit_HL")), 255, 7, 40, 40);
    FImg_Edit->setObjectName(QStringLiteral("Img_Edit"));
    // Title buttons report index -1 and IO_NIL, which ctrlClick passes on as they are.
    for (auto [button, tag] : {std::pair{FImg_Light, LightTag}, std::pair{FImg_Edit, EditTag}}) {
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &TImageButton::clicked, this,
                [this, button, tag] { ctrlClick(button, -1, tag, IO_NIL); });
    }

    FLbl_Name = new QLabel(translated(QT_TRANSLATE_NOOP("TZEL_IOTCtrlList", "Control")), Frctngl_Title);
    FLbl_Name->setObjectName(QStringLiteral("Lbl_Name"));
    // Centres the 190 by 37 title: x = (360 - 190) / 2 = 85, y = (52 - 37) / 2 = 7.
    FLbl_Name->setGeometry((PanelWidth - 190) / 2, (TitleHeight - 37) / 2, 190, 37);
    FLbl_Name->setAlignment(Qt::AlignCenter);
    FLbl_Name->setFont(UiFont(30, true));
    FLbl_Name->setWordWrap(false);
    SetWhiteText(FLbl_Name);
}

void TZEL_IOTCtrlList::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        FLbl_Name->setText(translated("Control"));
    QWidget::changeEvent(event);
}

// ---- rows ----

void TZEL_IOTCtrlList::appendRow(QWidget *row)
{
    // count() - 1 is the trailing stretch; inserting at that index keeps the stretch after every
    // row.
    FRowLayout->insertWidget(FRowLayout->count() - 1, row);
    // Shown now rather than by the layout's queued show, so that one layout
    // pass places every row.
    row->show();
    FRows.append(row);
}

void TZEL_IOTCtrlList::appendHeader(TIOTYPE kind)
{
    appendRow(new TCtrlListHeader(FLstbx->widget(), headerText(kind)));
}

// Rows leave the list at once but are freed later: a row may be removed by a
// handler that runs inside its own click.
void TZEL_IOTCtrlList::removeRow(int row)
{
    // takeAt drops the row from FRows; the caller keeps FCounts in step.
    QWidget *widget = FRows.takeAt(row);
    FRowLayout->removeWidget(widget);
    widget->hide();
    widget->deleteLater();
}

void TZEL_IOTCtrlList::clearRows()
{
    // Counts are zeroed first, as every row is going anyway; removing from the end keeps each
    // index valid as the list shrinks.
    std::fill(std::begin(FCounts), std::end(FCounts), 0);
    while (!FRows.isEmpty())
        removeRow(rowCount() - 1);
}

TZEL_IOTRedCtrl *TZEL_IOTCtrlList::createRedRow(int index, bool studied)
{
    auto *row = new TZEL_IOTRedCtrl(FLstbx->widget());
    row->setisStudied(studied);
    row->RedIndex = index;
    connect(row, &TZEL_IOTRedCtrl::OnRedClick, this, &TZEL_IOTCtrlList::ctrlClick);
    return row;
}

TIOTCtrlRow *TZEL_IOTCtrlList::createRow(TIOTYPE kind, int index)
{
    QWidget *parent = FLstbx->widget();
    switch (kind) {
    case IO_OUT: {
        auto *row = new TZEL_IOTOutCtrl(parent);
        row->OutIndex = index;
        // An output beyond the stored lock list starts unlocked.
        row->setisLock(FDevParam.LockArr.value(index, false));
        connect(row, &TZEL_IOTOutCtrl::OnOutClick, this, &TZEL_IOTCtrlList::ctrlClick);
        connect(row, &TZEL_IOTOutCtrl::OnOutJogMode, this, &TZEL_IOTCtrlList::OnIOTJogMode);
        return row;
    }
    case IO_IN: {
        auto *row = new TZEL_IOTInCtrl(parent);
        row->InIndex = index;
        connect(row, &TZEL_IOTInCtrl::OnInClick, this, &TZEL_IOTCtrlList::ctrlClick);
        return row;
    }
    case IO_PWM: {
        auto *row = new TZEL_IOTPWMCtrl(parent);
        row->PWMIndex = index;
        connect(row, &TZEL_IOTPWMCtrl::OnPWMEvent, this, &TZEL_IOTCtrlList::ctrlClick);
        return row;
    }
    case IO_REG: {
        auto *row = new TZEL_IOTREGCtrl(parent);
        row->REGIndex = index;
        connect(row, &TZEL_IOTREGCtrl::OnREGEvent, this, &TZEL_IOTCtrlList::ctrlClick);
        return row;
    }
    case IO_Red:
        // Slots of a fresh panel count as learned until the names say otherwise.
        return createRedRow(index, true);
    case IO_NIL:
        break;
    }
    return nullptr;
}

void TZEL_IOTCtrlList::appendKind(TIOTYPE kind)
{
    // A kind with no rows gets no header, which the arithmetic in Items relies on.
    if (FCounts[kind] <= 0)
        return;
    appendHeader(kind);
    for (int i = 0; i < FCounts[kind]; ++i)
        appendRow(createRow(kind, i));
}

void TZEL_IOTCtrlList::Add(int AOut, int AIn, int APWM, int AREG, int ARed)
{
    clearRows();
    const int counts[KindCount] = {AOut, AIn, APWM, AREG, ARed};
    for (int kind = 0; kind < KindCount; ++kind)
        FCounts[kind] = std::max(0, counts[kind]);

    QWidget *content = FLstbx->widget();
    // Updates stay off while the rows are built, so that the content is painted once.
    content->setUpdatesEnabled(false);
    appendKind(IO_OUT);
    // The new outputs take the stored mode; in jog mode they all show off.
    setDevParam(FDevParam);
    for (int kind = IO_IN; kind < KindCount; ++kind)
        appendKind(static_cast<TIOTYPE>(kind));
    content->setUpdatesEnabled(true);
}

void TZEL_IOTCtrlList::AddRed(Byte N)
{
    if (N == 0)
        return;
    // Infrared rows come last in the list, so appending keeps every earlier kind's place; the
    // header comes with the first slot.
    if (RedCount() == 0)
        appendHeader(IO_Red);
    ++FCounts[IO_Red];
    appendRow(createRedRow(N - 1, false));
}

void TZEL_IOTCtrlList::RemoveRed(Byte N)
{
    // A slot past the count gives nullptr and leaves the list unchanged.
    TZEL_IOTRedCtrl *gone = RedItems(N - 1);
    if (!gone)
        return;
    removeRow(FRows.indexOf(gone));
    --FCounts[IO_Red];
    // Each remaining slot takes its position as RedIndex: with slots 0, 1 and 2 and slot 1
    // removed, the old slot 2 becomes 1.
    for (int k = 0; k < RedCount(); ++k)
        RedItems(k)->RedIndex = k;
    if (RedCount() == 0)
        removeRow(rowCount() - 1);
}

void TZEL_IOTCtrlList::OutAll(bool AisON)
{
    for (int i = 0; i < OutCount(); ++i)
        OutItems(i)->setisOn(AisON);
}

// ---- lookups ----

// Rows of a kind follow the rows (header and controls) of every earlier kind
// that has any, and their own header.
TIOTCtrlRow *TZEL_IOTCtrlList::Items(TIOTYPE kind, int Index) const
{
    if (Index < 0 || Index >= Count(kind))
        return nullptr;
    // The + 1 skips the kind's own header. With 2 outputs, no inputs and 1 PWM, the list is Output
    // header, two outputs, PWM header, PWM row, so PWMItems(0) is row 1 + (2 + 1) = 4.
    int row = Index + 1;
    for (int earlier = 0; earlier < kind; ++earlier) {
        if (FCounts[earlier] > 0)
            row += FCounts[earlier] + 1;
    }
    return static_cast<TIOTCtrlRow *>(FRows.value(row));
}

TZEL_IOTOutCtrl *TZEL_IOTCtrlList::OutItems(int Index) const
{
    return static_cast<TZEL_IOTOutCtrl *>(Items(IO_OUT, Index));
}

TZEL_IOTInCtrl *TZEL_IOTCtrlList::InItems(int Index) const
{
    return static_cast<TZEL_IOTInCtrl *>(Items(IO_IN, Index));
}

TZEL_IOTPWMCtrl *TZEL_IOTCtrlList::PWMItems(int Index) const
{
    return static_cast<TZEL_IOTPWMCtrl *>(Items(IO_PWM, Index));
}

TZEL_IOTREGCtrl *TZEL_IOTCtrlList::REGItems(int Index) const
{
    return static_cast<TZEL_IOTREGCtrl *>(Items(IO_REG, Index));
}

TZEL_IOTRedCtrl *TZEL_IOTCtrlList::RedItems(int Index) const
{
    return static_cast<TZEL_IOTRedCtrl *>(Items(IO_Red, Index));
}

// ---- panel options ----

TDevParam TZEL_IOTCtrlList::DevParam() const
{
    // Locks are read from the rows rather than the stored list, so the result has one entry per
    // output row now shown.
    TDevParam param;
    param.TouchMode = FDevParam.TouchMode;
    for (int i = 0; i < OutCount(); ++i)
        param.LockArr.append(OutItems(i)->isLock());
    return param;
}

void TZEL_IOTCtrlList::setDevParam(const TDevParam &value)
{
    FDevParam = value;
    // In jog mode no output is held, so every row is shown off before the modes are set.
    if (!FDevParam.TouchMode)
        OutAll(false);
    for (int i = 0; i < OutCount(); ++i)
        OutItems(i)->setTouchMode(FDevParam.TouchMode);
}

// The stored options follow the lock switches, so that the next Add (after
// an IO change or a saved start-up state) keeps the locks the user set.
void TZEL_IOTCtrlList::rememberLock(int index, bool locked)
{
    // Grows the list with unlocked entries up to the index, so a lock on output 5 of an empty list
    // gives five false entries and then one true.
    if (FDevParam.LockArr.size() <= index)
        FDevParam.LockArr.resize(index + 1, false);
    FDevParam.LockArr[index] = locked;
}

// ---- clicks ----

void TZEL_IOTCtrlList::ctrlClick(QObject *Sender, int Index, int Tag, TIOTYPE AIOType)
{
    // The lock is toggled here, before the signal, so that listeners already see the new state;
    // index -1 from a title button finds no output.
    if (Tag == LockTag) {
        if (TZEL_IOTOutCtrl *out = OutItems(Index)) {
            out->setisLock(!out->isLock());
            rememberLock(Index, out->isLock());
        }
    }
    NowCtrl.IOType = AIOType;
    NowCtrl.TypeIndex = static_cast<quint16>(Index);
    emit OnIOTCtrlClick(Sender, Index, Tag, AIOType);
}

// ---- placement and slide ----

int TZEL_IOTCtrlList::ownerWidth() const
{
    return parentWidget() ? parentWidget()->width() : width();
}

int TZEL_IOTCtrlList::restingX(bool appeared) const
{
    // With an owner 1000 wide and the 360-wide panel, the panel rests at x = 640 when shown and at
    // 1000, just off the edge, when hidden.
    return appeared ? ownerWidth() - width() : ownerWidth();
}

void TZEL_IOTCtrlList::ScrollToTop()
{
    FLstbx->verticalScrollBar()->setValue(0);
}

void TZEL_IOTCtrlList::CtrlListResize()
{
    // Stopped first, or a running slide would go on moving the panel to an end worked out for the
    // old size.
    FSlide->stop();
    const int height = parentWidget() ? parentWidget()->height() : this->height();
    setGeometry(restingX(FAppeared), 0, width(), height);
}

void TZEL_IOTCtrlList::slideTo(bool appeared)
{
    FAppeared = appeared;
    FSlide->stop();
    // Starting from the present position lets a slide that is reversed halfway turn back from
    // where it is.
    FSlide->setStartValue(pos());
    FSlide->setEndValue(QPoint(restingX(appeared), y()));
    FSlide->start();
}

void TZEL_IOTCtrlList::setAppeared(bool value)
{
    if (value != FAppeared)
        slideTo(value);
}

void TZEL_IOTCtrlList::setAppearedWait(bool value, const QObject *context,
                                       std::function<void()> then)
{
    if (value == FAppeared) {
        then();
        return;
    }
    slideTo(value);
    // The next state change after the start is the stop: the slide's end or
    // a later slide taking it over.
    connect(FSlide, &QAbstractAnimation::stateChanged, context,
            [then = std::move(then)](QAbstractAnimation::State) { then(); },
            Qt::SingleShotConnection);
}
