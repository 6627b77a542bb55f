#pragma once

#include "plugins/testmethod/common/run/TestSample.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <span>
#include <vector>

class IDB;

namespace TestMethod {

// One column value of a stored row.
struct TStoredValue
{
    QString Column;
    QVariant Value;
};

// What a group's rows carry besides the results, built by the test from its
// definition at the moment of the write.
struct TGroupRow
{
    QString Key;                      // test key
    QString Code;                     // record code ("bm")
    QString Now;                      // "syrq": date and time, ISO 8601
    std::vector<TStoredValue> Params; // one per PARAM item; with "SS" also sp0..sp2, ss1, sd1, ks1, xs1
    std::vector<TStoredValue> Program; // p04..p07 (info only)
    std::vector<TStoredValue> Group;   // one per GROUP item (info only)
};

// A group of the data database whose blocks are all stored (syks at its
// block count ks1, or KS where ks1 is empty) but whose result is not.
struct TUnfinishedGroup
{
    QString Code; // bm
    int Done = 0; // syks
};

// The three tables of a test's databases: info (a row per group, in both),
// param (a row per block) and data (a curve per block), in the data
// database. Every value is bound; a column name comes only from a
// definition key that is a plain identifier ("[A-Za-z_][A-Za-z0-9_]*"), is
// quoted, and is added to its table as a text column when the table lacks
// it. Each write raises EDatabaseError (or Exception) when it fails; the
// callers group the writes of a block into one transaction per database
// (TStorageTransaction).
class TTestStorage
{
public:
    TTestStorage(IDB* index, IDB* data);

    IDB* Index() const { return m_index; }
    IDB* Data() const { return m_data; }

    // True when the data database has an info row of that key and code.
    bool GroupExists(const QString& key, const QString& code) const;
    // The group's info row after a block: appended with key, bm and the
    // parameters when missing; then the program values, syrq, syks := done,
    // empty results and the GROUP values.
    static void SaveInfoRow(IDB* db, const TGroupRow& row, int done);
    // The group's info row with its result (appended with the parameters when missing).
    static void SaveGroupRow(IDB* db, const TGroupRow& row, int done, const QString& text1, const QString& text2);
    // Block bmxh's param row (from 1), appended or edited.
    void SaveParamRow(const TGroupRow& row, int bmxh, const QString& text1, const QString& text2) const;
    // Block bmxh's param row, when present, gets these result texts; false when there is none.
    bool MarkParamRow(const TGroupRow& row, int bmxh, const QString& text1, const QString& text2) const;
    // Block bmxh's curve (xh 0, 8 bytes a sample), appended or edited: every
    // sample given, of which the first count are the curve to use.
    void SaveCurve(const TGroupRow& row, int bmxh, std::span<const TTestSample> samples, int count) const;
    // The curve of block bmxh: its first "count" samples. Raises when there is
    // no curve, its sample size is not 8 or its blob holds fewer samples than "count".
    std::vector<TTestSample> ReadCurve(const QString& key, const QString& code, int bmxh) const;
    // Removes block blocks's data and param rows; the info row goes when it
    // was the only block, else it gets syks := blocks − 1 and empty results
    // (in the data database, then the index database).
    void DeleteBlock(const QString& key, const QString& code, int blocks) const;

    // ---- repair after a crash between writes that belong together
    // The groups of that key in the data database with every block stored
    // and no group result.
    std::vector<TUnfinishedGroup> GroupsWithoutResult(const QString& key) const;
    // The stored results of blocks 1..count of a group as their param rows
    // hold them (a group never computed carries no exclusion mark); empty
    // when a block's param row is missing.
    std::vector<TQDData> StoredBlocks(const QString& key, const QString& code, int count) const;
    // The index database's info rows of that key made to agree with the data
    // database's, which commits first and is the record: a missing row is
    // added, a row that differs in any column is written again, a row the
    // data database no longer has goes. Raises when a write fails. Rows are
    // matched by their record code through a hash: linear in the rows.
    void MirrorIndex(const QString& key) const;
    // The same for the groups of those record codes only.
    void MirrorGroups(const QString& key, const QStringList& codes) const;

