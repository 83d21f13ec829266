/*
 * Drives the cloud-device popup: account requests go through the shared JSON API object, and each
 * reply becomes one TCloudOutcome passed to the caller's continuation. A download replaces
 * CloudDevs; ShowCloudDevs then fills the list with empty rows, starts picture fetches into
 * FPictures and builds the row cells a slice at a time, while ShowCloudDev copies one entry into
 * the detail controls. Change, remove and upload act on the selected row and, on success, patch
 * CloudDevs, the row and the picture cache in place. FGeneration rises on every refill, so picture
 * replies and slice timers from an earlier list do nothing.
 */
#include "untCloudDevs.h"

#include "untActivationCode.h"
#include "untCloudDevsCell.h"
#include "untLang.h"
#include "untPaths.h"
#include "untPublic.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

namespace {
const QString SelectFirst = QStringLiteral("Please select the device you want to delete!");
const QString SyncFailed = QStringLiteral("Synchronization failed!Try again.");
const QString SyncDone = QStringLiteral("Synchronization is complete!");

QString account()
{
    return TUser::LoginAccountText();
}

QString password()
{
    return TUser::LoginPasswordText();
}

// Builds an outcome marked answered, for a reply that arrived but is reported with a fixed text;
// ok is false unless given.
TCloudOutcome say(const QString &message, bool ok = false)
{
    return {ok, true, message};
}
} // namespace

TCloudDevices::TCloudDevices(TZEL_IOTJSONAPI &api, QWidget *popup, QObject *parent)
    : QObject(parent), FApi(api),
      FList(popup->findChild<QListWidget *>(QStringLiteral("lst_Pop_CloudDev"))),
      FMAC(popup->findChild<QLabel *>(QStringLiteral("lbl_Pop_CloudDev_MAC"))),
      FName(popup->findChild<QLineEdit *>(QStringLiteral("edt_Pop_CloudDev_Name"))),
      FPass(popup->findChild<QLineEdit *>(QStringLiteral("edt_Pop_CloudDev_PSD"))),
      FTime(popup->findChild<QLabel *>(QStringLiteral("lbl_Pop_CloudDev_Time"))),
      FPicture(popup->findChild<QLabel *>(QStringLiteral("rctngl_Pop_CloudDev_img")))
{
    // Status "0" makes CloudDevs read as holding no list until a download succeeds, so
    // ShowCloudDevs shows nothing before then.
    FCloudDevs.status = QStringLiteral("0");
    FPicture->setScaledContents(true);
    FList->setUniformItemSizes(true);
    // A click copies the row it made current into the detail controls.
    connect(FList, &QListWidget::itemClicked, this, [this] {
        if (FList->count() > 0)
            ShowCloudDev(FList->currentRow());
    });
}

// Scans once, collecting characters outside delimiters; a quote toggles quoting and is dropped. A
// comma always ends an item, even an empty one, while a blank ends one only if something is
// pending, so runs of blanks add nothing. Example: `a, "b c",d` gives a, b c, d; "a,,b" gives a,
// an empty item, b; a trailing comma adds no empty item.
QStringList TCloudDevices::SplitCommaText(const QString &text)
{
    QStringList items;
    QString item;
    bool quoted = false;
    bool pending = false;
    for (const QChar c : text) {
        if (c == u'"') {
            quoted = !quoted;
            // Setting pending here lets a quoted empty text still yield an empty item.
            pending = true;
        } else if (!quoted && (c == u',' || c.isSpace())) {
            if (pending || c == u',')
                items.append(item);
            item.clear();
            pending = false;
        } else {
            item.append(c);
            pending = true;
        }
    }
    if (pending)
        items.append(item);
    return items;
}

// Only the first item picks the message; the second is used as the account name for code 2.
// Example: "2,acct" gives "Device has been activated by: acct", while an empty or non-numeric
// first item gives nullopt.
std::optional<QString> TCloudDevices::ActivationMessage(const QString &info, const QString &lang)
{
    const QStringList items = SplitCommaText(info);
    bool isNumber = false;
    const int code = items.value(0).toInt(&isNumber, 10);
    if (!isNumber)
        return std::nullopt;
    switch (code) {
    case 0: return QStringLiteral("Device is not in the cloud server!");
    case 1: return QStringLiteral("Device disable remote control!");
    case 2:
        if (lang == LangCn)
            return QStringLiteral("设备已被账号：") + items.value(1) + QStringLiteral(" 激活");
        return QStringLiteral("Device has been activated by: ") + items.value(1);
    case 3:
    case 4: return QStringLiteral("Device activation failed!");
    case 5: return QStringLiteral("The activation code error!");
    default: return std::nullopt;
    }
}

