#pragma once

// The pieces of the online upload records that need no test: the names of
// the source kinds of an upload field, a block's stored curve as the upload
// reads it, and its curve texts.

#include "plugins/testmethod/common/run/TestSample.h"
#include "plugins/testmethod/common/storage/CurveBlob.h"

#include <QString>
#include <QStringList>

#include <vector>

class IDB;

namespace TestMethod {

// The source kinds of an upload field (attribute "type" of an ONLINE child).
namespace OnlineSource {
inline constexpr const char* Const = "CONST";     // the value itself
inline constexpr const char* System = "SYSTEM";   // a system value code
inline constexpr const char* Custom = "CUSTOM";   // a GROUP item (environment parameter)
inline constexpr const char* Param = "PARAM";     // a PARAM item or a stored column
inline constexpr const char* Channel = "CHANNEL"; // TIME or LOAD
} // namespace OnlineSource

// The kinds in the order the matching offers them.
QStringList OnlineSourceTypes();
// "常量参数", "系统参数", "环境参数", "试验参数", "通道参数"; any other
// code followed by "(未知)".
QString OnlineTypeName(const QString& type);
bool IsOnlineType(const QString& type, const char* kind);

// Every data row of block bmxh of that test and record code, in xh order;
// empty when the block has no curve. Raises, reading nothing past a blob,
// for a row ReadCurveRecords refuses (records under 8 bytes, a count beyond
// the blob) and when the query fails; and, reading no bytes at all, for a
// curve of more samples than the block can record (CheckedCurveSizes with
// the definition's run limit and the block's own speed, N/s).
std::vector<TTestSample> ReadStoredCurve(IDB* db, const QString& key, const QString& code, int bmxh,
                                         const TRunLimit& limit, double blockSpeed);

// A block's curve as the upload sends it: times and loads, each with at
// most 3 decimals, as comma-separated texts.
struct TCurveTexts
{
    QString Time;
    QString Load;
};
TCurveTexts CurveTexts(const std::vector<TTestSample>& samples);
// The items joined by commas; an item holding a comma, a quote or white
// space is quoted with '"' (inner quotes doubled).
QString DelimitedText(const QStringList& items);

} // namespace TestMethod
