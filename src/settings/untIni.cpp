#include "untIni.h"

#include "PC1_128_Text.h"
#include "untIniValue.h"
#include "untPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStringDecoder>

#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

Q_LOGGING_CATEGORY(lcIni, "tavorin.settings")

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

// The file is UTF-8; one written in the Chinese 8-bit code page of the
// desktop system still loads.
std::string toUtf8Text(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        QStringDecoder gb18030("GB18030");
        if (gb18030.isValid())
            text = gb18030.decode(bytes);
    }
    // The reader stops at a zero byte, which would drop the rest of the file
    // at the next save.
    text.remove(QChar::Null);
    return text.toStdString();
}

// Replaces `path` with `bytes` in one step, or leaves it as it was. Unbuffered,
// so that a short write (full disk, size limit) shows in write()'s result:
// through the buffer QSaveFile would commit the truncated file.
bool writeWholeFile(const QString &path, QByteArrayView bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
        || file.write(bytes.data(), bytes.size()) != bytes.size() || !file.commit()) {
        qCWarning(lcIni) << "could not write" << path << file.errorString();
        return false;
    }
    return true;
}

Word portOr(int value, Word def)
{
    return value >= 1 && value <= 0xFFFF ? Word(value) : def;
}

// The bytes of an account field, without its zero padding.
QByteArray accountBytes(const TAccountBuf &buf)
{
    const QByteArrayView bytes = bytesOf(buf);
    const qsizetype end = bytes.indexOf('\0');
    return (end < 0 ? bytes : bytes.first(end)).toByteArray();
}

std::string boolValue(bool value)
{
    return value ? "1" : "0";
}

// A device section's keys in the documented order.
const char *const KeyCheckKey = "KeyCheck";

std::vector<std::pair<std::string, std::string>> deviceEntries(const TIniDev &dev)
{
    const QString password = dev.DevPassword.isEmpty() ? DefDevPassword : dev.DevPassword;
    const bool sealed = !dev.SealedPassword.isEmpty();
    const TBools &locks = dev.DevParam.LockArr;
    std::vector<std::pair<std::string, std::string>> entries{
        {"Name", IniValue::Encode(dev.Name)},
        {"MAC", IniValue::Encode(dev.MAC)},
        {"IP", IniValue::Encode(dev.IP)},
        {"Port", std::to_string(dev.Port)},
        {"DevPassword", IniValue::Encode(sealed ? dev.SealedPassword : SettingsEncrypt(password))},
        {"Type", std::to_string(dev.DevType)},
        {"CtrlByte", std::to_string(dev.CtrlByte)},
        {"Activation", boolValue(dev.Activation)},
        {"OutCount", std::to_string(locks.size())},
    };
    for (int i = 0; i < locks.size(); ++i)
        entries.emplace_back(outLockKey(i), boolValue(locks.at(i)));
    entries.emplace_back("TouchMode", boolValue(dev.DevParam.TouchMode));
    // Which key the password is under (last, so older readers ignore it).
    entries.emplace_back(KeyCheckKey, IniValue::Encode(sealed ? dev.SealedKeyCheck : SettingsKeyCheck()));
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
        text.insert(0, "\n");
}

} // namespace

struct TIniFile::Doc {
    Doc() { ini.SetSpaces(false); }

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
            qCWarning(lcIni) << "could not parse the settings";
        mendBrokenSections();
        restoreBlockValues();
    }

    // The text of the file, as the next load must read it.
    bool save(std::string &text) const
    {
        if (ini.Save(text) < 0)
            return false;
        keepTopCommentWithItsEntry(text);
        return true;
    }

    bool unnamedSectionHasComment() const;
    void mendBrokenSections();
    void restoreBlockValues();

    // UTF-8 store, one value per key; blocks are read, never written.
    CSimpleIniA ini{true, false, true};
    int copies = 0;
};

QString TIniFile::DefaultPath()
{
    return AppDataDir() + QStringLiteral("/program.ini");
}

QString TIniFile::DefaultCloudURL()
{
    return QStringLiteral("http://127.0.0.1:8080");
}

TIniFile::TIniFile(QString path) : m_path(std::move(path)), m_doc(std::make_unique<Doc>())
{
    m_cloudURL = DefaultCloudURL();
}

TIniFile::~TIniFile() = default;

void TIniFile::Load()
{
    (void)MachineKey();
    DevImgDir();
    openDocument();
    readSystem();
    readLogin();
    readDevices();
    readFeedMsgs();
}

TIniFile::Doc &TIniFile::doc() const
{
    if (!m_opened)
        openDocument();
    return *m_doc;
}

void TIniFile::openDocument() const
{
    QFile file(m_path);
    m_doc->load(file.open(QIODevice::ReadOnly) ? toUtf8Text(file.readAll()) : std::string());
    m_opened = true;
}

