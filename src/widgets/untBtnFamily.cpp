/*
 * Swaps a label's picture among resource images as the mouse presses, releases, enters and leaves
 * it. SetMouseFaces gives each label one filter object, found again by its object name among the
 * label's direct children, so a second call replaces the face set instead of stacking filters. The
 * ButtonFamily functions return shared face sets that are built on first use. An empty name leaves
 * the picture unchanged for that event.
 */
#include "untBtnFamily.h"

#include "untSkin.h"

#include <QEvent>
#include <QLabel>

namespace {

class MouseFacesFilter : public QObject {
public:
    // The label becomes the filter's parent, so the filter is destroyed with the label.
    MouseFacesFilter(QLabel *control, const TMouseFaces &faces) : QObject(control), FFaces(faces)
    {
        // SetMouseFaces looks the filter up by this name.
        setObjectName(QStringLiteral("MouseFaces"));
        control->installEventFilter(this);
    }
    void setFaces(const TMouseFaces &faces) { FFaces = faces; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Events other than the four mouse events map to an empty name, so no image is loaded for
        // them.
        const QString name = faceFor(event->type());
        if (!name.isEmpty())
            LoadResImage(static_cast<QLabel *>(watched), name);
        // Returning false lets the label still receive every event; the filter only changes the
        // picture.
        return false;
    }

private:
    QString faceFor(QEvent::Type type) const
    {
        switch (type) {
        case QEvent::MouseButtonPress: return FFaces.Down;
        case QEvent::MouseButtonRelease: return FFaces.Up;
        case QEvent::Leave: return FFaces.Leave;
        case QEvent::Enter: return FFaces.Enter;
        default: return {};
        }
    }

    TMouseFaces FFaces;
};

} // namespace

namespace ButtonFamily {

const TMouseFaces &Popup()
{
    static const TMouseFaces faces{QStringLiteral("Button_HL"), QStringLiteral("Button_N"),
                                   QStringLiteral("Button_N"), {}};
    return faces;
}

const TMouseFaces &List()
{
    static const TMouseFaces faces{QStringLiteral("ListButton_HL"), QStringLiteral("ListButton_N"),
                                   QStringLiteral("ListButton_N"), {}};
    return faces;
}

const TMouseFaces &Close()
{
    static const TMouseFaces faces{QStringLiteral("Close_HL"), QStringLiteral("Close_E"),
                                   QStringLiteral("Close_N"), QStringLiteral("Close_E")};
    return faces;
}

const TMouseFaces &Login()
{
    static const TMouseFaces faces{QStringLiteral("LoginBtn_HL"), QStringLiteral("LoginBtn_N"),
                                   QStringLiteral("LoginBtn_N"), {}};
    return faces;
}

const TMouseFaces &Refresh()
{
    static const TMouseFaces faces{QStringLiteral("Refresh_HL"), {}, QStringLiteral("Refresh_N"), {}};
    return faces;
}

} // namespace ButtonFamily

void SetMouseFaces(QLabel *control, const TMouseFaces &faces)
{
    // The dynamic_cast yields null if a direct child with this name is not a filter; in that case
    // a further filter is added.
    auto *existing = dynamic_cast<MouseFacesFilter *>(
        control->findChild<QObject *>(QStringLiteral("MouseFaces"), Qt::FindDirectChildrenOnly));
    if (existing)
        existing->setFaces(faces);
    else
        new MouseFacesFilter(control, faces);
}
