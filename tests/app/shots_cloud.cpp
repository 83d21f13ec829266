// Saves pictures of the cloud side of the main window, drawn offscreen, in
// English and in Chinese, against tavorin-cloud with its demo account on
// 127.0.0.1: the User page logged in, the cloud devices popup with pictures,
// the Message page with products and news, the conversation, the More page's
// cloud section, and every message a failed exchange shows, drawn over the
// window as the user meets it.
//   tavorin-cloudshots DIR

#include "AppPaths.h"
#include "CloudServer.h"
#include "DeviceListView.h"
#include "DeviceRow.h"
#include "ImageButton.h"
#include "MessageCell.h"
#include "FakeDialogs.h"
#include "MainWindow.h"
#include "Platform.h"
#include "SettingsFile.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

namespace {
// Searches every descendant of root, at any depth, for a widget with that object name and returns
// null when none has it. Each caller here uses the result directly, so every name passed in must
// exist in the window.
QWidget *named(QWidget &root, const char *name)
{
    return root.findChild<QWidget *>(QString::fromLatin1(name));
}

// Builds one left-button press and one release at the centre of the widget and sends them to it.
// The press reports the left button as held and the release reports no button, as a real click
// does.
void press(QWidget *target)
{
    const QPointF at = target->rect().center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        // sendEvent delivers the event at once rather than queueing it, so the click's handler has
        // run before press returns. Any network exchange it starts still ends later, which is why
        // callers follow with settle.
        QCoreApplication::sendEvent(target, &event);
    }
}

void clickNamed(QWidget &root, const char *name)
{
    press(named(root, name));
}

// Lets the exchange, the pictures and the page slide finish.
void settle(MainWindow &window)
{
    // Polls every 20 ms for as long as the widget named "content" is disabled, for at most 5 s.
    // When the time runs out the loop just ends, and nothing reports it.
    QWidget *content = named(window, "content");
    QDeadlineTimer deadline(5000);
    while (!content->isEnabled() && !deadline.hasExpired())
        QTest::qWait(20);
    // This fixed wait runs even when content was already enabled, so each settle takes at least
    // 0.7 s.
    QTest::qWait(700);
}

// Writes the grabbed window to dir/name.png and logs the result either way. The return value is
// what main folds into its exit status.
bool save(MainWindow &window, const QDir &dir, const QString &name)
{
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    const bool ok = window.grab().save(path);
    qInfo("%s %s", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}
// Looks the English text up in the "Tavorin" translation context, so a dialog drawn here shows the
// text of the language in force. Text with no translation comes back unchanged.
QString shown(const QString &english)
{
    return QCoreApplication::translate("Tavorin", english.toUtf8().constData());
}

// Draws every dialog the window asks for over the dimmed window and saves
// it under the name of the scene being played; questions are answered Yes.
class ShotDialogs final : public Dialogs
{
public:
    // m_previous is declared first, so it takes the dialogs in force before this body runs
    // setDialogs(this). That lets the destructor put them back.
    ShotDialogs(MainWindow &window, QDir dir) : m_window(window), m_dir(std::move(dir)) { setDialogs(this); }
    // Restores whatever was installed before. Each ShotDialogs must therefore die before the one
    // it replaced, which main ensures by giving it a block scope.
    ~ShotDialogs() override { setDialogs(m_previous); }
    // Resetting the count makes the first picture of each scene take the bare scene name.
    void setScene(const QString &scene)
    {
        m_scene = scene;
        m_count = 0;
    }
    bool ok() const { return m_ok; }
    QDir dir() const { return m_dir; }

    // The box is built only to be drawn. It is never run modally, so nothing waits for a button.
    void message(const QString &text) override
    {
        QMessageBox box(QMessageBox::Information, QCoreApplication::applicationName(), shown(text),
                        QMessageBox::Ok);
        save(box);
    }
    bool question(const QString &text) override
    {
        QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(), shown(text),
                        QMessageBox::Yes | QMessageBox::No);
        save(box);
        return true;
    }
    // Returns no text to the caller after the picture is taken.
    std::optional<QString> getText(const QString &caption, const QString &prompt, const QString &value) override
    {
        QInputDialog box;
        box.setWindowTitle(shown(caption));
        box.setLabelText(shown(prompt));
        box.setTextValue(value);
        save(box);
        return std::nullopt;
    }
    // A file dialog gives no picture and hands back an empty path.
    QString getOpenFileName(const QString &) override { return {}; }

private:
    // Shows the box so that it lays out, and sizes it to its hint. It then dims a grab of the
    // window with black at alpha 90 of 255 and draws the box centred on it. The box is hidden
    // again after the picture is taken.
    void save(QWidget &box)
    {
        box.show();
        box.adjustSize();
        QPixmap picture = m_window.grab();
        QPainter painter(&picture);
        painter.fillRect(picture.rect(), QColor(0, 0, 0, 90));
        const QPixmap dialog = box.grab();
        painter.drawPixmap((picture.width() - dialog.width()) / 2, (picture.height() - dialog.height()) / 2,
                           dialog);
        painter.end();
        box.hide();
        // The post-increment tests the old count. For scene "fail_login_down_en", the first dialog
        // is saved as fail_login_down_en.png (count 0 becomes 1). A second dialog is saved as
        // fail_login_down_en_2.png (count 1 becomes 2).
        const QString suffix = m_count++ ? QStringLiteral("_%1").arg(m_count) : QString();
        const QString path = m_dir.filePath(m_scene + suffix + QStringLiteral(".png"));
        const bool saved = picture.save(path);
        // A single failed write keeps m_ok false for the life of this object.
        m_ok &= saved;
        qInfo("%s %s", saved ? "wrote" : "could not write", qPrintable(path));
    }

    Dialogs *m_previous = &dialogs();
    MainWindow &m_window;
    QDir m_dir;
    // Dialogs that appear before any setScene are saved as unexpected.png, unexpected_2.png and so
    // on.
    QString m_scene = QStringLiteral("unexpected");
    int m_count = 0;
    bool m_ok = true;
};

