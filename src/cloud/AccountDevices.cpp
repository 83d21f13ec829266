#include "AccountDevices.h"

#include "AccountDeviceCell.h"
#include "ActivationCode.h"
#include "AppPaths.h"
#include "CloudRecords.h"
#include "Language.h"
#include "MacAddress.h"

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
    return UserAccount::loginAccount();
}

QString password()
{
    return UserAccount::loginPassword();
}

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
    m_devices.status = QStringLiteral("0");
    m_pictureLabel->setScaledContents(true);
    m_list->setUniformItemSizes(true);
    connect(m_list, &QListWidget::itemClicked, this, [this] {
        if (m_list->count() > 0)
            showDevice(m_list->currentRow());
    });
}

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
    if (pending)
        items.append(item);
    return items;
}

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
    m_client.activateDevice(account(), password(), compact, ActivationCode::forMac(compact),
                            ActivationCode::possessionProof(devicePassword, compact, account()),
                            [done](const CloudResult<ActivationReply> &result) {
        CloudOutcome out;
        out.answered = result.completed;
        if (result.completed && result.record.status == u"0")
            out.message = activationMessage(result.record.info, Language::current());
        else if (result.completed && result.record.status == u"1")
            out = say(QStringLiteral("Device activation successful!"), true);
        done(out);
    });
}

void AccountDevices::download(OutcomeCallback done)
{
    m_devices.status = QStringLiteral("0");
    m_client.fetchDevices(account(), password(), [this, done](const CloudResult<DeviceListReply> &result) {
        m_devices = result.record;
        CloudOutcome out;
        out.answered = result.completed;
        if (result.completed && m_devices.status == u"1")
            out.ok = true;
        else if (result.completed && m_devices.status == u"0")
            out.message = m_devices.info.isEmpty() ? SyncFailed : m_devices.info;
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
            m_client.fetchPicture(img, this, [this, i, generation = m_generation](const QImage &image) {
                if (generation == m_generation)
                    setPicture(i, QPixmap::fromImage(image));
            });
        }
    }
    m_list->setUpdatesEnabled(true);
    m_list->setCurrentRow(0);
    buildCells(m_generation);
    showDevice(0);
}

void AccountDevices::buildCells(unsigned generation)
{
    if (generation != m_generation)
        return;
    // The rows in view (or the first ones before the view is laid out) come
    // whatever they take; the rest in order while the slice lasts.
    constexpr qint64 SliceMs = 4;
    int inView = m_list->viewport()->height() / AccountDeviceCell::ItemHeight + 2;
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
    view->setName(dev.name);
    view->setMacText(MacAddress::normalized(dev.mac));
    view->setPicture(m_pictures.at(index));
    m_list->setItemWidget(m_list->item(index), view);
}

void AccountDevices::setPicture(int index, const QPixmap &picture)
{
    if (index >= m_pictures.size())
        return;
    m_pictures[index] = picture;
    if (AccountDeviceCell *view = cell(index))
        view->setPicture(picture);
    if (m_list->currentRow() == index)
        m_pictureLabel->setPixmap(picture);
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
    m_pictureLabel->setPixmap(m_pictures.value(index));
}

int AccountDevices::selectedIndex() const
{
    const int row = m_list->currentRow();
    if (m_list->count() == 0 || row < 0 || row >= m_devices.data.size())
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
    m_client.updateDevice(account(), password(), MacAddress::compact(m_macLabel->text()), name, pass,
                      [this, index, name, pass, done](const CloudResult<StatusReply> &result) {
        const CloudOutcome out = outcomeOf(result, QStringLiteral("Device information has been updated!"));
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
    m_client.deleteDevice(account(), password(), m_devices.data.at(index).mac,
                      [this, index, done](const CloudResult<StatusReply> &result) {
        const CloudOutcome out = outcomeOf(result, QStringLiteral("Device has been removed!"));
        // The cell stays in the list, hidden, so the other indexes hold.
        if (out.ok && m_list->item(index))
            m_list->item(index)->setHidden(true);
        done(out);
    });
}

void AccountDevices::uploadSelectedPicture(OutcomeCallback done)
{
    const QPixmap picture = m_pictureLabel->pixmap();
    if (picture.isNull() || !picture.save(uploadFilePath(), "JPG"))
        return done({false, false, QStringLiteral("Failed to upload picture!")});
    const int index = m_list->currentRow();
    m_client.uploadDevicePicture(account(), password(), MacAddress::compact(m_macLabel->text()), uploadFilePath(),
                         [this, index, picture, done](const CloudResult<StatusReply> &result) {
        if (!result.completed)
            return done({false, false, result.error});
        const CloudOutcome out = outcomeOf(result, QStringLiteral("Uploaded successfully!"));
        if (out.ok && index >= 0)
            setPicture(index, picture);
        done(out);
    });
}

void AccountDevices::syncToCloud(const QList<LocalDevice> &twins, OutcomeCallback done)
{
    auto shared = std::make_shared<const QList<LocalDevice>>(twins);
    download([this, shared, done](const CloudOutcome &download) {
        if (!download.ok)
            return done(download);
        syncEntry(shared, 0, done);
    });
}

void AccountDevices::syncEntry(std::shared_ptr<const QList<LocalDevice>> twins, int index,
                              OutcomeCallback done)
{
    for (; index < m_devices.data.size(); ++index) {
        const QString mac = MacAddress::normalized(m_devices.data.at(index).mac);
        const auto twin = std::find_if(twins->cbegin(), twins->cend(),
                                       [&mac](const LocalDevice &t) { return t.mac == mac; });
        if (twin == twins->cend())
            continue;
        const QString cloudMac = m_devices.data.at(index).mac;
        const QImage picture = twin->picture;
        m_client.updateDevice(account(), password(), cloudMac, twin->name, twin->password,
                          [this, twins, index, cloudMac, picture, done](const CloudResult<StatusReply> &) {
            if (!picture.save(uploadFilePath(), "JPG"))
                return done(say(SyncFailed));
            m_client.uploadDevicePicture(account(), password(), cloudMac, uploadFilePath(),
                                 [this, twins, index, done](const CloudResult<StatusReply> &up) {
                if (!up.completed)
                    return done(say(SyncFailed));
                syncEntry(twins, index + 1, done);
            });
        });
        return;
    }
    done(say(SyncDone, true));
}
