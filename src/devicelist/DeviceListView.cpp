/*
 * Builds the device list panel: a title bar with refresh, add and remove-mode buttons above a
 * scroll area whose host widget holds one DeviceRow per device, each placed by hand at its index.
 * Rows come from stored records, search replies, the cloud account and manual entry, and
 * m_macIndex is refreshed whenever a row is added, changed or removed so later lookups by MAC find
 * it. Every click, from a title button, the background or a row, goes through handleClick, which
 * first asks the owner through clickRequested and then emits clicked. Only the rows in view are
 * shown, and keyboard navigation moves m_currentIndex, which feeds the focus ring and the
 * accessibility announcements.
 */
#include "DeviceListView.h"

#include "AppPaths.h"
#include "AccessibleControl.h"
#include "CloudTls.h"
#include "DeviceListAccessible.h"
#include "DeviceRow.h"
#include "Dialogs.h"
#include "ImageButton.h"
#include "Language.h"
#include "MacAddress.h"
#include "Platform.h"
#include "Ports.h"
#include "SearchReply.h"
#include "Skin.h"
#include "StoredDevice.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace {

// Title button geometry: every button is ButtonSide square at height ButtonY, and the add and
// remove buttons are placed by their distance from the list's right edge.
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
// addByHand gives each manual record this type and HandMadeName, and every remote record gets
// AllCapabilities.
constexpr quint8 HandMadeType = 2;
constexpr quint8 AllCapabilities = 255;
const QString HandMadeName = QStringLiteral("Tavorin");

// A device record that is reached through an address and port of its own.
StoredDevice remoteRecord(const QString &name, const QString &mac, const QString &host, quint16 port,
                     const QString &password, quint8 type)
{
    StoredDevice record;
    record.name = name;
    // The MAC is normalized here, so findByMacText compares the same form whichever source the
    // record came from.
    record.macText = MacAddress::normalized(mac);
    record.host = host;
    record.port = port;
    record.password = password;
    record.deviceType = type;
    record.capabilities = AllCapabilities;
    record.activated = true;
    record.panelOptions.touchMode = true;
    return record;
}

// The picture drawn once at `opacity`.
QPixmap faded(const QPixmap &picture, qreal opacity)
{
    QPixmap out(picture.size());
    // A new pixmap's contents are undefined, so it is cleared first; otherwise the pixels left
    // uncovered by the faded drawing would show garbage.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setOpacity(opacity);
    painter.drawPixmap(0, 0, picture);
    return out;
}

} // namespace

