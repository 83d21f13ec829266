#pragma once
// The device list: the panel that shows every known device as a row
// (DeviceRow, which is also the device's session) and reports clicks to its
// owner by (item index, tag). Devices come from the settings file, the LAN
// search, the cloud account and the manual add dialog; the list keeps one row
// per MAC address for the last three.

#include "CloudRecords.h"
#include "MacAddress.h"
#include "MacIndex.h"
#include "SearchReply.h"
#include "StoredDevice.h"

#include <QImage>
#include <QWidget>

#include <functional>

class QKeyEvent;
class QLabel;
class QScrollArea;
class ImageButton;
class DeviceRow;

class DeviceListView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool besidePanel READ isBesidePanel WRITE setBesidePanel)
    Q_PROPERTY(bool removeMode READ isRemoveMode WRITE setRemoveMode)
    Q_PROPERTY(float panelWidth READ panelWidth WRITE setPanelWidth)
    Q_PROPERTY(int count READ count)

public:
    // Click tags of the list's own parts and of its rows.
    enum Tag : int {
        TagCollapse = 0,
        TagRefresh = 1,
        TagAdd = 2,
        TagRemoveMode = 3,
        TagSelect = 4,
        TagRemove = 5,
    };
    static constexpr int TitleHeight = 48;
    static constexpr int SlideMs = 300;

    // Fetches a picture by address and hands it to `done` later (an empty
    // image when it cannot be had); `done` is skipped once `context` is gone.
    using PictureCallback = std::function<void(const QImage &picture)>;
    using PictureFetcher =
        std::function<void(const QString &url, const QObject *context, PictureCallback done)>;

    explicit DeviceListView(QWidget *parent = nullptr);
    ~DeviceListView() override;

    // A search reply: updates the row with the reply's MAC bytes, the one
    // nearest the end, or appends one; the row goes on the LAN.
    void addSearchReply(const SearchReply &reply);
    // Stored devices, appended as they are (no duplicate check), unconnected.
    // A record whose MAC text cannot be read gets no row; it is kept as it
    // was and handed back by storedDevices, so a save never overwrites it.
    void addStoredDevices(const StoredDevices &stored);
    // One device of the cloud account; it goes remote through the relay.
    void addAccountDevice(const AccountDevice &device);
    // Manual add: false, with the list unchanged, when the port is not a
    // number in 0..65535 or the MAC text cannot be read.
    bool addByHand(const QString &aMAC, const QString &aIP, const QString &aPort,
                 const QString &aPSD);
    // The cloud account's devices merged into the list.
    void mergeAccountDevices(const DeviceListReply &devices);

    // The stored form of every row, in list order, then the stored records
    // that got no row, unchanged.
    StoredDevices storedDevices() const;
    // After a search: rows that did not answer go remote.
    void routeSilentRowsToRelay();
    // Before a search: every row drops its link.
    void dropAllLinks();
    // Ends selection and remove mode.
    void resetSelection();
    void relayout();
    // The click dispatcher: every click of the list and its rows lands here.
    void handleClick(int itemIndex, int tag);

    DeviceRow *row(int index) const;
    // The most rows the list shows at once, scrolled to its top.
    int rowsPerView() const { return rowsIn(height()); }
    // The same for a list `height` pixels high.
    static int rowsIn(int height);
    // The keyboard's row (-1: none). While the row area has the focus, Up,
    // Down, Home, End, Page Up and Page Down move it, Space or Enter clicks
    // it, Ctrl+Enter opens its web page and, in remove mode, Delete removes
    // it after the question.
    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int index);
    // The widget that holds the rows and takes the list's keyboard focus.
    QWidget *rowArea() const { return m_rowHost; }
    // A row as a screen reader says it: name, MAC and link state.
    static QString rowSummary(const DeviceRow *row);
    DeviceRow *selectedRow() const { return row(m_selectedIndex); }
    int selectedIndex() const { return m_selectedIndex; }
    int count() const;

    bool isBesidePanel() const { return m_besidePanel; }
    void setBesidePanel(bool value);
    float panelWidth() const { return m_panelWidth; }
    void setPanelWidth(float value) { m_panelWidth = value; }
    bool isRemoveMode() const { return m_removeMode; }
    void setRemoveMode(bool value);

    // Cloud services the list needs for addAccountDevice and mergeAccountDevices.
    // The server's address (CloudURL) names the relay's host, and with https
    // makes every row's relay link to that host TLS.
    void setCloudServer(const QString &cloudUrl);
    void setPictureFetcher(PictureFetcher fetcher) { m_fetchPicture = std::move(fetcher); }

signals:
    void clicked(int itemIndex, int tag);
    // The receiver answers whether the click may take effect.
    void clickRequested(bool &aisDoClick);
    // Sender is the row whose link dropped.
    void linkClosed(QObject *sender);

protected:
    void changeEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTitle();
    ImageButton *titleButton(const QString &name, const QString &image, int tag);
    DeviceRow *newRow();
    DeviceRow *findByMacBytes(const MacBytes &mac) const;
    DeviceRow *findByMacText(const QString &mac) const;
    void addRemote(const StoredDevice &record);
    void removeRow(int index);
    void placeRows(int from);
    void showRowsInView();
    void saveCloudPicture(const QString &url, const QString &macText);
    void placeTitle(bool animate);
    bool handleKey(const QKeyEvent *key);
    // Puts the focus ring's place on the keyboard's row, scrolling to it if asked.
    void showCurrentRow(bool scroll);
    void askRemoveCurrentRow();
    void slideX(QWidget *target, int x, bool animate);
    int titleLabelX(bool animated) const;

    QLabel *m_backgroundPicture;
    bool m_removeMode = false;
    bool m_besidePanel = false;
    float m_panelWidth = 330;
    QWidget *m_titleBar;
    ImageButton *m_addButton;
    ImageButton *m_removeModeButton;
    ImageButton *m_refreshButton;
    QLabel *m_titleLabel;
    QScrollArea *m_scrollArea;
    QWidget *m_rowHost;
    int m_rowsWidth = -1;
    // The rows shown, [m_shownFrom, m_shownTo): those in view.
    int m_shownFrom = 0;
    int m_shownTo = 0;
    QList<DeviceRow *> m_rows;
    StoredDevices m_unreadableRecords;
    MacIndex m_macIndex;
    int m_selectedIndex = -1;
    int m_currentIndex = -1;
    QString m_cloudHost;
    QString m_tlsHost; // CloudTls::relayHost of the cloud server's address
    PictureFetcher m_fetchPicture;
};
