/*
 * Lists a test's stored groups from the INFO table under an optional group-number and date filter,
 * and uploads the ticked ones through the test's online part. QueryText builds parameterised SQL,
 * which Query runs against the data database, turning each result row into a TOnlineUploadRow kept
 * in m_rows. The window ticks rows through Rows(). Upload then walks m_rows in order, sends each
 * ticked row's code to UploadGroup and stores the answer in that row's LastError. A scoped
 * TWaitWindow wraps the loop, so the progress window closes even when an upload raises.
 */
#include "plugins/testmethod/common/online/OnlineUploadList.h"

#include "plugins/testmethod/common/MethodTest.h"
#include "plugins/testmethod/common/TestText.h"

#include "package/db/DataSet.h"
#include "package/files/SysFunction.h"
#include "package/registry/Sys.h"

namespace TestMethod {

namespace {

// The progress window of the main window, closed when the upload leaves.
class TWaitWindow
{
public:
    // Without a wait form from sys(), every member call does nothing, so the upload still runs,
    // only without a progress display.
    TWaitWindow(const QString& caption, int steps)
        : m_wait(sys().WaitForm())
    {
        if (m_wait)
            m_handle = m_wait->ShowWait(caption, steps);
    }
    ~TWaitWindow()
    {
        if (m_wait)
            m_wait->CloseWait(m_handle);
    }
    TWaitWindow(const TWaitWindow&) = delete;
    TWaitWindow& operator=(const TWaitWindow&) = delete;
    void Step(const QString& text)
    {
        if (m_wait)
            m_wait->StepWait(m_handle, text);
    }

private:
    IWaitForm* m_wait;
    // Stays 0 when there is no wait form, and is then never passed anywhere.
    quint32 m_handle = 0;
};

// Fixed-width year-month-day text sorts in date order, which the >= and < bounds of QueryText rely
// on.
QString Day(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

TOnlineUploadList::TOnlineUploadList(TMethodTest& test)
    : m_test(test)
{
}

QString TOnlineUploadList::QueryText(const TOnlineUploadFilter& filter, const QString& testKey, QVariantList& values)
{
    // WHERE 1=1 lets each later condition start with AND; the key condition is always there, so
    // rows of other tests never appear.
    QStringList lines{QStringLiteral("SELECT * FROM INFO WHERE 1=1"), QStringLiteral(" AND \"key\" = ?")};
    values = {testKey};
    // Each line and its value are appended together, keeping the ? placeholders and the values
    // aligned; e.g. with only GroupFrom and DateTo set, values is {key, GroupFrom, Day(DateTo)}.
    const auto condition = [&lines, &values](bool used, const char* text, const QVariant& value) {
        if (!used)
            return;
        lines << QString::fromLatin1(text);
        values << value;
    };
    condition(!filter.GroupFrom.isEmpty(), " AND zh >= ?", filter.GroupFrom);
    condition(!filter.GroupTo.isEmpty(), " AND zh <= ?", filter.GroupTo);
    condition(filter.DateFrom.isValid(), " AND syrq >= ?", Day(filter.DateFrom));
    condition(filter.DateTo.isValid(), " AND syrq < ?", Day(filter.DateTo));
    lines << QStringLiteral(" order by syrq desc");
    return lines.join(QLatin1Char('\n'));
}

bool TOnlineUploadList::Query(const TOnlineUploadFilter& filter)
{
    m_rows.clear();
    QVariantList values;
    const QString text = QueryText(filter, m_test.GetKey(), values);
    TDataSet rows;
    rows.SetSQL(text, values);
    if (!sys().DBData()->OpenSQL(&rows)) {
        sys().Dialogs()->ShowError(Utf8("查询出错:\n") + text);
        return false;
    }
    // Columns are read by name, so their order in INFO does not matter.
    const auto field = [&rows](const char* name) { return OleToStr(rows.FieldValue(QString::fromLatin1(name))); };
    for (rows.First(); !rows.Eof(); rows.Next()) {
        TOnlineUploadRow row;
        row.Code = field("bm");
        row.Group = field("zh");
        row.Date = field("syrq");
        row.Blocks = field("syks");
        row.Load = field("yxlz");
        row.Strength = field("yxqd");
        m_rows.push_back(row);
    }
    return true;
}

int TOnlineUploadList::CheckedCount() const
{
    int count = 0;
    for (const TOnlineUploadRow& row : m_rows)
        count += row.Checked ? 1 : 0;
    return count;
}

void TOnlineUploadList::Upload(bool overwrite)
{
    // Counting first sizes the progress window to one step per ticked row.
    const int count = CheckedCount();
    if (count == 0)
        return;
    TWaitWindow wait(Utf8("上传数据..."), count);
    for (TOnlineUploadRow& row : m_rows) {
        if (!row.Checked)
            continue;
        wait.Step(Utf8("上传 ") + row.Code);
        // UploadGroup turns std::exception into text itself; it also returns empty text when
        // online is not configured, so an empty LastError then does not mean anything was sent.
        row.LastError = m_test.Online().UploadGroup(row.Code, overwrite);
    }
}

} // namespace TestMethod
