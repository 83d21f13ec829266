/*
 * Helpers for the task screens: translation in the "Tavorin" context, day and command captions
 * kept untranslated until a caller passes them to TaskTr, the task font, and a zero-margin layout
 * that fills one widget with another.
 */
#include "untTaskUi.h"

#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWidget>

#include <array>

QString TaskTr(const char *english)
{
    return QCoreApplication::translate("Tavorin", english);
}

const char *DayCaption(int day)
{
    // QT_TRANSLATE_NOOP only marks the texts for extraction and leaves the English literals, so
    // callers translate the result. The leading space is part of each caption. at() throws
    // std::out_of_range for a day outside 0..6.
    static constexpr std::array<const char *, 7> captions = {
        QT_TRANSLATE_NOOP("Tavorin", " SU"), QT_TRANSLATE_NOOP("Tavorin", " MO"),
        QT_TRANSLATE_NOOP("Tavorin", " TU"), QT_TRANSLATE_NOOP("Tavorin", " WE"),
        QT_TRANSLATE_NOOP("Tavorin", " TH"), QT_TRANSLATE_NOOP("Tavorin", " FR"),
        QT_TRANSLATE_NOOP("Tavorin", " SA"),
    };
    return captions.at(static_cast<std::size_t>(day));
}

const char *CommandCaption(const QByteArray &cmd)
{
    if (cmd.isEmpty())
        return nullptr;
    // The first byte is read as a Byte: a command starting with byte 2 gives "Turn ON", and one
    // starting with 0 or 4 gives nullptr.
    switch (static_cast<Byte>(cmd.at(0))) {
    case 1: return QT_TRANSLATE_NOOP("Tavorin", "Turn OFF");
    case 2: return QT_TRANSLATE_NOOP("Tavorin", "Turn ON");
    case 3: return QT_TRANSLATE_NOOP("Tavorin", "Turn Reverse");
    default: return nullptr;
    }
}

QFont TaskFont(int pixelSize, bool bold)
{
    QFont font(QStringLiteral("微软雅黑"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

void FillOwner(QWidget *owner, QWidget *child)
{
    // No margins and no spacing, so the child covers the whole owner.
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(child);
}
