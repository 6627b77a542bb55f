// The reconciliation's grids: the program side from the definition, the
// comparison, the operator's choices and saving the chosen side.
#include "plugins/device/model/ParamCheck.h"

#include "package/files/SysFunction.h"
#include "plugins/device/model/SampleParam.h"
#include "plugins/device/model/VekConvert.h"
#include "plugins/device/model/VekDevice.h"
#include "package/registry/Sys.h"

#include <optional>

namespace {

// Index g of a channel's Grids holds the group named here, so the walks report CTRL, MASTER, CALI
// and PID in this order.
const char* const kGroupKeys[TVekParamCheck::kGroups] = {"CTRL", "MASTER", "CALI", "PID"};
constexpr int kCaliGrid = 2;

// A cell as a number: empty counts as 0; a text that is no number gives none.
std::optional<double> CellNumber(const QString& text)
{
    // Trimming lets " 12 " equal "12"; an empty cell counts as 0, so a point missing on one side
    // matches an explicit 0 on the other.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0.0;
    // A parse error is caught and gives no number, so a cell such as "abc" does not end the
    // comparison.
    try {
        return Vek::StrToFloat(trimmed);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool SameNumber(const QString& a, const QString& b)
{
    const std::optional<double> x = CellNumber(a);
    const std::optional<double> y = CellNumber(b);
    // Two cells that are not numbers never match, even with the same text: "1.0" and "1" match as
    // 1, "x" and "x" do not.
    return x && y && *x == *y;
}

bool SameText(const QString& a, const QString& b)
{
    // Text comparison for one row only: empty reads "0" and case is ignored, so "abc" matches
    // "ABC".
    const QString x = a.trimmed().isEmpty() ? QStringLiteral("0") : a.trimmed();
    const QString y = b.trimmed().isEmpty() ? QStringLiteral("0") : b.trimmed();
    return x.compare(y, Qt::CaseInsensitive) == 0;
}

// A CALI cell as a whole number for the end-of-table rule: empty or not whole reads 0.
qint64 WholeOrZero(const QString& text)
{
    // A fraction is not whole, so "12.5" reads 0 here and, with a code of 0, can end the table.
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

QString UnitSignOf(TSampleParam& param)
{
    try {
        // A channel whose unit cannot be read still gets its grids.
        return param.GetUnit().sign;
    } catch (const std::exception&) {
        return {};  // shown without a sign; reading the controller reports the unit
    }
}

// The rows of a plain group: every child; MASTER only up to "MASTER01".
std::vector<TCheckRow> GroupRows(const TParamAttrItem* group, const QString& unitSign)
{
    std::vector<TCheckRow> rows;
    // A null group gives no rows, so a channel missing CTRL, MASTER or PID shows an empty grid.
    for (int i = 0; group && i < group->Count(); ++i) {
        const TParamAttrItem* item = group->GetChild(i);
        const QString key = item->StoredKey();
        // Keys compare as strings, so "MASTER02" and later sort above "MASTER01" and are left out,
        // matching the two values PrepareMASTER sends.
        if (group->StoredKey() == QLatin1String("MASTER") && key > QLatin1String("MASTER01"))
            continue;
        TCheckRow row;
        row.Key = key;
        // The display's "[UNIT]" is replaced by the unit sign, or removed when the unit could not
        // be read.
        row.Name = QString(item->GetDisplay()).replace(QStringLiteral("[UNIT]"), unitSign);
        row.Program = item->GetValue();
        rows.push_back(row);
    }
    return rows;
}

void FillCaliProgram(TCheckGrid& grid, const TSampleParam& param)
{
    // Rows past the kept points get empty cells, so every CALI row is refilled and points removed
    // since the last fill are cleared.
    const auto points = CaliRowsOf(param);
    for (int i = 0; i < TVekParamCheck::kCaliRows; ++i) {
        TCheckRow& row = grid.Rows[size_t(i)];
        row.Program = i < int(points.size()) ? points[size_t(i)].first : QString();
        row.ProgramCode = i < int(points.size()) ? points[size_t(i)].second : QString();
    }
}

}  // namespace

// Walks CaliKey(0) onward: a missing item is skipped, but the first item with an empty value ends
// the list, so points after it are not returned; each pair is the value and its "code" attribute.
std::vector<std::pair<QString, QString>> CaliRowsOf(const TSampleParam& param)
{
    std::vector<std::pair<QString, QString>> points;
    const TParamAttrItem* cali = param.GetChildByKey(QStringLiteral("CALI"));
    for (int i = 0; cali && i < TVekParamCheck::kCaliRows; ++i) {
        const TParamAttrItem* item = cali->GetChildByKey(CaliKey(i));
        if (!item)
            continue;
        if (item->GetValue().trimmed().isEmpty())
            break;
        points.emplace_back(item->GetValue(), item->GetAttrValue(QStringLiteral("code")));
    }
    return points;
}

// The channel's starting difference count, summed over its four grids; CompareAll subtracts one
// per matching cell from it.
int TCheckChannel::StartCount() const
{
    int count = 0;
    for (const TCheckGrid& grid : Grids)
        count += grid.Compared();
    return count;
}

TVekParamCheck::TVekParamCheck(TVekDevice& device)
    : m_device(device)
{
    ReadChannelGroups();
}

void TVekParamCheck::ReadChannelGroups()
{
    TSampleList& samples = m_device.Samples();
    for (int c = 0; c < samples.Count(); ++c) {
        TCheckChannel channel;
        // The channel's parameters stay referenced here; RefreshProgramColumns and
        // SaveChannelParams use them again.
        channel.Param = samples.Channel(c);
        channel.Caption = channel.Param->GetDisplay();
        channel.UnitSign = UnitSignOf(*channel.Param);
        channel.ZeroCode = CaliZeroCode(*channel.Param);
        for (int g = 0; g < kGroups; ++g) {
            TCheckGrid& grid = channel.Grids[size_t(g)];
            grid.GroupKey = QString::fromLatin1(kGroupKeys[g]);
            const TParamAttrItem* group = channel.Param->GetChildByKey(grid.GroupKey);
            grid.Caption = group ? group->GetDisplay() : grid.GroupKey;
            if (grid.IsCali()) {
                // The CALI grid always has kCaliRows rows, named "第1点" onward, whatever the
                // definition holds; other grids take their rows from the group's children.
                grid.Rows.resize(kCaliRows);
                for (int i = 0; i < kCaliRows; ++i) {
                    grid.Rows[size_t(i)].Key = CaliKey(i);
                    grid.Rows[size_t(i)].Name = QStringLiteral("第%1点").arg(i + 1);
                }
                FillCaliProgram(grid, *channel.Param);
            } else {
                grid.Rows = GroupRows(group, channel.UnitSign);
            }
        }
        // Each channel starts from its own rows: the two channels' groups may differ in size.
        channel.DiffCount = channel.StartCount();
        m_channels.push_back(std::move(channel));
    }
}

void TVekParamCheck::RefreshProgramColumns()
{
    for (TCheckChannel& channel : m_channels) {
        // Only rows already built are refilled, none added or removed, so a key no longer in its
        // group shows an empty program cell.
        channel.ZeroCode = CaliZeroCode(*channel.Param);
        for (TCheckGrid& grid : channel.Grids) {
            if (grid.IsCali()) {
                FillCaliProgram(grid, *channel.Param);
                continue;
            }
            const TParamAttrItem* group = channel.Param->GetChildByKey(grid.GroupKey);
            for (TCheckRow& row : grid.Rows) {
                const TParamAttrItem* item = group ? group->GetChildByKey(row.Key) : nullptr;
                row.Program = item ? item->GetValue() : QString();
            }
        }
    }
}

void TVekParamCheck::CompareAll()
{
    for (TCheckChannel& channel : m_channels) {
        // Starts from every compared cell and subtracts each match: 10 compared cells with 7
        // matches leave 3. A CALI row counts its value and its code separately.
        int count = channel.StartCount();
        for (const TCheckGrid& grid : channel.Grids)
            for (const TCheckRow& row : grid.Rows) {
                count -= SameNumber(row.Program, row.Device) ? 1 : 0;
                if (grid.IsCali())
                    count -= SameNumber(row.ProgramCode, row.DeviceCode) ? 1 : 0;
            }
        channel.DiffCount = count;
    }
}

int TVekParamCheck::DiffCount() const
{
    int count = 0;
    for (const TCheckChannel& channel : m_channels)
        count += channel.DiffCount;
    return count;
}

void TVekParamCheck::ShowMessage(const QString& text) const
{
    try {
        // When the dialog itself fails, the message is still logged.
        sys().Dialogs()->ShowMessage(text);
    } catch (const std::exception& e) {
        qWarning("%s (%s)", qUtf8Printable(text), qUtf8Printable(ExceptionMessage(e)));
    }
}

bool TVekParamCheck::ReadAndCompare()
{
    try {
        // The program side is reloaded from the definition here; ReadDevice keeps the operator's
        // program column and refreshes only the device side. If a read throws, CompareAll does not
        // run and the counts stay as they were.
        RefreshProgramColumns();
        ReadControllerValues();
        CompareAll();
        return true;
    } catch (const std::exception& e) {
        ShowMessage(QStringLiteral("读取参数失败:") + ExceptionMessage(e));
        return false;
    }
}

bool TVekParamCheck::ReadDevice()
{
    try {
        ReadControllerValues();
        CompareAll();
        return true;
    } catch (const std::exception& e) {
        ShowMessage(QStringLiteral("读取参数失败:") + ExceptionMessage(e));
        return false;
    }
}

void TVekParamCheck::UseProgram()
{
    for (TCheckChannel& channel : m_channels)
        for (TCheckGrid& grid : channel.Grids)
            for (TCheckRow& row : grid.Rows) {
                // Every cell, codes included, is copied to the device side; nothing is sent or
                // saved until Confirm.
                row.Device = row.Program;
                row.DeviceCode = row.ProgramCode;
            }
}

void TVekParamCheck::UseDevice()
{
    for (TCheckChannel& channel : m_channels)
        for (TCheckGrid& grid : channel.Grids)
            for (TCheckRow& row : grid.Rows) {
                // Every cell, codes included, is copied to the program side; the definition
                // changes only when Confirm saves.
                row.Program = row.Device;
                row.ProgramCode = row.DeviceCode;
            }
}

bool TVekParamCheck::RowDiffers(const TCheckGrid& grid, int row, bool code)
{
    const TCheckRow& r = grid.Rows.at(size_t(row));
    if (code)
        return !SameNumber(r.ProgramCode, r.DeviceCode);
    // The last row of the CTRL grid is compared as text, the others as numbers.
    if (grid.GroupKey == QLatin1String("CTRL") && row == int(grid.Rows.size()) - 1)
        return !SameText(r.Program, r.Device);
    return !SameNumber(r.Program, r.Device);
}

// Channel by channel: CTRL, MASTER, the CALI values, the CALI codes, PID.
bool TVekParamCheck::FindMismatch(TCheckMismatch& at) const
{
    for (int c = 0; c < ChannelCount(); ++c) {
        const TCheckChannel& channel = m_channels[size_t(c)];
        for (int g = 0; g < kGroups; ++g) {
            const TCheckGrid& grid = channel.Grids[size_t(g)];
            // A CALI grid is walked twice, values first and codes second, so a value mismatch in
            // any row is reported before a code mismatch.
            for (int pass = 0; pass < (grid.IsCali() ? 2 : 1); ++pass)
                for (int r = 0; r < int(grid.Rows.size()); ++r) {
                    if (RowDiffers(grid, r, pass == 1)) {
                        // The first differing cell wins, so one mismatch is shown at a time.
                        at = {c, g, r};
                        return true;
                    }
                }
        }
    }
    return false;
}

void TVekParamCheck::ShowMismatch(const TCheckMismatch& at) const
{
    const TCheckGrid& grid = m_channels.at(size_t(at.Channel)).Grids.at(size_t(at.Grid));
    try {
        // The row is shown counted from 1: index 0 reads "第1行".
        sys().Dialogs()->ShowInfo(Format(QStringLiteral("[%s]中第%d行不一致!"), {grid.Caption, at.Row + 1}));
    } catch (const std::exception& e) {
        qWarning("%s", qUtf8Printable(ExceptionMessage(e)));
    }
}

bool TVekParamCheck::WriteAndSave()
{
    try {
        // The writes are prepared before anything is saved, so an exception here leaves both the
        // definition file and the controller unchanged.
        const std::vector<TWrite> writes = PrepareWrites();
        // The definition is saved before the controller is written; when a write then fails, the
        // file already holds the program side.
        SaveChannelParams();
        WriteControllerValues(writes);
        CompareAll();
        return true;
    } catch (const std::exception& e) {
        ShowMessage(QStringLiteral("下发参数失败:") + ExceptionMessage(e));
        return false;
    }
}

bool TVekParamCheck::Confirm()
{
    TCheckMismatch at;
    // Nothing is written while any cell differs; the operator first makes the sides equal with
    // UseProgram, UseDevice or edits.
    if (FindMismatch(at)) {
        ShowMismatch(at);
        return false;
    }
    return WriteAndSave();
}

void TVekParamCheck::ShowNotes()
{
    const QStringList lines = {
        QStringLiteral("1.重新装软件,点击\"数据以设备为准\";"),
        QStringLiteral("2.更换控制箱,点击\"数据以软件为准\";"),
        QStringLiteral("3.最后需点击\"确定\",数据才会更正;"),
        QStringLiteral("4.如有不清楚,请点菜单\"售后服务\"联系我们"),
    };
    try {
        // The answer to the notes is not used.
        sys().Dialogs()->Confirm(QStringLiteral("注意事项"), lines.join(QStringLiteral("\n")));
    } catch (const std::exception& e) {
        qWarning("%s", qUtf8Printable(ExceptionMessage(e)));
    }
}

// The program side into the definition: CTRL, MASTER and PID item by item,
// CALI rebuilt from its rows up to the first row (after the first) whose
// value and code are both 0; each group is written into the file.
void TVekParamCheck::SaveChannelParams()
{
    for (TCheckChannel& channel : m_channels) {
        TSampleParam& param = *channel.Param;
        for (const TCheckGrid& grid : channel.Grids) {
            TParamAttrItem* group = param.GetChildByKey(grid.GroupKey);
            // A missing group raises "找不到参数:" with its key; groups and channels handled before it
            // have already been saved.
            if (!group)
                throw Exception(QStringLiteral("找不到参数:") + grid.GroupKey);
            if (!grid.IsCali()) {
                for (const TCheckRow& row : grid.Rows) {
                    TParamAttrItem* item = group->GetChildByKey(row.Key);
                    if (!item)
                        throw Exception(QStringLiteral("找不到参数:") + row.Key);
                    item->SetValue(row.Program);
                }
                param.SaveGroup(grid.GroupKey);
                continue;
            }
            int taken = 0;
            // Rows are taken up to the first later row whose value and code both read 0: with rows
            // 0 to 2 filled and row 3 empty, taken is 3. The first row is always kept, even when
            // zero.
            while (taken < kCaliRows) {
                const TCheckRow& row = grid.Rows[size_t(taken)];
                if (taken > 0 && WholeOrZero(row.Program) == 0 && WholeOrZero(row.ProgramCode) == 0)
                    break;
                TParamAttrItem* item = group->GetChildByKey(row.Key);
                // A point beyond the definition's items is appended, and its "code" attribute
                // added when missing.
                if (!item)
                    item = group->Append(row.Key);
                item->SetValue(row.Program);
                TParam* code = item->AttrList().GetParam(QStringLiteral("code"));
                (code ? code : item->AttrAppend(QStringLiteral("code")))->SetValue(row.ProgramCode);
                ++taken;
            }
            // Points past the table go, in memory and, through the rewrite of the children, in the file.
            for (int i = group->Count() - 1; i >= 0; --i) {
                const QString key = group->GetChild(i)->StoredKey();
                bool kept = false;
                for (int r = 0; r < taken && !kept; ++r)
                    kept = key.compare(CaliKey(r), Qt::CaseInsensitive) == 0;
                if (!kept)
                    group->Delete(i);
            }
            // The children are rewritten and the calibration refreshed before SaveGroup, so the
            // file holds only the kept points.
            group->ReCreateChilds(QStringLiteral("ITEM"));
            param.RefreshCali();
            param.SaveGroup(grid.GroupKey);
        }
    }
}
