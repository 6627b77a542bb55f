/*
 * Edits the Dictionary rows of one device type through a cached data set, where Append, Change and
 * Delete stay until Save applies them. The destructor cancels anything still pending. Rows are
 * addressed by position: MoveTo steps from the first record, and Check compares a candidate's
 * number with every other row's number.
 */
#include "shell/admin/errors/DErrorEditor.h"

#include "shell/admin/CachedRows.h"
#include "package/db/DataSet.h"
#include "package/files/SysFunction.h"
#include "package/intf/DBIntf.h"
#include "package/registry/SysException.h"

namespace {

// The error number of a text; false when it is no whole number.
bool Code(const QString& text, int& code)
{
    try {
        // Any exception from StrToInt counts as "not a whole number".
        code = StrToInt(text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

TDErrorEditor::TDErrorEditor(IDB& db, const QString& typeKey)
    : m_typeKey(typeKey)
    , m_rows(OpenCachedRows(db, QStringLiteral("SELECT * FROM Dictionary WHERE did='DEVICE' AND gid=? ORDER BY [id]"),
                            {typeKey}))
{
}

TDErrorEditor::~TDErrorEditor()
{
    // Unsaved changes are cancelled so that dropping the editor discards them.
    if (m_rows->Active())
        m_rows->CancelUpdates();
}

std::vector<TDictionaryItem> TDErrorEditor::Rows() const
{
    std::vector<TDictionaryItem> rows;
    // Leaves the cursor at the end; MoveTo repositions before each edit.
    for (m_rows->First(); !m_rows->Eof(); m_rows->Next()) {
        TDictionaryItem item;
        item.LoadFrom(*m_rows);
        rows.push_back(item);
    }
    return rows;
}

TDictionaryItem TDErrorEditor::NewItem() const
{
    TDictionaryItem item;
    item.did = QStringLiteral("DEVICE");
    item.gid = m_typeKey;
    return item;
}

QString TDErrorEditor::Check(const TDictionaryItem& item, int row) const
{
    int code = 0;
    if (!Code(item.id, code))
        return QStringLiteral("错误编号必须是整数!");
    const std::vector<TDictionaryItem> rows = Rows();
    for (int r = 0; r < int(rows.size()); ++r) {
        int other = 0;
        // The target row is skipped, so keeping an unchanged number is allowed; rows whose id does
        // not parse are ignored. For example, changing row 2 to 7 while row 0 holds 7 is refused.
        if (r != row && Code(rows[size_t(r)].id, other) && other == code)
            return QStringLiteral("错误编号 已经存在!");
    }
    return QString();
}

TDictionaryItem TDErrorEditor::Checked(const TDictionaryItem& item, int row) const
{
    const QString refused = Check(item, row);
    if (!refused.isEmpty())
        throw Exception(refused);
    // The number as the status report looks it up: plain decimal.
    TDictionaryItem stored = item;
    int code = 0;
    // The result is ignored because Check has already shown that the text parses.
    Code(item.id, code);
    stored.id = QString::number(code);
    return stored;
}

bool TDErrorEditor::MoveTo(int row) const
{
    // An out-of-range row gives false, so Change and Delete then do nothing.
    if (row < 0 || row >= m_rows->RecordCount())
        return false;
    m_rows->First();
    for (int r = 0; r < row; ++r)
        m_rows->Next();
    return true;
}

void TDErrorEditor::Append(const TDictionaryItem& item)
{
    TDictionaryItem stored = Checked(item, -1);
    m_rows->Append();
    stored.SaveTo(*m_rows);
    m_rows->Post();
}

void TDErrorEditor::Change(int row, const TDictionaryItem& item)
{
    // The check comes before the move, so an invalid item raises even for an out-of-range row.
    TDictionaryItem stored = Checked(item, row);
    if (!MoveTo(row))
        return;
    m_rows->Edit();
    stored.SaveTo(*m_rows);
    m_rows->Post();
}

void TDErrorEditor::Delete(int row)
{
    if (MoveTo(row))
        m_rows->Delete();
}

bool TDErrorEditor::Pending() const
{
    return m_rows->UpdatesPending();
}

void TDErrorEditor::Save()
{
    m_rows->ApplyUpdates();
}
