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
    QString password;
    QImage picture;
};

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

    // `devicePassword` proves to the server that the device is at hand.
    void activate(const QString &mac, const QString &devicePassword, OutcomeCallback done);
    // ok: devices() holds a list with status "1".
    void download(OutcomeCallback done);
    void showList();
    void showDevice(int index);
    void saveSelected(OutcomeCallback done);
    void removeSelected(OutcomeCallback done);
    void uploadSelectedPicture(OutcomeCallback done);
    // Download, then each cloud entry with a local twin (the first one with
    // its MAC) gets the twin's name, password and picture.
    void syncToCloud(const QList<LocalDevice> &twins, OutcomeCallback done);

    // Nullptr while the row's cell is not built yet.
    AccountDeviceCell *cell(int index) const;

private:
    int selectedIndex() const;
    // Cells are built a slice per event-loop turn, the rows in view first,
    // so a long list shows at once and the window keeps painting.
    void buildCells(unsigned generation);
    void buildCell(int index);
    void setPicture(int index, const QPixmap &picture);
    void syncEntry(std::shared_ptr<const QList<LocalDevice>> twins, int index, OutcomeCallback done);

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
