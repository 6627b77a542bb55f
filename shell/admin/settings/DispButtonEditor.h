#pragma once

#include <QString>

#include <memory>
#include <vector>

class IDB;
class TDataSet;

// One quick-bar button as the button dialog shows it.
struct TDispButton
{
    QString id;
    QString chs;
    bool shown = false;
};

// The quick bar's SysParam rows (DISPLAYBUTTON_...) edited in a batch: the
// changes wait in the data set until Save writes them in one transaction;
// dropping the editor without saving discards them.
class TDispButtonEditor
{
public:
    // Reads the rows through the connection (borrowed).
    explicit TDispButtonEditor(IDB& db);
    ~TDispButtonEditor();

    std::vector<TDispButton> Buttons() const;
    // The value "True" or "False" of the row with the id.
    void SetShown(const QString& id, bool shown);
    bool Pending() const;
    // Raises when the write fails; the changes then stay pending.
    void Save();
    // The rows, for applying the visibility to the quick bar.
    TDataSet& Rows() const { return *m_rows; }

private:
    std::unique_ptr<TDataSet> m_rows;
};
