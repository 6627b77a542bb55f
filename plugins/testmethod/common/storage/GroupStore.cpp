#include "plugins/testmethod/common/storage/GroupStore.h"

#include "plugins/testmethod/common/MethodTest.h"

#include "plugins/testmethod/common/run/GroupRules.h"
#include "plugins/testmethod/common/definition/NumberText.h"
#include "plugins/testmethod/common/storage/TestDatabases.h"
#include "plugins/testmethod/common/TestText.h"

#include "package/db/DataSet.h"
#include "package/files/Format.h"
#include "package/files/SysFunction.h"
#include "package/files/XmlAttribute.h"
#include "package/registry/Sys.h"
#include "package/registry/SysException.h"

#include <QDateTime>

#include <algorithm>
#include <optional>

namespace TestMethod {

namespace {
QString Now()
{
    return QDateTime::currentDateTime().toString(Qt::ISODate);
}
} // namespace

TGroupStore::TGroupStore(TMethodTest& test)
    : m_test(test)
{
}

TTestStorage TGroupStore::Storage() const
{
    return TTestStorage(sys().DBIndex(), sys().DBData());
}

void TGroupStore::Open()
{
    TSys& s = sys();
    m_open = true;
    TTestDatabases(s.SysRoot()->AppPath(), m_test.FileName()).Open(s.DBIndex(), s.DBData(), s.DBRep());
}

void TGroupStore::Close()
{
    if (!m_open)
        return;
    m_open = false;
    TSys& s = sys();
    s.DBIndex()->DisConnect();
    s.DBData()->DisConnect();
    if (s.DBRep() != s.DBData())
        s.DBRep()->DisConnect();
}

QString TGroupStore::GroupPrimaryKey() const
{
    return m_test.RecordCode([](TParamAttrItem* item) { return item->GetValue(); });
}

bool TGroupStore::GroupExists(const QString& code) const
{
    return Storage().GroupExists(m_test.GetKey(), code);
}

TGroupRow TGroupStore::GroupRow() const
{
    TGroupRow row;
    row.Key = m_test.GetKey();
    row.Code = GroupPrimaryKey();
    row.Now = Now();
    TParamAttrItem* params = m_test.ParamGroup(QStringLiteral("PARAM"));
    for (int i = 0; params && i < params->Count(); ++i)
        row.Params.push_back({params->GetChild(i)->GetKey(), params->GetChild(i)->GetValue()});
    if (TParamAttrItem* shapes = m_test.ParamItem(QStringLiteral("SS"))) {
        TParamAttrItem* shape = shapes->GetChildByValue(shapes->GetValue());
        for (int i = 0; i < 3; ++i)
            row.Params.push_back({QStringLiteral("sp%1").arg(i),
                                  shape ? shape->GetAttrValue(QStringLiteral("spv%1").arg(i)) : QString()});
        row.Params.push_back({QStringLiteral("ss1"), double(m_test.Area())});
        row.Params.push_back({QStringLiteral("sd1"), TextToFloat(m_test.GetParamValue(QStringLiteral("SD")), 0)});
        row.Params.push_back({QStringLiteral("ks1"), TextToInt(m_test.GetParamValue(QStringLiteral("KS")), 0)});
        row.Params.push_back({QStringLiteral("xs1"), TextToFloat(m_test.GetParamValue(QStringLiteral("XS")), 0)});
    }
    for (const QString& key : m_test.InfoProgramKeys()) {
        TParamAttrItem* item = m_test.ParamItem(key);
        row.Program.push_back({key.toLower(), item ? item->GetValue() : QString()});
    }
    TParamAttrItem* group = m_test.ParamGroup(QStringLiteral("GROUP"));
    for (int i = 0; group && i < group->Count(); ++i)
        row.Group.push_back({group->GetChild(i)->GetKey(), group->GetChild(i)->GetValue()});
    const QString error = KeyColumnError();
    if (!error.isEmpty())
        throw EDatabaseError(error);
    return row;
}

QString TGroupStore::KeyColumnError() const
{
    const auto keys = [this](const char* groupKey) {
        QStringList found;
        TParamAttrItem* group = m_test.ParamGroup(QString::fromLatin1(groupKey));
        for (int i = 0; group && i < group->Count(); ++i)
            found << group->GetChild(i)->GetKey();
        return found;
    };
    return TTestStorage::KeyColumnError(keys("PARAM"), keys("GROUP"), m_test.InfoProgramKeys());
}

QString TGroupStore::WithCause(const QString& failure)
{
    // The file and the cause of the write that failed ("<file>: 磁盘已满 (...)").
    const QString cause = m_lastFailure;
    m_lastFailure.clear();
    return cause.isEmpty() ? failure : failure + QLatin1Char(' ') + cause;
}

bool TGroupStore::SaveInfo()
{
    try {
        const TGroupRow row = GroupRow();
        TTestStorage::SaveInfoRow(sys().DBIndex(), row, m_test.BlockCount());
        TTestStorage::SaveInfoRow(sys().DBData(), row, m_test.BlockCount());
        return true;
    } catch (const std::exception& e) {
        m_lastFailure = ExceptionMessage(e);
        return false;
    }
}

bool TGroupStore::SaveParam()
{
    try {
        const int b = m_test.BlockCount();
        Storage().SaveParamRow(GroupRow(), b, m_test.Block(b - 1).Text1, m_test.Block(b - 1).Text2);
        return true;
    } catch (const std::exception& e) {
        m_lastFailure = ExceptionMessage(e);
        return false;
    }
}

void TGroupStore::SaveMissingParam(int b)
{
    Storage().SaveParamRow(GroupRow(), b, QStringLiteral("--"), QStringLiteral("--"));
}

bool TGroupStore::SaveCurveData()
{
    try {
        const int last = m_test.Record().LastSample();
        const std::span<const TTestSample> samples(m_test.Record().Samples().data(), size_t(last + 1));
        Storage().SaveCurve(GroupRow(), m_test.BlockCount(), samples, last + 1 - CurveKeepCount());
        return true;
    } catch (const std::exception& e) {
        m_lastFailure = ExceptionMessage(e);
        return false;
    }
}

QStringList TGroupStore::SaveBlockRecords()
{
    return StoreBlockRecords().Failures;
}

TBlockSave TGroupStore::StoreBlockRecords(bool completeGroup)
{
    TBlockSave result;
    const TMethodTest::TGroupState before = m_test.GroupState();
    std::optional<TTestTransaction> transaction;
    try {
        // Both transactions commit only when every write of the block went in.
        transaction.emplace(sys().DBIndex(), sys().DBData());
        if (!SaveInfo())
            result.Failures << WithCause(Utf8("Info数据保存失败!"));
        if (!SaveParam())
            result.Failures << WithCause(Utf8("Param数据保存失败!"));
        if (!SaveCurveData())
            result.Failures << WithCause(Utf8("Data数据保存失败!"));
        // The block that completes its group commits with the group result:
        // a crash leaves the data database with both or neither. A result
        // that cannot be written leaves the block stored all the same (the
        // result's own rows are rolled back, and the next start computes it
        // again from the stored blocks).
        if (result.Failures.isEmpty() && completeGroup && m_test.BlockCount() == m_test.BlockTarget())
            result.GroupStored = CalcAndSaveInfo();
        if (result.Failures.isEmpty())
            transaction->Commit();
    } catch (const std::exception& e) {
        // A failed commit of the index database after the data database's
        // leaves the block stored; the index row is written again with the
        // next block, or when the test is opened next. The index's error
        // names its file and the cause.
        result.Failures << (transaction && transaction->DataCommitted()
                                ? Utf8("Info数据保存失败!") + QLatin1Char(' ') + ExceptionMessage(e)
                                : ExceptionMessage(e));
    }
    result.Stored = transaction && transaction->DataCommitted();
    if (!result.Stored && result.GroupStored) {
        m_test.RestoreGroupState(before);
        result.GroupStored = false;
    }
    return result;
}

QStringList TGroupStore::SaveLastBlockAgain(const TQDData& previous)
{
    QStringList failures;
    if (m_test.BlockCount() <= 0)
        return failures;
    const int last = m_test.BlockCount() - 1;
    const bool complete = m_test.BlockTarget() == m_test.BlockCount();
    TMethodTest::TGroupState before = m_test.GroupState();
    before.Blocks[size_t(last)] = previous;
    try {
        TTestTransaction transaction(sys().DBIndex(), sys().DBData());
        if (!SaveInfo())
            failures << WithCause(Utf8("Info数据保存失败!"));
        if (!SaveParam())
            failures << WithCause(Utf8("Param数据保存失败!"));
        if (complete && !CalcAndSaveInfo())
            failures << WithCause(Utf8("CalcAndSaveInfo数据保存失败!"));
        if (failures.isEmpty())
            transaction.Commit();
    } catch (const std::exception& e) {
        failures << QString::fromUtf8(e.what());
    }
    if (!failures.isEmpty()) {
        // Nothing went in: memory keeps what the databases hold, and so does the panel.
        m_test.RestoreGroupState(before);
        return failures;
    }
    if (complete)
        m_test.ShowGroupResult(m_test.BlockCount(), m_test.BlockCount());
    else if (ITestRunPanel* panel = m_test.RunPanel())
        panel->SetBlockResult(last, m_test.Block(last).Text1, m_test.Block(last).Text2);
    return failures;
}

int TGroupStore::CurveKeepCount() const
{
    TParamAttrItem* chart = m_test.ParamGroup(QStringLiteral("RESULTCHART"));
    if (!chart || chart->GetValue() != QLatin1String("RC01"))
        return 0;
    TParamAttrItem* drop = chart->GetChildByKey(QStringLiteral("RC01"));
    if (!drop)
        return 0;
    return TestMethod::CurveKeepCount(m_test.Record().Samples(), m_test.Record().PeakIndex(), m_test.Record().LastSample(),
                                      m_test.Record().PeakLoad(), TextToFloat(drop->GetValue(), 0));
}

TGroupRuleSettings TGroupStore::GroupRuleSettings() const
{
    TGroupRuleSettings settings;
    const QString ks = m_test.GetParamValue(QStringLiteral("KS"));
    settings.KS = TextToInt(ks, int(TextToFloat(ks, 0)));
    if (TParamAttrItem* result = m_test.ParamGroup(QStringLiteral("RESULT"))) {
        settings.Rule = result->GetValue();
        settings.Lz = result->GetAttrValue(QStringLiteral("lz"));
        settings.Qd = result->GetAttrValue(QStringLiteral("qd"));
    }
    return settings;
}

bool TGroupStore::CalcAndSaveInfo()
{
    const int n = m_test.BlockCount();
    if (n <= 0)
        return false;
    const TGroupRuleSettings settings = GroupRuleSettings();
    const TMethodTest::TGroupState before = m_test.GroupState();
    const TGroupResult result = m_test.GroupResult(settings, std::span<TQDData>(&m_test.BlockData(0), size_t(n)));
    m_test.m_groupText1 = result.Text1;
    m_test.m_groupText2 = result.Text2;
    try {
        const TGroupRow row = GroupRow();
        TTestTransaction transaction(sys().DBIndex(), sys().DBData());
        TTestStorage::SaveGroupRow(sys().DBIndex(), row, n, result.Text1, result.Text2);
        TTestStorage::SaveGroupRow(sys().DBData(), row, n, result.Text1, result.Text2);
        // Every block's texts are written again, so an earlier mark of this group goes.
        for (int i = 0; i < n; ++i)
            Storage().MarkParamRow(row, i + 1, m_test.Block(i).Text1, MarkedText2(m_test.Block(i)));
        transaction.Commit();
        return true;
    } catch (const std::exception& e) {
        // The marks and the group texts stay as the databases have them.
        m_lastFailure = ExceptionMessage(e);
        m_test.RestoreGroupState(before);
        return false;
    }
}

void TGroupStore::RepairStoredGroups()
{
    // The data database commits before the index database, and a group's
    // last block commits with its result; a crash between two writes can
    // still leave a complete group without its result (its result's write
    // failed), and an index row missing or behind its data row. The groups
    // without a result are few (those still open and those a crash left);
    // the index is compared row by row only when the mirror stamps say it
    // may differ, so the opening does not grow with the groups stored.
    const TTestStorage storage = Storage();
    const QString key = m_test.GetKey();
    TTestStorage::PrepareMirrorStamp(storage.Data());
    TTestStorage::PrepareMirrorStamp(storage.Index());
    TTestTransaction transaction(storage.Index(), storage.Data());
    QStringList repaired;
    for (const TUnfinishedGroup& group : storage.GroupsWithoutResult(key)) {
        std::vector<TQDData> blocks = storage.StoredBlocks(key, group.Code, group.Done);
        if (blocks.empty())
            continue;
        TGroupRuleSettings settings = GroupRuleSettings();
        settings.KS = group.Done;
        const TGroupResult result = m_test.GroupResult(settings, std::span<TQDData>(blocks.data(), blocks.size()));
        TGroupRow row;
        row.Key = key;
        row.Code = group.Code;
        TTestStorage::SaveGroupRow(storage.Data(), row, group.Done, result.Text1, result.Text2);
        for (size_t i = 0; i < blocks.size(); ++i)
            storage.MarkParamRow(row, int(i) + 1, blocks[i].Text1, MarkedText2(blocks[i]));
        repaired << group.Code;
    }
    if (transaction.MirrorAgreed()) {
        // Nothing to mend writes nothing: an opening is no write to the files.
        if (repaired.isEmpty())
            return;
        storage.MirrorGroups(key, repaired);
    } else {
        storage.MirrorIndex(key);
        transaction.MarkMirrored();
    }
    transaction.Commit();
}

bool TGroupStore::DeleteLastBlock(bool askFirst)
{
    if (m_test.BlockCount() <= 0)
        return false;
    std::optional<TTestTransaction> transaction;
    try {
        if (askFirst && !sys().Dialogs()->Ask(Utf8("提示"), Format(Utf8("确定删除第%d块试验数据?"), {m_test.BlockCount()})))
            return false;
        // The block of the group shown, whatever key values the next group has taken.
        const QString code = m_test.GroupCode();
        transaction.emplace(sys().DBIndex(), sys().DBData());
        Storage().DeleteBlock(m_test.GetKey(), code, m_test.BlockCount());
        transaction->Commit();
    } catch (const std::exception&) {
        // Gone from the data database, the block is gone: its index row is
        // written again with the group's next block.
        if (!transaction || !transaction->DataCommitted())
            return false;
    }
    // The group goes on with the values its blocks were stored with.
    m_test.RestoreGroupKeys();
    m_test.SetBlockCount(m_test.BlockCount() - 1);
    m_test.TestStateChanged(nullptr);
    return true;
}

} // namespace TestMethod