// The title buttons and label are created with m_titleBar as parent inside the initializer list;
// this works only because m_titleBar is declared before them in the class, since members are
// initialized in declaration order.
DeviceListView::DeviceListView(QWidget *parent)
    : QWidget(parent)
    , m_backgroundPicture(new QLabel(this))
    , m_titleBar(new QWidget(this))
    , m_addButton(titleButton(QStringLiteral("addDeviceButton"), QStringLiteral("Add"), TagAdd))
    , m_removeModeButton(titleButton(QStringLiteral("removeModeButton"), QStringLiteral("Remove"),
                                   TagRemoveMode))
    , m_refreshButton(titleButton(QStringLiteral("refreshButton"), QStringLiteral("Refresh"),
                                       TagRefresh))
    , m_titleLabel(new QLabel(Language::lookup(QStringLiteral("Device")), m_titleBar))
    , m_scrollArea(new QScrollArea(this))
    , m_rowHost(new QWidget)
{
    setObjectName(QStringLiteral("deviceList"));
    // The geometry set below is only a starting size; resizeEvent lays out the title bar, scroll
    // area and picture again for any later size.
    Skin::fillColor(this, SkinColor::LightBlue);
    // No drop shadow and no opacity effect: a graphics effect renders the
    // whole panel again, blur included, for every change of any row, which
    // with a thousand rows online took tens of milliseconds per frame.
    setGeometry(230, 0, 794, 680);

    m_backgroundPicture->setObjectName(QStringLiteral("backgroundPicture"));
    m_backgroundPicture->setScaledContents(true);
    Skin::showPicture(m_backgroundPicture, QStringLiteral("Main_Boy"));
    // The skin picture is faded once, ahead of time, rather than through an opacity effect, which
    // would repaint the whole panel.
    m_backgroundPicture->setPixmap(faded(m_backgroundPicture->pixmap(), BoyOpacity));

    buildTitle();

    m_scrollArea->setObjectName(QStringLiteral("deviceRowScrollArea"));
    // The rows take the focus, not the area around them.
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rowHost->setObjectName(QStringLiteral("rowHost"));
    // The host grows downwards with every row added: only the new strip
    // needs painting, not every row in view.
    m_rowHost->setAttribute(Qt::WA_StaticContents);
    m_scrollArea->setWidget(m_rowHost);
    Skin::makeTransparentList(m_scrollArea);
    // The viewport's resizes re-run showRowsInView, and its mouse releases, like those of the row
    // host and the title bar, collapse the list through eventFilter.
    m_scrollArea->viewport()->installEventFilter(this);
    connect(m_scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &DeviceListView::showRowsInView);
    m_rowHost->installEventFilter(this);
    m_titleBar->installEventFilter(this);
    placeTitle(false);

    // The rows are one stop of the Tab order; the arrows move inside it.
    m_rowHost->setFocusPolicy(Qt::TabFocus);
    // Gives the row host its accessible interface, which reads the rows through count, row,
    // currentIndex and rowSummary.
    DeviceListAccessible::installFactory();
    const QList<std::pair<ImageButton *, QString>> names = {
        {m_refreshButton, QStringLiteral("Search again")},
        {m_addButton, QStringLiteral("Add Device")},
        {m_removeModeButton, QStringLiteral("Remove devices")},
    };
    for (const auto &[button, name] : names)
        AccessibleControl::of(button)->setToolTip(name);
    // In remove mode, Delete on the keyboard's row removes it.
    AccessibleControl::of(m_removeModeButton)->setToolTip(QStringLiteral("Remove devices"),
                                                          {QKeySequence(QKeySequence::Delete)});
    AccessibleControl::of(m_removeModeButton)->setChecked([this] { return m_removeMode; });
}

DeviceListView::~DeviceListView()
{
    // Each row closes its link as it goes; the list no longer offers it.
    m_selectedIndex = -1;
    // The list is emptied before the rows are deleted, so anything a dying row triggers finds no
    // rows left to reach.
    qDeleteAll(std::exchange(m_rows, {}));
}

void DeviceListView::buildTitle()
{
    m_titleBar->setObjectName(QStringLiteral("deviceListTitleBar"));
    Skin::fillColor(m_titleBar, SkinColor::DarkBlue);
    m_titleLabel->setObjectName(QStringLiteral("deviceListTitleLabel"));
    m_titleLabel->setFont(Platform::uiFont(30, true));
    Skin::setTextColor(m_titleLabel, Qt::white);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setWordWrap(false);
    m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_titleLabel->resize(LabelWidth, LabelHeight);
    m_refreshButton->move(RefreshX, ButtonY);
}

// Each title button reports its click as handleClick(-1, tag): item index -1 marks a click that
// belongs to no row.
ImageButton *DeviceListView::titleButton(const QString &name, const QString &image, int tag)
{
    auto *button = new ImageButton(m_titleBar, QPixmap(),
                                    Skin::pixmap(image + QStringLiteral("_N")),
                                    Skin::pixmap(image + QStringLiteral("_HL")), 0, ButtonY,
                                    ButtonSide, ButtonSide);
    button->setObjectName(name);
    button->setProperty("tag", tag);
    connect(button, &ImageButton::clicked, this, [this, tag] { handleClick(-1, tag); });
    return button;
}

