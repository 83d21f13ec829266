#include "SettingsFile.h"

#include "AppPaths.h"
#include "CloudLogin.h"
#include "DeviceRecords.h"
#include "IniValue.h"
#include "Ports.h"
#include "SettingsCipher.h"
#include "StoredDevice.h"
#include "Wire.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QSaveFile>
#include <QStringDecoder>

#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <set>
#include <string>

Q_LOGGING_CATEGORY(lcSettings, "tavorin.settings")

namespace {

const QByteArray SystemSection = QByteArrayLiteral("System");
constexpr int LanPortDefault = 8899;

QByteArray deviceSection(int n)
{
    return QByteArrayLiteral("Device") + QByteArray::number(n);
}

QByteArray feedSection(int n)
{
    return QByteArrayLiteral("FeedList") + QByteArray::number(n);
}

std::string outLockKey(int i)
{
    return "OutLock" + std::to_string(i);
}

const char Utf8Signature[] = "\xEF\xBB\xBF";

// The reader takes a byte-order mark at the start of its text for the
// file's signature. One that begins the first key is kept off the start by
// a blank line, in the text it reads and in the text it writes.
void keepFirstKeyMark(std::string &text)
{
    if (text.starts_with(Utf8Signature))
        text.insert(text.begin(), '\n');
}

// The file is UTF-8, with or without a signature; one written in the
// Chinese 8-bit code page of the desktop system still loads.
std::string toUtf8Text(QByteArray bytes)
{
    if (bytes.startsWith(Utf8Signature))
        bytes.remove(0, 3);
    // Plain ASCII (the usual file) decodes to itself.
    if (std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return c > 0; }))
        return bytes.toStdString();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        QStringDecoder gb18030("GB18030", QStringDecoder::Flag::ConvertInitialBom);
        if (gb18030.isValid())
            text = gb18030.decode(bytes);
    }
    // The reader stops at a zero byte, which would drop the rest of the file
    // at the next save.
    text.remove(QChar::Null);
    std::string utf8Text = text.toStdString();
    keepFirstKeyMark(utf8Text);
    return utf8Text;
}

// Replaces `path` with `bytes` in one step, or leaves it as it was. Unbuffered,
// so that a short write (full disk, size limit) shows in write()'s result:
// through the buffer QSaveFile would commit the truncated file.
bool writeWholeFile(const QString &path, QByteArrayView bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
        || file.write(bytes.data(), bytes.size()) != bytes.size() || !file.commit()) {
        qCWarning(lcSettings) << "could not write" << path << file.errorString();
        return false;
    }
    return true;
}

// The head of a file: the text up to `end`, which holds every entry of the
// sections named in `sections` (lower case, as the reader compares them).
struct TextHead {
    std::size_t end = std::string::npos;
    std::vector<std::string> sections;
};

std::string lowerAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    });
    return text;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The part of `text` that holds [System] and the first `devices` device
// sections, found by their header lines alone, so that a start reads its
// first rows without parsing a thousand records. No head (end = npos) when
// the rest could still add to those sections: a later header with one of
// their names, a header without its "]" (which swallows the lines after
// it) or a block value, which may hold lines that look like headers.
TextHead textHead(const std::string &text, int devices)
{
    TextHead head;
    if (text.find("<<<") != std::string::npos)
        return head;
    std::set<std::string> wanted{"system"};
    for (int n = 0; n < devices; ++n)
        wanted.insert(lowerAscii(deviceSection(n).toStdString()));
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t lineEnd = text.find_first_of("\r\n", at);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        std::size_t start = at;
        while (start < lineEnd && isBlank(text[start]))
            ++start;
        if (start < lineEnd && text[start] == '[') {
            const std::size_t close = text.find(']', start);
            if (close == std::string::npos || close > lineEnd)
                return {};
            std::string name = text.substr(start + 1, close - start - 1);
            name.erase(0, name.find_first_not_of(" \t"));
            name.erase(name.find_last_not_of(" \t") + 1);
            name = lowerAscii(std::move(name));
            if (head.end == std::string::npos && wanted.empty())
                head.end = at;
            if (head.end == std::string::npos) {
                wanted.erase(name);
                head.sections.push_back(std::move(name));
            } else if (std::find(head.sections.cbegin(), head.sections.cend(), name) != head.sections.cend()) {
                return {};
            }
        }
        at = lineEnd + 1;
    }
    return head.end == std::string::npos ? TextHead{} : head;
}

