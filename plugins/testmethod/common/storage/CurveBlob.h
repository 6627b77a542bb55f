#pragma once

#include "plugins/testmethod/common/run/TestSample.h"

#include <QByteArray>

#include <vector>

namespace TestMethod {

// The samples of a stored curve whose records lie recordSize bytes apart,
// each beginning with time (s) and load (N) as little-endian IEEE singles;
// the rest of a longer record is not read. count records are taken. Raises
// Exception, reading nothing, when a record is shorter than 8 bytes, count
// is negative, or count × recordSize exceeds the blob: a stored count is
// never trusted past the bytes that are there.
std::vector<TTestSample> ReadCurveRecords(const QByteArray& blob, int recordSize, qint64 count);

} // namespace TestMethod
