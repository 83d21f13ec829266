#pragma once
// Small building blocks of the main window: text that follows the language,
// the window's font, and constructors for the plain controls laid out at
// absolute positions.

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QRect>
#include <QString>

class QLineEdit;

namespace ShellUi {

// The program's font at a point size, bold or not.
QFont font(int pointSize, bool bold);

// The English text a control shows; ShellUi::retranslateTree puts it through the
// installed translator again.
void setSourceText(QWidget *control, const QString &english);
void setSourcePlaceholder(QWidget *edit, const QString &english);
// The name screen readers give the control, for controls that show none.
void setSourceAccessibleName(QWidget *control, const QString &english);
// Re-sets every text given by ShellUi::setSourceText/ShellUi::setSourcePlaceholder below `root`,
// and the items of combo boxes whose item data is their English text.
void retranslateTree(QWidget *root);
QString translate(const QString &english);

QFrame *makeFrame(QWidget *parent, const QString &name, const QRect &geometry);
// Fills a rectangle with one colour (rounded when radius > 0).
void fillFrame(QFrame *rect, const QColor &colour, int radius = 0);
// An empty `english` makes a label whose text is set at run time.
QLabel *makeLabel(QWidget *parent, const QString &name, const QString &english,
                  const QRect &geometry, int pointSize = 11, bool bold = false);
QLineEdit *makeEdit(QWidget *parent, const QString &name, const QRect &geometry,
                    bool masked = false);
QLabel *makePicture(QWidget *parent, const QString &name, const QRect &geometry);

} // namespace ShellUi