quint16 portOr(int value, quint16 def)
{
    return value >= 1 && value <= 0xFFFF ? quint16(value) : def;
}

// The bytes of an account field, without its zero padding.
QByteArray accountBytes(const CloudLogin::Field &buf)
{
    const QByteArrayView bytes = Wire::bytesOf(buf);
    const qsizetype end = bytes.indexOf('\0');
    return (end < 0 ? bytes : bytes.first(end)).toByteArray();
}

std::string boolValue(bool value)
{
    return value ? "1" : "0";
}

// A device section's keys in the documented order.
const char *const KeyCheckKey = "KeyCheck";

std::vector<std::pair<std::string, std::string>> deviceEntries(const StoredDevice &dev)
{
    const QString password = dev.password.isEmpty() ? DefaultDevicePassword : dev.password;
    const bool sealed = !dev.sealedPassword.isEmpty();
    const BitList &locks = dev.panelOptions.outputLocks;
    std::vector<std::pair<std::string, std::string>> entries{
        {"Name", IniValue::encode(dev.name)},
        {"MAC", IniValue::encode(dev.macText)},
        {"IP", IniValue::encode(dev.host)},
        {"Port", std::to_string(dev.port)},
        {"DevPassword", IniValue::encode(sealed ? dev.sealedPassword : SettingsCipher::encrypt(password))},
        {"Type", std::to_string(dev.deviceType)},
        {"CtrlByte", std::to_string(dev.capabilities)},
        {"Activation", boolValue(dev.activated)},
        {"OutCount", std::to_string(locks.size())},
    };
    for (int i = 0; i < locks.size(); ++i)
        entries.emplace_back(outLockKey(i), boolValue(locks.at(i)));
    entries.emplace_back("TouchMode", boolValue(dev.panelOptions.touchMode));
    // Which key the password is under (last, so older readers ignore it).
    entries.emplace_back(KeyCheckKey, IniValue::encode(sealed ? dev.sealedKeyCheck : SettingsCipher::keyCheck()));
    return entries;
}

// The reader takes a comment at the very top of a file as the file's own,
// which is written back with blank lines after it. A comment that belongs
// to the first entry is therefore kept off the top by one blank line.
void keepTopCommentWithItsEntry(std::string &text)
{
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ';' || text[at] == '#')) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            return;
        at = end + 1;
    }
    if (at > 0 && at < text.size() && text[at] != '\n')
        text.insert(text.begin(), '\n');
}

} // namespace

struct SettingsFile::Contents {
    Contents() { ini.SetSpaces(false); }

    // The library keeps a copy of every value ever set until a reset, and
    // searches those copies on each delete. Unchanged values are therefore
    // not set again (a list saved after every search reply mostly is), and
    // once enough copies pile up the document is re-read from its own text.
    static constexpr int MaxCopies = 4096;

    void set(const char *section, const char *key, const std::string &value)
    {
        setUnlessEqual(section, key, value, ini.GetValue(section, key, nullptr));
    }

    void setUnlessEqual(const char *section, const char *key, const std::string &value,
                        const char *old)
    {
        if (old && value == old)
            return;
        ini.SetValue(section, key, value.c_str());
        ++copies;
    }

    // Same names, same spelling, same order.
    static bool hasKeysInOrder(const CSimpleIniA::TKeyVal *keys, const Entries &entries);

    // The entry of `key` in a section's keys, or null.
    static const CSimpleIniA::TKeyVal::value_type *find(const CSimpleIniA::TKeyVal *keys,
                                                         const std::string &key)
    {
        if (!keys)
            return nullptr;
        const auto it = keys->find(CSimpleIniA::Entry(key.c_str()));
        return it == keys->end() ? nullptr : &*it;
    }

    void compact(const std::string &text)
    {
        if (copies <= MaxCopies)
            return;
        load(text);
    }