    // ---- the mirror stamp
    // Each file keeps one stamp (table info_mirror), which its own triggers
    // change to a random value whenever an info row is inserted, updated or
    // deleted, whoever writes it. A writer that keeps the two files' info
    // rows in agreement gives both the same new stamp in the transactions
    // that write them (TTestTransaction); so equal stamps mean the index
    // agrees with the data database, and the opening need not compare every
    // row: a crash between the two commits, an index commit that failed or
    // a write behind the program's back leaves them different.
    // The table, its row and the triggers made where missing; a file that
    // lacked any gets a new stamp of its own. Raises when they cannot be made.
    static void PrepareMirrorStamp(IDB* db);
    // The file's stamp; empty when it has none (or no table for it).
    static QString MirrorStamp(IDB* db);
    static void SetMirrorStamp(IDB* db, const QString& stamp);
    static QString NewMirrorStamp();

    // The curve blob: time then load of each sample, IEEE singles, little-endian.
    static QByteArray CurveBlob(std::span<const TTestSample> samples);
    // The first count samples of a blob; raises when it holds fewer.
    static std::vector<TTestSample> CurveSamples(const QByteArray& blob, int count);
    // True for a name usable as a column: a plain identifier.
    static bool IsColumnName(const QString& name);
    // The error for PARAM and GROUP keys that cannot name their columns,
    // empty when every one can: each must be a plain identifier and no
    // column the tables fill themselves (key, bm, bmxh, the results, ...;
    // letter case ignored), else its value would be written over that
    // column of the row, the record code among them. A GROUP key must also
    // differ from every PARAM key and from the program keys the info row
    // carries (Lumo's p04..p07), and no key may repeat within its group.
    static QString KeyColumnError(const QStringList& paramKeys, const QStringList& groupKeys,
                                  const QStringList& programKeys);

private:
    IDB* m_index; // borrowed
    IDB* m_data;  // borrowed
};

// Samples dropped from the end of the stored curve: the first sample after
// the peak whose load lies more than percent % of the peak below it, and
// every one after it; 0 when there is none.
int CurveKeepCount(std::span<const TTestSample> samples, int peakIndex, int lastSample, float peakLoad, double percent);

// A transaction on one database, rolled back unless committed.
class TStorageTransaction
{
public:
    explicit TStorageTransaction(IDB* db);
    ~TStorageTransaction();
    TStorageTransaction(const TStorageTransaction&) = delete;
    TStorageTransaction& operator=(const TStorageTransaction&) = delete;
    void Commit();
    bool Committed() const { return !m_open; }

private:
    IDB* m_db;
    bool m_open = true;
};

// One transaction on each of a test's databases, rolled back unless
// committed. The data database, which holds every table and which the
// record lookups read, commits first; the index database, its mirror of
// the info rows, after it. Commit raises when either commit fails;
// DataCommitted then says whether the rows reached the data database.
// When the two files' mirror stamps agreed as the transaction began (or
// the index was made to agree within it, MarkMirrored), both get one new
// stamp with the commit: the writes of a transaction keep the mirror;
// unless the index was left behind (MarkApart): then the data database
// alone gets a new stamp, which the index's does not match.
class TTestTransaction
{
public:
    TTestTransaction(IDB* index, IDB* data);
    void Commit();
    bool DataCommitted() const { return m_data.Committed(); }
    // Whether the stamps agreed as the transaction began.
    bool MirrorAgreed() const { return m_agreed; }
    // The index's info rows were made to agree with the data database's in this transaction.
    void MarkMirrored() { m_mirrored = true; }
    // A write of the index failed and was left out, the data database's
    // went in: the index lags behind until the next opening mends it.
    void MarkApart() { m_apart = true; }

private:
    IDB* m_indexDb;
    IDB* m_dataDb;
    TStorageTransaction m_index;
    TStorageTransaction m_data;
    bool m_agreed = false;
    bool m_mirrored = false;
    bool m_apart = false;
};

} // namespace TestMethod
