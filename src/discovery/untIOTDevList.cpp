/*
 * Shows the device rows under a title bar of add, remove and refresh buttons inside a scroll area.
 * FItems holds the rows in list order and FIndex finds them by MAC. Search replies, cloud records
 * and manual entries reuse a row with the same MAC, while saved records always get new rows. Rows
 * are placed by hand at index times RowHeight, and only those in view are shown. Every click, from
 * a button, a row or the background, goes through ListClick, which first asks
 * OnIOTListBeforeClick's listeners whether to go on.
 */
#include "untIOTDevList.h"

#include "untIOTDev.h"
#include "untImgBtn.h"
#include "untLang.h"
#include "untPaths.h"
#include "untPlatform.h"
#include "untSkin.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace {

constexpr int ButtonSide = 40;
constexpr int ButtonY = 3;
constexpr int RefreshX = 16;
constexpr int AddFromRight = 124;
constexpr int RemoveFromRight = 63;
constexpr int LabelWidth = 300;
constexpr int LabelHeight = 37;
constexpr int BoyWidth = 270;
constexpr int BoyHeight = 400;
constexpr int BoyRightMargin = 280;
constexpr int BoyBottomMargin = 410;
constexpr qreal BoyOpacity = 0.8;
constexpr Byte HandMadeType = 2;
constexpr Byte AllCapabilities = 255;
const QString HandMadeName = QStringLiteral("Tavorin");

// A device record that is reached through an address and port of its own.
TIniDev remoteRecord(const QString &name, const QString &mac, const QString &host, Word port,
                     const QString &password, Byte type)
{
    TIniDev record;
    record.Name = name;
    // The MAC is formatted so that the text filed and the text looked up take one form; Down2local
    // formats before its lookup too.
    record.MAC = FormatMACStr(mac);
    record.IP = host;
    record.Port = port;
    record.DevPassword = password;
    record.DevType = type;
    record.CtrlByte = AllCapabilities;
    record.Activation = true;
    record.DevParam.TouchMode = true;
    return record;
}

// The picture drawn once at `opacity`.
QPixmap faded(const QPixmap &picture, qreal opacity)
{
    // Filled transparent first, so that the picture's own transparent parts stay transparent.
    QPixmap out(picture.size());
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setOpacity(opacity);
    painter.drawPixmap(0, 0, picture);
    return out;
}

} // namespace

TZEL_IOTDevList::TZEL_IOTDevList(QWidget *AOwner)
    : QWidget(AOwner)
    , FImg_Boy(new QLabel(this))
    , Frctngl_DevList_Title(new QWidget(this))
    , FImg_DevList_Add(titleButton(QStringLiteral("FImg_DevList_Add"), QStringLiteral("Add"), TagAdd))
    , FImg_DevList_Del(titleButton(QStringLiteral("FImg_DevList_Del"), QStringLiteral("Remove"),
                                   TagRemoveMode))
    , FImg_DevList_Refresh(titleButton(QStringLiteral("FImg_DevList_Refresh"), QStringLiteral("Refresh"),
                                       TagRefresh))
    , FLbl_DevList_Name(new QLabel(LangTrans(QStringLiteral("Device")), Frctngl_DevList_Title))
    , FLstbx(new QScrollArea(this))
    , FRowHost(new QWidget)
{
    setObjectName(QStringLiteral("IOTDevList"));
    FillColor(this, SkinColor::LightBlue);
    // No drop shadow and no opacity effect: a graphics effect renders the
    // whole panel again, blur included, for every change of any row, which
    // with a thousand rows online took tens of milliseconds per frame.
    setGeometry(230, 0, 794, 680);

    FImg_Boy->setObjectName(QStringLiteral("FImg_Boy"));
    FImg_Boy->setScaledContents(true);
    LoadResImage(FImg_Boy, QStringLiteral("Main_Boy"));
    // The picture is faded once here rather than through an opacity effect on every repaint.
    FImg_Boy->setPixmap(faded(FImg_Boy->pixmap(), BoyOpacity));

    buildTitle();

    FLstbx->setObjectName(QStringLiteral("FLstbx"));
    FLstbx->setWidgetResizable(true);
    FLstbx->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FRowHost->setObjectName(QStringLiteral("FLstbx_Items"));
    // The host grows downwards with every row added: only the new strip
    // needs painting, not every row in view.
    FRowHost->setAttribute(Qt::WA_StaticContents);
    FLstbx->setWidget(FRowHost);
    MakeTransparentList(FLstbx);
    FLstbx->viewport()->installEventFilter(this);
    connect(FLstbx->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &TZEL_IOTDevList::showRowsInView);
    FRowHost->installEventFilter(this);
    Frctngl_DevList_Title->installEventFilter(this);
    placeTitle(false);
}

