#pragma once
// One device of the device list: the row that shows it, over the session
// (DeviceSession) that talks to it. The row paints its parts itself and
// finds the part under a click by its place: a widget per part cost a
// thousand devices seven thousand widgets. Only its buttons are widgets,
// made the first time they are needed.

#include "DeviceSession.h"
#include "MacAddress.h"
#include "SearchReply.h"
#include "StoredDevice.h"

#include <QByteArray>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;
class ImageButton;

// The row's part in the list's remove mode.
enum class RemoveStep : quint8 { None = 0, Offered = 1, Removing = 2 };

// The painted parts of a row, bottom to top.
enum class RowPart : quint8 { Background, Picture, LinkPicture, Name, Mac, State };

class DeviceRow : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool selected READ isSelected WRITE setSelected)
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString macText READ macText)
    Q_PROPERTY(QString lanAddress READ lanAddress WRITE setLanAddress)
    Q_PROPERTY(QString relayHost READ relayHost WRITE setRelayHost)
    Q_PROPERTY(quint16 relayPort READ relayPort WRITE setRelayPort)
    Q_PROPERTY(QString password READ password WRITE setPassword)
    Q_PROPERTY(quint8 deviceType READ deviceType WRITE setDeviceType)
    Q_PROPERTY(quint8 capabilities READ capabilities WRITE setCapabilities)
    Q_PROPERTY(bool customPicture READ hasCustomPicture)
    Q_PROPERTY(bool activated READ isActivated WRITE setActivated)

public:
    // Click tags of the row's parts.
    enum Tag : int {
        TagStateLabel = 0,
        TagRow = 4,
        TagRemove = 5,
        TagPicture = 6,
        TagOpenUrl = 7,
    };
    static constexpr int RowHeight = 114;
    static constexpr int BackWidth = 750;
    static constexpr int BackX = 15;
    static constexpr int BackXRemove = 70;
    static constexpr int RemoveSlideMs = 180;
    static constexpr int RemoveFadeMs = 220;
    static constexpr int PictureTurnMs = 200;

    explicit DeviceRow(QWidget *parent = nullptr, bool removeMode = false);
    ~DeviceRow() override;

    // A click on the part with that tag (the parts call it; tests may too).
    void clickTag(int tag);
    // The index the row reports in tagClicked; kept by its list.
    int listIndex() const { return m_listIndex; }
    void setListIndex(int index) { m_listIndex = index; }

    // Update from a LAN discovery reply; connects when the session is not
    // on the LAN yet or the device's address changed.
    void applySearchReply(const SearchReply &reply);
    // Set up from a stored, cloud or hand-made record; unless aBoot, connects
    // through the relay. False, with nothing changed, when the MAC text
    // cannot be read.
    bool load(const StoredDevice &stored, bool aBoot);

    DeviceSession *session() const { return m_session; }
    // A request frame; only in LinkState::Unverified or LinkState::Online. Records
    // its command code in DeviceRequest::lastSentCode.
    bool sendFrame(const QByteArray &Buf) { return m_session->sendFrame(Buf); }

    LinkRoute route() const { return m_session->route(); }
    // Connects (LAN, remote) or disconnects (default); raises no event itself.
    void setRoute(LinkRoute route);
    LinkState linkState() const { return m_session->linkState(); }
    void setLinkState(LinkState state) { m_session->setLinkState(state); }

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    QString name() const;
    // An empty text changes nothing.
    void setName(const QString &text);
    DeviceNameBytes nameBytes() const { return m_nameBytes; }
    void setNameBytes(const DeviceNameBytes &name);

    QString macText() const;
    // False, with nothing changed, when an item is not hexadecimal.
    bool setMacText(const QString &text);
    MacBytes macBytes() const { return m_macBytes; }
    void setMacBytes(const MacBytes &mac);

    QString lanAddress() const { return m_session->lanAddress(); }
    void setLanAddress(const QString &ip) { m_session->setLanAddress(ip); }
    QString relayHost() const { return m_session->relayHost(); }
    void setRelayHost(const QString &host) { m_session->setRelayHost(host); }
    quint16 relayPort() const { return m_session->relayPort(); }
    void setRelayPort(quint16 port) { m_session->setRelayPort(port); }
    QString password() const { return m_session->password(); }
    // A password given here replaces a sealed one.
    void setPassword(const QString &password) { m_session->setPassword(password); }
    // The stored password this computer cannot read (StoredDevice::sealedPassword):
    // kept for the next save; the session sends no password and shows
    // "Password error", so a click asks for it.
    QString sealedPassword() const { return m_session->sealedPassword(); }
    QString sealedKeyCheck() const { return m_session->sealedKeyCheck(); }

    quint8 deviceType() const { return m_deviceType; }
    // Also makes the type's picture the device picture.
    void setDeviceType(quint8 type);
    // The skin picture of a device type.
    static QString typePictureName(quint8 type);
    quint8 capabilities() const { return m_capabilities; }
    void setCapabilities(quint8 ctrlByte) { m_capabilities = ctrlByte; }
    bool isActivated() const { return m_activated; }
    void setActivated(bool on) { m_activated = on; }
    PanelOptions panelOptions() const { return m_panelOptions; }
    void setPanelOptions(const PanelOptions &param) { m_panelOptions = param; }

    // The device picture: the skin picture of its type, or its own picture
    // file when hasCustomPicture.
    QString pictureSource() const { return m_pictureSource; }
    bool hasCustomPicture() const { return m_customPicture; }
    void setCustomPicture(bool custom) { m_customPicture = custom; }
    QPixmap picture() const { return m_picture; }
    void setPicture(const QPixmap &picture);

    RemoveStep removeStep() const { return m_removeStep; }
    // Slides the background aside (ready) or back (default); RemoveStep::Removing fades
    // the row out.
    void setRemoveStep(RemoveStep step);
    // Made the first time the row is in remove mode or this is asked.
    // The remove button, made the first time it is needed.
    ImageButton *removeButton();
    bool isPictureTurned() const { return m_pictureTurned; }
    // Turns the picture aside and shows the "Open URL" button, or back.
    void setPictureTurned(bool value);
    // The skin picture of the link image ("WifiOnLine", "NetOffLine", ...).
    QString linkPictureName() const { return m_linkPictureName; }

    // The text the state label shows for a state (before translation).
    static QString stateText(LinkState state);
    // The state as the row shows it, translated; empty while the session
    // has no route.
    QString stateCaption() const;
    // Where a part is drawn in the row, wherever remove mode and the
    // picture's turn have moved it.
    QRect partRect(RowPart part) const;
    // The topmost part at `pos`, if any.
    std::optional<RowPart> partAt(const QPoint &pos) const;
    // The click tag of a part.
    static int tagOf(RowPart part);

