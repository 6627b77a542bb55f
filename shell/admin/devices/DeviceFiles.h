#pragma once

#include <QDate>
#include <QString>

// Copies of a device definition file out to and in from a file the
// operator chose. The definition stays a packed file both ways.
namespace DeviceFiles {

// The proposed export name: the display text followed by the date as "[yyyy-MM-dd]".
QString ExportName(const QString& display, const QDate& date);
// Copies the definition to the target, replacing it whole (never half a
// file). Raises with the reason when it fails.
void Export(const QString& definitionFile, const QString& target);
// Empty when the file can replace the definition of a device of that type:
// a packed definition whose root is DEVICE and whose value is the type key;
// else the reason to show.
QString CheckImport(const QString& file, const QString& typeKey);
// Checks the file and replaces the definition with it in one step; raises
// with the reason when the file is refused or the write fails (the old
// definition then stays as it was).
void Import(const QString& file, const QString& definitionFile, const QString& typeKey);

} // namespace DeviceFiles