    // Reads `text` and leaves the document in a form that its own save
    // writes back unchanged.
    void load(const std::string &text)
    {
        parse(text);
        // A comment above a header without a name ("[ ]") is the comment of
        // a section that is written without its header, so the next load
        // reads it as the first key's: read it that way at once.
        std::string saved;
        if (unnamedSectionHasComment() && save(saved))
            parse(saved);
    }

    void parse(const std::string &text)
    {
        ini.Reset();
        copies = 0;
        if (ini.LoadData(text) < 0)
            qCWarning(lcSettings) << "could not parse the settings";
        mendBrokenSections();
        restoreBlockValues();
    }

    // The text of the file, as the next load must read it.
    bool save(std::string &text) const
    {
        if (ini.Save(text) < 0)
            return false;
        keepTopCommentWithItsEntry(text);
        keepFirstKeyMark(text);
        return true;
    }

    bool unnamedSectionHasComment() const;
    void mendBrokenSections();
    void restoreBlockValues();

    // UTF-8 store, one value per key; blocks are read, never written.
    CSimpleIniA ini{true, false, true};
    int copies = 0;
};

QString SettingsFile::defaultPath()
{
    return AppPaths::dataDir() + QStringLiteral("/program.ini");
}

QString SettingsFile::defaultCloudUrl()
{
    return QStringLiteral("http://127.0.0.1:8080");
}

SettingsFile::SettingsFile(QString path) : m_path(std::move(path)), m_doc(std::make_unique<Contents>())
{
    m_cloudUrl = defaultCloudUrl();
}

SettingsFile::~SettingsFile() = default;

void SettingsFile::load()
{
    const QMutexLocker lock(&m_docLock);
    (void)SettingsCipher::machineKey();
    AppPaths::devicePictureDir();
    openDocument();
    readSystem();
    readLogin();
}

SettingsFile::Contents &SettingsFile::doc() const
{
    if (!m_opened)
        openDocument();
    if (!m_wholeText.empty())
        loadWhole(m_wholeText);
    return *m_doc;
}

void SettingsFile::loadWhole(const std::string &text) const
{
    m_doc->load(text);
    std::string().swap(m_wholeText);
    m_headSections.clear();
}

const SettingsFile::Contents &SettingsFile::docFor(const QByteArray &section) const
{
    if (!m_opened)
        openDocument();
    const bool inHead = std::find(m_headSections.cbegin(), m_headSections.cend(),
                                  lowerAscii(section.toStdString())) != m_headSections.cend();
    return inHead ? *m_doc : doc();
}

void SettingsFile::openDocument() const
{
    QFile file(m_path);
    std::string text = file.open(QIODevice::ReadOnly) ? toUtf8Text(file.readAll()) : std::string();
    TextHead head = textHead(text, FirstReadDevices);
    m_opened = true;
    if (head.end == std::string::npos) {
        loadWhole(text);
        return;
    }
    // The rest is parsed at the first use of a section outside the head.
    m_doc->load(text.substr(0, head.end));
    m_wholeText = std::move(text);
    m_headSections = std::move(head.sections);
}

bool SettingsFile::Contents::unnamedSectionHasComment() const
{
    CSimpleIniA::TNamesDepend sections;
    ini.GetAllSections(sections);
    return std::any_of(sections.cbegin(), sections.cend(), [](const CSimpleIniA::Entry &section) {
        return *section.pItem == '\0' && section.pComment;
    });
}

