#pragma once

#include "shell/admin/settings/AppParamSettings.h"
#include "package/ui/BaseForm.h"

#include <memory>

namespace Ui {
class TfrmAPPParamSettings;
}
class IDB;
class QComboBox;
class TParamAttrItem;

// The system-parameter dialog over the APPCONFIG tree: TIME as text, WINDOW
// from its choices, TESTCATEGORY through the category list. OK writes the
// values into the tree (the caller saves and applies them).
class TfrmAPPParamSettings : public TfrmBaseForm
{
    Q_OBJECT
public:
    // tree: the configuration in use; db: the system database for the
    // category buttons' rows (both borrowed).
    TfrmAPPParamSettings(TParamAttrItem& tree, IDB& db, QWidget* parent = nullptr);
    ~TfrmAPPParamSettings() override;

    // The rows with the values as edited.
    std::vector<AppParamSettings::TRow> EditedRows() const;
    void btnOKClick();
    // The category list; after its OK the quick bar's category rows take the names.
    void btnCategoryClick();

private:
    void AddValueEditor(int row, const AppParamSettings::TRow& param);

    std::unique_ptr<Ui::TfrmAPPParamSettings> ui;
    TParamAttrItem& m_tree;
    IDB& m_db;
    std::vector<AppParamSettings::TRow> m_rows;
};
