/*
 * Keeps one process-wide LanguageState behind state(), and the Language functions forward to it.
 * init builds the English-to-Chinese hash from tableEntries, then creates the table translator and
 * Qt's own translator. Selecting "cn" installs both on the application, and any other name removes
 * them. lookup and translate differ only on a miss: lookup gives an empty text, translate gives
 * the argument.
 */
#include "Language.h"

#include "TableTranslator.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QStringList>

#include <memory>

TableTranslator::TableTranslator(QHash<QString, QString> table, QObject *parent)
    : QTranslator(parent), m_table(std::move(table))
{
}

QString TableTranslator::translate(const char *, const char *sourceText, const char *, int) const
{
    if (!sourceText)
        return {};
    // The context is ignored, so the same English gets the same answer everywhere. A miss returns
    // an empty text, which Qt treats as no translation.
    return m_table.value(QString::fromUtf8(sourceText));
}

bool TableTranslator::isEmpty() const
{
    return m_table.isEmpty();
}

namespace Language {

namespace {

// The program's one language component: the registered languages, the
// Chinese table, the current language and the translators it installs.
class LanguageState
{
public:
    void init()
    {
        // On a repeated init this removes translators still installed before the unique_ptrs
        // replace them. On the first call it returns early because none exist yet.
        select(QString());
        m_languages = {Language::English, Language::Chinese};
        m_cn.clear();
        for (const Language::Entry &e : Language::tableEntries())
            m_cn.insert(e.english, e.chinese);
        // The translator gets its own copy of the table.
        m_tableTranslator = std::make_unique<TableTranslator>(m_cn);
        m_qtTranslator = std::make_unique<QTranslator>();
        // Missing Qt translations leave Qt's dialog buttons in English.
        (void)m_qtTranslator->load(QStringLiteral("qtbase_zh_CN"),
                                   QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    }

    void select(const QString &lang)
    {
        m_current = lang;
        installTranslators(isChinese());
    }

    QString current() const { return m_current; }

    QString trans(const QString &text) const
    {
        if (!isChinese())
            return text;
        return m_cn.value(text);
    }

    QString autoTrans(const QString &text) const
    {
        if (!isChinese())
            return text;
        return m_cn.value(text, text);
    }

private:
    // Before init the language list is empty, so even "cn" counts as English.
    bool isChinese() const { return m_current == Language::Chinese && m_languages.contains(Language::Chinese); }

    void installTranslators(bool install)
    {
        auto *app = QCoreApplication::instance();
        // An unchanged state is a no-op, so nothing is installed twice. Without an application
        // m_installed stays put, and a later select can still install.
        if (!app || !m_tableTranslator || install == m_installed)
            return;
        // The table's translator goes in last so that it is asked first.
        if (install) {
            // An empty Qt translator, one whose load failed, is left out.
            if (!m_qtTranslator->isEmpty())
                QCoreApplication::installTranslator(m_qtTranslator.get());
            QCoreApplication::installTranslator(m_tableTranslator.get());
        } else {
            QCoreApplication::removeTranslator(m_tableTranslator.get());
            QCoreApplication::removeTranslator(m_qtTranslator.get());
        }
        m_installed = install;
    }

    QStringList m_languages;
    QHash<QString, QString> m_cn;
    QString m_current;
    std::unique_ptr<TableTranslator> m_tableTranslator;
    std::unique_ptr<QTranslator> m_qtTranslator;
    bool m_installed = false;
};

LanguageState &state()
{
    static LanguageState s;
    return s;
}

} // namespace

void init()
{
    state().init();
}

void select(const QString &lang)
{
    state().select(lang);
}

QString current()
{
    return state().current();
}

QString lookup(const QString &text)
{
    return state().trans(text);
}

QString translate(const QString &text)
{
    return state().autoTrans(text);
}

} // namespace Language
