/*
 * Maps a test's rows onto the SQLite tables info, param and data of its index and data databases.
 * Every write goes through WriteRow, which finds the matching row or appends one and adds missing
 * text columns first. Only names that pass IsColumnName ever appear in SQL text; all values are
 * bound. Curves are packed into blobs of 8-byte samples. The index's info rows are kept in line
 * with the data database's by comparing rows (Mirror) and by per-file stamps that triggers renew
 * on each info change. TTestTransaction holds one transaction per file and renews the stamps on
 * commit.
 */
#include "plugins/testmethod/common/storage/TestStorage.h"

#include "plugins/testmethod/common/TestText.h"

#include "package/db/DataSet.h"
#include "package/intf/DBIntf.h"
#include "package/registry/SysException.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace TestMethod {

namespace {

// The "size" column holds this value and ReadCurve rejects any other; a blob is always samples × 8
// bytes, e.g. 100 samples → 800 bytes.
constexpr int kSampleSize = 8; // bytes per stored sample: two singles

QString Quoted(const QString& column)
{
    // Rejecting here means no name with quotes, spaces or other symbols reaches the SQL text.
    if (!TTestStorage::IsColumnName(column))
        throw EDatabaseError(Utf8("参数名不能作为列名: ") + column);
    return QLatin1Char('"') + column + QLatin1Char('"');
}

// The table's column names, upper-cased.
QStringList Columns(IDB* db, const QString& table)
{
    TDataSet query;
    // Upper-casing lets the callers compare names without regard to case, the way SQLite treats
    // identifiers.
    query.SetSQL(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table});
    db->OpenSQL(&query);
    QStringList names;
    for (query.First(); !query.Eof(); query.Next())
        names << query.FieldValue(QStringLiteral("name")).toString().toUpper();
    return names;
}