// A "[" line without "]" makes the library read the lines after it into a
// section named by all of them, and each save adds a line to that name.
// Such a section is read as the one its first line names.
void SettingsFile::Contents::mendBrokenSections()
{
    CSimpleIniA::TNamesDepend sections;
    ini.GetAllSections(sections);
    std::vector<std::string> broken;
    for (const auto &section : sections) {
        if (std::strpbrk(section.pItem, "\r\n"))
            broken.emplace_back(section.pItem);
    }
    // A section without a name is written without a header line, so an
    // empty one ("[ ]") would vanish at the next load.
    const CSimpleIniA::TKeyVal *unnamed = ini.GetSection("");
    if (unnamed && unnamed->empty())
        ini.Delete("", nullptr);
    for (const std::string &name : broken) {
        std::string target = name.substr(0, name.find_first_of("\r\n"));
        target.erase(target.find_last_not_of(" \t") + 1); // as the reader trims a name
        CSimpleIniA::TNamesDepend keys;
        ini.GetAllKeys(name.c_str(), keys);
        keys.sort(CSimpleIniA::Entry::LoadOrder());
        std::vector<std::pair<std::string, std::string>> entries;
        for (const auto &key : keys)
            entries.emplace_back(key.pItem, ini.GetValue(name.c_str(), key.pItem, ""));
        ini.Delete(name.c_str(), nullptr);
        for (const auto &[key, value] : entries)
            ini.SetValue(target.c_str(), key.c_str(), value.c_str());
    }
}

// A block ("<<<" up to its end tag) is written back as a block that ends at
// the first line equal to END_OF_TEXT in any case, which may come earlier.
// Every block value is stored again in the one-line form.
void SettingsFile::Contents::restoreBlockValues()
{
    CSimpleIniA::TNamesDepend sections;
    ini.GetAllSections(sections);
    for (const auto &section : sections) {
        const CSimpleIniA::TKeyVal *keys = ini.GetSection(section.pItem);
        std::vector<std::pair<std::string, std::string>> restored;
        for (const auto &[key, value] : *keys) {
            if (!IniValue::isOneLine(value))
                restored.emplace_back(key.pItem, IniValue::encode(IniValue::decode(value)));
        }
        for (const auto &[key, value] : restored)
            ini.SetValue(section.pItem, key.c_str(), value.c_str());
    }
}

void SettingsFile::readSystem()
{
    m_chinese = readBool(SystemSection, "Language", true);
    Ports::deviceTcp = portOr(readInt(SystemSection, "TCPLANPort", Ports::deviceTcp), Ports::deviceTcp);
    Ports::relayTcp = portOr(readInt(SystemSection, "TCPRemotePort", Ports::relayTcp), Ports::relayTcp);
    Ports::searchUdp = portOr(readInt(SystemSection, "UDPSCanPort", Ports::searchUdp), Ports::searchUdp);
    m_cloudUrl = readString(SystemSection, "CloudURL", defaultCloudUrl());
    if (m_cloudUrl.trimmed().isEmpty())
        m_cloudUrl = defaultCloudUrl();
    m_cloud = readBool(SystemSection, "Cloud", false);
}

void SettingsFile::readLogin()
{
    m_login = {};
    m_loginSealed = false;
    m_login.rememberPassword = readBool(SystemSection, "RemPss", false);
    m_login.autoLogin = readBool(SystemSection, "AutoLog", false);
    if (!m_login.rememberPassword && !m_login.autoLogin)
        return;
    // Written under another key: the account is unknown here (and stays in
    // the file until the user logs in again).
    m_loginSealed = !SettingsCipher::keyMatches(readString(SystemSection, KeyCheckKey));
    if (m_loginSealed)
        return;
    // The bytes go back into the account fields as they were saved.
    const QByteArray account = SettingsCipher::decryptBytes(readString(SystemSection, "UserName"));
    const QByteArray password = SettingsCipher::decryptBytes(readString(SystemSection, "Password"));
    m_login.account = QString::fromLocal8Bit(account);
    m_login.password = QString::fromLocal8Bit(password);
    CloudLogin::setFields(account, password);
}

int SettingsFile::readListCount(const char *key) const
{
    const QMutexLocker lock(&m_docLock);
    return std::clamp(readInt(SystemSection, key, 0), 0, MaxListCount);
}

StoredDevices SettingsFile::devices(int first, int count) const
{
    const QMutexLocker lock(&m_docLock);
    const int stored = deviceCount();
    const int from = std::clamp(first, 0, stored);
    const int to = count < 0 || count > stored - from ? stored : from + count;
    StoredDevices devs;
    devs.reserve(to - from);
    for (int n = from; n < to; ++n)
        devs.append(readDevice(deviceSection(n)));
    return devs;
}

