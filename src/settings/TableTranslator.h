#pragma once
// A translator that answers from the English-to-Chinese table whatever the
// context, so that every tr()/translate() call of the windows follows it.

#include <QHash>
#include <QString>
#include <QTranslator>

class TableTranslator : public QTranslator
{
    Q_OBJECT
public:
    explicit TableTranslator(QHash<QString, QString> table, QObject *parent = nullptr);

    // The table's value for a key; an empty text (no translation: the caller
    // shows the source text) for anything else.
    QString translate(const char *context, const char *sourceText,
                      const char *disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override;

private:
    QHash<QString, QString> m_table;
};