signals:
    // The payload of one reply frame, while this is the selected session.
    // Frames cut across TCP segments arrive whole.
    void replyReceived(DeviceRow *sender, const QByteArray &APayload);
    // After every state change.
    void linkStateChanged(LinkRoute style, LinkState state);
    // The receiver answers whether a click may be handled.
    void clickRequested(bool &aisDo);
    void tagClicked(int itemIndex, int tag);
    // An established link of this session closed.
    void linkClosed(QObject *sender);

protected:
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildRow(bool removeMode);
    ImageButton *urlButton();
    QVariantAnimation *turn();
    void rowClick();
    void askNewPassword();
    void fadeOut(std::function<void()> done);
    void slideBackground(int x);
    void setPictureAngle(qreal degrees);
    void placeUrlButton();
    void paintPicture(QPainter &painter) const;
    void showLinkState();
    void setLinkPicture(const QString &name);
    void choosePicture();
    void takeReply(const QByteArray &payload);
    void takeNameReply(const QByteArray &payload);

    DeviceSession *m_session;
    PanelOptions m_panelOptions;
    bool m_activated = false;
    quint8 m_deviceType = 0;
    quint8 m_capabilities = 0;
    DeviceNameBytes m_nameBytes{};
    MacBytes m_macBytes{};
    bool m_selected = false;
    bool m_customPicture = false;
    QString m_pictureSource;
    QString m_linkPictureName;
    QPixmap m_picture;
    RemoveStep m_removeStep = RemoveStep::None;
    bool m_pictureTurned = false;
    int m_listIndex = -1;

    QString m_name;
    QString m_macText;
    // Where the animations have the parts now: the background's left edge,
    // the picture's angle (the picture and the texts beside it move aside
    // with it).
    int m_backX = BackX;
    qreal m_pictureAngle = 0;
    std::optional<RowPart> m_pressedPart;

    ImageButton *m_removeButton = nullptr;
    ImageButton *m_openUrlButton = nullptr;
    QVariantAnimation *m_turn = nullptr;
};
