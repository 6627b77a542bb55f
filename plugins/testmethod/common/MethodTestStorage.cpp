// The per-test storage of TMethodTest: the record code, the rows of a
// block and of a group, the group result and the deletion of the last block.

#include "plugins/testmethod/common/MethodTest.h"

#include "plugins/testmethod/common/run/GroupRules.h"
#include "plugins/testmethod/common/definition/NumberText.h"
#include "plugins/testmethod/common/storage/TestStorage.h"
#include "plugins/testmethod/common/TestText.h"

#include "package/db/DataSet.h"
#include "package/files/Format.h"
#include "package/files/SysFunction.h"
#include "package/files/XmlAttribute.h"
#include "package/registry/Sys.h"

#include <QDateTime>

#include <algorithm>
#include <optional>

namespace TestMethod {

namespace {
TTestStorage Storage()
{
    return TTestStorage(sys().DBIndex(), sys().DBData());
}

QString Now()
{
    return QDateTime::currentDateTime().toString(Qt::ISODate);
}

// A block's second text as the group result stores and shows it: "*" before it when excluded.
QString MarkedText2(const TQDData& block)
{
    return block.Excluded ? QLatin1Char('*') + block.Text2 : block.Text2;
}
} // namespace

QString TMethodTest::GroupPrimaryKey() const
{
    QString code;
    TParamAttrItem* params = ParamGroup(QStringLiteral("PARAM"));
    for (int i = 0; params && i < params->Count(); ++i) {
        TParamAttrItem* item = params->GetChild(i);
        if (!XmlBoolean(item->GetAttrValue(QStringLiteral("pk"))))
            continue;
        if (!code.isEmpty())
            code += QLatin1Char('@');
        code += ParamItemValue(item);
    }
    return code;
}

bool TMethodTest::GroupExists(const QString& code)
{
    return Storage().GroupExists(GetKey(), code);
}

TGroupRow TMethodTest::GroupRow() const
{
    TGroupRow row;
    row.Key = GetKey();
    row.Code = GroupPrimaryKey();
    row.Now = Now();
    TParamAttrItem* params = ParamGroup(QStringLiteral("PARAM"));
    for (int i = 0; params && i < params->Count(); ++i)
        row.Params.push_back({params->GetChild(i)->GetKey(), params->GetChild(i)->GetValue()});
    if (TParamAttrItem* shapes = ParamItem(QStringLiteral("SS"))) {
        TParamAttrItem* shape = shapes->GetChildByValue(shapes->GetValue());
        for (int i = 0; i < 3; ++i)
            row.Params.push_back({QStringLiteral("sp%1").arg(i),
                                  shape ? shape->GetAttrValue(QStringLiteral("spv%1").arg(i)) : QString()});
        row.Params.push_back({QStringLiteral("ss1"), double(Area())});
        row.Params.push_back({QStringLiteral("sd1"), TextToFloat(GetParamValue(QStringLiteral("SD")), 0)});
        row.Params.push_back({QStringLiteral("ks1"), TextToInt(GetParamValue(QStringLiteral("KS")), 0)});
        row.Params.push_back({QStringLiteral("xs1"), TextToFloat(GetParamValue(QStringLiteral("XS")), 0)});
    }
    for (const QString& key : InfoProgramKeys()) {
        TParamAttrItem* item = ParamItem(key);
        row.Program.push_back({key.toLower(), item ? item->GetValue() : QString()});
    }
    TParamAttrItem* group = ParamGroup(QStringLiteral("GROUP"));
    for (int i = 0; group && i < group->Count(); ++i)
        row.Group.push_back({group->GetChild(i)->GetKey(), group->GetChild(i)->GetValue()});
    const QString error = KeyColumnError();
    if (!error.isEmpty())
        throw EDatabaseError(error);
    return row;
}

QStringList TMethodTest::InfoProgramKeys() const
{
    return {QStringLiteral("P04"), QStringLiteral("P05"), QStringLiteral("P06"), QStringLiteral("P07")};
}

TGroupResult TMethodTest::GroupResult(const TGroupRuleSettings& settings, std::span<TQDData> blocks)
{
    return ApplyGroupRule(settings, blocks);
}

QString TMethodTest::KeyColumnError() const
{
    const auto keys = [this](const char* groupKey) {
        QStringList found;
        TParamAttrItem* group = ParamGroup(QString::fromLatin1(groupKey));
        for (int i = 0; group && i < group->Count(); ++i)
            found << group->GetChild(i)->GetKey();
        return found;
    };
    return TTestStorage::KeyColumnError(keys("PARAM"), keys("GROUP"), InfoProgramKeys());
}

bool TMethodTest::SaveInfo()
{
    try {
        const TGroupRow row = GroupRow();
        TTestStorage::SaveInfoRow(sys().DBIndex(), row, m_blockCount);
        TTestStorage::SaveInfoRow(sys().DBData(), row, m_blockCount);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TMethodTest::SaveParam()
{
    try {
        const int b = m_blockCount;
        Storage().SaveParamRow(GroupRow(), b, Block(b - 1).Text1, Block(b - 1).Text2);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TMethodTest::SaveMissingParam(int b)
{
    Storage().SaveParamRow(GroupRow(), b, QStringLiteral("--"), QStringLiteral("--"));
}

bool TMethodTest::SaveCurveData()
{
    try {
        const int last = m_record.LastSample();
        const std::span<const TTestSample> samples(m_record.Samples().data(), size_t(last + 1));
        Storage().SaveCurve(GroupRow(), m_blockCount, samples, last + 1 - CurveKeepCount());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

QStringList TMethodTest::SaveBlockRecords()
{
    return StoreBlockRecords().Failures;
}

TBlockSave TMethodTest::StoreBlockRecords(bool completeGroup)
{
    TBlockSave result;
    const TGroupState before = GroupState();
    std::optional<TTestTransaction> transaction;
    try {
        // Both transactions commit only when every write of the block went in.
        transaction.emplace(sys().DBIndex(), sys().DBData());
        if (!SaveInfo())
            result.Failures << Utf8("Info数据保存失败!");
        if (!SaveParam())
            result.Failures << Utf8("Param数据保存失败!");
        if (!SaveCurveData())
            result.Failures << Utf8("Data数据保存失败!");
        // The block that completes its group commits with the group result:
        // a crash leaves the data database with both or neither. A result
        // that cannot be written leaves the block stored all the same (the
        // result's own rows are rolled back, and the next start computes it
        // again from the stored blocks).
        if (result.Failures.isEmpty() && completeGroup && m_blockCount == BlockTarget())
            result.GroupStored = CalcAndSaveInfo();
        if (result.Failures.isEmpty())
            transaction->Commit();
    } catch (const std::exception& e) {
        // A failed commit of the index database after the data database's
        // leaves the block stored; the index row is written again with the
        // next block, or when the test is opened next.
        result.Failures << (transaction && transaction->DataCommitted() ? Utf8("Info数据保存失败!")
                                                                        : QString::fromUtf8(e.what()));
    }
    result.Stored = transaction && transaction->DataCommitted();
    if (!result.Stored && result.GroupStored) {
        RestoreGroupState(before);
        result.GroupStored = false;
    }
    return result;
}

QStringList TMethodTest::SaveLastBlockAgain(const TQDData& previous)
{
    QStringList failures;
    if (m_blockCount <= 0)
        return failures;
    const int last = m_blockCount - 1;
    const bool complete = BlockTarget() == m_blockCount;
    TGroupState before = GroupState();
    before.Blocks[size_t(last)] = previous;
    try {
        TTestTransaction transaction(sys().DBIndex(), sys().DBData());
        if (!SaveInfo())
            failures << Utf8("Info数据保存失败!");
        if (!SaveParam())
            failures << Utf8("Param数据保存失败!");
        if (complete && !CalcAndSaveInfo())
            failures << Utf8("CalcAndSaveInfo数据保存失败!");
        if (failures.isEmpty())
            transaction.Commit();
    } catch (const std::exception& e) {
        failures << QString::fromUtf8(e.what());
    }
    if (!failures.isEmpty()) {
        // Nothing went in: memory keeps what the databases hold, and so does the panel.
        RestoreGroupState(before);
        return failures;
    }
    if (complete)
        ShowGroupResult(m_blockCount, m_blockCount);
    else if (m_runPanel)
        m_runPanel->SetBlockResult(last, Block(last).Text1, Block(last).Text2);
    return failures;
}

TMethodTest::TGroupState TMethodTest::GroupState() const
{
    return {std::vector<TQDData>(m_blocks.begin(), m_blocks.begin() + std::max(m_blockCount, 0)), m_groupText1,
            m_groupText2};
}

void TMethodTest::RestoreGroupState(const TGroupState& state)
{
    std::copy(state.Blocks.begin(), state.Blocks.end(), m_blocks.begin());
    m_groupText1 = state.Text1;
    m_groupText2 = state.Text2;
}

void TMethodTest::ShowGroupResult(int from, int to)
{
    if (!m_runPanel)
        return;
    // Every block's texts are shown again, not only the excluded ones: a
    // block left out by an earlier result of this group (before its last
    // block was recomputed or deleted and run again) loses its mark.
    for (int i = 0; i < m_blockCount; ++i)
        m_runPanel->SetBlockResult(i, m_blocks[size_t(i)].Text1, MarkedText2(m_blocks[size_t(i)]));
    m_runPanel->SetResultRow(from, to, m_groupText1, m_groupText2);
}

int TMethodTest::CurveKeepCount() const
{
    TParamAttrItem* chart = ParamGroup(QStringLiteral("RESULTCHART"));
    if (!chart || chart->GetValue() != QLatin1String("RC01"))
        return 0;
    TParamAttrItem* drop = chart->GetChildByKey(QStringLiteral("RC01"));
    if (!drop)
        return 0;
    return TestMethod::CurveKeepCount(m_record.Samples(), m_record.PeakIndex(), m_record.LastSample(),
                                      m_record.PeakLoad(), TextToFloat(drop->GetValue(), 0));
}

TGroupRuleSettings TMethodTest::GroupRuleSettings() const
{
    TGroupRuleSettings settings;
    const QString ks = GetParamValue(QStringLiteral("KS"));
    settings.KS = TextToInt(ks, int(TextToFloat(ks, 0)));
    if (TParamAttrItem* result = ParamGroup(QStringLiteral("RESULT"))) {
        settings.Rule = result->GetValue();
        settings.Lz = result->GetAttrValue(QStringLiteral("lz"));
        settings.Qd = result->GetAttrValue(QStringLiteral("qd"));
    }
    return settings;
}

bool TMethodTest::CalcAndSaveInfo()
{
    const int n = m_blockCount;
    if (n <= 0)
        return false;
    const TGroupRuleSettings settings = GroupRuleSettings();
    const TGroupState before = GroupState();
    const TGroupResult result = GroupResult(settings, std::span<TQDData>(m_blocks.data(), size_t(n)));
    m_groupText1 = result.Text1;
    m_groupText2 = result.Text2;
    try {
        const TGroupRow row = GroupRow();
        TTestTransaction transaction(sys().DBIndex(), sys().DBData());
        TTestStorage::SaveGroupRow(sys().DBIndex(), row, n, m_groupText1, m_groupText2);
        TTestStorage::SaveGroupRow(sys().DBData(), row, n, m_groupText1, m_groupText2);
        // Every block's texts are written again, so an earlier mark of this group goes.
        for (int i = 0; i < n; ++i)
            Storage().MarkParamRow(row, i + 1, m_blocks[size_t(i)].Text1, MarkedText2(m_blocks[size_t(i)]));
        transaction.Commit();
        return true;
    } catch (const std::exception&) {
        // The marks and the group texts stay as the databases have them.
        RestoreGroupState(before);
        return false;
    }
}

void TMethodTest::RepairStoredGroups()
{
    // The data database commits before the index database, and a group's
    // last block commits with its result; a crash between two writes can
    // still leave a complete group without its result (its result's write
    // failed), and an index row missing or behind its data row.
    const TTestStorage storage = Storage();
    const QString key = GetKey();
    TTestTransaction transaction(storage.Index(), storage.Data());
    for (const TUnfinishedGroup& group : storage.GroupsWithoutResult(key)) {
        std::vector<TQDData> blocks = storage.StoredBlocks(key, group.Code, group.Done);
        if (blocks.empty())
            continue;
        TGroupRuleSettings settings = GroupRuleSettings();
        settings.KS = group.Done;
        const TGroupResult result = GroupResult(settings, std::span<TQDData>(blocks.data(), blocks.size()));
        TGroupRow row;
        row.Key = key;
        row.Code = group.Code;
        TTestStorage::SaveGroupRow(storage.Data(), row, group.Done, result.Text1, result.Text2);
        for (size_t i = 0; i < blocks.size(); ++i)
            storage.MarkParamRow(row, int(i) + 1, blocks[i].Text1, MarkedText2(blocks[i]));
    }
    storage.MirrorIndex(key);
    transaction.Commit();
}

bool TMethodTest::DeleteLastBlock(bool askFirst)
{
    if (m_blockCount <= 0)
        return false;
    std::optional<TTestTransaction> transaction;
    try {
        if (askFirst && !sys().Dialogs()->Ask(Utf8("提示"), Format(Utf8("确定删除第%d块试验数据?"), {m_blockCount})))
            return false;
        const QString code = GroupPrimaryKey();
        transaction.emplace(sys().DBIndex(), sys().DBData());
        Storage().DeleteBlock(GetKey(), code, m_blockCount);
        transaction->Commit();
    } catch (const std::exception&) {
        // Gone from the data database, the block is gone: its index row is
        // written again with the group's next block.
        if (!transaction || !transaction->DataCommitted())
            return false;
    }
    --m_blockCount;
    TestStateChanged(nullptr);
    return true;
}

} // namespace TestMethod
