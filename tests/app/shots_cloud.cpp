// Saves pictures of the cloud side of the main window, drawn offscreen, in
// English and in Chinese, against tavorin-cloud with its demo account on
// 127.0.0.1: the User page logged in, the cloud devices popup with pictures,
// the Message page with products and news, and the conversation.
//   tavorin-cloudshots DIR

#include "AppPaths.h"
#include "CloudServer.h"
#include "FakeDialogs.h"
#include "MainWindow.h"
#include "Platform.h"
#include "SettingsFile.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

namespace {
QWidget *named(MainWindow &window, const char *name)
{
    return window.findChild<QWidget *>(QString::fromLatin1(name));
}

void clickNamed(MainWindow &window, const char *name)
{
    QWidget *target = named(window, name);
    const QPointF at = target->rect().center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    }
}

// Lets the exchange, the pictures and the page slide finish.
void settle(MainWindow &window)
{
    QWidget *content = named(window, "content");
    QDeadlineTimer deadline(5000);
    while (!content->isEnabled() && !deadline.hasExpired())
        QTest::qWait(20);
    QTest::qWait(700);
}

bool save(MainWindow &window, const QDir &dir, const QString &name)
{
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    const bool ok = window.grab().save(path);
    qInfo("%s %s", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Platform::installFontSubstitutions();
    if (argc != 2) {
        qWarning("usage: tavorin-cloudshots DIR");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());

    CloudServer server;
    if (!server.listen(QHostAddress::LocalHost, 0) || !server.seedDemo()) {
        qWarning("tavorin-cloud: %s", qPrintable(server.errorString()));
        return 1;
    }
    QTemporaryDir data;
    AppPaths::setDataDir(data.path());
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    QFile ini(data.filePath(QStringLiteral("program.ini")));
    ini.open(QIODevice::WriteOnly);
    ini.write(QStringLiteral("[System]\nLanguage=0\nCloud=1\nUDPSCanPort=%1\nCloudURL=%2\n")
                  .arg(probe.localPort())
                  .arg(server.baseUrl())
                  .toUtf8());
    ini.close();
    probe.close();

    FakeDialogs dialogs;
    dialogs.setFailOnUnexpected(false);
    SettingsFile settings(ini.fileName());
    MainWindow window(settings, QStringLiteral("127.0.0.1"));
    window.show();
    window.showSearchOverlay(false);

    clickNamed(window, "userTab");
    settle(window);
    window.findChild<QLineEdit *>(QStringLiteral("loginAccountEdit"))->setText(QStringLiteral("demo"));
    window.findChild<QLineEdit *>(QStringLiteral("loginPasswordEdit"))->setText(QStringLiteral("demo123"));
    clickNamed(window, "loginButton");
    settle(window);
    // The maker's answers arrive once; the user's question follows them.
    clickNamed(window, "feedbackButton");
    settle(window);
    window.findChild<QLineEdit *>(QStringLiteral("feedbackEdit"))
        ->setText(QStringLiteral("Can I reach my devices from outside?"));
    clickNamed(window, "feedbackSendButton");
    settle(window);
    window.closeAllPopups();

    bool ok = true;
    const struct {
        const char *button;
        QString suffix;
    } languages[] = {{"englishButton", QStringLiteral("_en")},
                     {"chineseButton", QStringLiteral("_cn")}};
    for (const auto &[button, suffix] : languages) {
        clickNamed(window, button);
        clickNamed(window, "userTab");
        settle(window);
        ok &= save(window, out, QStringLiteral("user") + suffix);
        clickNamed(window, "cloudDevicesButton");
        settle(window);
        ok &= save(window, out, QStringLiteral("clouddevices") + suffix);
        window.closeAllPopups();
        window.showPopup(MainWindow::PopupFeedback);
        settle(window);
        ok &= save(window, out, QStringLiteral("conversation") + suffix);
        window.closeAllPopups();
        clickNamed(window, "messageTab");
        settle(window);
        ok &= save(window, out, QStringLiteral("messages") + suffix);
        clickNamed(window, "deviceTab");
        settle(window);
    }
    return ok ? 0 : 1;
}
