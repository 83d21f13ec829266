/*
 * Swaps a label's skin picture on mouse press, release, enter and leave, following a named set of
 * faces. A filter object owned by the label does the swapping, and setMouseFaces finds it again by
 * object name so that new faces replace the old ones rather than adding a second filter.
 */
#include "ButtonFamily.h"

#include "Skin.h"

#include <QEvent>
#include <QLabel>

namespace {

class MouseFacesFilter : public QObject {
public:
    MouseFacesFilter(QLabel *control, const MouseFaces &faces) : QObject(control), m_faces(faces)
    {
        // setMouseFaces looks for this object name among the label's direct children.
        setObjectName(QStringLiteral("mouseFaces"));
        control->installEventFilter(this);
    }
    void setFaces(const MouseFaces &faces) { m_faces = faces; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // An empty face leaves the current picture; for refresh() a release changes nothing.
        const QString name = faceFor(event->type());
        if (!name.isEmpty())
            Skin::showPicture(static_cast<QLabel *>(watched), name);
        // Returning false lets the label handle the event as usual after its picture has changed.
        return false;
    }

private:
    QString faceFor(QEvent::Type type) const
    {
        switch (type) {
        case QEvent::MouseButtonPress: return m_faces.down;
        case QEvent::MouseButtonRelease: return m_faces.up;
        case QEvent::Leave: return m_faces.leave;
        case QEvent::Enter: return m_faces.enter;
        default: return {};
        }
    }

    MouseFaces m_faces;
};

} // namespace

namespace ButtonFamily {

const MouseFaces &popup()
{
    static const MouseFaces faces{QStringLiteral("Button_HL"), QStringLiteral("Button_N"),
                                   QStringLiteral("Button_N"), {}};
    return faces;
}

const MouseFaces &list()
{
    static const MouseFaces faces{QStringLiteral("ListButton_HL"), QStringLiteral("ListButton_N"),
                                   QStringLiteral("ListButton_N"), {}};
    return faces;
}

const MouseFaces &close()
{
    // The close button shows Close_E both on release and on enter, and returns to Close_N only on
    // leave.
    static const MouseFaces faces{QStringLiteral("Close_HL"), QStringLiteral("Close_E"),
                                   QStringLiteral("Close_N"), QStringLiteral("Close_E")};
    return faces;
}

const MouseFaces &login()
{
    static const MouseFaces faces{QStringLiteral("LoginBtn_HL"), QStringLiteral("LoginBtn_N"),
                                   QStringLiteral("LoginBtn_N"), {}};
    return faces;
}

const MouseFaces &refresh()
{
    static const MouseFaces faces{QStringLiteral("Refresh_HL"), {}, QStringLiteral("Refresh_N"), {}};
    return faces;
}

} // namespace ButtonFamily

void setMouseFaces(QLabel *control, const MouseFaces &faces)
{
    // dynamic_cast guards against another child with the same object name that is not a faces
    // filter.
    auto *existing = dynamic_cast<MouseFacesFilter *>(
        control->findChild<QObject *>(QStringLiteral("mouseFaces"), Qt::FindDirectChildrenOnly));
    if (existing)
        existing->setFaces(faces);
    else
        new MouseFacesFilter(control, faces);
}