// Port 0 lets the system pick a free port on the loopback address. The listener closes when probe
// is destroyed on return, so nothing of this program listens there afterwards.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// setText does not emit editingFinished, so it is emitted by hand to make the window take up the
// new address.
void setServerAddress(MainWindow &window, const QString &url)
{
    auto *edit = window.findChild<QLineEdit *>(QStringLiteral("cloudUrlEdit"));
    edit->setText(url);
    emit edit->editingFinished();
}

// Every failure message, one scene each, in the window's current language.
void playFailures(MainWindow &window, CloudServer &server, ShotDialogs &dialogs, const QString &suffix)
{
    // The working address is taken once, so every scene can put it back after pointing the window
    // elsewhere.
    const QString good = server.baseUrl();
    // The order matters here. Faults are cleared and the address restored only after settle, so
    // the fault lasts through the whole exchange. Each following scene then starts against a
    // healthy server with no popup open.
    const auto scene = [&](const QString &name, const std::function<void()> &act) {
        dialogs.setScene(name + suffix);
        act();
        settle(window);
        server.clearFaults();
        setServerAddress(window, good);
        window.closeAllPopups();
    };
    const auto down = [&] { setServerAddress(window, QStringLiteral("http://127.0.0.1:%1").arg(closedPort())); };
    // The result of parse is dereferenced, so every text given here must be one that parse
    // accepts.
    const auto fault = [&](const char *text) { server.setFault(*CloudFault::parse(QString::fromLatin1(text))); };
    // Uses the same account and password that main logs in with.
    const auto login = [&] {
        window.findChild<QLineEdit *>(QStringLiteral("loginAccountEdit"))->setText(QStringLiteral("demo"));
        window.findChild<QLineEdit *>(QStringLiteral("loginPasswordEdit"))->setText(QStringLiteral("demo123"));
        clickNamed(window, "loginButton");
    };
    // Local names the cloud does not have yet, so that there is something to send.
    const auto renameLocal = [&](const QString &name) {
        // The language suffix makes the English and Chinese runs send different names. After
        // sync_to_cloud, the cloud already holds "Pump room" with that suffix, which is why the
        // next scene uses another name.
        window.findChild<DeviceListView *>()->row(0)->setName(name + suffix);
    };

    // The scenes up to the message tab all act on controls of the User page.
    clickNamed(window, "userTab");
    settle(window);
    // The address is broken before the login, so the login itself meets the dead port.
    scene(QStringLiteral("fail_login_down"), [&] { down(); login(); });
    scene(QStringLiteral("fail_login_stalled"), [&] {
        fault("stall");
        login();
        // The loading overlay while the window waits.
        QTest::qWait(300);
        // Taken 300 ms into the stalled exchange, before settle returns. It is written straight to
        // the output directory rather than through a dialog.
        save(window, dialogs.dir(), QStringLiteral("loading") + suffix);
    });
    scene(QStringLiteral("fail_profile_error"), [&] { fault("http500"); clickNamed(window, "changeProfileButton"); });
    scene(QStringLiteral("fail_clouddevices_garbled"), [&] { fault("badjson"); clickNamed(window, "cloudDevicesButton"); });
    scene(QStringLiteral("fail_conversation_down"), [&] { down(); clickNamed(window, "feedbackButton"); });
    scene(QStringLiteral("fail_feedback_noreason"), [&] {
        fault("refuse:");
        window.showPopup(MainWindow::PopupFeedback);
        window.findChild<QLineEdit *>(QStringLiteral("feedbackEdit"))->setText(QStringLiteral("Hello?"));
        clickNamed(window, "feedbackSendButton");
    });
    scene(QStringLiteral("sync_to_cloud"), [&] {
        renameLocal(QStringLiteral("Pump room"));
        clickNamed(window, "syncToCloudButton");
    });
    scene(QStringLiteral("fail_sync_to_cloud_garbled"), [&] {
        renameLocal(QStringLiteral("Pump room 2"));
        // The fault is set only on this one path, so any other request during the sync is answered
        // normally.
        server.setFault(QStringLiteral("/api.php/Device/update"), *CloudFault::parse(QStringLiteral("badjson")));
        clickNamed(window, "syncToCloudButton");
    });
    scene(QStringLiteral("fail_sync_to_local_down"), [&] { down(); clickNamed(window, "syncToLocalButton"); });

    clickNamed(window, "messageTab");
    settle(window);
    scene(QStringLiteral("fail_messages_stalled"), [&] { fault("stall"); clickNamed(window, "messageRefreshButton"); });
    scene(QStringLiteral("fail_read_no_browser"), [&] {
        // The opener reports failure for every link. It is cleared again before the scene ends, so
        // later scenes do not meet it.
        Platform::setUrlOpener([](const QUrl &) { return false; });
        auto *list = window.findChild<QListWidget *>(QStringLiteral("messageList"));
        // Presses the read button of the first item that carries a MessageCell, and only that one.
        // Items with no such widget are skipped.
        for (int i = 0; i < list->count(); ++i) {
            if (auto *cell = qobject_cast<MessageCell *>(list->itemWidget(list->item(i)))) {
                press(cell->readButton());
                break;
            }
        }
        Platform::setUrlOpener({});
    });

    clickNamed(window, "moreTab");
    settle(window);
    scene(QStringLiteral("fail_anonymous_down"), [&] {
        down();
        window.findChild<QPlainTextEdit *>(QStringLiteral("anonymousFeedbackEdit"))->setPlainText(QStringLiteral("Hi"));
        clickNamed(window, "anonymousFeedbackSendButton");
    });
    // Only the address changes here, so any picture comes from the window rejecting an address
    // whose scheme is ftp.
    scene(QStringLiteral("fail_address_invalid"), [&] { setServerAddress(window, QStringLiteral("ftp://cloud")); });
    scene(QStringLiteral("fail_test_connection_down"), [&] { down(); clickNamed(window, "testConnectionButton"); });
    // Runs after the previous scene restored the working address, so this test reaches the server.
    scene(QStringLiteral("test_connection_ok"), [&] { clickNamed(window, "testConnectionButton"); });
}
} // namespace

