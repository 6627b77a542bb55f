#pragma once

#include "package/registry/QuendaGlobal.h"

#include <QString>

// Why a file could not be read or written, in the operator's words, as a
// database file's failure reads: the file, the cause and the system's own
// text in parentheses ("<file>: 是一个文件夹 (file to open is a directory)";
// without a system text the cause alone). The cause is found by looking at
// the file and its medium after the failure.

// Reading: 是一个文件夹, 文件不存在, 文件不能读取, else 无法打开文件.
QUENDA_EXPORT QString FileReadFailure(const QString& file, const QString& systemText);
// Writing (bytes: what was to be written): 是一个文件夹, 文件只读 (the file,
// or the medium it is on, takes no writes), 磁盘已满 (the medium has less
// room left than the bytes), else 无法写入文件.
QUENDA_EXPORT QString FileWriteFailure(const QString& file, const QString& systemText, qint64 bytes = 0);