TZEL_IOTDevList::~TZEL_IOTDevList()
{
    // Each row closes its link as it goes; the list no longer offers it.
    FNowSelect = -1;
    // FItems is emptied before the rows are deleted, so code run while a row is deleted sees no
    // rows.
    qDeleteAll(std::exchange(FItems, {}));
}

void TZEL_IOTDevList::buildTitle()
{
    Frctngl_DevList_Title->setObjectName(QStringLiteral("Frctngl_DevList_Title"));
    FillColor(Frctngl_DevList_Title, SkinColor::DarkBlue);
    FLbl_DevList_Name->setObjectName(QStringLiteral("FLbl_DevList_Name"));
    FLbl_DevList_Name->setFont(UiFont(30, true));
    TextColor(FLbl_DevList_Name, Qt::white);
    FLbl_DevList_Name->setAlignment(Qt::AlignCenter);
    FLbl_DevList_Name->setWordWrap(false);
    FLbl_DevList_Name->setAttribute(Qt::WA_TransparentForMouseEvents);
    FLbl_DevList_Name->resize(LabelWidth, LabelHeight);
    FImg_DevList_Refresh->move(RefreshX, ButtonY);
}

TImageButton *TZEL_IOTDevList::titleButton(const QString &name, const QString &image, int tag)
{
    auto *button = new TImageButton(Frctngl_DevList_Title, QPixmap(),
                                    SkinPixmap(image + QStringLiteral("_N")),
                                    SkinPixmap(image + QStringLiteral("_HL")), 0, ButtonY,
                                    ButtonSide, ButtonSide);
    button->setObjectName(name);
    button->setProperty("tag", tag);
    // Title buttons pass item index -1, and the click goes on only if listeners allow it.
    connect(button, &TImageButton::clicked, this, [this, tag] { ListClick(-1, tag); });
    return button;
}

void TZEL_IOTDevList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Frctngl_DevList_Title->setGeometry(0, 0, width(), TitleHeight);
    FLstbx->setGeometry(0, TitleHeight, width(), height() - TitleHeight);
    // The picture keeps a fixed offset from the bottom-right corner: at 794 by 680 it sits at 514,
    // 270.
    FImg_Boy->setGeometry(width() - BoyRightMargin, height() - BoyBottomMargin, BoyWidth, BoyHeight);
    placeTitle(false);
}

void TZEL_IOTDevList::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        FLbl_DevList_Name->setText(LangTrans(QStringLiteral("Device")));
    QWidget::changeEvent(event);
}

void TZEL_IOTDevList::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        ListClick(-1, TagCollapse);
}

