#pragma once

#include "plugins/testmethod/common/storage/TestStorage.h"

#include <QStringList>

namespace TestMethod {

class TMethodTest;
struct TGroupRuleSettings;

// What storing a finished block came to: whether its rows reached the data
// database, and the messages of the writes that failed.
struct TBlockSave
{
    bool Stored = false;
    bool GroupStored = false; // the group result went in with the block
    QStringList Failures;
};

// The storage of one test: its index, data and report databases opened and
// closed with the test, the rows of its blocks and groups written to them
// (TTestStorage maps them to the tables), the group result computed and
// stored, and the last block removed. Every write of a block or a group
// goes into one transaction per database; when it fails, the test's blocks
// and group keep the results they had before. Owned by the test, whose
// definition values, blocks and record it reads and whose group rule
// (GroupResult, InfoProgramKeys) it calls.
class TGroupStore
{
public:
    explicit TGroupStore(TMethodTest& test);

    // ---- the databases
    // The test's index, data and report databases opened from its
    // definition's folder (TTestDatabases); raises what opening raises.
    void Open();
    // The databases opened by Open disconnected; nothing when they are not open.
    void Close();
    // On opening the databases: every complete group without its result
    // gets it, computed from its stored blocks by the definition's rule, and
    // the index database's rows are made to agree with the data database's.
    // Raises when a read or write fails (nothing is then changed).
    void RepairStoredGroups();

    // ---- the rows of the current group
    // The record code: the values (ParamItemValue) of the PARAM items marked
    // "pk", in order, joined by "@".
    QString GroupPrimaryKey() const;
    bool GroupExists(const QString& code) const;
    // The rows' values as the definition holds them now (the record code included).
    TGroupRow GroupRow() const;
    // The error for PARAM or GROUP keys that cannot be columns of the
    // test's tables (TTestStorage::KeyColumnError); empty when all can.
    QString KeyColumnError() const;
    // The info row in both databases, the param row and the curve of block
    // BlockCount (from 1); each false when a write raised (its message kept
    // for the failure shown).
    bool SaveInfo();
    bool SaveParam();
    bool SaveCurveData();
    // The param row of a block never run (block number from 1): results "--". Raises.
    void SaveMissingParam(int b);
    // Samples dropped from the end of the stored curve ("RESULTCHART" "RC01").
    int CurveKeepCount() const;

    // ---- a block and a group stored together
    // The three writes of block BlockCount, committed in each database only
    // when all of them went in; the messages of those that failed.
    QStringList SaveBlockRecords();
    // The same; with completeGroup, a block that completes its group is
    // committed together with the group result (CalcAndSaveInfo).
    TBlockSave StoreBlockRecords(bool completeGroup = false);
    // The last block's info and param rows written again after its result
    // was recomputed (previous: its result before), with the group result
    // when the group is complete: one transaction per database; then shown
    // on the run panel. The messages of what failed: then nothing was
    // written or shown, and the block and the group keep their results before.
    QStringList SaveLastBlockAgain(const TQDData& previous);
    // The group rule of the definition ("RESULT", its "lz" and "qd", KS).
    TGroupRuleSettings GroupRuleSettings() const;
    // The group rule over the blocks done, stored with its exclusion marks
    // in one transaction per database; false when no block is done or a
    // write raised (the blocks and the group then keep their results
    // before; WithCause then names the file and the cause). The caller
    // shows it (ShowGroupResult) once its writes went in.
    bool CalcAndSaveInfo();
    // After the operator's yes (asked unless askFirst is false): the last
    // block's rows removed; false when there is none, the answer is no or a
    // write raised.
    bool DeleteLastBlock(bool askFirst = true);
    // The failure's text followed by the cause of the last write that
    // failed (its file and why), which it then forgets.
    QString WithCause(const QString& failure);

private:
    TTestStorage Storage() const;

    TMethodTest& m_test;
    bool m_open = false;  // Open ran and Close did not yet
    QString m_lastFailure; // the message of the last save that raised
};

} // namespace TestMethod
