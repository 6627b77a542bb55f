#pragma once

#include "plugins/testmethod/common/run/TestSample.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <vector>

class IDB;
class TDataSet;

namespace TestMethod {

// The samples of a stored curve whose records lie recordSize bytes apart,
// each beginning with time (s) and load (N) as little-endian IEEE singles;
// the rest of a longer record is not read. count records are taken. Raises
// Exception, reading nothing, when a record is shorter than 8 bytes, count
// is negative, or count × recordSize exceeds the blob: a stored count is
// never trusted past the bytes that are there.
std::vector<TTestSample> ReadCurveRecords(const QByteArray& blob, int recordSize, qint64 count);

// How long the definition lets one block's run last.
struct TRunLimit
{
    double ForceLimit = 0; // N: the maximum-force protection, where the controller stops any loading
    double Speed = 0;      // N/s: the loading speed
    int Travels = 1;       // loadings and unloadings of the load program, none longer than ForceLimit / Speed
    double Holds = 0;      // s: the holds of the load program
};

// The most samples the curve of one block can hold: a sample every tick of
// the fastest timer the program runs (1 ms: its interval is whole
// milliseconds, and 0 never fires) for the longest run the definition
// allows (every travel at the slower of the definition's and the block's
// own speed, blockSpeed in N/s, 0 for none; the holds; 10 minutes for a
// block stopped by hand after the machine stopped), twice over. A travel
// whose time the definition does not fix (no force limit or speed) counts
// as the longest hold a load step carries, 65535 s. A stored curve with
// more samples is no block's curve: it is damaged.
qint64 MaxCurveSamples(const TRunLimit& limit, double blockSpeed = 0);

// The block's own loading speed (N/s) of its param row: the column sd1, 0
// when the row has none.
double BlockSpeed(const TDataSet& paramRow);

// A block's stored curve as its data rows describe it, its bytes unread.
struct TStoredCurveSize
{
    int RecordSize = 8; // the last row's record size (8 when below 1)
    qint64 Count = 0;   // the rows' counts summed; negative once a row's count is
    qint64 Bytes = 0;   // the rows' blobs' lengths summed
};

// The stored curves of blocks first..last of the test's group, by bmxh,
// read without their bytes, each checked against the most samples its block
// can record (MaxCurveSamples of limit with the block's own speed, speeds
// by bmxh). Every reader of a stored curve asks this before it reads the
// bytes: a curve of more samples than any run could record, whether its
// bytes or its count say so, is no block's curve but a damaged file, and is
// never read into memory. Raises EDatabaseError when the query fails and
// Exception, naming the block ("<blockName(n)>: 试验曲线数据已损坏: 存有<n>个点,
// 一块试验最多只能记录<most>个点"; without blockName the caller names it),
// for the first such curve.
std::map<int, TStoredCurveSize> CheckedCurveSizes(IDB* db, const QString& key, const QString& code, int first, int last,
                                                  const TRunLimit& limit, const std::map<int, double>& speeds,
                                                  QString (*blockName)(int block));

} // namespace TestMethod