bool TZEL_IOTDevList::eventFilter(QObject *watched, QEvent *event)
{
    // Only a change of width places all rows again; height changes, such as those from a growing
    // minimum height, are skipped.
    if (watched == FRowHost && event->type() == QEvent::Resize && FRowHost->width() != FRowsWidth)
        placeRows(0);
    if (watched == FLstbx->viewport() && event->type() == QEvent::Resize)
        showRowsInView();
    // The title bar and the list's background collapse the list.
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // A left-button release on the title bar, the row host or the viewport collapses the list
        // and is consumed.
        ListClick(-1, TagCollapse);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

int TZEL_IOTDevList::titleLabelX(bool animated) const
{
    const int shift = animated ? int(FAnimatedLang) : 0;
    // The label is centred in the width less the shift: width 794, a label 300 wide and no shift
    // give 247.
    return (width() - shift - FLbl_DevList_Name->width()) / 2;
}

void TZEL_IOTDevList::placeTitle(bool animate)
{
    const int shift = FAnimated ? int(FAnimatedLang) : 0;
    slideX(FImg_DevList_Add, width() - AddFromRight - shift, animate);
    slideX(FImg_DevList_Del, width() - RemoveFromRight - shift, animate);
    slideX(FLbl_DevList_Name, titleLabelX(FAnimated), animate);
    FLbl_DevList_Name->move(FLbl_DevList_Name->x(), 2);
}

void TZEL_IOTDevList::slideX(QWidget *target, int x, bool animate)
{
    const QPoint end(x, target->y());
    if (!animate) {
        target->move(end);
        return;
    }
    // The animation belongs to this widget and deletes itself when it stops; only x moves, since
    // the end keeps the current y.
    auto *move = new QPropertyAnimation(target, "pos", this);
    move->setDuration(SlideMs);
    move->setEasingCurve(QEasingCurve::Linear);
    move->setEndValue(end);
    move->start(QAbstractAnimation::DeleteWhenStopped);
}

TZEL_IOTDev *TZEL_IOTDevList::newItem()
{
    auto *item = new TZEL_IOTDev(FRowHost, FRemoveState);
    connect(item, &TZEL_IOTDev::OnIOTDevBeforeClick, this,
            [this](bool &aisDo) { emit OnIOTListBeforeClick(aisDo); });
    connect(item, &TZEL_IOTDev::OnIOTDevClick, this, &TZEL_IOTDevList::ListClick);
    connect(item, &TZEL_IOTDev::OnIOTDevDisConnect, this,
            [this](QObject *Sender) { emit OnIOTListDisConnect(Sender); });
    // The index is the row's place in FItems; removeItem renumbers the rows after a removed one.
    item->setItemIndex(int(FItems.size()));
    FItems.append(item);
    // The row is filed as it is appended, so the index's lists keep list order; callers file it
    // again once Init has set its MAC.
    FIndex.file(item);
    // Only the new row needs placing; the rows before it keep their places.
    placeRows(int(FItems.size()) - 1);
    // Hidden in so many words, or the host's first show would show it.
    item->hide();
    showRowsInView();
    return item;
}

int TZEL_IOTDevList::DevCount() const
{
    return int(FItems.size());
}

TZEL_IOTDev *TZEL_IOTDevList::FGetIOTDev(int Index) const
{
    return Index >= 0 && Index < FItems.size() ? FItems.at(Index) : nullptr;
}

TZEL_IOTDev *TZEL_IOTDevList::findByMACBuf(const TBUF6 &mac) const
{
    return FIndex.lastByMACBuf(mac);
}

TZEL_IOTDev *TZEL_IOTDevList::findByMACStr(const QString &mac) const
{
    return FIndex.lastByMACStr(mac);
}

void TZEL_IOTDevList::Add(const TUDPRcvRcd &ARxRcd)
{
    // A reply for a MAC already listed updates that row, the last one with it, instead of adding a
    // row.
    TZEL_IOTDev *item = findByMACBuf(ARxRcd.DevMAC);
    if (!item)
        item = newItem();
    item->Init(ARxRcd);
    // The row is filed again because Init may have given it new MAC bytes or text.
    FIndex.file(item);
}

void TZEL_IOTDevList::Add(const TIniDevs &AIniDevs)
{
    for (const TIniDev &record : AIniDevs) {
        bool macOK = false;
        MACStrToBuf(record.MAC, &macOK);
        if (!macOK) {
            // A record whose MAC cannot be read gets no row but is kept, and GetIniDevs writes it
            // back at the end.
            FUnreadable.append(record);
            continue;
        }
        // Saved records always get rows of their own, even when their MAC matches a listed row.
        TZEL_IOTDev *item = newItem();
        item->Init(record, true);
        FIndex.file(item);
    }
}

void TZEL_IOTDevList::addRemote(const TIniDev &record)
{
    TZEL_IOTDev *item = findByMACStr(record.MAC);
    if (!item)
        item = newItem();
    item->Init(record, false);
    FIndex.file(item);
}

void TZEL_IOTDevList::Add(const TDevInfoData &ADevInfo)
{
    // Cloud devices are reached through FCloudHost on the remote port; a type that is not a number
    // gives toInt's 0.
    const TIniDev record = remoteRecord(ADevInfo.name, ADevInfo.mac, FCloudHost, TCPRemotePort,
                                        ADevInfo.pass, Byte(ADevInfo._type.toInt()));
    addRemote(record);
    if (!ADevInfo.img.isEmpty())
        saveCloudPicture(ADevInfo.img, record.MAC);
}

bool TZEL_IOTDevList::Addmini(const QString &aMAC, const QString &aIP, const QString &aPort,
                              const QString &aPSD)
{
    bool portOK = false;
    const uint port = aPort.toUInt(&portOK, 10);
    // The port must be a decimal number up to 65535: "8080" passes, while "70000" and "x" return
    // false before anything is added.
    if (!portOK || port > 0xFFFF)
        return false;
    const TIniDev record =
        remoteRecord(HandMadeName, aMAC, aIP, Word(port), aPSD, HandMadeType);
    bool macOK = false;
    // The MAC is checked as formatted; a bad one returns false and adds nothing.
    MACStrToBuf(record.MAC, &macOK);
    if (!macOK)
        return false;
    addRemote(record);
    return true;
}

void TZEL_IOTDevList::Down2local(const TCloudDevs &ADevs)
{
    for (const TDevInfoData &info : ADevs.data) {
        TZEL_IOTDev *item = findByMACStr(FormatMACStr(info.mac));
        if (!item) {
            Add(info);
            continue;
        }
        // A listed device keeps its row and its address and port; only the name, password, type
        // and picture come from the cloud.
        item->setDevNameStr(info.name);
        item->setDevPasswordStr(info.pass);
        item->setDevType(Byte(info._type.toInt()));
        saveCloudPicture(info.img, item->DevMACStr());
    }
}

void TZEL_IOTDevList::saveCloudPicture(const QString &url, const QString &macText)
{
    if (!FFetchPicture)
        return;
    // The reply finds the row by MAC text, not by pointer, because the row may be removed before
    // the picture arrives.
    FFetchPicture(url, this, [this, macText](const QImage &picture) {
        // A picture that could not be fetched leaves the row and the file as
        // they are; the row may have gone while the picture was on its way.
        if (picture.isNull())
            return;
        if (TZEL_IOTDev *item = findByMACStr(macText)) {
            item->setDevImg(QPixmap::fromImage(picture));
            item->setisCustomImg(true);
        }
        // The file is written even when no row has that MAC any more.
        picture.save(DevImgFile(macText), "JPG");
    });
}

TIniDevs TZEL_IOTDevList::GetIniDevs() const
{
    TIniDevs devs;
    devs.reserve(FItems.size());
    for (const TZEL_IOTDev *item : FItems) {
        TIniDev record;
        record.Name = item->DevNameStr();
        record.MAC = item->DevMACStr();
        record.IP = item->NetIPStr();
        record.Port = item->NetPort();
        record.DevPassword = item->DevPasswordStr();
        record.DevType = item->DevType();
        record.CtrlByte = item->CtrlByte();
        record.Activation = item->Activation();
        record.DevParam = item->DevParam();
        record.SealedPassword = item->SealedPassword();
        record.SealedKeyCheck = item->SealedKeyCheck();
        devs.append(record);
    }
    // Unreadable records follow the rows, so saving and loading again keeps them.
    devs.append(FUnreadable);
    return devs;
}

void TZEL_IOTDevList::CnntSvr()
{
    for (auto it = FItems.crbegin(); it != FItems.crend(); ++it) {
        // Only rows in the default net style switch to remote; the others keep theirs.
        if ((*it)->NetStyle() == NET_DEFAULT)
            (*it)->setNetStyle(NET_REMOTE);
    }
}

void TZEL_IOTDevList::RefreshClick()
{
    setAnimated(false);
    for (TZEL_IOTDev *item : std::as_const(FItems)) {
        // Every row goes back to the default net style with its picture animation stopped.
        item->setNetStyle(NET_DEFAULT);
        item->setImgAnimated(false);
    }
}

void TZEL_IOTDevList::ItemIndexInit()
{
    setAnimated(false);
    setRemoveState(false);
    if (TZEL_IOTDev *selected = NowDev())
        selected->setClickState(false);
    FNowSelect = -1;
}

void TZEL_IOTDevList::DevListResize()
{
    MakeTransparentList(FLstbx);
    FLbl_DevList_Name->move(titleLabelX(FAnimated), FLbl_DevList_Name->y());
}

void TZEL_IOTDevList::ListClick(int ItemIndex, int Tag)
{
    bool isDoClick = false;
    emit OnIOTListBeforeClick(isDoClick);
    // isDoClick starts false, so unless a listener sets it nothing happens and no click signal is
    // sent.
    if (!isDoClick)
        return;
    switch (Tag) {
    case TagCollapse:
    case TagRefresh:
        ItemIndexInit();
        break;
    case TagRemoveMode:
        setRemoveState(!FRemoveState);
        break;
    case TagSelect:
        // Clicking the selected row again changes nothing; otherwise the old row is unmarked
        // before the new one is marked.
        if (ItemIndex != FNowSelect) {
            if (TZEL_IOTDev *previous = NowDev())
                previous->setClickState(false);
            FNowSelect = ItemIndex;
            if (TZEL_IOTDev *selected = NowDev())
                selected->setClickState(true);
        }
        break;
    case TagRemove:
        removeItem(ItemIndex);
        break;
    default:
        break;
    }
    // The signal is sent after the list has acted, so after a removal ItemIndex names a row that
    // is gone.
    emit OnIOTListClick(ItemIndex, Tag);
}

void TZEL_IOTDevList::placeRows(int from)
{
    // Rows are of one height, so each sits at its index without a layout: a
    // layout would place all of them again for every row added.
    FRowsWidth = FRowHost->width();
    for (int i = from; i < FItems.size(); ++i)
        FItems.at(i)->setGeometry(0, i * TZEL_IOTDev::RowHeight, FRowsWidth, TZEL_IOTDev::RowHeight);
    // The minimum height makes the scroll range cover every row.
    FRowHost->setMinimumHeight(int(FItems.size()) * TZEL_IOTDev::RowHeight);
}

void TZEL_IOTDevList::showRowsInView()
{
    // Rows out of view stay hidden: a hidden row's changes cost nothing,
    // while every shown row, in view or not, is walked for each repaint of
    // any other, which with a thousand rows took milliseconds per frame.
    const int top = FLstbx->verticalScrollBar()->value();
    const int rows = int(FItems.size());
    const int from = std::min(top / TZEL_IOTDev::RowHeight, rows);
    const int bottom = top + FLstbx->viewport()->height();
    // from rounds down and to rounds up: with RowHeight h, a scroll value of 2.5h and a viewport
    // 3h high, rows 2 to 5 are shown.
    const int to = std::min((bottom + TZEL_IOTDev::RowHeight - 1) / TZEL_IOTDev::RowHeight, rows);
    // Only the range shown before is walked to hide rows, not the whole list; it is cut to the row
    // count because rows may have been removed.
    for (int i = FShownFrom; i < std::min(FShownTo, rows); ++i) {
        if (i < from || i >= to)
            FItems.at(i)->hide();
    }
    for (int i = from; i < to; ++i)
        FItems.at(i)->show();
    FShownFrom = from;
    FShownTo = to;
}

void TZEL_IOTDevList::removeItem(int index)
{
    TZEL_IOTDev *item = FGetIOTDev(index);
    if (!item)
        return;
    if (index == FNowSelect)
        FNowSelect = -1;
    else if (index < FNowSelect)
        --FNowSelect; // the selected row moves up with the rows after the removed one
    FItems.removeAt(index);
    FIndex.forget(item);
    // The rows after it move up by one, the shown ones with them.
    if (index < FShownTo)
        --FShownTo;
    if (index < FShownFrom)
        --FShownFrom;
    for (int i = index; i < FItems.size(); ++i)
        FItems.at(i)->setItemIndex(i);
    // From index on, the rows are renumbered and moved up one row height.
    placeRows(index);
    // The row may be inside its own click handler: free it afterwards.
    item->hide();
    // Run after the row is hidden, this shows any row that moved up into view.
    showRowsInView();
    item->deleteLater();
    if (FItems.isEmpty())
        FRemoveState = false;
}

void TZEL_IOTDevList::setAnimated(bool value)
{
    if (value == FAnimated)
        return;
    FAnimated = value;
    placeTitle(true);
    if (!value)
        FNowSelect = -1;
}

void TZEL_IOTDevList::setRemoveState(bool value)
{
    if (value == FRemoveState)
        return;
    FRemoveState = value;
    for (auto it = FItems.crbegin(); it != FItems.crend(); ++it) {
        TZEL_IOTDev *item = *it;
        // Each row's own state is flipped: REMOVE_DEFAULT becomes REMOVE_READY, and any other
        // state becomes REMOVE_DEFAULT.
        item->setRemoveState(item->RemoveState() == REMOVE_DEFAULT ? REMOVE_READY : REMOVE_DEFAULT);
    }
}