QString TCloudDevices::UploadFile()
{
    return DevImgDir() + QStringLiteral("/Upload.jpg");
}

void TCloudDevices::ActivateDevice(const QString &mac, TOutcomeDone done)
{
    // Anything that does not compact to 12 characters is refused without asking the server and
    // reported as not answered. The activation code is derived from the compact MAC and sent with
    // it.
    const QString compact = CompactMACStr(mac);
    if (compact.size() != 12)
        return done({false, false, QStringLiteral("Please enter a valid MAC address!")});
    FApi.DeviceActive(account(), password(), compact, ActivationCode(compact),
                      [done](const TCloudResult<TDevActive> &result) {
        TCloudOutcome out;
        out.answered = result.done;
        // Status "0" is a refusal explained by info, which leaves no message when its code is not
        // in the table; status "1" is success; any other status, or no reply, leaves only answered
        // set.
        if (result.done && result.rec.status == u"0")
            out.message = ActivationMessage(result.rec.info, LangCurrent());
        else if (result.done && result.rec.status == u"1")
            out = say(QStringLiteral("Device activation successful!"), true);
        done(out);
    });
}

void TCloudDevices::DownloadCloudDevs(TOutcomeDone done)
{
    // Reset before asking, so until the reply arrives CloudDevs reads as holding no list.
    FCloudDevs.status = QStringLiteral("0");
    FApi.DeviceDownload(account(), password(), [this, done](const TCloudResult<TCloudDevs> &result) {
        // The record is taken even when the request did not complete; only status "1" counts as
        // ok, and a refusal without info falls back to the generic sync failure text.
        FCloudDevs = result.rec;
        TCloudOutcome out;
        out.answered = result.done;
        if (result.done && FCloudDevs.status == u"1")
            out.ok = true;
        else if (result.done && FCloudDevs.status == u"0")
            out.message = FCloudDevs.info.isEmpty() ? SyncFailed : FCloudDevs.info;
        done(out);
    });
}

TCloudDevsCell *TCloudDevices::cell(int index) const
{
    QListWidgetItem *item = FList->item(index);
    // Null when the row does not exist or its widget is not a built cell.
    return item ? qobject_cast<TCloudDevsCell *>(FList->itemWidget(item)) : nullptr;
}

void TCloudDevices::ShowCloudDevs()
{
    // An empty download empties the list too: cells left from an earlier
    // download would no longer match CloudDevs by index.
    ++FGeneration;
    FList->clear();
    FPictures.clear();
    FNextCell = 0;
    if (FCloudDevs.status == u"0" || FCloudDevs.data.isEmpty())
        return;
    // One slot per row, filled as picture replies arrive, so a cell built later, or the detail
    // view, can still pick up a picture that came early.
    FPictures.resize(FCloudDevs.data.size());
    // Updates are off while the rows are added so the list does not repaint once per row.
    FList->setUpdatesEnabled(false);
    for (int i = 0; i < FCloudDevs.data.size(); ++i) {
        (new QListWidgetItem(FList))->setSizeHint({0, TCloudDevsCell::ItemHeight});
        const QString &img = FCloudDevs.data.at(i).img;
        if (IsPictureAddress(img)) {
            // The reply carries the generation it was asked for; after a refill the two no longer
            // match and the picture is dropped.
            FApi.URLBitmap(img, this, [this, i, generation = FGeneration](const QImage &image) {
                if (generation == FGeneration)
                    setPicture(i, QPixmap::fromImage(image));
            });
        }
    }
    FList->setUpdatesEnabled(true);
    // Row 0 becomes current before its details are shown, so a picture for row 0 arriving later
    // also reaches the big picture through setPicture.
    FList->setCurrentRow(0);
    buildCells(FGeneration);
    ShowCloudDev(0);
}

