#pragma once
// Client of the cloud account service. One instance (and with it one
// QNetworkAccessManager) serves the whole process. Every operation is
// asynchronous: it sends its request and later calls its continuation once,
// on the user-interface thread, with the decoded reply. Requests that name
// the user carry the account and the password digest themselves.

#include "untCloudRecords.h"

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

// Outcome of one operation. `done` is false when the exchange raised an
// error: no connection, a time-out, an HTTP error status on a GET or on the
// picture upload, or a reply that is not a JSON object; `error` then says
// what happened and `rec` keeps status "0". A failed form POST is done and
// reads as a refusal: status "0" with an empty `info`.
template <typename TRecord>
struct TCloudResult {
    TRecord rec;
    bool done = false;
    QString error;
};

template <typename TRecord>
using TCloudDone = std::function<void(const TCloudResult<TRecord> &)>;

// The account's free information, as register and edit send it.
struct TUserInfoFields {
    QString nickname;
    QString email;
    QString name;
    QString tel;
    QString address;
    QString remark;
};

// MD5 of the password taken as 7-bit ASCII (any other character counts as
// "?"), as 32 lower-case hexadecimal digits.
QString PasswordDigest(const QString &password);

// True for an absolute http or https address with a host. Addresses that
// come from the server are opened or fetched only when this holds.
bool IsWebAddress(const QString &url);

// True for a web address whose path ends in ".jpg" or ".jpeg" (any case):
// the only pictures URLBitmap fetches.
bool IsPictureAddress(const QString &url);

class TZEL_IOTJSONAPI : public QObject {
    Q_OBJECT
public:
    // `baseURL` is the scheme, host and optional path prefix of the server
    // (the CloudURL setting); a trailing "/" is ignored.
    explicit TZEL_IOTJSONAPI(const QString &baseURL, QObject *parent = nullptr);
    ~TZEL_IOTJSONAPI() override;

    QString BaseURL() const { return m_baseURL; }

    void ProductsList(TCloudDone<TProductsList> done);
    void NewsList(TCloudDone<TNewsList> done);

    void UserLogin(const QString &account, const QString &password, TCloudDone<TUserRead> done);
    // Sends the password itself, not its digest.
    void UserRegister(const QString &account, const QString &password, const TUserInfoFields &info,
                      TCloudDone<TJSInfoReturn> done);
    void UserEdit(const QString &account, const QString &password, const QString &id,
                  const TUserInfoFields &info, TCloudDone<TJSInfoReturn> done);
    // Sends the new password itself, not its digest.
    void UserChangePassword(const QString &account, const QString &password, const QString &id,
                            const QString &newpassword, TCloudDone<TJSInfoReturn> done);

    void AnonymousFeedback(const QString &msg, const QString &contact, const QString &system,
                           TCloudDone<TJSInfoReturn> done);

    void DeviceActive(const QString &account, const QString &password, const QString &mac,
                      const QString &devicepass, TCloudDone<TDevActive> done);
    void DeviceDownload(const QString &account, const QString &password, TCloudDone<TCloudDevs> done);
    void DeviceDelete(const QString &account, const QString &password, const QString &mac,
                      TCloudDone<TJSInfoReturn> done);
    void DeviceUpdate(const QString &account, const QString &password, const QString &mac,
                      const QString &name, const QString &pass, TCloudDone<TJSInfoReturn> done);
    // Uploads the picture file as the part "img" under the file's own name.
    void DeviceUpdateImg(const QString &account, const QString &password, const QString &mac,
                         const QString &file, TCloudDone<TJSInfoReturn> done);

    void FeedbackList(const QString &account, const QString &password, TCloudDone<TFeedBackList> done);
    void FeedbackAdd(const QString &account, const QString &password, const QString &msg,
                     TCloudDone<TJSInfoReturn> done);

    // Fetches a .jpg/.jpeg picture from a web address; `done` gets an empty
    // image on any failure. `done` is skipped once `context` is destroyed
    // (a list cell that was removed while its picture was on the way).
    void URLBitmap(const QString &url, const QObject *context, std::function<void(const QImage &)> done);

private:
    using BodyDone = std::function<void(QNetworkReply *reply)>;
    enum class Kind { Get, Form, Upload };

    template <typename TRecord>
    void getRecord(const QString &path, TCloudDone<TRecord> done);
    template <typename TRecord>
    void postRecord(const QString &path, const QList<std::pair<QString, QString>> &fields,
                    TCloudDone<TRecord> done);
    template <typename TRecord>
    void finishRecord(QNetworkReply *reply, Kind kind, const TCloudDone<TRecord> &done);

    // The two exchanges every operation goes through; `done` gets the
    // finished reply, its body unread.
    void HttpGetText(const QString &url, BodyDone done);
    void HttpPostForm(const QString &url, const QList<std::pair<QString, QString>> &fields, BodyDone done);

    QNetworkRequest request(const QString &url) const;
    QString apiURL(const QString &path) const;
    void watch(QNetworkReply *reply, BodyDone done);

    // A picture asked for; fetched while its context (if any) lives.
    struct PictureFetch {
        QString url;
        QPointer<const QObject> context;
        bool bound = false;
        std::function<void(const QImage &)> done;
        bool wanted() const { return !bound || context; }
    };
    void startPictureFetches();

    QString m_baseURL;
    QNetworkAccessManager *m_nam;
    // Pictures wait here, so that a full list never holds every connection
    // and no fetch times out while it is still waiting for one.
    std::deque<PictureFetch> m_pictureQueue;
    int m_picturesInFlight = 0;
};
