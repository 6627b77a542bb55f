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

} // namespace TestMethod
