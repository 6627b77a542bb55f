#pragma once

#include "package/registry/QuendaGlobal.h"

#include <QString>

// Why a file could not be read or written, in the operator's words, as a
// database file's failure reads: the file, the cause and the system's own
// text in parentheses ("<file>: 是一个文件夹 (file to open is a directory)";
// without a system text of its own, empty or Qt's "Unknown error", the
// cause alone). The cause is found by looking at the file and its medium
// after the failure.

// Reading: 是一个文件夹, 文件不存在, 文件不能读取, else 无法打开文件.
QUENDA_EXPORT QString FileReadFailure(const QString& file, const QString& systemText);
// Writing (bytes: what was to be written): 是一个文件夹, 文件只读 (the file,
// or the medium it is on, takes no writes), 磁盘已满 (the medium has less
// room left than the bytes), else 无法写入文件.
QUENDA_EXPORT QString FileWriteFailure(const QString& file, const QString& systemText, qint64 bytes = 0);
// FileWriteFailure without the file in front ("磁盘已满 (No space left on
// device)"), for a message that names the file in its own words.
QUENDA_EXPORT QString FileWriteCause(const QString& file, const QString& systemText, qint64 bytes = 0);

// Puts the bytes in the place of the file (made when missing) through a
// temporary file beside it, so that the file is either the new bytes or as
// it was, never empty or cut short. Empty when written, else the
// FileWriteCause. The write is flushed and checked before the temporary
// file is put in place: QSaveFile's commit does not see a write that failed
// as its buffer was flushed (a full disk) and would put the empty
// temporary file in the place of the file.
[[nodiscard]] QUENDA_EXPORT QString ReplaceFileWhole(const QString& file, const QByteArray& bytes);
