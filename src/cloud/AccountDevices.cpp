/*
 * Runs the cloud account's device popup. download fills m_devices, and showList turns it into list
 * rows whose cells buildCells makes in timed passes, while pictures arrive by row index; the
 * selected row fills the right-hand fields. Saving, removing and uploading act on selectedIndex
 * and report through a callback once the server answers. m_generation ties each asynchronous
 * picture reply and build pass to the list it was started for. Sync plans the differences between
 * local and cloud devices, words a question, then pushes the changes device by device through
 * chained callbacks.
 */
#include "AccountDevices.h"

#include "AccountDeviceCell.h"
#include "ActivationCode.h"
#include "AppPaths.h"
#include "CloudRecords.h"
#include "Language.h"
#include "MacAddress.h"
#include "Skin.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

namespace {
const QString SelectFirst = QStringLiteral("Please select the device you want to delete!");
const QString SyncFailedWhat = QStringLiteral("Synchronization failed");
const QString SyncDone = QStringLiteral("Synchronization is complete!");

QString account()
{
    return UserAccount::loginAccount();
}

QString password()
{
    return UserAccount::loginPassword();
}

// `ok` defaults to false, so say(text) alone gives a failure carrying a message.
CloudOutcome say(const QString &message, bool ok = false)
{
    return {ok, true, message};
}
} // namespace

AccountDevices::AccountDevices(CloudClient &api, QWidget *popup, QObject *parent)
    : QObject(parent), m_client(api),
      m_list(popup->findChild<QListWidget *>(QStringLiteral("cloudDeviceList"))),
      m_macLabel(popup->findChild<QLabel *>(QStringLiteral("cloudDeviceMacLabel"))),
      m_nameEdit(popup->findChild<QLineEdit *>(QStringLiteral("cloudDeviceNameEdit"))),
      m_passwordEdit(popup->findChild<QLineEdit *>(QStringLiteral("cloudDevicePasswordEdit"))),
      m_timeLabel(popup->findChild<QLabel *>(QStringLiteral("cloudDeviceTimeLabel"))),
      m_pictureLabel(popup->findChild<QLabel *>(QStringLiteral("cloudDevicePicture")))
{
    // Until a download succeeds the list counts as empty: showList returns early on status "0".
    m_devices.status = QStringLiteral("0");
    m_pictureLabel->setScaledContents(true);
    m_list->setUniformItemSizes(true);
    const auto showCurrent = [this] {
        if (m_list->count() > 0)
            showDevice(m_list->currentRow());
    };
    connect(m_list, &QListWidget::itemClicked, this, showCurrent);
    // The keyboard: the arrows to a device, Enter shows it.
    connect(m_list, &QListWidget::itemActivated, this, showCurrent);
}

