/*
 * Keeps a local copy of testnum, the chosen row and the order number of each block handed over,
 * and applies them to a TMethodTest. Fetch runs Getsynum and then Read. Read replaces the rows and
 * calls Choose, which closes a complete group, selects the row and writes its values through
 * ApplyTo. HandOverBlock builds a row with HandOverRow, writes it, records its order number in
 * m_sent and then runs Deliver. Each entry that changes the sample calls CheckGroupFree first.
 */
#include "plugins/testmethod/common/network/NetworkSamples.h"

#include "plugins/testmethod/common/MethodTest.h"
#include "plugins/testmethod/common/definition/NumberText.h"
#include "plugins/testmethod/common/TestText.h"

#include "package/model/ParamAttrItem.h"
#include "package/registry/Sys.h"
#include "package/registry/SysException.h"

#include <algorithm>

namespace TestMethod {

TNetworkSamples::TNetworkSamples(const QString& programFolder)
    : m_exchange(programFolder)
{
    // A failed connection does not raise here; Connected reports it.
    m_exchange.Connect();
}

void TNetworkSamples::CheckGroupFree(const TMethodTest& test)
{
    const int done = test.BlockCount();
    // With a target of 3, done 0 or 3 passes; done 1 or 2 raises.
    if (done > 0 && done < test.BlockTarget())
        throw Exception(Utf8("该组试验未结束,不能修改组号!"));
}

QStringList TNetworkSamples::Fetch(TMethodTest& test)
{
    CheckGroupFree(test);
    m_exchange.RunGetsynum();
    return Read(test);
}

QStringList TNetworkSamples::Read(TMethodTest& test)
{
    CheckGroupFree(test);
    std::vector<TSampleNumber> rows = m_exchange.ReadSampleNumbers();
    // The rows are replaced only after the read returned, so a read that raises leaves the list
    // and the choice as they were.
    m_rows = std::move(rows);
    m_sent.clear();
    m_selected = -1;
    // An empty table gives -1, which clears the choice.
    return Choose(test, m_rows.empty() ? -1 : 0);
}

QStringList TNetworkSamples::Choose(TMethodTest& test, int index)
{
    CheckGroupFree(test);
    // CheckGroupFree has passed, so any blocks counted here belong to a complete group.
    if (test.BlockCount() > 0)
        test.ResetGroup();
    Select(index);
    return ApplyTo(test);
}

void TNetworkSamples::Select(int index)
{
    const int chosen = index >= 0 && index < int(m_rows.size()) ? index : -1;
    // Order numbers belong to the sample they were sent with: choosing another row forgets them,
    // while choosing the same row again keeps them.
    if (chosen != m_selected)
        m_sent.clear();
    m_selected = chosen;
}

const TSampleNumber* TNetworkSamples::Current() const
{
    // m_selected stays inside m_rows, because Select bounds it and Read resets it to -1 after
    // replacing the rows.
    return m_selected < 0 ? nullptr : &m_rows[size_t(m_selected)];
}

QStringList TNetworkSamples::ApplyTo(TMethodTest& test) const
{
    const TSampleNumber* row = Current();
    if (!row || row->Id.isEmpty())
        return {};
    // KS is the number of tests still owed: testcount 5 with Curorder 2 gives 3, and Curorder 6
    // gives 0.
    const std::pair<const char*, QString> values[] = {
        {"ZH", row->Synum},
        {"P00", row->Xmid},
        {"P01", QString::number(row->Curorder)},
        {"P02", QString::number(row->Testcount)},
        {"P03", row->GrouTable},
        {"P04", row->Guige},
        {"P05", row->Keynum},
        {"KS", QString::number(std::max(row->Testcount - row->Curorder, 0))},
    };
    QStringList keys;
    for (const auto& [key, value] : values) {
        // Keys the definition lacks are skipped and are left out of the returned list.
        if (TParamAttrItem* item = test.ParamItem(QString::fromLatin1(key))) {
            item->SetValue(value);
            keys << item->GetKey();
        }
    }
    return keys;
}

TBlockHandOver TNetworkSamples::HandOverRow(TMethodTest& test, int block, const QString& strength) const
{
    const TSampleNumber* row = Current();
    if (!row)
        throw Exception(Utf8("请先选择样品编号"));
    TBlockHandOver out;
    out.Xmid = row->Xmid;
    out.GrouTable = row->GrouTable;
    out.Synum = row->Synum;
    out.Keynum = row->Keynum;
    out.UserId = sys().UserID();
    const auto sent = m_sent.find(block);
    // A block sent before keeps its number. A new block takes the row's Curorder plus one:
    // Curorder 2 gives 3, and HandOverBlock then moves the row to 3, so the next block gets 4.
    out.Curorder = sent != m_sent.end() ? sent->second : row->Curorder + 1;
    out.TestDate = QDateTime::currentDateTime();
    // For example, strength "25.0" with k 2250 gives 25 x 2250 x 0.001 = 56.25.
    out.MaxLoad = TextToFloat(strength, 0) * double(test.UnitItem().k) * 0.001;
    // With a target of 3, blocks 0 and 1 get "#" and block 2 gets "!".
    out.EndFlag = block < test.BlockTarget() - 1 ? QStringLiteral("#") : QStringLiteral("!");
    TParamAttrItem* code = test.ParamItem(QStringLiteral("P06"));
    out.SbCode = code ? code->GetValue() : QString();
    return out;
}

void TNetworkSamples::HandOverBlock(TMethodTest& test, int block, const QString& strength)
{
    const TBlockHandOver row = HandOverRow(test, block, strength);
    m_exchange.AddHandOver(row);
    // Only the first hand-over of a block advances the order number; a repeat writes another
    // testdata row with the same Curorder.
    if (m_sent.find(block) == m_sent.end()) {
        m_sent[block] = row.Curorder;
        m_rows[size_t(m_selected)].Curorder = row.Curorder;
        if (TParamAttrItem* order = test.ParamItem(QStringLiteral("P01")))
            order->SetValue(QString::number(row.Curorder));
    }
    // Delivery comes after the local update, so when it raises, the order number has already
    // advanced and the row stays in testdata.
    m_exchange.Deliver();
}

} // namespace TestMethod
