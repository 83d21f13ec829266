/*
 * Runs the router join popup over one UDP socket. Search() resets the combo and broadcasts a list
 * request, list replies fill the combo with access points, and Add() broadcasts the chosen SSID
 * and password, whose reply is shown as a message. FRTBufs holds the raw SSIDs in combo order:
 * entry 0 is the manual entry and entry k is FRTBufs[k - 1].
 */
#include "untAddRouter.h"

#include "Dialogs.h"
#include "untLang.h"
#include "zelIOTTCPProtocol.h"

#include <QComboBox>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

namespace {

constexpr Byte ListRequest = 0x01;
constexpr Byte JoinRequest = 0x02;
constexpr Byte ListReply = 0x81;
constexpr Byte JoinReply = 0x82;

QString manualEntryText()
{
    return LangCurrent() == LangCn ? QStringLiteral("手动输入...") : QStringLiteral("Manual input...");
}

} // namespace

TAddRouter::TAddRouter(QComboBox *ssidBox, QLineEdit *passwordBox, QWidget *searchButton,
                       const TRouterEndpoint &endpoint, QObject *parent)
    : QObject(parent)
    , FUDPtmr(new QTimer(this))
    , FUDPSvr(new QUdpSocket(this))
    , FSsidBox(ssidBox)
    , FPasswordBox(passwordBox)
    , FSearchButton(searchButton)
    , FBroadcast(endpoint.broadcastAddress)
    , FDevicePort(endpoint.devicePort ? endpoint.devicePort : endpoint.port)
{
    FUDPtmr->setInterval(UDPTimeOut);
    // The time-out re-enables the search button in case no list reply comes.
    connect(FUDPtmr, &QTimer::timeout, FSearchButton, [this] { FSearchButton->setEnabled(true); });
    connect(FUDPSvr, &QUdpSocket::readyRead, this, &TAddRouter::readReplies);
    connect(FSsidBox, &QComboBox::currentIndexChanged, this, &TAddRouter::comboChanged);
    // A failed bind is only logged; the socket stays unbound, isOpen() is false and send() drops
    // every request.
    if (!FUDPSvr->bind(QHostAddress::AnyIPv4, endpoint.port))
        qWarning("router join: port %u cannot be bound: %s", endpoint.port,
                 qPrintable(FUDPSvr->errorString()));
}

TAddRouter::~TAddRouter() = default;

bool TAddRouter::isOpen() const
{
    return FUDPSvr->state() == QAbstractSocket::BoundState;
}

TSearchRe TAddRouter::Unframe(QByteArrayView datagram)
{
    const std::optional<QByteArray> payload = zelIOTTCPProtocol::RouterFramePayload(datagram);
    if (!payload)
        return {};
    // The first payload byte is the command and the rest its data; a frame the protocol rejects
    // gives the default result with isOk false.
    return {true, Byte(payload->at(0)), payload->mid(1)};
}

QList<TAddRouter::ListEntry> TAddRouter::ParseList(QByteArrayView list, Byte byteBefore)
{
    QList<ListEntry> entries;
    qsizetype start = 0;
    // Entries end in CR LF, and each holds the SSID, one unread byte, the signal byte and the CR,
    // so "Net" 00 64 0D 0A gives "Net" and "Net   [100%]".
    for (qsizetype j = 0; j < list.size() && entries.size() < MaxEntries; ++j) {
        // byteBefore counts as the byte before index 0, so an LF at the list's start can close a
        // CR sent just before it.
        const Byte previous = j == 0 ? byteBefore : Byte(list[j - 1]);
        if (previous != 0x0D || Byte(list[j]) != 0x0A)
            continue;
        const qsizetype ssidLength = j - start - 3;
        // Pieces shorter than three bytes before the LF add nothing but still move start on;
        // anything after the last CR LF is dropped.
        if (ssidLength >= 0) {
            const QByteArray ssid = list.sliced(start, ssidLength).toByteArray();
            const int signal = Byte(list[j - 2]);
            entries.append({ssid, QStringLiteral("%1   [%2%]").arg(UTF8BufToStr(ssid), QString::number(signal))});
        }
        start = j + 1;
    }
    return entries;
}

