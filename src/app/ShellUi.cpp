/*
 * Builds the shell's frames, labels, line edits and picture labels, and handles their translation
 * and fill colours. Each setSource* call stores the English text in a dynamic property on the
 * control and shows its translation, so that retranslateTree can later walk a widget tree and
 * translate every stored text again, for example after a language change. Controls that never went
 * through setSource* are left alone by retranslateTree. fillFrame paints rounded frames through a
 * style sheet and square ones through the palette.
 */
#include "ShellUi.h"

#include "Platform.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QVariant>

namespace {
// Dynamic property names that hold a control's English source. A control without them is skipped
// by retranslateTree.
const char *const SourceTextProperty = "tavorinSourceText";
const char *const SourcePlaceholderProperty = "tavorinSourcePlaceholder";
const char *const SourceAccessibleNameProperty = "tavorinSourceAccessibleName";
// Every string is looked up in this single translation context.
const char *const TranslationContext = "Tavorin";
} // namespace

namespace ShellUi {

QFont font(int pointSize, bool bold)
{
    QFont result(Platform::UiFontFamily, pointSize);
    result.setBold(bold);
    return result;
}

// The text goes to QCoreApplication::translate as UTF-8. When no translation is loaded, that call
// returns the English text itself.
QString translate(const QString &english)
{
    const QByteArray source = english.toUtf8();
    return QCoreApplication::translate(TranslationContext, source.constData());
}

// Stores the English first, then writes the translation into the widget's "text" property, so a
// later retranslateTree can redo it.
void setSourceText(QWidget *control, const QString &english)
{
    control->setProperty(SourceTextProperty, english);
    control->setProperty("text", ShellUi::translate(english));
}

void setSourcePlaceholder(QWidget *edit, const QString &english)
{
    edit->setProperty(SourcePlaceholderProperty, english);
    edit->setProperty("placeholderText", ShellUi::translate(english));
}

void setSourceAccessibleName(QWidget *control, const QString &english)
{
    control->setProperty(SourceAccessibleNameProperty, english);
    control->setAccessibleName(ShellUi::translate(english));
}

// findChildren searches the whole tree recursively but leaves out root itself. For combo boxes,
// only items whose item data is a QString are retranslated, using that data as the English source.
// Items with other data keep their text.
void retranslateTree(QWidget *root)
{
    const auto controls = root->findChildren<QWidget *>();
    for (QWidget *control : controls) {
        const QVariant text = control->property(SourceTextProperty);
        if (text.isValid())
            control->setProperty("text", ShellUi::translate(text.toString()));
        const QVariant placeholder = control->property(SourcePlaceholderProperty);
        if (placeholder.isValid())
            control->setProperty("placeholderText", ShellUi::translate(placeholder.toString()));
        const QVariant name = control->property(SourceAccessibleNameProperty);
        if (name.isValid())
            control->setAccessibleName(ShellUi::translate(name.toString()));
        if (auto *combo = qobject_cast<QComboBox *>(control)) {
            for (int i = 0; i < combo->count(); ++i) {
                const QVariant item = combo->itemData(i);
                if (item.typeId() == QMetaType::QString)
                    combo->setItemText(i, ShellUi::translate(item.toString()));
            }
        }
    }
}

QFrame *makeFrame(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *rect = new QFrame(parent);
    rect->setObjectName(name);
    rect->setGeometry(geometry);
    return rect;
}

void fillFrame(QFrame *rect, const QColor &colour, int radius)
{
    // The selector uses the frame's object name, so the rule applies to this frame only and not to
    // its children. HexArgb keeps the alpha: DimmerBlack becomes #80000000, and a radius of 10
    // becomes border-radius: 10px.
    if (radius > 0) {
        rect->setStyleSheet(QStringLiteral("QFrame#%1 { background-color: %2; border-radius: %3px; }")
                                .arg(rect->objectName(), colour.name(QColor::HexArgb))
                                .arg(radius));
        return;
    }
    // A square fill through the palette: a style sheet here would put every
    // descendant (the device list, the control panel) under the much slower
    // style-sheet style and override their own palettes.
    rect->setStyleSheet(QString());
    QPalette palette = rect->palette();
    palette.setColor(QPalette::Window, colour);
    rect->setPalette(palette);
    // Without autoFillBackground, the palette's Window colour would not be painted.
    rect->setAutoFillBackground(true);
}

QLabel *makeLabel(QWidget *parent, const QString &name, const QString &english,
                  const QRect &geometry, int pointSize, bool bold)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setFont(font(pointSize, bold));
    // Mouse events pass through the label to whatever lies beneath it, so a caption never takes a
    // button's click.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A label without a fixed text gets its text at run time.
    if (!english.isEmpty())
        ShellUi::setSourceText(label, english);
    return label;
}

QLineEdit *makeEdit(QWidget *parent, const QString &name, const QRect &geometry, bool masked)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(geometry);
    edit->setFont(font(11, false));
    // A masked edit echoes its text as a password; every edit uses the 11-point regular UI font.
    if (masked)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QLabel *makePicture(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *picture = new QLabel(parent);
    picture->setObjectName(name);
    picture->setGeometry(geometry);
    // The picture is stretched to fill the label's geometry.
    picture->setScaledContents(true);
    return picture;
}

} // namespace ShellUi