StoredDevice SettingsFile::readDevice(const QByteArray &section) const
{
    StoredDevice dev;
    dev.name = readString(section, "Name");
    dev.macText = readString(section, "MAC", QStringLiteral("FF FF FF FF FF FF"));
    dev.host = readString(section, "IP", QStringLiteral("0.0.0.0"));
    const int port = readInt(section, "Port", LanPortDefault);
    dev.port = port >= 0 && port <= 0xFFFF ? quint16(port) : quint16(LanPortDefault);
    const char *password = docFor(section).ini.GetValue(section.constData(), "DevPassword", nullptr);
    const QString keyCheck = readString(section, KeyCheckKey);
    if (password && !SettingsCipher::keyMatches(keyCheck)) {
        // Deciphered under this key it would be garbage: keep it sealed.
        dev.sealedPassword = IniValue::decode(password);
        dev.sealedKeyCheck = keyCheck;
    } else {
        dev.password = password ? SettingsCipher::decrypt(IniValue::decode(password)) : DefaultDevicePassword;
    }
    dev.deviceType = quint8(readInt(section, "Type", 0) & 0xFF);
    dev.capabilities = quint8(readInt(section, "CtrlByte", 0) & 0xFF);
    dev.activated = readBool(section, "Activation", false);
    const int outCount = std::clamp(readInt(section, "OutCount", 0), 0, MaxOutputCount);
    dev.panelOptions.outputLocks.reserve(outCount);
    for (int i = 0; i < outCount; ++i)
        dev.panelOptions.outputLocks.append(readBool(section, outLockKey(i).c_str(), false));
    dev.panelOptions.touchMode = readBool(section, "TouchMode", true);
    return dev;
}

FeedbackMessages SettingsFile::feedbackMessages() const
{
    const QMutexLocker lock(&m_docLock);
    FeedbackMessages msgs;
    const int count = readListCount("FeedListCount");
    msgs.reserve(count);
    for (int n = 0; n < count; ++n) {
        const QByteArray section = feedSection(n);
        FeedbackMessage msg;
        msg.text = readString(section, "Text");
        msg.fromOtherSide = readBool(section, "Type", false);
        msgs.append(msg);
    }
    return msgs;
}

QString SettingsFile::lockPassword() const
{
    const QMutexLocker lock(&m_docLock);
    return readString(SystemSection, "Lock");
}

bool SettingsFile::saveLockPassword(const QString &password)
{
    const QMutexLocker lock(&m_docLock);
    const QString previous = lockPassword();
    writeString(SystemSection, "Lock", password);
    if (commit())
        return true;
    // The document keeps what the file still holds.
    writeString(SystemSection, "Lock", previous);
    return false;
}

bool SettingsFile::saveCloudPages(bool show)
{
    const QMutexLocker lock(&m_docLock);
    m_cloud = show;
    m_cloudForced = false;
    writeBool(SystemSection, "Cloud", show);
    return commit();
}

bool SettingsFile::saveCloudUrl(const QString &url)
{
    const QMutexLocker lock(&m_docLock);
    m_cloudUrl = url;
    writeString(SystemSection, "CloudURL", url);
    return commit();
}

bool SettingsFile::saveLanguage(bool chinese)
{
    const QMutexLocker lock(&m_docLock);
    writeBool(SystemSection, "Language", chinese);
    return commit();
}

bool SettingsFile::saveDevices(const StoredDevices &devs)
{
    const QMutexLocker lock(&m_docLock);
    writeInt(SystemSection, "DevListCount", int(devs.size()));
    for (int n = 0; n < devs.size(); ++n)
        writeSection(deviceSection(n), deviceEntries(devs.at(n)));
    return commit();
}

bool SettingsFile::saveLogin(bool remPss, bool autoLog)
{
    const QMutexLocker lock(&m_docLock);
    const bool remember = remPss || autoLog;
    // A login sealed under another key stays as it is until a new one is made.
    const bool keepSealed = remember && m_loginSealed && accountBytes(CloudLogin::account).isEmpty();
    if (!keepSealed) {
        writeString(SystemSection, "UserName", remember ? SettingsCipher::encryptBytes(accountBytes(CloudLogin::account)) : QString());
        writeString(SystemSection, "Password", remember ? SettingsCipher::encryptBytes(accountBytes(CloudLogin::password)) : QString());
        writeString(SystemSection, KeyCheckKey, SettingsCipher::keyCheck());
    }
    writeBool(SystemSection, "RemPss", remPss);
    writeBool(SystemSection, "AutoLog", autoLog);
    return commit();
}

