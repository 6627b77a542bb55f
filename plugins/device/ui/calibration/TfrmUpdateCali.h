#pragma once

#include "plugins/device/calibration/VekCaliTable.h"

#include "package/ui/BaseForm.h"

#include <memory>
#include <vector>

class QTableWidget;
class QToolBar;
class TSampleParam;
class TVekTest;

namespace Ui {
class TfrmUpdateCali;
}

// The window "修正标定表": on the left the check points of a calibration with
// their measured codes, on the right the table the channel uses now. The
// operator carries codes from left to right (matching points or all),
// edits and completes the right table, restores it, and exchanges either
// side with a calibration file. OK only with a right table the controller
// takes; the caller then applies it (TVekCaliTable::ApplyToChannel).
class TfrmUpdateCali : public TfrmBaseForm
{
    Q_OBJECT
public:
    // run: borrowed, gives the channel and its unit. The right table is
    // loaded from the channel's CALI group.
    explicit TfrmUpdateCali(TVekTest& run, QWidget* parent = nullptr);
    ~TfrmUpdateCali() override;

    // Column captions of the left and right grids (number, value, code).
    void SetCaptions(const QStringList& left, const QStringList& right);
    void SetLeftRows(const std::vector<TCaliRow>& rows);
    const std::vector<TCaliRow>& LeftRows() const { return m_left; }
    // The right table as edited.
    TVekCaliTable& Table() { return m_right; }

    QTableWidget* LeftGrid() const;
    QTableWidget* RightGrid() const;

    // The right table from the channel's CALI group ("还原").
    void LoadSystemTable();
    // A calibration exchange file from or to the left (left true) or the
    // right grid. The file is asked for; the *File forms take it given.
    void ExportCaliTable(bool left);
    void ImportCaliTable(bool left);
    // False when nothing was written (refused overwrite or an error, shown).
    bool ExportCaliTableTo(bool left, const QString& fileName);
    // False when nothing changed (a refused file, shown, or a different
    // channel's table not taken).
    bool ImportCaliTableFrom(bool left, const QString& fileName);

    // OK: the right table is checked; a bad row is focused and shown.
    void btn3Click();

private:
    void BuildToolBar();
    void Refresh();
    void RightEdited(int row, int column);
    void Edit(void (TVekCaliTable::*command)());
    TSampleParam& Channel() const;
    float UnitFactor() const;

    std::unique_ptr<Ui::TfrmUpdateCali> ui;
    TVekTest& m_run;
    std::vector<TCaliRow> m_left;
    TVekCaliTable m_right;
    bool m_filling = false;
};
