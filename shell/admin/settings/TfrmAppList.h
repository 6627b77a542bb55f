#pragma once

#include "package/ui/BaseForm.h"

#include <memory>

namespace Ui {
class TfrmAppList;
}
class TParamAttrItem;

// The category list: one row per child of the TESTCATEGORY item, its code
// read-only and its name editable; no rows are added or deleted. OK writes
// the names into the children.
class TfrmAppList : public TfrmBaseForm
{
    Q_OBJECT
public:
    // categories: the TESTCATEGORY item (borrowed); its display text is the caption.
    explicit TfrmAppList(TParamAttrItem& categories, QWidget* parent = nullptr);
    ~TfrmAppList() override;

    void btnOKClick();

private:
    std::unique_ptr<Ui::TfrmAppList> ui;
    TParamAttrItem& m_categories;
};
