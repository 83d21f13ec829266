#pragma once
// The picture changes of the main window's button families under the mouse.
// A family names the skin picture shown on each mouse event; an empty name
// leaves the picture unchanged on that event.

#include <QString>

class QLabel;

struct MouseFaces {
    QString down;
    QString up;
    QString leave;
    QString enter;
};

namespace ButtonFamily {
const MouseFaces &popup();    // Button_HL / Button_N / Button_N / -
const MouseFaces &list();     // ListButton_HL / ListButton_N / ListButton_N / -
const MouseFaces &close();    // Close_HL / Close_E / Close_N / Close_E
const MouseFaces &login();    // LoginBtn_HL / LoginBtn_N / LoginBtn_N / -
const MouseFaces &refresh();  // Refresh_HL / - / Refresh_N / -
}

// Makes `control` follow `faces` under the mouse (an event filter owned by the
// control; setting new faces replaces the old ones). The control's own mouse
// handling and click signals are untouched.
void setMouseFaces(QLabel *control, const MouseFaces &faces);
