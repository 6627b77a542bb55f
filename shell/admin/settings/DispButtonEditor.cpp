/*
 * Holds the quick-bar SysParam rows in one data set with cached updates, so SetShown changes only
 * the cache until Save applies it, and the destructor cancels whatever is still cached. Buttons
 * and SetShown both move the data set's cursor.
 */
#include "shell/admin/settings/DispButtonEditor.h"

#include "package/db/DataSet.h"
#include "package/files/SysFunction.h"
#include "package/intf/DBIntf.h"

TDispButtonEditor::TDispButtonEditor(IDB& db)
    : m_rows(std::make_unique<TDataSet>())
{
    m_rows->SetSQL(QStringLiteral("select * from SysParam where [id] like 'DISPLAYBUTTON_%' order by [id]"));
    // Set before OpenSQL opens the set, so every edit goes to the cache.
    m_rows->SetCachedUpdates(true);
    if (!db.OpenSQL(m_rows.get()))
        throw EDatabaseError(QStringLiteral("SysParam"));
}

TDispButtonEditor::~TDispButtonEditor()
{
    // Only an open set has updates to cancel; unsaved ticks are dropped here.
    if (m_rows->Active())
        m_rows->CancelUpdates();
}

std::vector<TDispButton> TDispButtonEditor::Buttons() const
{
    std::vector<TDispButton> buttons;
    // Walks from the first row and leaves the cursor at the end; value reads as false when absent.
    for (m_rows->First(); !m_rows->Eof(); m_rows->Next()) {
        buttons.push_back({GetStr(*m_rows, QStringLiteral("id"), QString()),
                           GetStr(*m_rows, QStringLiteral("chs"), QString()),
                           GetBoolean(*m_rows, QStringLiteral("value"), false)});
    }
    return buttons;
}

void TDispButtonEditor::SetShown(const QString& id, bool shown)
{
    // An unknown id is ignored.
    if (!m_rows->Locate(QStringLiteral("id"), id))
        return;
    m_rows->Edit();
    // Stored as the text "True" or "False", the form Buttons reads back as a boolean.
    m_rows->SetFieldValue(QStringLiteral("value"), shown ? QStringLiteral("True") : QStringLiteral("False"));
    m_rows->Post();
}

bool TDispButtonEditor::Pending() const
{
    return m_rows->UpdatesPending();
}

void TDispButtonEditor::Save()
{
    m_rows->ApplyUpdates();
}
