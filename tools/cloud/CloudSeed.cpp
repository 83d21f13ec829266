// The demo content of `tavorin-cloud --seed-demo`.

#include "ActivationCode.h"
#include "CloudPages.h"
#include "CloudServer.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QPainter>

namespace {

// A small picture without text (text would need a GUI application for fonts).
QByteArray demoPicture(QRgb background, QRgb shape, bool round)
{
    // Draws a 160 by 160 picture. The shape fills the 100 by 100 square at (30, 30), which leaves
    // a 30-pixel margin on every side. A white 20 by 40 bar at (70, 60) sits centred across the
    // width: 70 + 10 = 80, half of 160.
    QImage image(160, 160, QImage::Format_RGB32);
    image.fill(background);
    {
        // The painter lives in its own block, so its painting has ended before save() reads the
        // image.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgb(shape));
        const QRect area(30, 30, 100, 100);
        if (round)
            painter.drawEllipse(area);
        else
            painter.drawRoundedRect(area, 16, 16);
        painter.setBrush(Qt::white);
        painter.drawRect(70, 60, 20, 40);
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Encoded as JPEG at quality 90 through the buffer straight into `jpeg`.
    image.save(&buffer, "JPG", 90);
    return jpeg;
}

// One demo device: its MAC in dash form, its device password, its display name, whether it gets an
// owner, and the colour of its picture's shape.
struct DemoDevice {
    const char *mac;
    const char *pass;
    const char *name;
    bool activated;
    QRgb colour;
};

// Two devices as tavorin-devsim serves them (see README.md), and one that the
// server knows but nobody has activated yet.
constexpr DemoDevice DemoDevices[] = {
    {"02-54-56-00-00-01", "velto", "Tavorin Sim", true, 0xff1379b9},
    {"02-54-56-00-00-02", "velto2", "Tavorin Sim 2", true, 0xff2e8b57},
    {"02-54-56-00-00-03", "velto3", "Tavorin Sim 3", false, 0xff8b4513},
};

} // namespace

// An existing "demo" account means an earlier run already seeded this store, so the call returns
// true and adds nothing. Every step is folded into `ok`. Once a step fails, the && chains skip the
// later stores, and the pictures behind them are not drawn either, although the loops still run to
// their end.
bool CloudServer::seedDemo()
{
    if (!openDatabase())
        return false;
    if (m_store.account(QStringLiteral("demo"))) // already seeded
        return true;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    CloudAccountInfo info{QStringLiteral("Demo user"), QStringLiteral("demo@example.com"),
                          QStringLiteral("Demo"), QStringLiteral("0123 456789"),
                          QStringLiteral("1 Sample Street"), QStringLiteral("Seeded account")};
    // The password goes in as it is; addAccount() turns it into the stored hash.
    bool ok = addAccount(QStringLiteral("demo"), QStringLiteral("demo123"), info) != 0;

    for (const DemoDevice &d : DemoDevices) {
        const QString mac = QString::fromLatin1(d.mac);
        // The picture name is built from the MAC normalized and lower-cased. That is the same key
        // addDevice() stores the device under, so setDevicePicture() finds the row.
        const QString picture = CloudApi::devicePictureName(ActivationCode::normalizedMac(mac).toLower());
        ok = ok && addDevice(mac, QString::fromLatin1(d.pass), QString::fromLatin1(d.name))
            && m_store.putPicture(picture, demoPicture(0xfff0f0f0, d.colour, true))
            && m_store.setDevicePicture(ActivationCode::normalizedMac(mac).toLower(), picture)
            && (!d.activated || activateDevice(mac, QStringLiteral("demo")));
    }

    const char *const productNames[] = {"IO controller mini", "IO controller 24", "Infrared hub"};
    const QRgb productColours[] = {0xff1379b9, 0xffe07b00, 0xff7b1fa2};
    for (int i = 0; i < 3; ++i) {
        const QString picture = QStringLiteral("product-%1.jpg").arg(i + 1);
        ok = ok && m_store.putPicture(picture, demoPicture(0xffffffff, productColours[i], false));
        CloudProduct product;
        product.sn = QStringLiteral("TV-%1").arg(1001 + i);
        product.name = QString::fromLatin1(productNames[i]);
        product.picture = CloudPages::picturePath(picture);
        // Products are dated 3, 2 and 1 days back (86400 s a day). For example, i = 0 gives now −
        // 259200, so id order follows age.
        product.createTime = now - (3 - i) * 86400;
        product.imgTime = product.createTime;
        product.webUrl = CloudPages::productPath(i + 1);
        // Ids 1, 2 and 3 are expected, because each product's page path was made from i + 1. A
        // store that already held products fails this check.
        ok = ok && m_store.addProduct(product) == i + 1;
    }

    const char *const newsTitles[] = {"Tavorin cloud server released",
                                      "Remote control through the relay",
                                      "Timed tasks: up to 16 per device"};
    for (int i = 0; i < 3; ++i) {
        const QString picture = QStringLiteral("news-%1.jpg").arg(i + 1);
        CloudNews news;
        news.title = QString::fromLatin1(newsTitles[i]);
        // The news items are 1, 2 and 3 hours old, so a newest-first list shows them in id order.
        news.createTime = now - (i + 1) * 3600;
        news.webUrl = CloudPages::newsPath(i + 1);
        // Only the first two items get a picture. The third keeps an empty picture field, which
        // text() stores as "".
        if (i < 2) {
            ok = ok && m_store.putPicture(picture, demoPicture(0xfffaede3, 0xff87cefa, i == 0));
            news.picture = CloudPages::picturePath(picture);
        }
        ok = ok && m_store.addNews(news) == i + 1;
    }

    // The demo account's id, which owns the feedback question below.
    const qint64 uid = m_store.account(QStringLiteral("demo"))->id;
    CloudFeedback question;
    question.uid = uid;
    question.msg = QStringLiteral("Hello, can I reach my devices from outside the LAN?");
    question.createTime = now - 7200;
    ok = ok && m_store.addFeedback(question) != 0;
    // Two maker answers follow the question. They are stored unread, so the account's inbox counts
    // them.
    ok = ok && addAnswer(QStringLiteral("demo"),
                         QStringLiteral("Yes: activate them, then use \"Synchronized to local\"."));
    ok = ok && addAnswer(QStringLiteral("demo"),
                         QStringLiteral("The relay connects them through the cloud server."));
    if (!ok)
        m_error = QStringLiteral("the demo content could not be stored");
    return ok;
}