bool TIniFile::Doc::unnamedSectionHasComment() const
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
void TIniFile::Doc::mendBrokenSections()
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
void TIniFile::Doc::restoreBlockValues()
{
    CSimpleIniA::TNamesDepend sections;
    ini.GetAllSections(sections);
    for (const auto &section : sections) {
        const CSimpleIniA::TKeyVal *keys = ini.GetSection(section.pItem);
        std::vector<std::pair<std::string, std::string>> restored;
        for (const auto &[key, value] : *keys) {
            if (!IniValue::IsOneLine(value))
                restored.emplace_back(key.pItem, IniValue::Encode(IniValue::Decode(value)));
        }
        for (const auto &[key, value] : restored)
            ini.SetValue(section.pItem, key.c_str(), value.c_str());
    }
}

void TIniFile::readSystem()
{
    m_langFlag = readBool(SystemSection, "Language", true);
    TCPLANPort = portOr(readInt(SystemSection, "TCPLANPort", TCPLANPort), TCPLANPort);
    TCPRemotePort = portOr(readInt(SystemSection, "TCPRemotePort", TCPRemotePort), TCPRemotePort);
    UDPSCanPort = portOr(readInt(SystemSection, "UDPSCanPort", UDPSCanPort), UDPSCanPort);
    m_cloudURL = readString(SystemSection, "CloudURL", DefaultCloudURL());
    if (m_cloudURL.trimmed().isEmpty())
        m_cloudURL = DefaultCloudURL();
    m_cloud = readBool(SystemSection, "Cloud", false);
}

void TIniFile::readLogin()
{
    m_login = {};
    m_loginSealed = false;
    m_login.RemPss = readBool(SystemSection, "RemPss", false);
    m_login.AutoLog = readBool(SystemSection, "AutoLog", false);
    if (!m_login.RemPss && !m_login.AutoLog)
        return;
    // Written under another key: the account is unknown here (and stays in
    // the file until the user logs in again).
    m_loginSealed = !SettingsKeyMatches(readString(SystemSection, KeyCheckKey));
    if (m_loginSealed)
        return;
    // The bytes go back into the account fields as they were saved.
    const QByteArray account = SettingsDecryptBytes(readString(SystemSection, "UserName"));
    const QByteArray password = SettingsDecryptBytes(readString(SystemSection, "Password"));
    m_login.Account = QString::fromLocal8Bit(account);
    m_login.Password = QString::fromLocal8Bit(password);
    SetAccountBufs(account, password);
}

int TIniFile::readListCount(const char *key) const
{
    return std::clamp(readInt(SystemSection, key, 0), 0, MaxListCount);
}

void TIniFile::readDevices()
{
    m_devs.clear();
    const int count = readListCount("DevListCount");
    m_devs.reserve(count);
    for (int n = 0; n < count; ++n)
        m_devs.append(readDevice(deviceSection(n)));
}

TIniDev TIniFile::readDevice(const QByteArray &section) const
{
    TIniDev dev;
    dev.Name = readString(section, "Name");
    dev.MAC = readString(section, "MAC", QStringLiteral("FF FF FF FF FF FF"));
    dev.IP = readString(section, "IP", QStringLiteral("0.0.0.0"));
    const int port = readInt(section, "Port", LanPortDefault);
    dev.Port = port >= 0 && port <= 0xFFFF ? Word(port) : Word(LanPortDefault);
    const char *password = doc().ini.GetValue(section.constData(), "DevPassword", nullptr);
    const QString keyCheck = readString(section, KeyCheckKey);
    if (password && !SettingsKeyMatches(keyCheck)) {
        // Deciphered under this key it would be garbage: keep it sealed.
        dev.SealedPassword = IniValue::Decode(password);
        dev.SealedKeyCheck = keyCheck;
    } else {
        dev.DevPassword = password ? SettingsDecrypt(IniValue::Decode(password)) : DefDevPassword;
    }
    dev.DevType = Byte(readInt(section, "Type", 0) & 0xFF);
    dev.CtrlByte = Byte(readInt(section, "CtrlByte", 0) & 0xFF);
    dev.Activation = readBool(section, "Activation", false);
    const int outCount = std::clamp(readInt(section, "OutCount", 0), 0, MaxOutCount);
    dev.DevParam.LockArr.reserve(outCount);
    for (int i = 0; i < outCount; ++i)
        dev.DevParam.LockArr.append(readBool(section, outLockKey(i).c_str(), false));
    dev.DevParam.TouchMode = readBool(section, "TouchMode", true);
    return dev;
}

void TIniFile::readFeedMsgs()
{
    m_feedMsgs.clear();
    const int count = readListCount("FeedListCount");
    m_feedMsgs.reserve(count);
    for (int n = 0; n < count; ++n) {
        const QByteArray section = feedSection(n);
        TFeedMsg msg;
        msg.Msg = readString(section, "Text");
        msg._Type = readBool(section, "Type", false);
        m_feedMsgs.append(msg);
    }
}