void TAddRouter::Search()
{
    if (!FUDPtmr->isActive())
        FUDPtmr->start();
    FSearchButton->setEnabled(false);
    resetCombo();
    send(QByteArray(1, char(ListRequest)));
}

void TAddRouter::Add()
{
    const int k = FSsidBox->currentIndex();
    // A listed entry sends its stored bytes unchanged; the manual entry, no selection or an index
    // beyond FRTBufs sends the typed text.
    const QByteArray ssid = k >= 1 && k <= FRTBufs.size() ? FRTBufs.at(k - 1)
                                                          : FSsidBox->currentText().toLocal8Bit();
    // The request is the command, a zero byte, the SSID, CR LF and the password, e.g. 02 00 "Lab"
    // 0D 0A "secret".
    QByteArray payload;
    payload.append(char(JoinRequest));
    payload.append('\0');
    payload.append(ssid);
    payload.append("\r\n");
    payload.append(FPasswordBox->text().toLocal8Bit());
    send(payload);
}

void TAddRouter::send(const QByteArray &payload)
{
    if (isOpen())
        FUDPSvr->writeDatagram(zelIOTTCPProtocol::RouterFramePack(payload), FBroadcast, FDevicePort);
}

void TAddRouter::readReplies()
{
    while (FUDPSvr->hasPendingDatagrams()) {
        const TSearchRe re = Unframe(FUDPSvr->receiveDatagram().data());
        if (!re.isOk)
            continue;
        if (re.CMD == ListReply)
            takeList(re.Buf);
        else if (re.CMD == JoinReply)
            takeJoinResult(re.Buf);
    }
}

// Each list replaces the listed entries, so that combo entry k always
// belongs to stored SSID k - 1, also when several devices answer.
void TAddRouter::takeList(const QByteArray &data)
{
    const QList<ListEntry> entries = data.isEmpty()
        ? QList<ListEntry>{}
        : ParseList(QByteArrayView(data).sliced(1), Byte(data[0]));
    resetCombo();
    for (const ListEntry &entry : entries) {
        FRTBufs.append(entry.ssid);
        FSsidBox->addItem(entry.text);
    }
    FSearchButton->setEnabled(true);
    dialogs().Message(QStringLiteral("Search finished, please select or enter a SSID name."));
}

void TAddRouter::takeJoinResult(const QByteArray &data)
{
    // Only a two-byte reply counts: found 0 means no such SSID, found 1 with joined 0 a wrong
    // password, and both 1 success; other pairs show nothing.
    if (data.size() != 2)
        return;
    const Byte found = Byte(data[0]);
    const Byte joined = Byte(data[1]);
    if (found == 0)
        dialogs().Message(QStringLiteral("SSID not exist!"));
    else if (found == 1 && joined == 0)
        dialogs().Message(QStringLiteral("SSID password error!"));
    else if (found == 1 && joined == 1)
        dialogs().Message(QStringLiteral("Add SSID success!"));
}

void TAddRouter::resetCombo()
{
    FRTBufs.clear();
    // Blocking signals keeps comboChanged from running while the combo is rebuilt.
    const QSignalBlocker blocker(FSsidBox);
    FSsidBox->clear();
    FSsidBox->addItem(manualEntryText());
    FSsidBox->setCurrentIndex(-1);
    FSsidBox->setEditable(true);
    // NoInsert keeps typed text from becoming an item, so entry k stays matched to FRTBufs[k - 1].
    FSsidBox->setInsertPolicy(QComboBox::NoInsert);
}

// "Manual input..." (or nothing) lets the user type; a listed access point
// is taken as it is.
void TAddRouter::comboChanged(int index)
{
    if (index <= 0) {
        FSsidBox->setEditable(true);
        FSsidBox->setEditText(QString());
    } else {
        FSsidBox->setEditable(false);
    }
}