// Splits on commas and on unquoted white space. Double quotes group text and are dropped. A run of
// spaces makes no empty item, while each comma ends one. Example: a, "b c",,d gives a, b c, an
// empty item and d.
QStringList AccountDevices::splitCommaText(const QString &text)
{
    QStringList items;
    QString item;
    bool quoted = false;
    bool pending = false;
    for (const QChar c : text) {
        if (c == u'"') {
            quoted = !quoted;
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
    // The last item counts only when text or a quote followed the final separator, so a trailing
    // comma adds nothing.
    if (pending)
        items.append(item);
    return items;
}

// Turns the server's info text into a message: the first item is a code and later items give
// details. Example: "2,x" gives "Device has been activated by: x". A first item that is not a
// number, or a code outside 0 to 8, gives no message.
std::optional<QString> AccountDevices::activationMessage(const QString &info, const QString &lang)
{
    const QStringList items = splitCommaText(info);
    bool isNumber = false;
    const int code = items.value(0).toInt(&isNumber, 10);
    if (!isNumber)
        return std::nullopt;
    switch (code) {
    case 0: return QStringLiteral("Device is not in the cloud server!");
    case 1: return QStringLiteral("Device disable remote control!");
    case 2:
        if (lang == Language::Chinese)
            return QStringLiteral("设备已被账号：") + items.value(1) + QStringLiteral(" 激活");
        return QStringLiteral("Device has been activated by: ") + items.value(1);
    case 3:
    case 4: return QStringLiteral("Device activation failed!");
    case 5: return QStringLiteral("The activation code error!");
    case 6: return QStringLiteral("wrong device pass!");
    case 7: return QStringLiteral("Device activation failed!");
    case 8: return QStringLiteral("The cloud server cannot reach the device!");
    default: return std::nullopt;
    }
}

QString AccountDevices::uploadFilePath()
{
    return AppPaths::devicePictureDir() + QStringLiteral("/Upload.jpg");
}

void AccountDevices::activate(const QString &mac, const QString &devicePassword, OutcomeCallback done)
{
    const QString compact = MacAddress::compact(mac);
    if (compact.size() != 12)
        return done({false, false, QStringLiteral("Please enter a valid MAC address!")});
    sendActivation(compact, devicePassword, false, std::move(done));
}

void AccountDevices::sendActivation(const QString &mac, const QString &devicePassword, bool withPassword,
                                    OutcomeCallback done)
{
    // The first try sends a proof made from the device password, not the password itself;
    // withPassword adds the password as well.
    m_client.activateDevice(account(), password(), mac, ActivationCode::forMac(mac),
                            ActivationCode::possessionProof(devicePassword, mac, account()),
                            withPassword ? devicePassword : QString(),
                            [this, mac, devicePassword, withPassword, done](const CloudResult<ActivationReply> &result) {
        // A device the server does not know yet: it asks the device itself,
        // which takes the password, not a proof of it.
        if (result.completed && result.record.status == u"0" && !withPassword
            && splitCommaText(result.record.info).value(0) == u"7")
            return sendActivation(mac, devicePassword, true, done);
        // Reached unless the retry was made; the retry runs at most once, because it sets
        // withPassword. answered mirrors completed, and a completed reply whose status is neither
        // "0" nor "1" leaves the rest default-built.
        CloudOutcome out;
        out.answered = result.completed;
        if (!result.completed)
            out.message = failureMessage(result, QStringLiteral("Activation failed"));
        else if (result.record.status == u"0")
            out.message = activationMessage(result.record.info, Language::current());
        else if (result.completed && result.record.status == u"1")
            out = say(QStringLiteral("Device activation successful!"), true);
        done(out);
    });
}

void AccountDevices::download(const QString &what, OutcomeCallback done)
{
    // Marks the list empty before asking, so a showList call made before the reply shows nothing.
    m_devices.status = QStringLiteral("0");
    m_client.fetchDevices(account(), password(), [this, what, done](const CloudResult<DeviceListReply> &result) {
        m_devices = result.record;
        CloudOutcome out;
        out.answered = result.completed;
        // Only status "1" is success; a completed reply with any status other than "0" and "1"
        // gives no message.
        if (result.completed && m_devices.status == u"1")
            out.ok = true;
        else if (!result.completed || m_devices.status == u"0")
            out.message = failureMessage(result, what);
        done(out);
    });
}

AccountDeviceCell *AccountDevices::cell(int index) const
{
    QListWidgetItem *item = m_list->item(index);
    return item ? qobject_cast<AccountDeviceCell *>(m_list->itemWidget(item)) : nullptr;
}

void AccountDevices::showList()
{
    // An empty download empties the list too: cells left from an earlier
    // download would no longer match devices() by index.
    ++m_generation;
    m_list->clear();
    m_pictures.clear();
    m_nextCell = 0;
    if (m_devices.status == u"0" || m_devices.data.isEmpty())
        return;
    m_pictures.resize(m_devices.data.size());
    m_list->setUpdatesEnabled(false);
    for (int i = 0; i < m_devices.data.size(); ++i) {
        (new QListWidgetItem(m_list))->setSizeHint({0, AccountDeviceCell::ItemHeight});
        const QString &img = m_devices.data.at(i).picture;
        if (Cloud::isPictureAddress(img)) {
            // The row index and this list's generation are captured, so a picture that arrives
            // after the list was rebuilt is dropped.
            m_client.fetchPicture(img, this, [this, i, generation = m_generation](const QImage &image) {
                if (generation == m_generation)
                    setPicture(i, QPixmap::fromImage(image));
            });
        }
    }
    m_list->setUpdatesEnabled(true);
    // Row 0 becomes current and is shown on the right, whether or not its cell is built yet.
    m_list->setCurrentRow(0);
    buildCells(m_generation);
    showDevice(0);
}

// Builds cells in passes. Rows in view come first, then the rest in row order for about 4 ms; then
// it yields to the event loop and goes on, so a long list never holds up the window for long.
void AccountDevices::buildCells(unsigned generation)
{
    if (generation != m_generation)
        return;
    // The rows in view (or the first ones before the view is laid out) come
    // whatever they take; the rest in order while the slice lasts.
    constexpr qint64 SliceMs = 4;
    // Example: a 260-pixel viewport holds 4 rows of 65 pixels, plus 2, so 6 cells are built.
    int inView = m_list->viewport()->height() / AccountDeviceCell::ItemHeight + 2;
    // indexAt gives row -1 when no row is at the top, hence the max with 0. Hidden rows are
    // skipped and not counted.
    for (int row = std::max(0, m_list->indexAt({0, 0}).row()); row < m_list->count() && inView > 0; ++row) {
        if (!m_list->item(row)->isHidden()) {
            buildCell(row);
            --inView;
        }
    }
    QElapsedTimer slice;
    slice.start();
    while (m_nextCell < m_list->count() && slice.elapsed() < SliceMs)
        buildCell(m_nextCell++);
    if (m_nextCell < m_list->count())
        QTimer::singleShot(0, this, [this, generation] { buildCells(generation); });
}

void AccountDevices::buildCell(int index)
{
    if (cell(index))
        return;
    const AccountDevice &dev = m_devices.data.at(index);
    auto *view = new AccountDeviceCell;
    // A device added on the server without a name or picture shows its MAC
    // and the picture of its type.
    view->setName(dev.name.isEmpty() ? MacAddress::normalized(dev.mac) : dev.name);
    view->setMacText(MacAddress::normalized(dev.mac));
    view->setPicture(shownPicture(index));
    m_list->setItemWidget(m_list->item(index), view);
}

void AccountDevices::setPicture(int index, const QPixmap &picture)
{
    // Also drops replies for indexes past the list, since m_pictures has one slot per downloaded
    // device.
    if (index >= m_pictures.size())
        return;
    m_pictures[index] = picture;
    if (AccountDeviceCell *view = cell(index))
        view->setPicture(shownPicture(index));
    if (m_list->currentRow() == index)
        m_pictureLabel->setPixmap(shownPicture(index));
}

QPixmap AccountDevices::shownPicture(int index) const
{
    const QPixmap &own = m_pictures.at(index);
    if (!own.isNull())
        return own;
    // With no picture of its own, the device shows the skin's picture for its type: type "2" gives
    // Device_Type2, and a type that is not a number gives Device_Type0.
    return Skin::pixmap(QStringLiteral("Device_Type%1").arg(m_devices.data.at(index).type.toInt()));
}

void AccountDevices::showDevice(int index)
{
    if (index < 0 || index >= m_devices.data.size())
        return;
    const AccountDevice &dev = m_devices.data.at(index);
    m_macLabel->setText(MacAddress::normalized(dev.mac));
    m_nameEdit->setText(dev.name);
    m_passwordEdit->setText(dev.password);
    m_timeLabel->setText(unixSecondsText(dev.createTime));
    m_pictureLabel->setPixmap(shownPicture(index));
}

void AccountDevices::showNoDevice()
{
    m_macLabel->clear();
    m_nameEdit->clear();
    m_passwordEdit->clear();
    m_timeLabel->clear();
    m_pictureLabel->clear();
}

int AccountDevices::selectedIndex() const
{
    const int row = m_list->currentRow();
    if (m_list->count() == 0 || row < 0 || row >= m_devices.data.size() || m_list->item(row)->isHidden())
        return -1;
    return row;
}

void AccountDevices::saveSelected(OutcomeCallback done)
{
    const int index = selectedIndex();
    if (index < 0)
        return done({false, false, SelectFirst});
    const QString name = m_nameEdit->text();
    const QString pass = m_passwordEdit->text();
    // The MAC comes from the label the user sees, turned back into compact form.
    m_client.updateDevice(account(), password(), MacAddress::compact(m_macLabel->text()), name, pass,
                      [this, index, name, pass, done](const CloudResult<StatusReply> &result) {
        const CloudOutcome out = outcomeOf(result, QStringLiteral("Changing the cloud device failed"),
                                           QStringLiteral("Device information has been updated!"));
        // The cached record and the cell follow the server only on success, and only while the
        // index still exists.
        if (out.ok && index < m_devices.data.size()) {
            if (AccountDeviceCell *view = cell(index))
                view->setName(name);
            m_devices.data[index].name = name;
            m_devices.data[index].password = pass;
        }
        done(out);
    });
}

void AccountDevices::removeSelected(OutcomeCallback done)
{
    const int index = selectedIndex();
    if (index < 0)
        return done({false, false, SelectFirst});
    // Here the MAC is sent as the record holds it, not compacted from the label.
    m_client.deleteDevice(account(), password(), m_devices.data.at(index).mac,
                      [this, index, done](const CloudResult<StatusReply> &result) {
        const CloudOutcome out = outcomeOf(result, QStringLiteral("Removing the cloud device failed"),
                                           QStringLiteral("Device has been removed!"));
        // The cell stays in the list, hidden, so the other indexes hold; the
        // right-hand side forgets it, so that nothing acts on it any more.
        if (out.ok && m_list->item(index)) {
            m_list->item(index)->setHidden(true);
            m_list->setCurrentRow(-1);
            showNoDevice();
        }
        done(out);
    });
}

void AccountDevices::uploadSelectedPicture(OutcomeCallback done)
{
    const int index = selectedIndex();
    if (index < 0)
        return done({false, false, SelectFirst});
    // The picture on the right is what gets uploaded, whether it is the device's own or its
    // type's.
    const QPixmap picture = m_pictureLabel->pixmap();
    // The picture is written to the upload file as JPG first; a missing picture or a failed write
    // ends here without a request.
    if (picture.isNull() || !picture.save(uploadFilePath(), "JPG"))
        return done({false, false, QStringLiteral("Failed to upload picture!")});
    m_client.uploadDevicePicture(account(), password(), MacAddress::compact(m_macLabel->text()), uploadFilePath(),
                         [this, index, picture, done](const CloudResult<StatusReply> &result) {
        const CloudOutcome out = outcomeOf(result, QStringLiteral("Uploading the picture failed"),
                                           QStringLiteral("Uploaded successfully!"));
        if (out.ok)
            setPicture(index, picture);
        done(out);
    });
}

// Pairs each cloud device with the local device whose mac equals the cloud MAC in normalized form,
// and plans only what differs.
SyncPlan AccountDevices::planSync(const QList<LocalDevice> &twins) const
{
    SyncPlan plan;
    for (const AccountDevice &entry : m_devices.data) {
        const QString mac = MacAddress::normalized(entry.mac);
        const auto twin = std::find_if(twins.cbegin(), twins.cend(),
                                       [&mac](const LocalDevice &t) { return t.mac == mac; });
        if (twin == twins.cend())
            continue;
        // Any local picture is planned for upload, whether or not it differs from the cloud one.
        SyncChange change{entry.mac, {}, {}, twin->picture};
        // An empty local name that differs is copied but stays empty, so it never clears the cloud
        // name; in the same way, an empty local password never replaces the cloud one.
        if (twin->name != entry.name)
            change.name = twin->name;
        if (!twin->password.isEmpty() && twin->password != entry.password)
            change.password = twin->password;
        if (!change.name.isEmpty() || !change.password.isEmpty() || !change.picture.isNull())
            plan.append(change);
    }
    return plan;
}

QString AccountDevices::syncQuestion(const SyncPlan &plan)
{
    // Counts the changes that touch one field. Example: for two changes, one with a name and a
    // picture and one with only a password, the question reads 2, 1, 1 and 1.
    const auto count = [&plan](auto has) { return QString::number(std::count_if(plan.cbegin(), plan.cend(), has)); };
    return Language::translate(QStringLiteral("Change %1 devices in the cloud account? Names: %2, passwords: %3, "
                                              "pictures: %4."))
        .arg(QString::number(plan.size()),
             count([](const SyncChange &c) { return !c.name.isEmpty(); }),
             count([](const SyncChange &c) { return !c.password.isEmpty(); }),
             count([](const SyncChange &c) { return !c.picture.isNull(); }));
}

void AccountDevices::pushSync(const SyncPlan &plan, OutcomeCallback done)
{
    // The plan is copied once into shared ownership, so every callback in the chain refers to the
    // same copy, whatever happens to the caller's.
    pushChange(std::make_shared<const SyncPlan>(plan), 0, {}, std::move(done));
}

namespace {
// "02-54-56-00-00-30: the name, the picture updated."
QString changeReport(const SyncChange &change)
{
    QStringList fields;
    if (!change.name.isEmpty())
        fields << Language::translate(QStringLiteral("the name"));
    if (!change.password.isEmpty())
        fields << Language::translate(QStringLiteral("the password"));
    if (!change.picture.isNull())
        fields << Language::translate(QStringLiteral("the picture"));
    return Language::translate(QStringLiteral("%1: %2 updated."))
        .arg(MacAddress::normalized(change.cloudMac), fields.join(QStringLiteral(", ")));
}

CloudOutcome syncFailed(const QString &why, const QStringList &report)
{
    return say((QStringList{why} + report).join(u'\n'));
}
} // namespace

// One step of the push: the device at index gets its name and password, then pushPicture moves on
// to index + 1. Devices go one at a time because all uploads share one file.
void AccountDevices::pushChange(std::shared_ptr<const SyncPlan> plan, int index, const QStringList &report,
                                OutcomeCallback done)
{
    if (index >= plan->size())
        return done(say((QStringList{Language::translate(SyncDone)} + report).join(u'\n'), true));
    const SyncChange &change = plan->at(index);
    if (change.name.isEmpty() && change.password.isEmpty())
        return pushPicture(plan, index, report, done);
    m_client.updateDevice(account(), password(), change.cloudMac, change.name, change.password,
                          [this, plan, index, report, done](const CloudResult<StatusReply> &update) {
        // The first failure ends the whole push; the devices after it are not tried.
        if (!update.completed || update.record.status != u"1")
            return done(syncFailed(failureMessage(update, SyncFailedWhat), report));
        pushPicture(plan, index, report, done);
    });
}

void AccountDevices::pushPicture(std::shared_ptr<const SyncPlan> plan, int index, const QStringList &report,
                                 OutcomeCallback done)
{
    const SyncChange &change = plan->at(index);
    // report lists the finished devices; reported adds this one and is passed on only after its
    // picture, if any, is uploaded.
    const QStringList reported = report + QStringList{changeReport(change)};
    if (change.picture.isNull())
        return pushChange(plan, index + 1, reported, done);
    // A failed write ends the push with a reason of its own, before any request is sent.
    if (!change.picture.save(uploadFilePath(), "JPG"))
        return done(syncFailed(Cloud::failureText(SyncFailedWhat, Language::translate(QStringLiteral(
                                   "the picture file could not be written"))), report));
    m_client.uploadDevicePicture(account(), password(), change.cloudMac, uploadFilePath(),
                                 [this, plan, index, report, reported, done](const CloudResult<StatusReply> &up) {
        if (!up.completed || up.record.status != u"1")
            return done(syncFailed(failureMessage(up, SyncFailedWhat), report));
        pushChange(plan, index + 1, reported, done);
    });
}
