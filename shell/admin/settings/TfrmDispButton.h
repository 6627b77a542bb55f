#pragma once

#include "shell/admin/settings/DispButtonEditor.h"
#include "package/ui/BaseForm.h"

#include <memory>

namespace Ui {
class TfrmDispButton;
}
class IDB;

// The button dialog: per quick-bar button its name and a "显示" tick. OK
// writes every changed row in one batch and closes; cancel discards them. A
// failed write shows "保存失败!" and keeps the dialog open with its changes.
class TfrmDispButton : public TfrmBaseForm
{
    Q_OBJECT
public:
    explicit TfrmDispButton(IDB& db, QWidget* parent = nullptr);
    ~TfrmDispButton() override;

    TDispButtonEditor& Editor() const { return *m_editor; }
    void btnOKClick();

private:
    std::unique_ptr<Ui::TfrmDispButton> ui;
    std::unique_ptr<TDispButtonEditor> m_editor;
};