void TCloudDevices::buildCells(unsigned generation)
{
    // A timer queued for an earlier list stops here.
    if (generation != FGeneration)
        return;
    // The rows in view (or the first ones before the view is laid out) come
    // whatever they take; the rest in order while the slice lasts.
    constexpr qint64 SliceMs = 4;
    // Example: a 400 pixel viewport holds 400 / 65 = 6 rows, plus 2 for rows partly shown, so 8
    // visible rows are built starting at the first row in view.
    int inView = FList->viewport()->height() / TCloudDevsCell::ItemHeight + 2;
    // indexAt gives row -1 when nothing is at the top-left corner, so the walk then starts at row
    // 0.
    for (int row = std::max(0, FList->indexAt({0, 0}).row()); row < FList->count() && inView > 0; ++row) {
        // Hidden rows are removed devices; they are skipped and do not use up the count.
        if (!FList->item(row)->isHidden()) {
            buildCell(row);
            --inView;
        }
    }
    QElapsedTimer slice;
    slice.start();
    // FNextCell walks every row in order; rows already built by the pass above return at once in
    // buildCell.
    while (FNextCell < FList->count() && slice.elapsed() < SliceMs)
        buildCell(FNextCell++);
    if (FNextCell < FList->count())
        QTimer::singleShot(0, this, [this, generation] { buildCells(generation); });
}

void TCloudDevices::buildCell(int index)
{
    // An existing cell is kept rather than replaced.
    if (cell(index))
        return;
    const TDevInfoData &dev = FCloudDevs.data.at(index);
    auto *view = new TCloudDevsCell;
    view->setCellName(dev.name);
    view->setCellMAC(FormatMACStr(dev.mac));
    // The picture comes from the cache, since its reply may have arrived before the cell existed.
    view->setPicture(FPictures.at(index));
    FList->setItemWidget(FList->item(index), view);
}

void TCloudDevices::setPicture(int index, const QPixmap &picture)
{
    if (index >= FPictures.size())
        return;
    FPictures[index] = picture;
    if (TCloudDevsCell *view = cell(index))
        view->setPicture(picture);
    // The big picture follows only when the row is the current one.
    if (FList->currentRow() == index)
        FPicture->setPixmap(picture);
}

void TCloudDevices::ShowCloudDev(int index)
{
    if (index < 0 || index >= FCloudDevs.data.size())
        return;
    const TDevInfoData &dev = FCloudDevs.data.at(index);
    FMAC->setText(FormatMACStr(dev.mac));
    FName->setText(dev.name);
    FPass->setText(dev.pass);
    FTime->setText(UnixToDateStr(dev.create_time));
    // value() gives a null pixmap for a row with no picture yet, which clears the big picture.
    FPicture->setPixmap(FPictures.value(index));
}

int TCloudDevices::selectedIndex() const
{
    const int row = FList->currentRow();
    // -1 for an empty list, no current row, or a row beyond CloudDevs.
    if (FList->count() == 0 || row < 0 || row >= FCloudDevs.data.size())
        return -1;
    return row;
}

void TCloudDevices::ChangeCloudDev(TOutcomeDone done)
{
    const int index = selectedIndex();
    if (index < 0)
        return done({false, false, SelectFirst});
    // Name and password are captured now, so edits made while the request runs do not change what
    // is stored on success.
    const QString name = FName->text();
    const QString pass = FPass->text();
    FApi.DeviceUpdate(account(), password(), CompactMACStr(FMAC->text()), name, pass,
                      [this, index, name, pass, done](const TCloudResult<TJSInfoReturn> &result) {
        const TCloudOutcome out = ReplyOutcome(result, QStringLiteral("Device information has been updated!"));
        // The size check covers a download that replaced CloudDevs meanwhile. Writing into
        // CloudDevs as well as the cell means a cell built later, and a later ShowCloudDev, show
        // the new values.
        if (out.ok && index < FCloudDevs.data.size()) {
            if (TCloudDevsCell *view = cell(index))
                view->setCellName(name);
            FCloudDevs.data[index].name = name;
            FCloudDevs.data[index].pass = pass;
        }
        done(out);
    });
}

