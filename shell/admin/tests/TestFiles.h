#pragma once

#include <QString>

#include <vector>

// The files of a test under the program folder: its definition
// test/xml/<key>.xml (root element TEST), its report test/prt/<key>.fr3 and
// its databases index/<name>.mdb and data/<name>.mdb (<name>: the
// definition's file name without extension). Adding, renaming and deleting
// a test work on these files only; each answers the message to show, empty
// on success.
namespace TestFiles {

// A definition that can be copied into a new test.
struct TTemplate
{
    QString key;
    QString display;
    QString value; // the test type
    QString fileName;
};

// Every ".xml" file of <folder>test/xml whose root is TEST, in file order.
std::vector<TTemplate> Templates(const QString& programFolder);

// Empty when the key can name the test's files: a plain file name (no
// separator, no "..", no character a file system refuses, not longer than
// a file name may be); else the message to show.
QString CheckKey(const QString& key);

// Writes key, display text and value into the TEST root of an existing
// packed file; false when the file is missing, not readable, has another
// root or cannot be written.
bool WriteTestRoot(const QString& fileName, const QString& key, const QString& display, const QString& value);

// A new test from the template under the key: the template's definition
// copied (never over an existing file), its root written, the template's
// report copied when the test has none yet.
QString AddTest(const QString& programFolder, const TTemplate& source, const QString& key, const QString& display,
                const QString& value);
// A new name for the test of the key: its root written again.
QString ChangeTest(const QString& programFolder, const QString& key, const QString& display, const QString& value);
// The definition file of a key.
QString DefinitionFile(const QString& programFolder, const QString& key);

// Deletes the test's definition file and report, and with withData its
// databases; files outside the program folder's test, index and data
// folders are never touched, nor files of a key that is no plain name.
QString DeleteTest(const QString& programFolder, const QString& key, const QString& definitionFile, bool withData);

} // namespace TestFiles
