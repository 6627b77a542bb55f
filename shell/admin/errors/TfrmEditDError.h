#pragma once

#include "package/db/SysDataRows.h"
#include "package/ui/BaseForm.h"

#include <functional>
#include <memory>

namespace Ui {
class TfrmEditDError;
}

// One error definition: number (read-only once the item has one), short
// name and description. OK copies the fields into the item when the check
// agrees, else shows its reason and stays open.
class TfrmEditDError : public TfrmBaseForm
{
    Q_OBJECT
public:
    // Empty when the item may be stored, else the reason.
    using TCheck = std::function<QString(const TDictionaryItem& item)>;

    TfrmEditDError(const TDictionaryItem& item, TCheck check, QWidget* parent = nullptr);
    ~TfrmEditDError() override;

    const TDictionaryItem& Item() const { return m_item; }
    void btnOKClick();

private:
    std::unique_ptr<Ui::TfrmEditDError> ui;
    TDictionaryItem m_item;
    TCheck m_check;
};