void TCloudDevices::RemoveCloudDev(TOutcomeDone done)
{
    const int index = selectedIndex();
    if (index < 0)
        return done({false, false, SelectFirst});
    // The MAC is sent as CloudDevs stores it, not in the compact form used by change and upload.
    FApi.DeviceDelete(account(), password(), FCloudDevs.data.at(index).mac,
                      [this, index, done](const TCloudResult<TJSInfoReturn> &result) {
        const TCloudOutcome out = ReplyOutcome(result, QStringLiteral("Device has been removed!"));
        // The cell stays in the list, hidden, so the other indexes hold.
        if (out.ok && FList->item(index))
            FList->item(index)->setHidden(true);
        done(out);
    });
}

void TCloudDevices::UploadCloudDevImg(TOutcomeDone done)
{
    const QPixmap picture = FPicture->pixmap();
    // The big picture is written to Upload.jpg and that file is what gets sent; a null picture or
    // a failed save ends here, unanswered.
    if (picture.isNull() || !picture.save(UploadFile(), "JPG"))
        return done({false, false, QStringLiteral("Failed to upload picture!")});
    // The row is captured now, so on success the cache update goes to the row that was current
    // when sending.
    const int index = FList->currentRow();
    FApi.DeviceUpdateImg(account(), password(), CompactMACStr(FMAC->text()), UploadFile(),
                         [this, index, picture, done](const TCloudResult<TJSInfoReturn> &result) {
        if (!result.done)
            return done({false, false, result.error});
        const TCloudOutcome out = ReplyOutcome(result, QStringLiteral("Uploaded successfully!"));
        // setPicture updates the cache, the row's cell if built, and the big picture if that row
        // is still current.
        if (out.ok && index >= 0)
            setPicture(index, picture);
        done(out);
    });
}

void TCloudDevices::SyncToCloud(const QList<TLocalTwin> &twins, TOutcomeDone done)
{
    // One shared copy of the twins outlives this call and is handed along the whole chain of
    // replies.
    auto shared = std::make_shared<const QList<TLocalTwin>>(twins);
    // The cloud list is downloaded first, so the entries compared are current; a failed download's
    // outcome goes straight to done.
    DownloadCloudDevs([this, shared, done](const TCloudOutcome &download) {
        if (!download.ok)
            return done(download);
        syncEntry(shared, 0, done);
    });
}

void TCloudDevices::syncEntry(std::shared_ptr<const QList<TLocalTwin>> twins, int index,
                              TOutcomeDone done)
{
    // Resumes from index, skipping entries with no twin of the same display-form MAC. Example:
    // with entries A, B, C and twins for A and C, A is updated and its picture uploaded, the chain
    // resumes at 1, skips B, handles C, then resumes at 3 and reports completion.
    for (; index < FCloudDevs.data.size(); ++index) {
        const QString mac = FormatMACStr(FCloudDevs.data.at(index).mac);
        const auto twin = std::find_if(twins->cbegin(), twins->cend(),
                                       [&mac](const TLocalTwin &t) { return t.mac == mac; });
        if (twin == twins->cend())
            continue;
        // MAC and picture are copied into the reply lambdas rather than read again from CloudDevs
        // or the twin list.
        const QString cloudMac = FCloudDevs.data.at(index).mac;
        const QImage picture = twin->picture;
        FApi.DeviceUpdate(account(), password(), cloudMac, twin->name, twin->pass,
                          [this, twins, index, cloudMac, picture, done](const TCloudResult<TJSInfoReturn> &) {
            // The twin's picture goes through Upload.jpg like a manual upload; a failed save, or
            // an upload with no reply, stops the chain with the sync failure text.
            if (!picture.save(UploadFile(), "JPG"))
                return done(say(SyncFailed));
            FApi.DeviceUpdateImg(account(), password(), cloudMac, UploadFile(),
                                 [this, twins, index, done](const TCloudResult<TJSInfoReturn> &up) {
                if (!up.done)
                    return done(say(SyncFailed));
                syncEntry(twins, index + 1, done);
            });
        });
        // Only one entry is in flight at a time; the reply chain calls syncEntry again for the
        // next index, and the final done comes from there.
        return;
    }
    // Reached once no entry is left to handle, including for an empty cloud list.
    done(say(SyncDone, true));
}
