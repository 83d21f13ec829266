#pragma once
// Small building blocks of the main window: a tagged picture button, text
// that follows the language, and constructors for the plain controls laid
// out at absolute positions.

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QRect>
#include <QString>

class QLineEdit;

// A picture with an optional centred caption that reports clicks. The
// caption does not take the mouse, so a click on it reaches the button.
class TagButton : public QLabel
{
    Q_OBJECT

public:
    // The tag is also the dynamic property "tag", which the dispatchers read.
    TagButton(QWidget *parent, const QString &name, int tag, const QRect &geometry,
               const QString &caption = {});

    int tag() const { return m_tag; }
    QLabel *captionLabel() const { return m_caption; }

signals:
    void clicked(QObject *Sender);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_tag;
    QLabel *m_caption = nullptr;
};

namespace ShellUi {

// The English text a control shows; ShellUi::retranslateTree puts it through the
// installed translator again.
void setSourceText(QWidget *control, const QString &english);
void setSourcePlaceholder(QWidget *edit, const QString &english);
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