void DeviceListView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The title bar spans the top TitleHeight pixels and the scroll area takes the rest; the
    // picture keeps a fixed offset from the bottom-right corner.
    m_titleBar->setGeometry(0, 0, width(), TitleHeight);
    m_scrollArea->setGeometry(0, TitleHeight, width(), height() - TitleHeight);
    m_backgroundPicture->setGeometry(width() - BoyRightMargin, height() - BoyBottomMargin, BoyWidth, BoyHeight);
    placeTitle(false);
}

void DeviceListView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        m_titleLabel->setText(Language::lookup(QStringLiteral("Device")));
    QWidget::changeEvent(event);
}

void DeviceListView::mouseReleaseEvent(QMouseEvent *event)
{
    // A left click on the list itself, outside any row, collapses it like the title bar does.
    if (event->button() == Qt::LeftButton)
        handleClick(-1, TagCollapse);
}

bool DeviceListView::eventFilter(QObject *watched, QEvent *event)
{
    // The host is also resized by setMinimumHeight as rows are added; rows are placed again only
    // when the width changed, since their heights never depend on the host's.
    if (watched == m_rowHost && event->type() == QEvent::Resize && m_rowHost->width() != m_rowsWidth)
        placeRows(0);
    if (watched == m_scrollArea->viewport() && event->type() == QEvent::Resize)
        showRowsInView();
    if (watched == m_rowHost && event->type() == QEvent::KeyPress)
        return handleKey(static_cast<QKeyEvent *>(event));
    if (watched == m_rowHost && event->type() == QEvent::FocusIn) {
        // Taking the focus puts the keyboard back on its last row, or else on the selected row, or
        // else on row 0.
        setCurrentIndex(m_currentIndex >= 0 ? m_currentIndex : std::max(m_selectedIndex, 0));
        // Returning false lets the host still receive the focus-in itself.
        return false;
    }
    // The title bar and the list's background collapse the list.
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        handleClick(-1, TagCollapse);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

int DeviceListView::titleLabelX(bool animated) const
{
    // The label is centred in the part of the width the panel leaves free. Example: width 794 and
    // label 300 give (794 - 300) / 2 = 247; beside a 330-pixel panel, (794 - 330 - 300) / 2 = 82.
    const int shift = animated ? int(m_panelWidth) : 0;
    return (width() - shift - m_titleLabel->width()) / 2;
}

void DeviceListView::placeTitle(bool animate)
{
    // Beside the panel, the add and remove buttons move left by the panel's width. Example: width
    // 794 puts the add button at 670, or 340 when the panel is open.
    const int shift = m_besidePanel ? int(m_panelWidth) : 0;
    slideX(m_addButton, width() - AddFromRight - shift, animate);
    slideX(m_removeModeButton, width() - RemoveFromRight - shift, animate);
    slideX(m_titleLabel, titleLabelX(m_besidePanel), animate);
    m_titleLabel->move(m_titleLabel->x(), 2);
}

void DeviceListView::slideX(QWidget *target, int x, bool animate)
{
    const QPoint end(x, target->y());
    if (!animate) {
        target->move(end);
        return;
    }
    // The animation is parented to the list and deletes itself once it stops, so repeated slides
    // leave nothing behind.
    auto *move = new QPropertyAnimation(target, "pos", this);
    move->setDuration(SlideMs);
    move->setEasingCurve(QEasingCurve::Linear);
    move->setEndValue(end);
    move->start(QAbstractAnimation::DeleteWhenStopped);
}

void DeviceListView::setCloudServer(const QString &cloudUrl)
{
    m_cloudHost = QUrl(cloudUrl.trimmed()).host();
    m_tlsHost = CloudTls::relayHost(cloudUrl);
    // Rows that already exist get the new TLS host here, and newRow gives it to rows made later.
    for (DeviceRow *item : std::as_const(m_rows))
        item->session()->setTlsHost(m_tlsHost);
}

DeviceRow *DeviceListView::newRow()
{
    // The row starts in remove mode if the list is in it.
    auto *item = new DeviceRow(m_rowHost, m_removeMode);
    item->session()->setTlsHost(m_tlsHost);
    connect(item, &DeviceRow::clickRequested, this,
            [this](bool &aisDo) { emit clickRequested(aisDo); });
    connect(item, &DeviceRow::tagClicked, this, &DeviceListView::handleClick);
    connect(item, &DeviceRow::linkClosed, this,
            [this](QObject *sender) { emit linkClosed(sender); });
    // "Device Online" and the other states are news to a screen reader user.
    connect(item, &DeviceRow::linkStateChanged, this,
            [this, item] { DeviceListAccessible::announceName(this, item); });
    // The list index is set before the append, so it equals the row's position in m_rows.
    item->setListIndex(int(m_rows.size()));
    m_rows.append(item);
    m_macIndex.update(item);
    // Only the new row, at the end, needs a position; the rows before it do not move.
    placeRows(int(m_rows.size()) - 1);
    // Hidden in so many words, or the host's first show would show it.
    item->hide();
    showRowsInView();
    return item;
}

int DeviceListView::count() const
{
    return int(m_rows.size());
}

int DeviceListView::rowsIn(int height)
{
    // Rounds up, so a partly visible row counts. Example: a 680-pixel list has 632 pixels below
    // the title, divided by DeviceRow::RowHeight and rounded up.
    return (height - TitleHeight + DeviceRow::RowHeight - 1) / DeviceRow::RowHeight;
}

DeviceRow *DeviceListView::row(int index) const
{
    return index >= 0 && index < m_rows.size() ? m_rows.at(index) : nullptr;
}

DeviceRow *DeviceListView::findByMacBytes(const MacBytes &mac) const
{
    return m_macIndex.lastByMacBytes(mac);
}

DeviceRow *DeviceListView::findByMacText(const QString &mac) const
{
    return m_macIndex.lastByMacText(mac);
}

void DeviceListView::addSearchReply(const SearchReply &reply)
{
    DeviceRow *item = findByMacBytes(reply.mac);
    if (!item)
        item = newRow();
    item->applySearchReply(reply);
    // The index is refreshed after the reply is applied, because the reply sets the row's MAC,
    // which a new row does not have yet.
    m_macIndex.update(item);
}

void DeviceListView::addStoredDevices(const StoredDevices &stored)
{
    for (const StoredDevice &record : stored) {
        bool macOK = false;
        // An unreadable MAC would let no lookup find the row, so such a record is kept aside and
        // handed back by storedDevices.
        MacAddress::parse(record.macText, &macOK);
        if (!macOK) {
            m_unreadableRecords.append(record);
            continue;
        }
        DeviceRow *item = newRow();
        item->load(record, true);
        m_macIndex.update(item);
    }
}

void DeviceListView::addRemote(const StoredDevice &record)
{
    DeviceRow *item = findByMacText(record.macText);
    if (!item)
        item = newRow();
    item->load(record, false);
    m_macIndex.update(item);
}

void DeviceListView::addAccountDevice(const AccountDevice &device)
{
    // A cloud device is reached through the cloud server's host on the relay port.
    const StoredDevice record = remoteRecord(device.name, device.mac, m_cloudHost, Ports::relayTcp,
                                        device.password, quint8(device.type.toInt()));
    addRemote(record);
    if (!device.picture.isEmpty())
        saveCloudPicture(device.picture, record.macText);
}

bool DeviceListView::addByHand(const QString &aMAC, const QString &aIP, const QString &aPort,
                              const QString &aPSD)
{
    bool portOK = false;
    const uint port = aPort.toUInt(&portOK, 10);
    // A port beyond 65535 would be cut short by the quint16 cast, so it is refused here.
    if (!portOK || port > 0xFFFF)
        return false;
    const StoredDevice record =
        remoteRecord(HandMadeName, aMAC, aIP, quint16(port), aPSD, HandMadeType);
    bool macOK = false;
    // The MAC is checked after remoteRecord has normalized it, so the text that is parsed is the
    // one that will be stored and searched.
    MacAddress::parse(record.macText, &macOK);
    if (!macOK)
        return false;
    addRemote(record);
    return true;
}

void DeviceListView::mergeAccountDevices(const DeviceListReply &devices)
{
    for (const AccountDevice &info : devices.data) {
        // A record whose MAC cannot be read names no device: no row, as for
        // a stored one.
        bool macOK = false;
        MacAddress::parse(MacAddress::normalized(info.mac), &macOK);
        if (!macOK)
            continue;
        DeviceRow *item = findByMacText(MacAddress::normalized(info.mac));
        if (!item) {
            addAccountDevice(info);
            continue;
        }
        item->setName(info.name);
        item->setPassword(info.password);
        item->setDeviceType(quint8(info.type.toInt()));
        // Unlike addAccountDevice, a row already in the list gets its picture fetched even when
        // the address is empty; an empty image from the fetcher is ignored.
        saveCloudPicture(info.picture, item->macText());
    }
}

void DeviceListView::saveCloudPicture(const QString &url, const QString &macText)
{
    // Without a fetcher, cloud pictures are never loaded or saved.
    if (!m_fetchPicture)
        return;
    m_fetchPicture(url, this, [this, macText](const QImage &picture) {
        // A picture that could not be fetched leaves the row and the file as
        // they are; the row may have gone while the picture was on its way.
        if (picture.isNull())
            return;
        // The row is found again by MAC rather than held by pointer, because it may have been
        // removed while the picture was on its way.
        if (DeviceRow *item = findByMacText(macText)) {
            item->setPicture(QPixmap::fromImage(picture));
            item->setCustomPicture(true);
        }
        // The file is written even when the row has gone.
        picture.save(AppPaths::devicePictureFile(macText), "JPG");
    });
}

StoredDevices DeviceListView::storedDevices() const
{
    StoredDevices devs;
    devs.reserve(m_rows.size());
    for (const DeviceRow *item : m_rows) {
        StoredDevice record;
        record.name = item->name();
        record.macText = item->macText();
        record.host = item->relayHost();
        record.port = item->relayPort();
        record.password = item->password();
        record.deviceType = item->deviceType();
        record.capabilities = item->capabilities();
        record.activated = item->isActivated();
        record.panelOptions = item->panelOptions();
        record.sealedPassword = item->sealedPassword();
        record.sealedKeyCheck = item->sealedKeyCheck();
        devs.append(record);
    }
    // Unreadable records come after every row, so their order among themselves is kept across
    // saves.
    devs.append(m_unreadableRecords);
    return devs;
}

void DeviceListView::routeSilentRowsToRelay()
{
    for (auto it = m_rows.crbegin(); it != m_rows.crend(); ++it) {
        if ((*it)->route() == LinkRoute::None)
            (*it)->setRoute(LinkRoute::Relay);
    }
}

void DeviceListView::dropAllLinks()
{
    // The panel closes before the links drop, and closing it also clears the selection.
    setBesidePanel(false);
    for (DeviceRow *item : std::as_const(m_rows)) {
        item->setRoute(LinkRoute::None);
        item->setPictureTurned(false);
    }
}

void DeviceListView::resetSelection()
{
    setBesidePanel(false);
    setRemoveMode(false);
    if (DeviceRow *selected = selectedRow())
        selected->setSelected(false);
    m_selectedIndex = -1;
}

void DeviceListView::relayout()
{
    Skin::makeTransparentList(m_scrollArea);
    // Only the label's x is set; its y is kept.
    m_titleLabel->move(titleLabelX(m_besidePanel), m_titleLabel->y());
}

void DeviceListView::handleClick(int itemIndex, int tag)
{
    bool isDoClick = false;
    // The owner sets the flag through a direct connection; with no receiver it stays false and
    // every click is ignored.
    emit clickRequested(isDoClick);
    if (!isDoClick)
        return;
    switch (tag) {
    case TagCollapse:
    case TagRefresh:
        resetSelection();
        break;
    case TagRemoveMode:
        setRemoveMode(!m_removeMode);
        break;
    case TagSelect:
        // Clicking the selected row again changes nothing, but clicked is still emitted below.
        if (itemIndex != m_selectedIndex) {
            if (DeviceRow *previous = selectedRow())
                previous->setSelected(false);
            m_selectedIndex = itemIndex;
            if (DeviceRow *selected = selectedRow())
                selected->setSelected(true);
        }
        break;
    case TagRemove:
        removeRow(itemIndex);
        break;
    default:
        break;
    }
    // Receivers see the click after the list has acted on it, including after a removal.
    emit clicked(itemIndex, tag);
}

void DeviceListView::placeRows(int from)
{
    // Rows are of one height, so each sits at its index without a layout: a
    // layout would place all of them again for every row added.
    m_rowsWidth = m_rowHost->width();
    for (int i = from; i < m_rows.size(); ++i)
        m_rows.at(i)->setGeometry(0, i * DeviceRow::RowHeight, m_rowsWidth, DeviceRow::RowHeight);
    // With a resizable scroll area, this minimum height sets the scroll range to exactly the rows'
    // total height.
    m_rowHost->setMinimumHeight(int(m_rows.size()) * DeviceRow::RowHeight);
}

void DeviceListView::showRowsInView()
{
    // Rows out of view stay hidden: a hidden row's changes cost nothing,
    // while every shown row, in view or not, is walked for each repaint of
    // any other, which with a thousand rows took milliseconds per frame.
    const int top = m_scrollArea->verticalScrollBar()->value();
    const int rows = int(m_rows.size());
    const int from = std::min(top / DeviceRow::RowHeight, rows);
    const int bottom = top + m_scrollArea->viewport()->height();
    // Both ends are cut to the row count. Example with rows 80 pixels high: scrolled to 200 with a
    // 400-pixel viewport gives from = 2, bottom = 600 and to = 8, so rows 2 through 7 are shown.
    const int to = std::min((bottom + DeviceRow::RowHeight - 1) / DeviceRow::RowHeight, rows);
    // Only the range shown last time is walked for hiding, bounded by the current count because
    // removals can leave m_shownTo past the end.
    for (int i = m_shownFrom; i < std::min(m_shownTo, rows); ++i) {
        if (i < from || i >= to)
            m_rows.at(i)->hide();
    }
    for (int i = from; i < to; ++i)
        m_rows.at(i)->show();
    m_shownFrom = from;
    m_shownTo = to;
}

void DeviceListView::removeRow(int index)
{
    DeviceRow *item = row(index);
    if (!item)
        return;
    if (index == m_selectedIndex)
        m_selectedIndex = -1;
    else if (index < m_selectedIndex)
        --m_selectedIndex; // the selected row moves up with the rows after the removed one
    // The keyboard stays on the same place of the list, or its new end.
    if (index < m_currentIndex || m_currentIndex >= m_rows.size() - 1)
        --m_currentIndex;
    m_rows.removeAt(index);
    m_macIndex.remove(item);
    // The rows after it move up by one, the shown ones with them.
    if (index < m_shownTo)
        --m_shownTo;
    if (index < m_shownFrom)
        --m_shownFrom;
    // Every row after the removed one gets its new index and position.
    for (int i = index; i < m_rows.size(); ++i)
        m_rows.at(i)->setListIndex(i);
    placeRows(index);
    // The row may be inside its own click handler: free it afterwards.
    item->hide();
    showRowsInView();
    showCurrentRow(false);
    item->deleteLater();
    if (m_rows.isEmpty())
        m_removeMode = false;
}

void DeviceListView::setBesidePanel(bool value)
{
    if (value == m_besidePanel)
        return;
    m_besidePanel = value;
    // The title slides either way, and the focus ring is cut to the new free width.
    placeTitle(true);
    showCurrentRow(false);
    if (!value)
        m_selectedIndex = -1;
}

void DeviceListView::setRemoveMode(bool value)
{
    if (value == m_removeMode)
        return;
    m_removeMode = value;
    for (auto it = m_rows.crbegin(); it != m_rows.crend(); ++it) {
        DeviceRow *item = *it;
        // Each row's step flips: None becomes Offered, and any other step goes back to None.
        item->setRemoveStep(item->removeStep() == RemoveStep::None ? RemoveStep::Offered : RemoveStep::None);
    }
}

QString DeviceListView::rowSummary(const DeviceRow *row)
{
    // A row with no route reads as disconnected whatever its last link state, giving for example
    // "name, MAC, Disconnected".
    const QString state = row->route() == LinkRoute::None
        ? Language::lookup(QStringLiteral("Disconnected"))
        : Language::lookup(DeviceRow::stateText(row->linkState()));
    return QStringLiteral("%1, %2, %3").arg(row->name(), row->macText(), state);
}

void DeviceListView::setCurrentIndex(int index)
{
    if (m_rows.isEmpty()) {
        m_currentIndex = -1;
    } else {
        // Out-of-range moves stop at the ends: Up on row 0 stays on 0, and with no rows the index
        // is -1.
        m_currentIndex = std::clamp(index, 0, int(m_rows.size()) - 1);
    }
    showCurrentRow(true);
    // The announcement is made only while the rows hold the focus, so programmatic moves stay
    // silent.
    if (m_rowHost->hasFocus())
        DeviceListAccessible::announceFocus(this, row(m_currentIndex));
}

void DeviceListView::showCurrentRow(bool scroll)
{
    DeviceRow *current = row(m_currentIndex);
    if (!current) {
        m_rowHost->setProperty("focusRingRect", QVariant());
        return;
    }
    if (scroll)
        m_scrollArea->ensureVisible(0, current->y() + DeviceRow::RowHeight / 2, 0, DeviceRow::RowHeight / 2);
    // The ring goes round the row's card, wherever remove mode slides it,
    // and stops where the control panel lies over the list.
    QRect card = current->geometry().adjusted(DeviceRow::BackX, 0, -DeviceRow::BackX, 0);
    if (m_besidePanel)
        card.setRight(std::min(card.right(), width() - int(m_panelWidth) - DeviceRow::BackX));
    // The ring's place is stored as a property of the host, and an empty value means no ring.
    m_rowHost->setProperty("focusRingRect", card);
}

bool DeviceListView::handleKey(const QKeyEvent *key)
{
    // A page is the number of whole rows in the viewport, at least one, so paging always moves.
    const int page = std::max(1, m_scrollArea->viewport()->height() / DeviceRow::RowHeight);
    DeviceRow *current = row(m_currentIndex);
    switch (key->key()) {
    case Qt::Key_Up: setCurrentIndex(m_currentIndex - 1); return true;
    case Qt::Key_Down: setCurrentIndex(m_currentIndex + 1); return true;
    case Qt::Key_PageUp: setCurrentIndex(m_currentIndex - page); return true;
    case Qt::Key_PageDown: setCurrentIndex(m_currentIndex + page); return true;
    case Qt::Key_Home: setCurrentIndex(0); return true;
    case Qt::Key_End: setCurrentIndex(count() - 1); return true;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Auto-repeat is ignored, so holding a key clicks only once; Ctrl picks the row's web page
        // instead.
        if (current && !key->isAutoRepeat())
            current->clickTag(key->modifiers() & Qt::ControlModifier ? DeviceRow::TagOpenUrl : DeviceRow::TagRow);
        return true;
    case Qt::Key_Delete:
        askRemoveCurrentRow();
        return true;
    default:
        // Returning false passes other keys on, so Tab still leaves the list.
        return false;
    }
}

void DeviceListView::askRemoveCurrentRow()
{
    DeviceRow *current = row(m_currentIndex);
    // Deleting works only in remove mode, on an existing row that is not already being removed.
    if (!m_removeMode || !current || current->removeStep() == RemoveStep::Removing)
        return;
    if (dialogs().question(QStringLiteral("Are you sure to remove?")))
        current->clickTag(DeviceRow::TagRemove);
}
