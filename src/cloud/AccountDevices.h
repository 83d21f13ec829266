#pragma once
// The user's devices in the cloud account: activation of a local device, the
// downloaded list (devices()) shown in the "Cloud devices" popup, and the
// popup's change, remove and picture upload, and the upload half of the
// synchronisation. The popup's controls are found by name under `popup`.
// Every operation is asynchronous and ends in one call of its continuation.

#include "UserAccount.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPixmap>

class QLabel;
class QLineEdit;
class QListWidget;
class AccountDeviceCell;

// A local device as "Synchronized to cloud" needs it.
struct LocalDevice {
    QString mac; // display form
    QString name;
    // Empty when this computer cannot read the stored password: such a
    // device sends none, so the cloud keeps its own.
    QString password;
    // Null unless the user gave the device a picture of its own: the
    // generic one never replaces a cloud device's picture.
    QImage picture;
};

// What "Synchronized to cloud" changes in one cloud device. An empty name or
// password and a null picture leave the cloud's own.
struct SyncChange {
    QString cloudMac; // as the cloud holds it
    QString name;
    QString password;
    QImage picture;
};
using SyncPlan = QList<SyncChange>;

class AccountDevices : public QObject
{
    Q_OBJECT

public:
    AccountDevices(CloudClient &api, QWidget *popup, QObject *parent = nullptr);

    const DeviceListReply &devices() const { return m_devices; }
    void forgetDevices() { m_devices.status = QStringLiteral("0"); }

    // The message for a refused activation's `info` ("code,text"), or nullopt
    // when the code is not one of the table's or not a number.
    static std::optional<QString> activationMessage(const QString &info, const QString &lang);
    // Items separated by "," or by blanks outside double quotes.
    static QStringList splitCommaText(const QString &text);
    // "Upload.jpg" in the device picture folder.
    static QString uploadFilePath();

    // `devicePassword` proves to the server that the device is at hand; a
    // server that does not know the device yet gets it on asking (code 7).
    void activate(const QString &mac, const QString &devicePassword, OutcomeCallback done);
    // ok: devices() holds a list with status "1". `what` names a failure
    // in English ("Synchronization failed").
    void download(const QString &what, OutcomeCallback done);
    void showList();
    void showDevice(int index);
    void saveSelected(OutcomeCallback done);
    void removeSelected(OutcomeCallback done);
    void uploadSelectedPicture(OutcomeCallback done);
    // From the downloaded list: each cloud entry with a local twin (the
    // first one with its MAC) gets the fields the twin really knows and that
    // differ (a picture of its own always).
    SyncPlan planSync(const QList<LocalDevice> &twins) const;
    // The question asked once before a plan runs: how many devices, which fields.
    static QString syncQuestion(const SyncPlan &plan);
    // Sends the plan, one device after the other; the message reports each
    // device, and the first failed step ends the run as a failure.
    void pushSync(const SyncPlan &plan, OutcomeCallback done);

    // Nullptr while the row's cell is not built yet.
    AccountDeviceCell *cell(int index) const;

private:
    // `withPassword`: the device password itself goes too.
    void sendActivation(const QString &mac, const QString &devicePassword, bool withPassword,
                        OutcomeCallback done);
    int selectedIndex() const;
    void showNoDevice();
    // Cells are built a slice per event-loop turn, the rows in view first,
    // so a long list shows at once and the window keeps painting.
    void buildCells(unsigned generation);
    void buildCell(int index);
    void setPicture(int index, const QPixmap &picture);
    // The row's own picture, or the picture of its device type.
    QPixmap shownPicture(int index) const;
    void pushChange(std::shared_ptr<const SyncPlan> plan, int index, const QStringList &report,
                    OutcomeCallback done);
    void pushPicture(std::shared_ptr<const SyncPlan> plan, int index, const QStringList &report,
                     OutcomeCallback done);

    CloudClient &m_client;
    DeviceListReply m_devices;
    // The shown rows' pictures, by index, whether their cells exist or not.
    QList<QPixmap> m_pictures;
    int m_nextCell = 0;
    unsigned m_generation = 0;
    QListWidget *m_list;
    QLabel *m_macLabel;
    QLineEdit *m_nameEdit;
    QLineEdit *m_passwordEdit;
    QLabel *m_timeLabel;
    QLabel *m_pictureLabel;
};
