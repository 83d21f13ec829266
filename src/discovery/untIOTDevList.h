#pragma once
// The device list: the panel that shows every known device as a row
// (TZEL_IOTDev, which is also the device's session) and reports clicks to its
// owner by (item index, tag). Devices come from the settings file, the LAN
// search, the cloud account and the manual add dialog; the list keeps one row
// per MAC address for the last three.

#include "untCloudRecords.h"
#include "untDevIndex.h"
#include "untPublic.h"

#include <QImage>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class TImageButton;
class TZEL_IOTDev;

class TZEL_IOTDevList : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool Animated READ Animated WRITE setAnimated)
    Q_PROPERTY(bool RemoveState READ RemoveState WRITE setRemoveState)
    Q_PROPERTY(float AnimatedLang READ AnimatedLang WRITE setAnimatedLang)
    Q_PROPERTY(int DevCount READ DevCount)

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
    using TPictureDone = std::function<void(const QImage &picture)>;
    using TPictureFetcher =
        std::function<void(const QString &url, const QObject *context, TPictureDone done)>;

    explicit TZEL_IOTDevList(QWidget *AOwner = nullptr);
    ~TZEL_IOTDevList() override;

    // A search reply: updates the row with the reply's MAC bytes, the one
    // nearest the end, or appends one; the row goes on the LAN.
    void Add(const TUDPRcvRcd &ARxRcd);
    // Stored devices, appended as they are (no duplicate check), unconnected.
    // A record whose MAC text cannot be read gets no row; it is kept as it
    // was and handed back by GetIniDevs, so a save never overwrites it.
    void Add(const TIniDevs &AIniDevs);
    // One device of the cloud account; it goes remote through the relay.
    void Add(const TDevInfoData &ADevInfo);
    // Manual add: false, with the list unchanged, when the port is not a
    // number in 0..65535 or the MAC text cannot be read.
    bool Addmini(const QString &aMAC, const QString &aIP, const QString &aPort,
                 const QString &aPSD);
    // The cloud account's devices merged into the list.
    void Down2local(const TCloudDevs &ADevs);

    // The stored form of every row, in list order, then the stored records
    // that got no row, unchanged.
    TIniDevs GetIniDevs() const;
    // After a search: rows that did not answer go remote.
    void CnntSvr();
    // Before a search: every row drops its link.
    void RefreshClick();
    // Ends selection and remove mode.
    void ItemIndexInit();
    void DevListResize();
    // The click dispatcher: every click of the list and its rows lands here.
    void ListClick(int ItemIndex, int Tag);

    TZEL_IOTDev *FGetIOTDev(int Index) const;
    TZEL_IOTDev *NowDev() const { return FGetIOTDev(FNowSelect); }
    int NowSelect() const { return FNowSelect; }
    int DevCount() const;

    bool Animated() const { return FAnimated; }
    void setAnimated(bool value);
    float AnimatedLang() const { return FAnimatedLang; }
    void setAnimatedLang(float value) { FAnimatedLang = value; }
    bool RemoveState() const { return FRemoveState; }
    void setRemoveState(bool value);

    // Cloud services the list needs for Add(ADevInfo) and Down2local.
    void setCloudHost(const QString &host) { FCloudHost = host; }
    void setPictureFetcher(TPictureFetcher fetcher) { FFetchPicture = std::move(fetcher); }

signals:
    void OnIOTListClick(int ItemIndex, int Tag);
    // The receiver answers whether the click may take effect.
    void OnIOTListBeforeClick(bool &aisDoClick);
    // Sender is the row whose link dropped.
    void OnIOTListDisConnect(QObject *Sender);

protected:
    void changeEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTitle();
    TImageButton *titleButton(const QString &name, const QString &image, int tag);
    TZEL_IOTDev *newItem();
    TZEL_IOTDev *findByMACBuf(const TBUF6 &mac) const;
    TZEL_IOTDev *findByMACStr(const QString &mac) const;
    void addRemote(const TIniDev &record);
    void removeItem(int index);
    void placeRows(int from);
    void showRowsInView();
    void saveCloudPicture(const QString &url, const QString &macText);
    void placeTitle(bool animate);
    void slideX(QWidget *target, int x, bool animate);
    int titleLabelX(bool animated) const;

    QLabel *FImg_Boy;
    bool FRemoveState = false;
    bool FAnimated = false;
    float FAnimatedLang = 330;
    QWidget *Frctngl_DevList_Title;
    TImageButton *FImg_DevList_Add;
    TImageButton *FImg_DevList_Del;
    TImageButton *FImg_DevList_Refresh;
    QLabel *FLbl_DevList_Name;
    QScrollArea *FLstbx;
    QWidget *FRowHost;
    int FRowsWidth = -1;
    // The rows shown, [FShownFrom, FShownTo): those in view.
    int FShownFrom = 0;
    int FShownTo = 0;
    QList<TZEL_IOTDev *> FItems;
    TIniDevs FUnreadable;
    TDevIndex FIndex;
    int FNowSelect = -1;
    QString FCloudHost;
    TPictureFetcher FFetchPicture;
};