int main(int argc, char *argv[])
{
    // QApplication removes the options it handles from argv, so argc is checked only after that.
    QApplication app(argc, argv);
    Platform::installFontSubstitutions();
    if (argc != 2) {
        qWarning("usage: tavorin-cloudshots DIR");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // mkpath creates the directory together with any missing parents.
    QDir().mkpath(out.path());

    CloudServer server;
    // Port 0 lets the system choose a free port, and baseUrl then carries that port. A failed
    // listen or demo seed ends the run with status 1.
    if (!server.listen(QHostAddress::LocalHost, 0) || !server.seedDemo()) {
        qWarning("tavorin-cloud: %s", qPrintable(server.errorString()));
        return 1;
    }
    // The settings and data live in a temporary directory that is removed when data goes out of
    // scope.
    QTemporaryDir data;
    AppPaths::setDataDir(data.path());
    // The UDP socket only borrows a free port for the window's scan port. It is closed after the
    // ini file is written, leaving the port to the window.
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    QFile ini(data.filePath(QStringLiteral("program.ini")));
    ini.open(QIODevice::WriteOnly);
    // Points the window at the local cloud server through CloudURL and lists two devices. The
    // first device's name matches the one the failure scenes rename.
    ini.write(QStringLiteral("[System]\nLanguage=0\nCloud=1\nUDPSCanPort=%1\nCloudURL=%2\nDevListCount=2\n"
                             "[Device0]\nName=Pump room\nMAC=02-54-56-00-00-01\nIP=0.0.0.0\nPort=0\nType=1\n"
                             "[Device1]\nName=Gate\nMAC=02-54-56-00-00-02\nIP=0.0.0.0\nPort=0\nType=1\n")
                  .arg(probe.localPort())
                  .arg(server.baseUrl())
                  .toUtf8());
    ini.close();
    probe.close();

    // FakeDialogs stays installed outside the failure scenes. ShotDialogs stands in for it only
    // while one language's failures play.
    FakeDialogs dialogs;
    dialogs.setFailOnUnexpected(false);
    SettingsFile settings(ini.fileName());
    MainWindow window(settings, QStringLiteral("127.0.0.1"));
    window.show();
    window.showSearchOverlay(false);

    // The login and the conversation happen once, before the language loop, so both languages show
    // the same session and history.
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
    // Each language runs the same sequence. Every save result is ANDed into ok, so one failed
    // picture makes the exit status 1.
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
        clickNamed(window, "moreTab");
        settle(window);
        ok &= save(window, out, QStringLiteral("more_cloud") + suffix);
        {
            // The block ends the ShotDialogs before the tab change, putting FakeDialogs back in
            // force for the next language.
            ShotDialogs failures(window, out);
            playFailures(window, server, failures, suffix);
            ok &= failures.ok();
        }
        // Going back to the device page lets the next language start from where the first began.
        clickNamed(window, "deviceTab");
        settle(window);
    }
    return ok ? 0 : 1;
}
