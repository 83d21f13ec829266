#pragma once
// Client of the cloud account service. One instance (and with it one
// QNetworkAccessManager) serves the whole process. Every operation is
// asynchronous: it sends its request and later calls its continuation once,
// on the user-interface thread, with the decoded reply. Requests that name
// the user carry the account and the password digest themselves.

#include "CloudRecords.h"

#include <QImage>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// Every reply body is written here (debug level, off by default).
Q_DECLARE_LOGGING_CATEGORY(lcCloud)

// Outcome of one operation. `completed` is false when the exchange failed:
// no connection, a time-out, an HTTP error status, or a reply that is not a
// JSON object (a form POST too: a failure is never read as a refusal);
// `error` then says why, as a clause in the current language ("the cloud
// server did not answer in time"), and `record` keeps status "0".
template <typename TRecord>
struct CloudResult {
    TRecord record;
    bool completed = false;
    QString error;
};

template <typename TRecord>
using CloudCallback = std::function<void(const CloudResult<TRecord> &)>;

// The account's free information, as register and edit send it.
struct ProfileFields {
    QString nickname;
    QString email;
    QString name;
    QString phone;
    QString address;
    QString remark;
};

namespace Cloud {

// MD5 of the password taken as 7-bit ASCII (any other character counts as
// "?"), as 32 lower-case hexadecimal digits.
QString passwordDigest(const QString &password);

// True for an absolute http or https address with a host. Addresses that
// come from the server are opened or fetched only when this holds.
bool isWebAddress(const QString &url);

// True for a web address whose path ends in ".jpg" or ".jpeg" (any case):
// the only pictures fetchPicture fetches.
bool isPictureAddress(const QString &url);

// One sentence for a failed operation: "<what>: <why>." in the current
// language; `what` is the English name of the failure ("Login failed"),
// `why` a clause such as CloudResult::error.
QString failureText(const QString &what, const QString &why);

} // namespace Cloud

class CloudClient : public QObject {
    Q_OBJECT
public:
    // `baseURL` is the scheme, host and optional path prefix of the server
    // (the CloudURL setting); a trailing "/" is ignored.
    explicit CloudClient(const QString &baseURL, QObject *parent = nullptr);
    ~CloudClient() override;

    QString baseUrl() const { return m_baseUrl; }
    // Requests sent from now on go to `baseURL`.
    void setBaseUrl(const QString &baseURL);

    void fetchProducts(CloudCallback<ProductListReply> done);
    void fetchNews(CloudCallback<NewsListReply> done);

    void logIn(const QString &account, const QString &password, CloudCallback<LoginReply> done);
    // Sends the password itself, not its digest.
    void registerUser(const QString &account, const QString &password, const ProfileFields &info,
                      CloudCallback<StatusReply> done);
    void editProfile(const QString &account, const QString &password, const QString &id,
                  const ProfileFields &info, CloudCallback<StatusReply> done);
    // Sends the new password itself, not its digest.
    void changePassword(const QString &account, const QString &password, const QString &id,
                            const QString &newpassword, CloudCallback<StatusReply> done);

    void sendAnonymousFeedback(const QString &msg, const QString &contact, const QString &system,
                           CloudCallback<StatusReply> done);

    // `proof`: ActivationCode::possessionProof of the device password.
    // `devicePassword` is sent only when given: for a device the server does
    // not know yet, which it then asks itself (the reply takes that long).
    void activateDevice(const QString &account, const QString &password, const QString &mac,
                        const QString &devicepass, const QString &proof, const QString &devicePassword,
                        CloudCallback<ActivationReply> done);
    void fetchDevices(const QString &account, const QString &password, CloudCallback<DeviceListReply> done);
    void deleteDevice(const QString &account, const QString &password, const QString &mac,
                      CloudCallback<StatusReply> done);
    void updateDevice(const QString &account, const QString &password, const QString &mac,
                      const QString &name, const QString &pass, CloudCallback<StatusReply> done);
    // Uploads the picture file as the part "img" under the file's own name.
    void uploadDevicePicture(const QString &account, const QString &password, const QString &mac,
                         const QString &file, CloudCallback<StatusReply> done);

    void fetchFeedback(const QString &account, const QString &password, CloudCallback<FeedbackListReply> done);
    void addFeedback(const QString &account, const QString &password, const QString &msg,
                     CloudCallback<StatusReply> done);

    // Fetches a .jpg/.jpeg picture from a web address; `done` gets an empty
    // image on any failure. `done` is skipped once `context` is destroyed
    // (a list cell that was removed while its picture was on the way).
    void fetchPicture(const QString &url, const QObject *context, std::function<void(const QImage &)> done);

private:
    using BodyCallback = std::function<void(QNetworkReply *reply)>;

    template <typename TRecord>
    void getRecord(const QString &path, CloudCallback<TRecord> done);
    // `silenceMs`: how long the reply may keep silent before it is given up.
    template <typename TRecord>
    void postRecord(const QString &path, const QList<std::pair<QString, QString>> &fields,
                    CloudCallback<TRecord> done, int silenceMs);
    template <typename TRecord>
    void postRecord(const QString &path, const QList<std::pair<QString, QString>> &fields,
                    CloudCallback<TRecord> done);
    template <typename TRecord>
    void finishRecord(QNetworkReply *reply, const CloudCallback<TRecord> &done);

    // The two exchanges every operation goes through; `done` gets the
    // finished reply, its body unread.
    void httpGet(const QString &url, BodyCallback done);
    void httpPostForm(const QString &url, const QList<std::pair<QString, QString>> &fields, int silenceMs,
                      BodyCallback done);

    QNetworkRequest request(const QString &url) const;
    QString apiUrl(const QString &path) const;
    // Why a finished reply failed, as CloudResult::error says it.
    QString failureReason(const QNetworkReply *reply) const;
    void watch(QNetworkReply *reply, BodyCallback done);

    // A picture asked for; fetched while its context (if any) lives.
    struct PictureFetch {
        QString url;
        QPointer<const QObject> context;
        bool bound = false;
        std::function<void(const QImage &)> done;
        bool wanted() const { return !bound || context; }
    };
    void startPictureFetches();

    QString m_baseUrl;
    QNetworkAccessManager *m_network;
    // Pictures wait here, so that a full list never holds every connection
    // and no fetch times out while it is still waiting for one.
    std::deque<PictureFetch> m_pictureQueue;
    int m_picturesInFlight = 0;
};