// Adds a text column for every name the table lacks (the table name is the code's own).
void EnsureColumns(IDB* db, const QString& table, const std::vector<TStoredValue>& values)
{
    QStringList have = Columns(db, table);
    for (const TStoredValue& v : values) {
        // Quoting happens before the existence check, so an invalid name raises even when such a
        // column exists. Adding to have keeps a name repeated in values from being added twice.
        const QString quoted = Quoted(v.Column);
        if (have.contains(v.Column.toUpper()))
            continue;
        db->ExecSQL(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 TEXT").arg(table, quoted));
        have << v.Column.toUpper();
    }
}

// The row of the table matching the columns' values ("key", bm, ...): the
// rowid of its first row is edited with the values "always"; when there is
// none a row is appended with the match, "onAppend" and "always".
void WriteRow(IDB* db, const QString& table, const std::vector<TStoredValue>& match,
              const std::vector<TStoredValue>& onAppend, const std::vector<TStoredValue>& always)
{
    // Match columns are never added, so key, bm and the rest must already exist in the table.
    EnsureColumns(db, table, onAppend);
    EnsureColumns(db, table, always);
    QStringList where;
    QVariantList whereValues;
    for (const TStoredValue& m : match) {
        where << Quoted(m.Column) + QStringLiteral("=?");
        whereValues << m.Value;
    }
    QVariant rowid;
    // Only the first matching row's rowid is returned, so when several rows match, only that one
    // is updated.
    if (db->GetValue(QStringLiteral("SELECT rowid FROM %1 WHERE %2").arg(table, where.join(QStringLiteral(" AND "))),
                     rowid, whereValues)) {
        // onAppend values never touch an existing row: SaveGroupRow's Params and syrq fill a new
        // info row only.
        if (always.empty())
            return;
        QStringList sets;
        QVariantList values;
        for (const TStoredValue& v : always) {
            sets << Quoted(v.Column) + QStringLiteral("=?");
            values << v.Value;
        }
        // The rowid goes last to fill the WHERE's placeholder after the SET values.
        values << rowid;
        db->ExecSQL(QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?").arg(table, sets.join(QLatin1Char(','))), values);
        return;
    }
    QStringList columns, marks;
    QVariantList values;
    // Lists go in the order match, onAppend, always, and the first entry of a name wins regardless
    // of case. A column named in match therefore keeps its match value in the new row.
    for (const auto* list : {&match, &onAppend, &always}) {
        for (const TStoredValue& v : *list) {
            const QString quoted = Quoted(v.Column);
            if (columns.contains(quoted, Qt::CaseInsensitive))
                continue;
            columns << quoted;
            marks << QStringLiteral("?");
            values << v.Value;
        }
    }
    db->ExecSQL(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                values);
}

// The group's info row is found by key and record code (bm); BlockMatch narrows that to block
// bmxh.
std::vector<TStoredValue> GroupMatch(const TGroupRow& row)
{
    return {{QStringLiteral("key"), row.Key}, {QStringLiteral("bm"), row.Code}};
}

std::vector<TStoredValue> BlockMatch(const TGroupRow& row, int bmxh)
{
    return {{QStringLiteral("key"), row.Key}, {QStringLiteral("bm"), row.Code}, {QStringLiteral("bmxh"), bmxh}};
}

void Append(std::vector<TStoredValue>& to, const std::vector<TStoredValue>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace

TTestStorage::TTestStorage(IDB* index, IDB* data)
    : m_index(index)
    , m_data(data)
{
}

bool TTestStorage::IsColumnName(const QString& name)
{
    // A letter or underscore first, then letters, digits or underscores, ASCII only: "KS1" passes,
    // "1KS" and "load-max" do not.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

QString TTestStorage::KeyColumnError(const QStringList& paramKeys, const QStringList& groupKeys,
                                     const QStringList& programKeys)
{
    // The columns the storage writes itself, in any of the three tables, and
    // SQLite's own names of a row's id (a column of that name would hide it).
    static const QStringList fixed{"KEY",  "BM",   "BMXH", "XH",   "SIZE", "COUNT", "DATA",  "SP0",
                                   "SP1",  "SP2",  "SS1",  "SD1",  "KS1",  "XS1",   "SYRQ",  "SYKS",
                                   "YXLZ", "YXQD", "ROWID", "OID", "_ROWID_"};
    // Each key is checked in turn for a valid name, then a clash with the fixed or taken names,
    // then a repeat; all comparisons are upper-case, so "Ks" repeats "KS". The first failure is
    // returned.
    const auto check = [](const QStringList& keys, const QStringList& taken, const QString& group) -> QString {
        QStringList seen;
        for (const QString& key : keys) {
            const QString upper = key.toUpper();
            if (!IsColumnName(key))
                return Utf8("%1 参数编码(key) \"%2\" 不能作为数据表的列名!").arg(group, key);
            if (fixed.contains(upper) || taken.contains(upper))
                return Utf8("%1 参数编码(key) \"%2\" 与数据表已有的列同名, 不能使用!").arg(group, key);
            if (seen.contains(upper))
                return Utf8("%1 参数编码(key) \"%2\" 重复!").arg(group, key);
            seen << upper;
        }
        return QString();
    };
    QString error = check(paramKeys, {}, QStringLiteral("PARAM"));
    if (!error.isEmpty())
        return error;
    // GROUP keys share the info row with the PARAM and program columns, so they must not repeat
    // those. Program keys themselves are not checked.
    QStringList taken;
    for (const QString& key : programKeys)
        taken << key.toUpper();
    for (const QString& key : paramKeys)
        taken << key.toUpper();
    return check(groupKeys, taken, QStringLiteral("GROUP"));
}

bool TTestStorage::GroupExists(const QString& key, const QString& code) const
{
    QVariant count;
    // Both a failed read and no row give false.
    return m_data->GetValue(QStringLiteral("SELECT COUNT(*) FROM info WHERE \"key\"=? AND bm=?"), count, {key, code})
        && count.toLongLong() > 0;
}

// Params are written only when the row is new; program values, date, count and Group values are
// rewritten each time. The result texts are cleared, so the row shows no group result until
// SaveGroupRow writes one.
void TTestStorage::SaveInfoRow(IDB* db, const TGroupRow& row, int done)
{
    std::vector<TStoredValue> always = row.Program;
    always.push_back({QStringLiteral("syrq"), row.Now});
    always.push_back({QStringLiteral("syks"), done});
    always.push_back({QStringLiteral("yxlz"), QString()});
    always.push_back({QStringLiteral("yxqd"), QString()});
    Append(always, row.Group);
    WriteRow(db, QStringLiteral("info"), GroupMatch(row), row.Params, always);
}

// The count and both result texts are always set; Params and the date go in only when the row is
// new, so an existing group keeps its first date.
void TTestStorage::SaveGroupRow(IDB* db, const TGroupRow& row, int done, const QString& text1, const QString& text2)
{
    std::vector<TStoredValue> onAppend = row.Params;
    onAppend.push_back({QStringLiteral("syrq"), row.Now});
    WriteRow(db, QStringLiteral("info"), GroupMatch(row), onAppend,
             {{QStringLiteral("syks"), done}, {QStringLiteral("yxlz"), text1}, {QStringLiteral("yxqd"), text2}});
}

// The block's param row lives in the data database only; its values, date and texts are rewritten
// on each call.
void TTestStorage::SaveParamRow(const TGroupRow& row, int bmxh, const QString& text1, const QString& text2) const
{
    std::vector<TStoredValue> always = row.Params;
    always.push_back({QStringLiteral("syrq"), row.Now});
    always.push_back({QStringLiteral("yxlz"), text1});
    always.push_back({QStringLiteral("yxqd"), text2});
    WriteRow(m_data, QStringLiteral("param"), BlockMatch(row, bmxh), {}, always);
}

bool TTestStorage::MarkParamRow(const TGroupRow& row, int bmxh, const QString& text1, const QString& text2) const
{
    // Only an existing row is changed; false when the update reports no row changed.
    return m_data->ExecSQL(QStringLiteral("UPDATE param SET yxlz=?, yxqd=? WHERE \"key\"=? AND bm=? AND bmxh=?"),
                           {text1, text2, row.Key, row.Code, bmxh})
        > 0;
}

// count is stored apart from samples.size(); CurveSamples later reads count samples and requires
// the blob to hold at least that many.
void TTestStorage::SaveCurve(const TGroupRow& row, int bmxh, std::span<const TTestSample> samples, int count) const
{
    std::vector<TStoredValue> match = BlockMatch(row, bmxh);
    match.push_back({QStringLiteral("xh"), 0});
    WriteRow(m_data, QStringLiteral("data"), match, {},
             {{QStringLiteral("size"), kSampleSize}, {QStringLiteral("count"), count},
              {QStringLiteral("data"), CurveBlob(samples)}});
}

std::vector<TTestSample> TTestStorage::ReadCurve(const QString& key, const QString& code, int bmxh) const
{
    TDataSet query;
    query.SetSQL(QStringLiteral("SELECT size, \"count\", data FROM data WHERE \"key\"=? AND bm=? AND bmxh=? AND xh=0"),
                 {key, code, bmxh});
    m_data->OpenSQL(&query);
    if (query.IsEmpty())
        throw Exception(Utf8("试验曲线数据不存在!"));
    query.First();
    // CurveSamples also raises when count exceeds what the blob holds.
    if (query.FieldValue(QStringLiteral("size")).toInt() != kSampleSize)
        throw Exception(Utf8("试验曲线数据格式有误!"));
    return CurveSamples(query.FieldValue(QStringLiteral("data")).toByteArray(),
                        query.FieldValue(QStringLiteral("count")).toInt());
}

void TTestStorage::DeleteBlock(const QString& key, const QString& code, int blocks) const
{
    // blocks is both the number of the block removed and the group's block count. For example, 3
    // removes bmxh 3's curve and param rows and sets syks to 2 in both files. Block 1 removes the
    // info rows outright.
    const QVariantList block{key, code, blocks};
    m_data->ExecSQL(QStringLiteral("DELETE FROM data WHERE \"key\"=? AND bm=? AND bmxh=?"), block);
    m_data->ExecSQL(QStringLiteral("DELETE FROM param WHERE \"key\"=? AND bm=? AND bmxh=?"), block);
    for (IDB* db : {m_data, m_index}) {
        if (blocks < 2)
            db->ExecSQL(QStringLiteral("DELETE FROM info WHERE \"key\"=? AND bm=?"), {key, code});
        else
            db->ExecSQL(QStringLiteral("UPDATE info SET syks=?, yxlz='', yxqd='' WHERE \"key\"=? AND bm=?"),
                        {blocks - 1, key, code});
    }
}

std::vector<TUnfinishedGroup> TTestStorage::GroupsWithoutResult(const QString& key) const
{
    TDataSet query;
    query.SetSQL(QStringLiteral("SELECT * FROM info WHERE \"key\"=? AND (yxqd IS NULL OR yxqd='')"), {key});
    if (!m_data->OpenSQL(&query))
        throw EDatabaseError(Utf8("读取试验数据失败!"));
    std::vector<TUnfinishedGroup> groups;
    for (query.First(); !query.Eof(); query.Next()) {
        QVariant done, target;
        // A missing syks column leaves done null, which counts as 0.
        query.FindField(QStringLiteral("syks"), done);
        // The block count is kept with the shape values; a test without a
        // shape has it only as its KS parameter.
        if ((!query.FindField(QStringLiteral("ks1"), target) || target.toInt() <= 0))
            query.FindField(QStringLiteral("KS"), target);
        bool ok = false;
        // Example: no usable ks1, KS "3 ", syks 3 → listed with 3 done. KS "abc" fails to parse
        // and the row is skipped.
        const int blocks = target.toString().trimmed().toInt(&ok);
        if (ok && blocks > 0 && done.toInt() >= blocks)
            groups.push_back({query.FieldValue(QStringLiteral("bm")).toString(), done.toInt()});
    }
    return groups;
}

// Returns the results only when rows 1..count are all present, each exactly once. With count 3 and
// rows 1 and 3, the second row's bmxh 3 is not 2, so the result is empty; a repeated 1 fails the
// same way. The third field is always false.
std::vector<TQDData> TTestStorage::StoredBlocks(const QString& key, const QString& code, int count) const
{
    TDataSet query;
    query.SetSQL(QStringLiteral("SELECT bmxh, yxlz, yxqd FROM param WHERE \"key\"=? AND bm=? AND bmxh BETWEEN 1 AND ? "
                                "ORDER BY bmxh"),
                 {key, code, count});
    if (!m_data->OpenSQL(&query))
        throw EDatabaseError(Utf8("读取试验数据失败!"));
    std::vector<TQDData> blocks;
    for (query.First(); !query.Eof(); query.Next()) {
        if (query.FieldValue(QStringLiteral("bmxh")).toInt() != int(blocks.size()) + 1)
            return {};
        blocks.push_back(TQDData{query.FieldValue(QStringLiteral("yxlz")).toString(),
                                 query.FieldValue(QStringLiteral("yxqd")).toString(), false});
    }
    if (int(blocks.size()) != count)
        return {};
    return blocks;
}

namespace {

// A file's info rows as the mirror compares them: every column but key, bm
// and the file's own keys, and each row's values in that order.
struct TMirrorRows
{
    QStringList Columns;
    // Each values list is in the same order as Columns.
    std::vector<std::pair<QString, QVariantList>> Rows; // record code, values
};

// The columns a file numbers itself (its primary key), upper-cased, with key and bm.
QStringList OwnColumns(IDB* data, IDB* index)
{
    // Columns each file numbers itself are left out of the comparison, since their values differ
    // between files; the pk columns of both files' info tables are included. Raises when either
    // read fails.
    QStringList own{QStringLiteral("KEY"), QStringLiteral("BM")};
    for (IDB* db : {data, index}) {
        TDataSet keys;
        keys.SetSQL(QStringLiteral("SELECT name FROM pragma_table_info('info') WHERE pk > 0"));
        if (!db->OpenSQL(&keys))
            throw EDatabaseError(Utf8("读取试验数据失败!"));
        for (keys.First(); !keys.Eof(); keys.Next())
            own << keys.FieldValue(QStringLiteral("name")).toString().toUpper();
    }
    return own;
}

// The info rows of the key (of the one code when given) in a file.
TMirrorRows MirrorRows(IDB* db, const QString& key, const QStringList& own, const QString* code)
{
    // Only the filter differs with code: one group, or all of the key's rows.
    TDataSet query;
    if (code)
        query.SetSQL(QStringLiteral("SELECT * FROM info WHERE \"key\"=? AND bm=?"), {key, *code});
    else
        query.SetSQL(QStringLiteral("SELECT * FROM info WHERE \"key\"=?"), {key});
    if (!db->OpenSQL(&query))
        throw EDatabaseError(Utf8("读取试验数据失败!"));
    TMirrorRows rows;
    // Column names come from the file's own table, so the index's columns may differ from the data
    // database's.
    for (const QString& field : query.Fields())
        if (!own.contains(field.toUpper()))
            rows.Columns << field;
    rows.Rows.reserve(size_t(query.RecordCount()));
    const QString bm = QStringLiteral("bm");
    for (query.First(); !query.Eof(); query.Next()) {
        QVariantList values;
        values.reserve(rows.Columns.size());
        for (const QString& column : std::as_const(rows.Columns))
            values << query.FieldValue(column);
        rows.Rows.emplace_back(query.FieldValue(bm).toString(), std::move(values));
    }
    return rows;
}

bool SameValue(const QVariant& a, const QVariant& b)
{
    // A null equals only a null; other values compare as text, so 3 and "3" are the same.
    return a.isNull() == b.isNull() && a.toString() == b.toString();
}

// The index's rows made to agree with the data database's rows given; the
// index rows given that the data database lacks are deleted.
void Mirror(IDB* index, const QString& key, const TMirrorRows& data, const TMirrorRows& mirror)
{
    // Each column of the record found once among the mirror's (names without regard to case).
    std::vector<int> at;
    // at[i] is the index column holding data column i, or −1 when the index lacks it; a lacking
    // column makes the row differ.
    at.reserve(size_t(data.Columns.size()));
    for (const QString& column : data.Columns) {
        int found = -1;
        for (int j = 0; j < mirror.Columns.size() && found < 0; ++j)
            if (mirror.Columns[j].compare(column, Qt::CaseInsensitive) == 0)
                found = j;
        at.push_back(found);
    }
    // Record codes compare without regard to case, as the column does.
    QHash<QString, const QVariantList*> byCode;
    // A code that appears twice among the index rows keeps the last one.
    byCode.reserve(qsizetype(mirror.Rows.size()));
    for (const auto& [code, values] : mirror.Rows)
        byCode.insert(code.toUpper(), &values);
    QSet<QString> stored;
    // Index columns that the data rows lack are neither compared nor written.
    for (const auto& [code, values] : data.Rows) {
        stored.insert(code.toUpper());
        const QVariantList* copy = byCode.value(code.toUpper(), nullptr);
        bool same = copy != nullptr;
        for (size_t i = 0; same && i < at.size(); ++i)
            same = at[i] >= 0 && SameValue(values[qsizetype(i)], copy->at(at[i]));
        if (same)
            continue;
        std::vector<TStoredValue> row;
        row.reserve(at.size());
        for (qsizetype i = 0; i < data.Columns.size(); ++i)
            row.push_back({data.Columns[i], values[i]});
        // The row is updated, or added, with every data column, and WriteRow adds any missing
        // columns first. The match uses the data database's spelling of the code.
        WriteRow(index, QStringLiteral("info"), {{QStringLiteral("key"), key}, {QStringLiteral("bm"), code}}, {}, row);
    }
    // Runs after every data row is seen, so only index rows whose code the data database lacks are
    // deleted.
    for (const auto& [code, values] : mirror.Rows) {
        if (!stored.contains(code.toUpper()))
            index->ExecSQL(QStringLiteral("DELETE FROM info WHERE \"key\"=? AND bm=?"), {key, code});
    }
}

} // namespace

void TTestStorage::MirrorIndex(const QString& key) const
{
    const QStringList own = OwnColumns(m_data, m_index);
    Mirror(m_index, key, MirrorRows(m_data, key, own, nullptr), MirrorRows(m_index, key, own, nullptr));
}

void TTestStorage::MirrorGroups(const QString& key, const QStringList& codes) const
{
    // An empty list returns before the pk columns are read.
    if (codes.isEmpty())
        return;
    const QStringList own = OwnColumns(m_data, m_index);
    for (const QString& code : codes)
        Mirror(m_index, key, MirrorRows(m_data, key, own, &code), MirrorRows(m_index, key, own, &code));
}

void TTestStorage::PrepareMirrorStamp(IDB* db)
{
    // Read first: a file that has them is not written (it may be read-only).
    QVariant have;
    // The table, all three triggers and a non-empty stamp must be present (a total of 4) for the
    // file to be left unwritten.
    if (db->GetValue(QStringLiteral("SELECT (SELECT COUNT(*) FROM sqlite_master WHERE type='trigger' AND name IN "
                                    "('info_mirror_insert', 'info_mirror_update', 'info_mirror_delete')) "
                                    "+ (SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='info_mirror')"),
                     have)
        && have.toInt() == 4 && !MirrorStamp(db).isEmpty())
        return;
    db->ExecSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS info_mirror (stamp TEXT)"));
    // Inserts only into an empty table, so there is one stamp row for SetMirrorStamp to update.
    db->ExecSQL(QStringLiteral("INSERT INTO info_mirror (stamp) SELECT '' WHERE NOT EXISTS (SELECT 1 FROM info_mirror)"));
    for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
        // "%1" is the lower-cased event and "%2" the event itself: INSERT gives info_mirror_insert
        // AFTER INSERT. Each trigger writes 32 random hex digits as the stamp.
        db->ExecSQL(QStringLiteral("CREATE TRIGGER IF NOT EXISTS info_mirror_%1 AFTER %2 ON info BEGIN "
                                   "UPDATE info_mirror SET stamp = lower(hex(randomblob(16))); END")
                        .arg(QString::fromLatin1(event).toLower(), QLatin1String(event)));
    }
    // Whatever was missing, the stamp says nothing of the rows: a file
    // without one has never been kept, and a file whose triggers are gone
    // (its info table made again by another program, which drops them)
    // may have had its rows written with no stamp changed. A new stamp of
    // its own agrees with no other, so the rows are compared.
    SetMirrorStamp(db, NewMirrorStamp());
}

QString TTestStorage::MirrorStamp(IDB* db)
{
    try {
        QVariant stamp;
        // GetValue false (no row) also gives the empty stamp.
        if (db->GetValue(QStringLiteral("SELECT stamp FROM info_mirror"), stamp))
            return stamp.toString();
    } catch (const std::exception&) {
        // A file without the table has no stamp.
    }
    return QString();
}

void TTestStorage::SetMirrorStamp(IDB* db, const QString& stamp)
{
    db->ExecSQL(QStringLiteral("UPDATE info_mirror SET stamp=?"), {stamp});
}

QString TTestStorage::NewMirrorStamp()
{
    // Id128 gives 32 hex digits with no braces or dashes, the shape the triggers write.
    return QUuid::createUuid().toString(QUuid::Id128);
}

QByteArray TTestStorage::CurveBlob(std::span<const TTestSample> samples)
{
    QByteArray blob(qsizetype(samples.size()) * kSampleSize, Qt::Uninitialized);
    char* out = blob.data();
    for (const TTestSample& s : samples) {
        // Time fills bytes 0–3 and Load bytes 4–7, both little-endian whatever the host.
        qToLittleEndian(s.Time, out);
        qToLittleEndian(s.Load, out + 4);
        out += kSampleSize;
    }
    return blob;
}

std::vector<TTestSample> TTestStorage::CurveSamples(const QByteArray& blob, int count)
{
    // Only whole samples count and trailing bytes are ignored: a 20-byte blob holds 2, so count 3
    // raises. A count of 0 gives no samples.
    if (count < 0 || qsizetype(count) > blob.size() / kSampleSize)
        throw Exception(Utf8("试验曲线数据不完整: 记录%1个点, 数据只有%2个点")
                            .arg(count)
                            .arg(blob.size() / kSampleSize));
    std::vector<TTestSample> samples(static_cast<size_t>(count));
    const char* in = blob.constData();
    for (TTestSample& s : samples) {
        s.Time = qFromLittleEndian<float>(in);
        s.Load = qFromLittleEndian<float>(in + 4);
        in += kSampleSize;
    }
    return samples;
}

int CurveKeepCount(std::span<const TTestSample> samples, int peakIndex, int lastSample, float peakLoad, double percent)
{
    // Finds the first sample after the peak that fell more than percent % below it and counts from
    // there to lastSample inclusive. Example: peak 1000 at 10, percent 5 → threshold 50; load
    // below 950 first at 15 with lastSample 20 → 6. No such sample gives 0.
    const double threshold = percent * double(peakLoad) * 0.01;
    for (int i = peakIndex + 1; i <= lastSample && size_t(i) < samples.size(); ++i)
        if (double(peakLoad) - double(samples[size_t(i)].Load) > threshold)
            return lastSample - i + 1;
    return 0;
}

TStorageTransaction::TStorageTransaction(IDB* db)
    : m_db(db)
{
    m_db->BeginTrans();
}

TStorageTransaction::~TStorageTransaction()
{
    // After a commit there is nothing to roll back. A commit that raised leaves m_open set, so the
    // transaction is rolled back here.
    if (!m_open)
        return;
    try {
        m_db->RollbackTrans();
    } catch (const std::exception&) {
        // A connection that went away has dropped the transaction itself.
    }
}

void TStorageTransaction::Commit()
{
    m_db->CommitTrans();
    m_open = false;
}

TTestTransaction::TTestTransaction(IDB* index, IDB* data)
    : m_indexDb(index)
    , m_dataDb(data)
    , m_index(index)
    , m_data(data)
{
    const QString stamp = TTestStorage::MirrorStamp(data);
    // The body runs after both transactions have begun, so the stamps are read inside them. An
    // empty stamp never agrees.
    m_agreed = !stamp.isEmpty() && stamp == TTestStorage::MirrorStamp(index);
}

void TTestTransaction::Commit()
{
    // Otherwise the stamps the triggers wrote stay, and they differ from file to file.
    if (m_agreed || m_mirrored) {
        // The triggers gave each file a stamp of its own with every info
        // row written; one new stamp says again that they agree. The data
        // database's is new even when the index lags: whatever the index
        // has, it differs.
        const QString stamp = TTestStorage::NewMirrorStamp();
        TTestStorage::SetMirrorStamp(m_dataDb, stamp);
        if (!m_apart)
            TTestStorage::SetMirrorStamp(m_indexDb, stamp);
    }
    // The data database commits before the index.
    m_data.Commit();
    m_index.Commit();
}

} // namespace TestMethod
