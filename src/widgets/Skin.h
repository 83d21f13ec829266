#pragma once
// The skin: pictures compiled into the program as :/skin/<name>.svg, drawn
// by QtSvg. Names are matched without regard to letter case; a name the skin
// does not have gives an empty picture, never an error.

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QString>

class QLabel;
class QScrollArea;
class QWidget;

// The skin's colours, kept for the run.
namespace SkinColor {
inline const QColor DarkBlue(11, 67, 104);   // title bars, the chosen language button
inline const QColor MidBlue(19, 121, 185);   // left bar, popup bars, the control panel
inline const QColor LightBlue(80, 189, 245); // page backgrounds
inline const QColor Orange(250, 104, 6);     // badges, state texts
inline const QColor Cream(250, 237, 227);    // the message list
} // namespace SkinColor

namespace Skin {

// Solid colours through the palette rather than style sheets: under a style
// sheet every widget is slow to create and to repaint, which a list of a
// thousand rows shows.
void fillColor(QWidget *widget, const QColor &colour);
void setTextColor(QWidget *widget, const QColor &colour);
// A scroll area without a frame that shows its rows on its parent's background.
void makeTransparentList(QScrollArea *list);

// The skin picture called `name` (cached after the first use); an empty
// pixmap when the skin has no such picture.
QPixmap pixmap(const QString &name);

// Draws these pictures on a pool thread for a start that needs them soon;
// Skin::pixmap takes them from there, waiting for them when it must.
void prepare(const QStringList &names);

// Creates the shared pictures once at start-up (the close crosses, the twelve
// channel pictures, the button, tab, task and device-cell pictures) and frees
// them at shutdown. Skin::pixmap keeps working after Skin::unload (it loads again).
void load();
void unload();

// The twelve channel pictures "Device_img0".."Device_img11" in order; empty
// before Skin::load and after Skin::unload.
const QList<QPixmap> &channelPictures();

// Shows the picture stretched over the label; a missing picture clears it.
void showPicture(QLabel *control, const QString &name);
// Fills the widget's background with the picture, stretched to its size
// (also after later resizes); a missing picture leaves the fill empty.
void fillWithPicture(QWidget *rect, const QString &name);
// A new picture; empty (null) when the name is missing.
QPixmap loadPixmap(const QString &name);

} // namespace Skin
