#pragma once
// The user's devices in the cloud account: activation of a local device, the
// downloaded list (CloudDevs) shown in the "Cloud devices" popup, and the
// popup's change, remove and picture upload, and the upload half of the
// synchronisation. The popup's controls are found by name under `popup`.
// Every operation is asynchronous and ends in one call of its continuation.

#include "untUser.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPixmap>

class QLabel;
class QLineEdit;
class QListWidget;
class TCloudDevsCell;

// A local device as "Synchronized to cloud" needs it.
struct TLocalTwin {
    QString mac; // display form
    QString name;
    QString pass;
    QImage picture;
};

class TCloudDevices : public QObject
{
    Q_OBJECT

public:
    TCloudDevices(TZEL_IOTJSONAPI &api, QWidget *popup, QObject *parent = nullptr);

    const TCloudDevs &CloudDevs() const { return FCloudDevs; }
    void ForgetCloudDevs() { FCloudDevs.status = QStringLiteral("0"); }

    // The message for a refused activation's `info` ("code,text"), or nullopt
    // when the code is not one of the table's or not a number.
    static std::optional<QString> ActivationMessage(const QString &info, const QString &lang);
    // Items separated by "," or by blanks outside double quotes.
    static QStringList SplitCommaText(const QString &text);
    // "Upload.jpg" in the device picture folder.
    static QString UploadFile();

    void ActivateDevice(const QString &mac, TOutcomeDone done);
    // ok: CloudDevs holds a list with status "1".
    void DownloadCloudDevs(TOutcomeDone done);
    void ShowCloudDevs();
    void ShowCloudDev(int index);
    void ChangeCloudDev(TOutcomeDone done);
    void RemoveCloudDev(TOutcomeDone done);
    void UploadCloudDevImg(TOutcomeDone done);
    // Download, then each cloud entry with a local twin (the first one with
    // its MAC) gets the twin's name, password and picture.
    void SyncToCloud(const QList<TLocalTwin> &twins, TOutcomeDone done);

    // Nullptr while the row's cell is not built yet.
    TCloudDevsCell *cell(int index) const;

private:
    int selectedIndex() const;
    // Cells are built a slice per event-loop turn, the rows in view first,
    // so a long list shows at once and the window keeps painting.
    void buildCells(unsigned generation);
    void buildCell(int index);
    void setPicture(int index, const QPixmap &picture);
    void syncEntry(std::shared_ptr<const QList<TLocalTwin>> twins, int index, TOutcomeDone done);

    TZEL_IOTJSONAPI &FApi;
    TCloudDevs FCloudDevs;
    // The shown rows' pictures, by index, whether their cells exist or not.
    QList<QPixmap> FPictures;
    int FNextCell = 0;
    unsigned FGeneration = 0;
    QListWidget *FList;
    QLabel *FMAC;
    QLineEdit *FName;
    QLineEdit *FPass;
    QLabel *FTime;
    QLabel *FPicture;
};
