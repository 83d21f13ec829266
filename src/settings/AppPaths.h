#pragma once
// Where the program keeps program.ini and the device pictures, and the small
// file helpers built on that.

#include <QString>

namespace AppPaths {

// The folder that holds program.ini and devimg/: the executable's folder when
// a file can be created there and the program is not an installed copy (the
// portable layout), otherwise the user's configuration folder (~/.config/Tavorin).
// An installed copy is <prefix>/bin/tavorin with
// <prefix>/share/applications/org.tavorin.Tavorin.desktop beside it. Decided once per run (after the application object
// exists; before it, the current folder); one answer for the whole program.
QString dataDir();
// Points AppPaths::dataDir() at `dir` (tests, a second profile); an empty text
// restores the rule above.
void setDataDir(const QString &dir);
// The rule itself: `exeDir` when a file can be created in it and it is not an
// installed copy's bin folder, else `fallback` (created if missing).
QString chooseDataDir(const QString &exeDir, const QString &fallback);

// The folder "devimg" inside AppPaths::dataDir(), created if missing.
QString devicePictureDir();
// The picture file of one device: AppPaths::devicePictureDir()/name.jpg.
QString devicePictureFile(const QString &name);
// Creates the folder and its parents if missing; returns the path.
QString ensureDir(const QString &path);
// The name when it names an existing file, else an empty text.
QString existingFile(const QString &fileName);

} // namespace AppPaths
