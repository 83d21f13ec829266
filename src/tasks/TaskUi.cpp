/*
 * Helpers shared by the task widgets. Every text goes through the "Tavorin" translation context,
 * so strings marked with QT_TRANSLATE_NOOP here and in the form and cell files are found again at
 * run time.
 */
#include "TaskUi.h"

#include "ImageSwitch.h"
#include "Platform.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <array>

namespace TaskUi {

QString translate(const char *english)
{
    return QCoreApplication::translate("Tavorin", english);
}

// Caption d goes on switch d, so the array passed in must start with Sunday, like the captions
// table.
void setDayCaptions(const std::array<ImageSwitch *, 7> &days)
{
    static constexpr std::array<const char *, 7> captions = {
        QT_TRANSLATE_NOOP("Tavorin", " SU"), QT_TRANSLATE_NOOP("Tavorin", " MO"),
        QT_TRANSLATE_NOOP("Tavorin", " TU"), QT_TRANSLATE_NOOP("Tavorin", " WE"),
        QT_TRANSLATE_NOOP("Tavorin", " TH"), QT_TRANSLATE_NOOP("Tavorin", " FR"),
        QT_TRANSLATE_NOOP("Tavorin", " SA"),
    };
    // The switches are 26 pixels wide: at the default size the table's
    // abbreviations (" MO", " WE") were cut short.
    for (std::size_t d = 0; d < days.size(); ++d) {
        QLabel *caption = days.at(d)->captionLabel();
        caption->setFont(Platform::uiFont(DayCaptionPixels, true));
        caption->setText(TaskUi::translate(captions.at(d)));
    }
}

const char *commandCaption(const QByteArray &cmd)
{
    if (cmd.isEmpty())
        return nullptr;
    // The caption is returned untranslated so a caller can keep the pointer and translate it again
    // after a language change.
    switch (static_cast<quint8>(cmd.at(0))) {
    case 1: return QT_TRANSLATE_NOOP("Tavorin", "Turn OFF");
    case 2: return QT_TRANSLATE_NOOP("Tavorin", "Turn ON");
    case 3: return QT_TRANSLATE_NOOP("Tavorin", "Turn Reverse");
    default: return nullptr;
    }
}

void fillOwner(QWidget *owner, QWidget *child)
{
    // Zero margins and spacing make child cover all of owner, and the layout makes it follow the
    // owner's size.
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(child);
}

} // namespace TaskUi
