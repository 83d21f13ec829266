/*
 * Runs the router join popup over one UDP socket. search() clears the combo and broadcasts a list
 * request, list replies refill the combo, and join() broadcasts the chosen SSID with its password,
 * whose reply becomes a message. m_ssids keeps the raw SSIDs in combo order: entry 0 is the manual
 * entry and entry k is m_ssids[k - 1].
 */
#include "RouterJoin.h"

#include "Dialogs.h"
#include "Framing.h"
#include "Language.h"
#include "SearchReply.h"
#include "Wire.h"

#include <QComboBox>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

namespace {

constexpr quint8 ListRequest = 0x01;
constexpr quint8 JoinRequest = 0x02;
constexpr quint8 ListReply = 0x81;
constexpr quint8 JoinReply = 0x82;

QString manualEntryText()
{
    return Language::current() == Language::Chinese ? QStringLiteral("手动输入...") : QStringLiteral("Manual input...");
}

} // namespace

RouterJoin::RouterJoin(QComboBox *ssidBox, QLineEdit *passwordBox, QWidget *searchButton,
                       const RouterEndpoint &endpoint, QObject *parent)
    : QObject(parent)
    , m_timeout(new QTimer(this))
    , m_socket(new QUdpSocket(this))
    , m_ssidBox(ssidBox)
    , m_passwordBox(passwordBox)
    , m_searchButton(searchButton)
    , m_broadcastAddress(endpoint.broadcastAddress)
    , m_devicePort(endpoint.devicePort ? endpoint.devicePort : endpoint.port)
{
    m_timeout->setInterval(SearchTimeoutMs);
    // The time-out gives the search button back when no list reply arrives.
    connect(m_timeout, &QTimer::timeout, m_searchButton, [this] { m_searchButton->setEnabled(true); });
    connect(m_socket, &QUdpSocket::readyRead, this, &RouterJoin::readReplies);
    connect(m_ssidBox, &QComboBox::currentIndexChanged, this, &RouterJoin::comboChanged);
    // A failed bind is only logged: the socket stays unbound, isOpen() is false and send() drops
    // every request.
    if (!m_socket->bind(QHostAddress::AnyIPv4, endpoint.port))
        qWarning("router join: port %u cannot be bound: %s", endpoint.port,
                 qPrintable(m_socket->errorString()));
}

RouterJoin::~RouterJoin() = default;

bool RouterJoin::isOpen() const
{
    return m_socket->state() == QAbstractSocket::BoundState;
}

RouterDatagram RouterJoin::parseDatagram(QByteArrayView datagram)
{
    const std::optional<QByteArray> payload = Framing::routerPayload(datagram);
    if (!payload)
        return {};
    // The payload's first byte is the command and the rest its data; a frame Framing rejects
    // yields the default, invalid datagram.
    return {true, quint8(payload->at(0)), payload->mid(1)};
}

QList<RouterJoin::AccessPoint> RouterJoin::parseAccessPoints(QByteArrayView list, quint8 byteBefore)
{
    QList<AccessPoint> entries;
    qsizetype start = 0;
    // Entries end in CR LF, and each holds the SSID, one byte not read, the signal byte and the
    // CR: "AB" 01 50 0D 0A gives SSID "AB" and the text "AB   [80%]".
    for (qsizetype j = 0; j < list.size() && entries.size() < MaxAccessPoints; ++j) {
        // byteBefore is taken as the byte before index 0, so a CR that ends the data before the
        // list pairs with an LF at the list's start.
        const quint8 previous = j == 0 ? byteBefore : quint8(list[j - 1]);
        if (previous != 0x0D || quint8(list[j]) != 0x0A)
            continue;
        const qsizetype ssidLength = j - start - 3;
        // Pieces of fewer than three bytes before the LF give no entry but still move start past
        // it; bytes after the last CR LF are ignored.
        if (ssidLength >= 0) {
            const QByteArray ssid = list.sliced(start, ssidLength).toByteArray();
            const int signal = quint8(list[j - 2]);
            entries.append({ssid, QStringLiteral("%1   [%2%]").arg(Wire::textFromField(ssid), QString::number(signal))});
        }
        start = j + 1;
    }
    return entries;
}

