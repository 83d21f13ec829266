/*
 * Shows messages, questions, text input and file selection through a replaceable Dialogs service.
 * dialogs() returns an installed service when there is one and otherwise a Qt implementation that
 * translates each English text and parents its dialog to the active window. openInBrowser and
 * toQtFileFilter build on that service.
 */
#include "Dialogs.h"

#include "Platform.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {

QString shown(const QString &english)
{
    return QCoreApplication::translate("Tavorin", english.toUtf8().constData());
}

class MessageBoxDialogs final : public Dialogs {
public:
    void message(const QString &text) override
    {
        QMessageBox::information(parent(), QCoreApplication::applicationName(), shown(text));
    }

    bool question(const QString &text) override
    {
        return QMessageBox::question(parent(), QCoreApplication::applicationName(), shown(text),
                                     QMessageBox::Yes | QMessageBox::No)
               == QMessageBox::Yes;
    }

    // Cancel gives nullopt, while OK with an empty field gives an empty string, so callers can
    // tell the two apart.
    std::optional<QString> getText(const QString &caption, const QString &prompt,
                                 const QString &value) override
    {
        bool ok = false;
        const QString text = QInputDialog::getText(parent(), shown(caption), shown(prompt),
                                                   QLineEdit::Normal, value, &ok);
        if (!ok)
            return std::nullopt;
        return text;
    }

    QString getOpenFileName(const QString &filter) override
    {
        return QFileDialog::getOpenFileName(parent(), QString(), QString(), toQtFileFilter(filter));
    }

private:
    // With no active window the parent is null and the dialog opens on its own.
    static QWidget *parent() { return QApplication::activeWindow(); }
};

Dialogs *&installed()
{
    // The installed service is not owned here; the installer keeps it alive while it is installed.
    static Dialogs *service = nullptr;
    return service;
}

} // namespace

Dialogs &dialogs()
{
    // The Qt service is built on first use and is used whenever no service is installed.
    static MessageBoxDialogs qtDialogs;
    Dialogs *service = installed();
    return service ? *service : qtDialogs;
}

void setDialogs(Dialogs *service)
{
    installed() = service;
}

void openInBrowser(const QString &url)
{
    if (!Platform::openUrl(url))
        dialogs().getText(QStringLiteral("Open URL"),
                          QStringLiteral("No web browser could open the page. Copy its address:"), url);
}

QString toQtFileFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Descriptions and patterns come in pairs, and an unpaired last part is dropped:
    // "Text|*.txt|Extra" gives "Text (*.txt)". An empty filter gives an empty string.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        filters << QStringLiteral("%1 (%2)").arg(shown(parts[i].trimmed()),
                                                 patterns.join(QLatin1Char(' ')).trimmed());
    }
    return filters.join(QStringLiteral(";;"));
}
