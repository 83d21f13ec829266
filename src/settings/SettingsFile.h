#pragma once
// program.ini: everything that survives a restart apart from the device
// pictures. One instance for the whole run owns the document and its path;
// every save writes the whole file once, atomically (QSaveFile), so a crash,
// a full disk or a read-only folder never leaves a broken file behind.
// The device list may be saved from another thread than the one that reads
// and saves the rest: each member that touches the document holds its lock.

#include "CloudRecords.h"
#include "StoredDevice.h"

#include <QByteArray>
#include <QRecursiveMutex>
#include <QString>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// What the login form starts with.
struct RememberedLogin {
    bool rememberPassword = false;
    bool autoLogin = false;
    // Deciphered; read only when RemPss or AutoLog is set.
    QString account;
    QString password;
};

class SettingsFile
{
public:
    // Where program.ini lives: AppPaths::dataDir()/program.ini.
    static QString defaultPath();
    // Cloud server used when program.ini names none.
    static QString defaultCloudUrl();
    // Bounds on the list counts read from the file, so that a damaged or
    // hostile count cannot make the program build millions of records.
    static constexpr int MaxListCount = 65536;
    static constexpr int MaxOutputCount = 256;
    // Stored devices read at load() before the rest of the file is parsed
    // (more than the list shows at once).
    static constexpr int FirstReadDevices = 32;

    // The file is read at the first call that needs it (a missing file is an
    // empty one), so building the object costs nothing; Load() reads it again.
    explicit SettingsFile(QString path = defaultPath());
    ~SettingsFile();
    SettingsFile(const SettingsFile &) = delete;
    SettingsFile &operator=(const SettingsFile &) = delete;

    QString filePath() const { return m_path; }

    // Builds the cipher key, ensures devimg/, reads the file and parses its
    // head, the rest at the first use beyond it (a missing or unreadable file
    // reads as empty; a file that is not UTF-8 is read as GB18030), applies
    // the three ports to Ports::deviceTcp, Ports::relayTcp and
    // Ports::searchUdp, and hands a remembered account to CloudLogin::setFields.
    void load();

    bool isChinese() const { return m_chinese; }
    // `count` stored devices from the `first` on (all of them by default),
    // read from the document when asked: a start shows its first rows
    // without reading every record first.
    StoredDevices devices(int first = 0, int count = -1) const;
    int deviceCount() const { return readListCount("DevListCount"); }
    FeedbackMessages feedbackMessages() const;
    RememberedLogin rememberedLogin() const { return m_login; }
    QString cloudUrl() const { return m_cloudUrl; }
    // [System] Cloud=1 or the command line shows the cloud pages.
    bool showsCloudPages() const { return m_cloud || m_cloudForced; }
    void setCloudPagesForced(bool on) { m_cloudForced = on; }
    // The user's choice on the More page; it rules over the command line
    // from then on. False when the file could not be written.
    bool saveCloudPages(bool show);
    bool saveCloudUrl(const QString &url);

    // The lock-screen password as the document holds it now; empty: no lock.
    QString lockPassword() const;

    // Each save returns false when the file could not be written; the file on
    // disk then keeps its previous contents (and lockPassword the
    // password the file holds).
    bool saveLockPassword(const QString &password);
    bool saveLanguage(bool chinese);
    // An empty list writes DevListCount = 0, so removed devices stay removed.
    bool saveDevices(const StoredDevices &devs);
    // Takes the account from CloudLogin::account/CloudLogin::password; writes it enciphered
    // when either option is set, otherwise writes it empty.
    bool saveLogin(bool remPss, bool autoLog);
    // An empty list writes nothing (the file keeps its previous messages).
    bool saveFeedback(const FeedbackMessages &msgs);
    // Writes `jpeg` as devimg/<name>.jpg. A name that would leave devimg/ is
    // refused.
    bool saveDevicePicture(const QString &name, const QByteArray &jpeg);

private:
    struct Contents;

    // The document, read from the file at first use.
    Contents &doc() const;
    // The document for reading `section`: while only the file's head is
    // parsed, a section it holds is read from there.
    const Contents &docFor(const QByteArray &section) const;
    void openDocument() const;
    // Parses `text` as the whole document; no head is held any more.
    void loadWhole(const std::string &text) const;
    void readSystem();
    void readLogin();
    StoredDevice readDevice(const QByteArray &section) const;
    int readListCount(const char *key) const;

    QString readString(const QByteArray &section, const char *key, const QString &def = {}) const;
    int readInt(const QByteArray &section, const char *key, int def) const;
    bool readBool(const QByteArray &section, const char *key, bool def) const;
    void writeString(const QByteArray &section, const char *key, const QString &value);
    void writeInt(const QByteArray &section, const char *key, int value);
    void writeBool(const QByteArray &section, const char *key, bool value);
    // Key and stored value, in the order they belong in the file.
    using Entries = std::vector<std::pair<std::string, std::string>>;
    // Sets the section to exactly `entries`, in their order. A section that
    // holds other keys or another order is cleared first (keeping its place).
    void writeSection(const QByteArray &section, const Entries &entries);
    // Drops the section's keys; the section keeps its place in the file.
    void clearSection(const QByteArray &section);
    bool commit();

    QString m_path;
    std::unique_ptr<Contents> m_doc;
    mutable QRecursiveMutex m_docLock;
    mutable bool m_opened = false;
    // The whole text while the document holds only its head, and the
    // sections (lower case) the head holds in full.
    mutable std::string m_wholeText;
    mutable std::vector<std::string> m_headSections;
    bool m_chinese = true;
    RememberedLogin m_login;
    bool m_loginSealed = false; // the remembered login is under another key
    QString m_cloudUrl;
    bool m_cloud = false;
    bool m_cloudForced = false;
};
