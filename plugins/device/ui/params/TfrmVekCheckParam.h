#pragma once

#include "plugins/device/model/ParamCheck.h"
#include "package/ui/BaseForm.h"

#include <array>
#include <memory>
#include <vector>

class QTableWidget;
class QTabWidget;

namespace Ui {
class TfrmVekCheckParam;
}

// The window "参数核对": one page per channel, in it one page per group
// (CTRL, MASTER, CALI, PID) with a grid of the definition's values beside
// the controller's, and the buttons that read the controller, take one side
// for the other and confirm. The reconciliation itself is TVekParamCheck;
// the window shows it and hands it the operator's choices.
class TfrmVekCheckParam : public TfrmBaseForm
{
    Q_OBJECT
public:
    // check: borrowed, outlives the window.
    explicit TfrmVekCheckParam(TVekParamCheck& check, QWidget* parent = nullptr);
    ~TfrmVekCheckParam() override;

    QTabWidget* ChannelPages() const;
    QTabWidget* GroupPages(int channel) const { return m_groupPages.at(size_t(channel)); }
    QTableWidget* Grid(int channel, int group) const { return m_grids.at(size_t(channel)).at(size_t(group)); }
    // The grids show the reconciliation's rows again, those whose two sides
    // differ marked, and the pages holding them with red captions.
    void Refresh();

private:
    void btn1Click();
    void btn2Click();
    void btn3Click();
    void btnOKClick();
    void btn4Click();
    void BuildPages();
    QTableWidget* MakeGrid(const TCheckChannel& channel, const TCheckGrid& grid);
    // Fills the grid and marks the rows whose sides differ; true when one does.
    bool FillGrid(QTableWidget* table, const TCheckGrid& grid);
    void FocusRow(const TCheckMismatch& at);

    std::unique_ptr<Ui::TfrmVekCheckParam> ui;
    TVekParamCheck& m_check;
    std::vector<QTabWidget*> m_groupPages;
    std::vector<std::array<QTableWidget*, TVekParamCheck::kGroups>> m_grids;
};

// Shows the window modally over the reconciliation, centred on the main window.
void ShowVekCheckParam(TVekParamCheck& check);
