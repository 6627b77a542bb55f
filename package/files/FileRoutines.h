#pragma once

#include "package/registry/QuendaGlobal.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Files and folders: listing, names kept inside a folder, names relative to
// the program folder, deleting a folder tree, starting a program.

// The names (without folder) of the files in the folder whose extension,
// dot included, equals the extension without regard to case (all files when
// empty), sorted by name without regard to case.
QUENDA_EXPORT void FindFiles(const QString& folder, const QString& extension, QStringList& list);

// True when the text can stand as one file name inside a folder: not empty,
// no folder separator ("/" or "\"), no "..", no character a file system
// refuses (: * ? " < > | and control characters), no blanks around it, no
// final ".", at most 251 bytes in UTF-8 (a file name less ".xml"). Keys of
// definitions become file names (reports, databases) and must be such names.
QUENDA_EXPORT bool IsPlainFileName(const QString& name);
// The file of that name directly in the folder (folder, "/" when it has none
// at its end, name). Raises Exception "file name refused ..." when the name
// is not a plain file name, so a name from a file never reaches another folder.
QUENDA_EXPORT QString FileInFolder(const QString& folder, const QString& name);

class QIODevice;

// What the device holds, up to most + 1 bytes (so a caller sees a file that
// is over its bound by the size). Read in steps that grow with what comes:
// QIODevice::read(n) sets aside and keeps n bytes before it reads, so a
// bound of hundreds of MiB would cost that much for a file of a few KiB.
QUENDA_EXPORT QByteArray ReadAtMost(QIODevice& device, qint64 most);

// Deletes the folder (with or without a final "/") with everything in it,
// depth first: files, subfolders, then the folder. A symbolic link is never
// followed: it is left where it is, as is anything that is neither a regular
// file nor a folder (a pipe, a socket, a device), and the folders holding it
// then stay. Nothing is reported; what could not be deleted stays. An empty
// name, the root folder and a folder named through a symbolic link are left
// alone.
QUENDA_EXPORT void DeleteDir(const QString& folder);

// A name in the program folder made relative to it: when the name, leading
// blanks passed over, begins with the program folder (its final "/"
// included, same letter case), the name without that first occurrence of
// the folder; any other name as it is.
QUENDA_EXPORT QString GetAppRelativeFile(const QString& file);
// A name written from the program folder's root ("/data/x.mdb") as a name in
// the program folder; any other name as it is. It only composes the name:
// ".." in it can lead outside, so a name from outside goes through
// FileInFolder instead.
QUENDA_EXPORT QString GetAbsFile(const QString& file);

// Starts the program directly (no shell reads the name or the arguments)
// and waits, without limit, until it ends; its output goes nowhere and its
// input is empty. True once it started and ended, whatever its exit code;
// false when it could not be started (missing, not executable).
QUENDA_EXPORT bool RunExe(const QString& file, const QStringList& arguments = {});
