/*
 * Keeps a channel's calibration table as text rows and moves it between the channel's CALI group,
 * the correction's edits and the controller's point format. Rows are loaded from CALI, then
 * corrected from captured rows or replaced, edited and code-completed in place. Check turns them
 * into TCaliPoints, and SaveSystemTable writes them back; ApplyToChannel runs Check, then the
 * save, then the send. The exchange file holds a "key=display" header and "force=code" lines, and
 * Read parses such a file into rows that must pass the same Check before they are returned.
 */
#include "plugins/device/calibration/VekCaliTable.h"

#include "package/files/FileFailure.h"
#include "package/files/FileRoutines.h"
#include "package/files/Format.h"
#include "package/files/SysFunction.h"
#include "plugins/device/model/SampleParam.h"
#include "package/registry/SysException.h"

#include <QFile>

#include <cmath>
#include <limits>

namespace {

const QString kCali = QStringLiteral("CALI");

// False when StrToFloat throws or gives infinity or NaN, so no non-finite force reaches the points
// or the code completion; value is meaningful only on true.
bool ReadNumber(const QString& text, double& value)
{
    try {
        value = StrToFloat(text);
        return std::isfinite(value);
    } catch (const std::exception&) {
        return false;
    }
}

// A whole number within 32 bits.
bool ReadCode(const QString& text, qint32& code)
{
    try {
        code = StrToInt(text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

bool TVekCaliTable::LoadSystemTable(const TSampleParam& channel)
{
    Rows.clear();
    const TParamAttrItem* cali = channel.GetChildByKey(kCali);
    if (!cali)
        return false;
    for (int i = 0; i < cali->Count(); ++i) {
        const TParamAttrItem* point = cali->GetChild(i);
        // The number is the 1-based position; value and code are copied as stored and stay
        // unchecked until Check.
        Rows.push_back({QString::number(i + 1), point->GetValue(), point->GetAttrValue(QStringLiteral("code"))});
    }
    return true;
}

void TVekCaliTable::CorrectMatching(const std::vector<TCaliRow>& left)
{
    // Captured rows without a code or a numeric value change nothing. Comparing as 32-bit floats
    // lets "100" match "100.0" or "1e2". The break gives a code only to the first equal row, and
    // rows with no match keep their code.
    for (const TCaliRow& source : left) {
        double value = 0;
        if (source.Code.isEmpty() || !ReadNumber(source.Value, value))
            continue;
        for (TCaliRow& row : Rows) {
            double own = 0;
            if (ReadNumber(row.Value, own) && float(own) == float(value)) {
                row.Code = source.Code;
                break;
            }
        }
    }
}

void TVekCaliTable::ReplaceAll(const std::vector<TCaliRow>& left)
{
    Rows = left;
}

void TVekCaliTable::AddRow()
{
    // The number follows the row count, so a third row gets "3".
    Rows.push_back({QString::number(Rows.size() + 1), {}, {}});
}

void TVekCaliTable::DeleteRow()
{
    if (Rows.size() > 1)
        Rows.pop_back();
}

void TVekCaliTable::DeleteEmptyRows()
{
    // Walks backward so an erase never shifts a row not yet visited.
    for (size_t i = Rows.size(); i-- > 0;)
        if (Rows[i].Value.isEmpty())
            Rows.erase(Rows.begin() + std::ptrdiff_t(i));
}

void TVekCaliTable::ExtendCodes()
{
    const int count = int(Rows.size());
    // Nothing to do with fewer than two rows or when the last row already has a numeric code.
    if (count < 2 || IsFloat(Rows.back().Code.trimmed()))
        return;
    // first ends at the start of the trailing rows without codes, but never below 1, so row 0 is
    // never rewritten and is the base point when it is the only candidate.
    int first = count - 1;
    while (first > 1 && !IsFloat(Rows[size_t(first - 1)].Code.trimmed()))
        --first;
    const auto number = [](const QString& text) {
        double value = 0;
        return ReadNumber(text, value) ? value : 0.0;
    };
    double v1 = 0, c1 = 0;
    double v2 = number(Rows[size_t(first - 1)].Value), c2 = number(Rows[size_t(first - 1)].Code);
    // Example: values 10, 20, 30 with codes 100, 200 and none give first 2, slope
    // (200-100)/(20-10) = 10 and code (30-10)*10+100 = 300. With values 10, 20 and codes 50 and
    // none, first is 1, the line runs through (0, 0) and (10, 50) with slope 5, and the second row
    // gets 100.
    if (first >= 2) {
        v1 = number(Rows[size_t(first - 2)].Value);
        c1 = number(Rows[size_t(first - 2)].Code);
    }
    // Equal values give slope 0 rather than a division by zero, so every completed code becomes
    // c1.
    const double slope = v2 == v1 ? 0 : (c2 - c1) / (v2 - v1);
    // Values that are not numbers count as 0; codes are rounded to whole numbers and written
    // without decimals.
    for (int i = first; i < count; ++i)
        Rows[size_t(i)].Code = QString::number(std::nearbyint((number(Rows[size_t(i)].Value) - v1) * slope + c1), 'f', 0);
}

bool TVekCaliTable::Check(float unitFactor, TCaliPoints& points, QString& message, int& row) const
{
    points = TCaliPoints();
    for (size_t i = 0; i < Rows.size(); ++i) {
        double value = 0;
        qint32 code = 0;
        // Every row is parsed before the count is checked, so a bad cell is reported before too
        // many rows; row is 0-based while the message counts from 1.
        if (!ReadNumber(Rows[i].Value, value) || !ReadCode(Rows[i].Code, code)) {
            row = int(i);
            message = QString::number(i + 1) + QStringLiteral("输入有误!");
            return false;
        }
        // Rows beyond the points' capacity are still parsed but not stored; they fail the count
        // test below.
        if (i < points.Values.size()) {
            points.Values[i] = float(value * unitFactor);
            points.Codes[i] = code;
        }
    }
    row = -1;
    if (Rows.size() > points.Values.size()) {
        message = QStringLiteral("校准点不能多于%1点").arg(points.Values.size());
        return false;
    }
    points.Count = quint8(Rows.size());
    // An empty message from CheckCaliPoints means the table is accepted.
    message = CheckCaliPoints(points);
    return message.isEmpty();
}

void TVekCaliTable::SaveSystemTable(TSampleParam& channel) const
{
    TParamAttrItem* cali = channel.GetChildByKey(kCali);
    if (!cali)
        throw Exception(QStringLiteral("找不到CALI"));
    // The rows are written unchecked; ApplyToChannel runs Check first.
    cali->ReCreateChilds(QStringLiteral("ITEM"));
    cali->Clear();
    for (size_t i = 0; i < Rows.size(); ++i) {
        TParamAttrItem* point = cali->Append(CaliKey(int(i)));
        point->SetValue(Rows[i].Value);
        point->AttrAppend(QStringLiteral("code"))->SetValue(Rows[i].Code);
    }
}

void TVekCaliTable::ApplyToChannel(TSampleParam& channel) const
{
    TCaliPoints points;
    QString message;
    int row = -1;
    // Checking first means a refused table leaves CALI untouched and nothing is sent; the
    // converted points serve only the check.
    if (!Check(channel.UnitFactor(), points, message, row))
        throw Exception(message);
    SaveSystemTable(channel);
    channel.SendCali(true);
}

// ---- exchange file -------------------------------------------------------------------

QStringList VekCaliFile::Lines(const QString& channelKey, const QString& channelDisplay,
                               const std::vector<TCaliRow>& rows, float unitFactor)
{
    // Each value is converted to the base unit: "2.5" with factor 1000 becomes "2500.000=<code>".
    QStringList lines{channelKey + QLatin1Char('=') + channelDisplay};
    for (const TCaliRow& row : rows)
        lines << FormatStr(StrToFloat(row.Value) * unitFactor, 3) + QLatin1Char('=') + row.Code;
    return lines;
}

void VekCaliFile::Write(const QString& fileName, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    // Every line, the last one included, ends in CR LF; ReplaceFileWhole gives an empty text on
    // success and the cause otherwise.
    const QString cause = ReplaceFileWhole(fileName, bytes);
    if (!cause.isEmpty())
        throw Exception(QStringLiteral("文件无法写入: %1").arg(fileName) + QStringLiteral(": ") + cause);
}

VekCaliFile::TImport VekCaliFile::Read(const QString& fileName, float unitFactor)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("文件无法读取: %1").arg(fileName));
    // A name line and at most fifteen points: a few hundred bytes. Anything
    // far larger is no calibration file and is not read whole.
    constexpr qint64 kMostBytes = 64 * 1024;
    const QByteArray bytes = ReadAtMost(file, kMostBytes);
    if (bytes.size() > kMostBytes)
        throw Exception(QStringLiteral("文件过大, 不是校准表文件: %1").arg(fileName));
    // Splitting at LF and dropping one trailing CR reads LF and CR LF files alike.
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    // Trailing empty lines, such as the one after the final CR LF, are dropped; an empty line
    // among the points still fails for lack of '='.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        throw Exception(QStringLiteral("第1行有误: 缺少通道名"));

    TImport result;
    // Splits at the first '=': without one, the whole line is the name and Display is empty. A
    // display may itself contain '='.
    const int head = lines[0].indexOf(QLatin1Char('='));
    result.Name = head < 0 ? lines[0] : lines[0].left(head);
    result.Display = head < 0 ? QString() : lines[0].mid(head + 1);
    TVekCaliTable table;
    for (int i = 1; i < lines.size(); ++i) {
        const QString lineNo = QString::number(i + 1);
        const int at = lines[i].indexOf(QLatin1Char('='));
        double force = 0;
        qint32 code = 0;
        // "12.5=3400" gives force 12.5 and code 3400; a missing '=', a bad force or a code that is
        // not a 32-bit whole number fails with the file's line number.
        if (at < 0 || !ReadNumber(lines[i].left(at), force) || !ReadCode(lines[i].mid(at + 1), code))
            throw Exception(QStringLiteral("第%1行有误: %2").arg(lineNo, lines[i]));
        // The count is tested after parsing, so a malformed extra line reports its syntax; point i
        // sits on file line i+1.
        if (i > int(TCaliPoints().Values.size()))
            throw Exception(QStringLiteral("第%1行有误: 校准点不能多于15点").arg(lineNo));
        // Forces return to the channel's unit: 2500 with factor 1000 becomes "2.500".
        table.Rows.push_back({QString::number(i), FormatStr(force / unitFactor, 3), QString::number(code)});
    }
    TCaliPoints points;
    QString message;
    int row = -1;
    // A header-only file skips Check and yields no rows; otherwise Check multiplies the values
    // back by unitFactor.
    if (!table.Rows.empty() && !table.Check(unitFactor, points, message, row))
        throw Exception(message);
    result.Rows = std::move(table.Rows);
    return result;
}