bool SettingsFile::saveFeedback(const FeedbackMessages &msgs)
{
    if (msgs.isEmpty())
        return true;
    const QMutexLocker lock(&m_docLock);
    writeInt(SystemSection, "FeedListCount", int(msgs.size()));
    for (int n = 0; n < msgs.size(); ++n) {
        writeSection(feedSection(n), {{"Text", IniValue::encode(msgs.at(n).text)},
                                      {"Type", boolValue(msgs.at(n).fromOtherSide)}});
    }
    return commit();
}

bool SettingsFile::saveDevicePicture(const QString &name, const QByteArray &jpeg)
{
    const bool safeName = !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\')
        && name != QStringLiteral(".") && name != QStringLiteral("..");
    if (!safeName) {
        qCWarning(lcSettings) << "refused device image name" << name;
        return false;
    }
    return writeWholeFile(AppPaths::devicePictureFile(name), jpeg);
}

QString SettingsFile::readString(const QByteArray &section, const char *key, const QString &def) const
{
    const char *stored = docFor(section).ini.GetValue(section.constData(), key, nullptr);
    return stored ? IniValue::decode(stored) : def;
}

int SettingsFile::readInt(const QByteArray &section, const char *key, int def) const
{
    bool ok = false;
    const int value = readString(section, key).trimmed().toInt(&ok, 10);
    return ok ? value : def;
}

bool SettingsFile::readBool(const QByteArray &section, const char *key, bool def) const
{
    return readInt(section, key, def ? 1 : 0) != 0;
}

void SettingsFile::writeString(const QByteArray &section, const char *key, const QString &value)
{
    doc().set(section.constData(), key, IniValue::encode(value));
}

void SettingsFile::writeInt(const QByteArray &section, const char *key, int value)
{
    doc().set(section.constData(), key, std::to_string(value));
}

void SettingsFile::writeBool(const QByteArray &section, const char *key, bool value)
{
    doc().set(section.constData(), key, boolValue(value));
}

void SettingsFile::clearSection(const QByteArray &section)
{
    CSimpleIniA::TNamesDepend keys;
    doc().ini.GetAllKeys(section.constData(), keys);
    // The names point into the document; copy them before deleting.
    std::vector<std::string> names;
    names.reserve(keys.size());
    for (const auto &key : keys)
        names.emplace_back(key.pItem);
    for (const std::string &name : names)
        doc().ini.Delete(section.constData(), name.c_str(), false);
}

bool SettingsFile::Contents::hasKeysInOrder(const CSimpleIniA::TKeyVal *keys, const Entries &entries)
{
    if (!keys || keys->size() != entries.size())
        return false;
    int previousOrder = std::numeric_limits<int>::min();
    for (const auto &entry : entries) {
        const auto *found = find(keys, entry.first);
        if (!found || entry.first != found->first.pItem || found->first.nOrder <= previousOrder)
            return false;
        previousOrder = found->first.nOrder;
    }
    return true;
}

void SettingsFile::writeSection(const QByteArray &section, const Entries &entries)
{
    // Saving the same list again (the usual case) only replaces values.
    const CSimpleIniA::TKeyVal *keys = doc().ini.GetSection(section.constData());
    if (!Contents::hasKeysInOrder(keys, entries)) {
        clearSection(section);
        keys = doc().ini.GetSection(section.constData());
    }
    for (const auto &[key, value] : entries) {
        const auto *found = Contents::find(keys, key);
        doc().setUnlessEqual(section.constData(), key.c_str(), value, found ? found->second : nullptr);
    }
}

bool SettingsFile::commit()
{
    std::string text;
    if (!doc().save(text))
        return false;
    AppPaths::ensureDir(QFileInfo(m_path).absolutePath());
    const bool written = writeWholeFile(m_path, QByteArrayView(text.data(), qsizetype(text.size())));
    doc().compact(text);
    return written;
}
