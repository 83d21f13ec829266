/*
 * Creates a DeviceLink for each configured device, registers it with the MQTT and Modbus bridges
 * when they are configured, and drives every link from three timers: polling, answer checks and
 * LAN search. start() resolves each entry's address against the devices stored in the optional
 * settings file, builds the bridges, starts their listeners and then the links. Links whose target
 * carries a MAC go into m_byMac. Search rounds run only while searchAll is set or one of those
 * links is unavailable. Replies give those links their LAN address. When a round ends, every link
 * still without an address is told to use the relay.
 */
#include "Gateway.h"

#include "CliSearch.h"
#include "CliTarget.h"
#include "DeviceLink.h"
#include "MacAddress.h"
#include "ModbusBridge.h"
#include "MqttBridge.h"
#include "Ports.h"
#include "SearchReply.h"
#include "SettingsFile.h"

Q_LOGGING_CATEGORY(lcGateway, "tavorin.gateway")

namespace {

// The compact text of the MAC is the device id and the key of m_byMac, so a search reply's MAC and
// a configured MAC meet on the same key.
QString compactMac(const MacBytes &mac)
{
    return MacAddress::compact(MacAddress::toText(mac));
}

} // namespace

Gateway::Gateway(GatewayConfig config, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
{
    m_searchTimer.setInterval(m_config.searchIntervalMs);
    connect(&m_searchTimer, &QTimer::timeout, this, &Gateway::search);
    m_pollTimer.setInterval(m_config.intervalMs);
    // Every tick polls all links, including the ones added later by the search, because the loop
    // reads m_links each time.
    connect(&m_pollTimer, &QTimer::timeout, this, [this] {
        for (DeviceLink *link : std::as_const(m_links))
            link->poll();
    });
    // A missing answer is noticed within a tenth of the time-out after it.
    m_answerTimer.setInterval(std::max(10, m_config.requestTimeoutMs / 10));
    connect(&m_answerTimer, &QTimer::timeout, this, [this] {
        // One time point is taken per tick and shared by every link, so all of them judge their
        // time-outs against the same instant.
        const DeviceLink::Clock::time_point now = DeviceLink::Clock::now();
        for (DeviceLink *link : std::as_const(m_links))
            link->checkAnswers(now);
    });
}

Gateway::~Gateway() = default;

bool Gateway::start(QString *error)
{
    // This shared value is set before any link or search round exists, so the first search() below
    // already uses the configured port.
    Ports::searchUdp = m_config.searchPort;
    StoredDevices stored;
    if (!m_config.settingsFile.isEmpty()) {
        SettingsFile ini(m_config.settingsFile);
        ini.load();
        stored = ini.devices();
    }
    if (m_config.mqtt.enabled)
        m_mqtt = new MqttBridge(m_config.mqtt, this);
    if (!m_config.modbus.host.isEmpty())
        m_modbus = new ModbusBridge(m_config.modbus.timeoutMs, this);

    for (const DeviceEntry &entry : std::as_const(m_config.devices)) {
        // On failure resolveCliTarget fills *error, and the entry's section name is then put in
        // front of it, e.g. "[pump] address: ...".
        std::optional<CliTarget> target = resolveCliTarget(entry.address, stored, {entry.password, std::nullopt}, error);
        if (!target) {
            *error = QStringLiteral("[%1] address: %2").arg(entry.section, *error);
            return false;
        }
        // The target's own MAC wins. The entry's mac key is read only when the address did not
        // give one, and unreadable text there fails start.
        std::optional<MacBytes> mac = target->mac;
        if (!mac && !entry.mac.isEmpty()) {
            mac = readCliMac(entry.mac);
            if (!mac) {
                *error = QStringLiteral("[%1] mac: \"%2\" is not a MAC").arg(entry.section, entry.mac);
                return false;
            }
        }
        // Without any MAC the section name is the id, so section "boiler" gives id "boiler".
        const QString id = mac ? compactMac(*mac) : entry.section;
        DeviceLink *link = addLink(*target, id, entry.name, mac ? MacAddress::toText(*mac) : QString(), entry.unit);
        // Only a MAC from the resolved target puts the link in m_byMac, so a MAC from the mac key
        // names topics but is never searched for.
        if (target->mac)
            m_byMac.insert(id, link);
    }
    // The listeners start only after every configured link exists. A failure here returns with the
    // links created but not started.
    if (m_modbus && !m_modbus->listen(m_config.modbus.host, m_config.modbus.port, error))
        return false;
    if (m_mqtt && !m_mqtt->start(error))
        return false;
    for (DeviceLink *link : std::as_const(m_links))
        link->start();
    m_pollTimer.start();
    m_answerTimer.start();
    // The first round runs at once instead of waiting a full searchIntervalMs.
    if (searchWanted()) {
        search();
        m_searchTimer.start();
    }
    return true;
}

void Gateway::stop()
{
    if (m_mqtt)
        m_mqtt->stop();
}

DeviceLink *Gateway::addLink(const CliTarget &target, const QString &id, const QString &name, const QString &mac, int unit)
{
    auto *link = new DeviceLink({target, m_config.requestTimeoutMs, m_config.reconnectMaxMs}, this);
    m_links.append(link);
    if (m_mqtt)
        m_mqtt->addDevice(link, id, name, mac);
    if (m_modbus && unit)
        m_modbus->addDevice(unit, link);
    qCInfo(lcGateway).noquote() << "device" << target.label << "as" << id;
    return link;
}

bool Gateway::searchWanted() const
{
    if (m_config.searchAll)
        return true;
    // With no MAC-known links and searchAll off this is false, so no round ever runs.
    return std::any_of(m_byMac.cbegin(), m_byMac.cend(), [](const DeviceLink *link) { return !link->isAvailable(); });
}

void Gateway::search()
{
    // The timer keeps firing, but each tick returns here once every MAC-known link is available.
    if (!searchWanted())
        return;
    auto *round = new CliSearch(m_config.broadcast, this);
    connect(round, &CliSearch::found, this, &Gateway::takeSearchReply);
    QString error;
    if (!round->start(&error)) {
        qCWarning(lcGateway).noquote() << error;
        round->deleteLater();
        return;
    }
    // The round is the context object, so the lambda runs only while the round still exists. It
    // ends the round and sends every link still lacking an address to the relay.
    QTimer::singleShot(SearchTimeoutMs, round, [this, round] {
        round->deleteLater();
        for (DeviceLink *link : std::as_const(m_byMac)) {
            if (!link->hasAddress())
                link->useRelay();
        }
    });
}

void Gateway::takeSearchReply(const SearchReply &reply)
{
    const QString id = compactMac(reply.mac);
    DeviceLink *link = m_byMac.value(id);
    // An unknown MAC becomes a new link only under searchAll. It gets unit 0, so it has no Modbus
    // unit, and it gets the search password or else DefaultDevicePassword.
    if (!link && m_config.searchAll) {
        CliTarget target;
        target.mac = reply.mac;
        target.label = MacAddress::toText(reply.mac);
        target.password = m_config.searchPassword.isEmpty() ? DefaultDevicePassword : m_config.searchPassword;
        link = addLink(target, id, {}, target.label, 0);
        m_byMac.insert(id, link);
    }
    // Replies for links that are already available are ignored, so repeated rounds leave connected
    // links alone.
    if (link && !link->isAvailable()) {
        link->takeSearchReply(reply);
        link->setLanAddress(ipv4Text(reply.ipv4));
    }
}
