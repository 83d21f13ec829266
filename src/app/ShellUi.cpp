#include "ShellUi.h"

#include "Platform.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVariant>

namespace {
const char *const SourceTextProperty = "tavorinSourceText";
const char *const SourcePlaceholderProperty = "tavorinSourcePlaceholder";
const char *const TranslationContext = "Tavorin";

QFont shellFont(int pointSize, bool bold)
{
    QFont font(Platform::UiFontFamily, pointSize);
    font.setBold(bold);
    return font;
}
} // namespace

TagButton::TagButton(QWidget *parent, const QString &name, int tag, const QRect &geometry,
                       const QString &caption)
    : QLabel(parent), m_tag(tag)
{
    setObjectName(name);
    setProperty("tag", tag);
    setGeometry(geometry);
    setScaledContents(true);
    setCursor(Qt::PointingHandCursor);
    if (!caption.isEmpty()) {
        m_caption = new QLabel(this);
        m_caption->setObjectName(name + QStringLiteral("Caption"));
        m_caption->setAlignment(Qt::AlignCenter);
        m_caption->setFont(shellFont(11, true));
        m_caption->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_caption->setGeometry(rect());
        ShellUi::setSourceText(m_caption, caption);
    }
}

void TagButton::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked(this);
}

void TagButton::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    if (m_caption)
        m_caption->setGeometry(rect());
}

namespace ShellUi {

QString translate(const QString &english)
{
    const QByteArray source = english.toUtf8();
    return QCoreApplication::translate(TranslationContext, source.constData());
}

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
    rect->setAutoFillBackground(true);
}

QLabel *makeLabel(QWidget *parent, const QString &name, const QString &english,
                  const QRect &geometry, int pointSize, bool bold)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setFont(shellFont(pointSize, bold));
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
    edit->setFont(shellFont(11, false));
    if (masked)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QLabel *makePicture(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *picture = new QLabel(parent);
    picture->setObjectName(name);
    picture->setGeometry(geometry);
    picture->setScaledContents(true);
    return picture;
}

} // namespace ShellUi
