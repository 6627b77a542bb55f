#pragma once

#include "shell/screen/LayoutDesignerModel.h"
#include "package/ui/BaseForm.h"

#include <memory>
#include <vector>

namespace Ui {
class TfrmLayoutProp;
}

// The property dialog of one slot of the layout designer: the panel it
// shows ("显示类型": an empty entry, then every panel of the user-interface
// manager by its display text), its height and width, and whether it is shown.
class TfrmLayoutProp : public TfrmBaseForm
{
    Q_OBJECT
public:
    explicit TfrmLayoutProp(const std::vector<TUIEntry>& entries, QWidget* parent = nullptr);
    ~TfrmLayoutProp() override;

    // The panel choice is enabled only for a panel slot (tag 1) and shows
    // the entry of the refkey; a refkey the manager does not offer is added
    // under its own key, so that OK keeps it.
    void SetData(const TPropData& data);
    // Sizes typed as text that is no integer give 0.
    TPropData Data() const;

private:
    std::unique_ptr<Ui::TfrmLayoutProp> ui;
    int m_tag = 0;
};