QString TIniFile::ReadLockPassword() const
{
    return readString(SystemSection, "Lock");
}

bool TIniFile::WriteLockPassword(const QString &password)
{
    const QString previous = ReadLockPassword();
    writeString(SystemSection, "Lock", password);
    if (commit())
        return true;
    // The document keeps what the file still holds.
    writeString(SystemSection, "Lock", previous);
    return false;
}

bool TIniFile::SaveLanguage(bool chinese)
{
    writeBool(SystemSection, "Language", chinese);
    return commit();
}

bool TIniFile::SaveDevices(const TIniDevs &devs)
{
    writeInt(SystemSection, "DevListCount", int(devs.size()));
    for (int n = 0; n < devs.size(); ++n)
        writeSection(deviceSection(n), deviceEntries(devs.at(n)));
    return commit();
}

bool TIniFile::SaveLogin(bool remPss, bool autoLog)
{
    const bool remember = remPss || autoLog;
    // A login sealed under another key stays as it is until a new one is made.
    const bool keepSealed = remember && m_loginSealed && accountBytes(LoginAccount).isEmpty();
    if (!keepSealed) {
        writeString(SystemSection, "UserName", remember ? SettingsEncryptBytes(accountBytes(LoginAccount)) : QString());
        writeString(SystemSection, "Password", remember ? SettingsEncryptBytes(accountBytes(LoginPassword)) : QString());
        writeString(SystemSection, KeyCheckKey, SettingsKeyCheck());
    }
    writeBool(SystemSection, "RemPss", remPss);
    writeBool(SystemSection, "AutoLog", autoLog);
    return commit();
}

bool TIniFile::SaveFeedback(const TFeedMsgs &msgs)
{
    if (msgs.isEmpty())
        return true;
    writeInt(SystemSection, "FeedListCount", int(msgs.size()));
    for (int n = 0; n < msgs.size(); ++n) {
        writeSection(feedSection(n), {{"Text", IniValue::Encode(msgs.at(n).Msg)},
                                      {"Type", boolValue(msgs.at(n)._Type)}});
    }
    return commit();
}

bool TIniFile::SaveDevImage(const QString &name, const QByteArray &jpeg)
{
    const bool safeName = !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\')
        && name != QStringLiteral(".") && name != QStringLiteral("..");
    if (!safeName) {
        qCWarning(lcIni) << "refused device image name" << name;
        return false;
    }
    return writeWholeFile(DevImgFile(name), jpeg);
}

QString TIniFile::readString(const QByteArray &section, const char *key, const QString &def) const
{
    const char *stored = doc().ini.GetValue(section.constData(), key, nullptr);
    return stored ? IniValue::Decode(stored) : def;
}

int TIniFile::readInt(const QByteArray &section, const char *key, int def) const
{
    bool ok = false;
    const int value = readString(section, key).trimmed().toInt(&ok, 10);
    return ok ? value : def;
}

bool TIniFile::readBool(const QByteArray &section, const char *key, bool def) const
{
    return readInt(section, key, def ? 1 : 0) != 0;
}

void TIniFile::writeString(const QByteArray &section, const char *key, const QString &value)
{
    doc().set(section.constData(), key, IniValue::Encode(value));
}

void TIniFile::writeInt(const QByteArray &section, const char *key, int value)
{
    doc().set(section.constData(), key, std::to_string(value));
}

void TIniFile::writeBool(const QByteArray &section, const char *key, bool value)
{
    doc().set(section.constData(), key, boolValue(value));
}

void TIniFile::clearSection(const QByteArray &section)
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

bool TIniFile::Doc::hasKeysInOrder(const CSimpleIniA::TKeyVal *keys, const Entries &entries)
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

void TIniFile::writeSection(const QByteArray &section, const Entries &entries)
{
    // Saving the same list again (the usual case) only replaces values.
    const CSimpleIniA::TKeyVal *keys = doc().ini.GetSection(section.constData());
    if (!Doc::hasKeysInOrder(keys, entries)) {
        clearSection(section);
        keys = doc().ini.GetSection(section.constData());
    }
    for (const auto &[key, value] : entries) {
        const auto *found = Doc::find(keys, key);
        doc().setUnlessEqual(section.constData(), key.c_str(), value, found ? found->second : nullptr);
    }
}

bool TIniFile::commit()
{
    std::string text;
    if (!doc().save(text))
        return false;
    ForceDir(QFileInfo(m_path).absolutePath());
    const bool written = writeWholeFile(m_path, QByteArrayView(text.data(), qsizetype(text.size())));
    doc().compact(text);
    return written;
}