void RouterJoin::search()
{
    if (!m_timeout->isActive())
        m_timeout->start();
    m_searchButton->setEnabled(false);
    resetCombo();
    send(QByteArray(1, char(ListRequest)));
}

void RouterJoin::join()
{
    const int k = m_ssidBox->currentIndex();
    // A listed entry sends the stored bytes as received; the manual entry, no selection or an
    // index past the list sends the typed text.
    const QByteArray ssid = k >= 1 && k <= m_ssids.size() ? m_ssids.at(k - 1)
                                                          : m_ssidBox->currentText().toLocal8Bit();
    // The request is the command, a zero byte, the SSID, CR LF and the password, e.g. 02 00 "Home"
    // 0D 0A "pw".
    QByteArray payload;
    payload.append(char(JoinRequest));
    payload.append('\0');
    payload.append(ssid);
    payload.append("\r\n");
    payload.append(m_passwordBox->text().toLocal8Bit());
    send(payload);
}

void RouterJoin::send(const QByteArray &payload)
{
    if (isOpen())
        m_socket->writeDatagram(Framing::packRouter(payload), m_broadcastAddress, m_devicePort);
}

void RouterJoin::readReplies()
{
    while (m_socket->hasPendingDatagrams()) {
        const RouterDatagram re = parseDatagram(m_socket->receiveDatagram().data());
        if (!re.valid)
            continue;
        if (re.command == ListReply)
            takeList(re.payload);
        else if (re.command == JoinReply)
            takeJoinResult(re.payload);
    }
}

// Each list replaces the listed entries, so that combo entry k always
// belongs to stored SSID k - 1, also when several devices answer.
void RouterJoin::takeList(const QByteArray &data)
{
    const QList<AccessPoint> entries = data.isEmpty()
        ? QList<AccessPoint>{}
        : parseAccessPoints(QByteArrayView(data).sliced(1), quint8(data[0]));
    resetCombo();
    for (const AccessPoint &entry : entries) {
        m_ssids.append(entry.ssid);
        m_ssidBox->addItem(entry.text);
    }
    m_searchButton->setEnabled(true);
    dialogs().message(QStringLiteral("Search finished, please select or enter a SSID name."));
}

void RouterJoin::takeJoinResult(const QByteArray &data)
{
    // Only a two-byte reply is read: found 0 means no such SSID, found 1 with joined 0 a wrong
    // password, and both 1 success; any other pair shows nothing.
    if (data.size() != 2)
        return;
    const quint8 found = quint8(data[0]);
    const quint8 joined = quint8(data[1]);
    if (found == 0)
        dialogs().message(QStringLiteral("SSID not exist!"));
    else if (found == 1 && joined == 0)
        dialogs().message(QStringLiteral("SSID password error!"));
    else if (found == 1 && joined == 1)
        dialogs().message(QStringLiteral("Add SSID success!"));
}

void RouterJoin::resetCombo()
{
    m_ssids.clear();
    // Signals are blocked so that the clearing and index changes here do not run comboChanged.
    const QSignalBlocker blocker(m_ssidBox);
    m_ssidBox->clear();
    m_ssidBox->addItem(manualEntryText());
    m_ssidBox->setCurrentIndex(-1);
    m_ssidBox->setEditable(true);
    // NoInsert keeps typed text out of the item list, so entry k still matches m_ssids[k - 1].
    m_ssidBox->setInsertPolicy(QComboBox::NoInsert);
}

// "Manual input..." (or nothing) lets the user type; a listed access point
// is taken as it is.
void RouterJoin::comboChanged(int index)
{
    if (index <= 0) {
        m_ssidBox->setEditable(true);
        m_ssidBox->setEditText(QString());
    } else {
        m_ssidBox->setEditable(false);
    }
}
