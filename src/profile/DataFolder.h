// Where the program finds its data ("sfx.dat", "music/", "skins/") and where
// a profile goes when nobody chose a folder.
//
// The build puts the data beside the programs; an installed program finds it
// in "share/qor" beside its "bin" folder or in one of the XDG data folders.
// Any thread; reads the file system only.
#pragma once

#include <QString>
#include <QStringList>

namespace qor {

// The folders searched for the data, most preferred first, for a program in
// programFolder: the program's own folder, "../share/qor" beside it, then
// "qor" in every XDG data folder. Each ends with "/".
QStringList DataFolderCandidates(const QString &programFolder);

// The first candidate that holds "sfx.dat" or a "skins" folder; the program's
// own folder when none does. Ends with "/".
QString FindDataFolder(const QString &programFolder);

// FindDataFolder for the running program.
QString ProgramDataFolder();

// The store folder used when the user chose none: the program's folder (a
// build or a portable copy), but the user's XDG data folder of the
// application (created on demand) for an installed program ("bin" beside
// "share/qor") or a program folder its user cannot write to. A folder that
// then fails still leads to the profile's own questions. Ends with "/".
QString DefaultStoreFolder(const QString &programFolder);

} // namespace qor
