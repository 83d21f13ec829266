#pragma once
// The platform dialogs behind an interface, so that tests answer them with a
// scripted fake and never wait on a modal dialog. Callers pass the English
// text; the Qt service shows it through the translator (context "Tavorin").

#include <QString>
#include <optional>

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void message(const QString &text) = 0;                 // modal box with OK
    virtual bool question(const QString &text) = 0;                // Yes/No
    virtual std::optional<QString> getText(const QString &caption, const QString &prompt,
                                         const QString &value) = 0;  // nullopt = cancelled
    virtual QString getOpenFileName(const QString &filter) = 0;           // empty = cancelled
};

Dialogs &dialogs();                 // the program's current service (Qt's by default)
void setDialogs(Dialogs *service);  // tests install their fake; nullptr restores Qt's

// Opens a web address in the browser; when none opens it, says so in an
// input box that holds the address, ready to copy.
void openInBrowser(const QString &url);

// "Image Files|*.jpg;*.png|All|*.*" -> "Image Files (*.jpg *.png);;All (*.*)"
QString toQtFileFilter(const QString &filter);
