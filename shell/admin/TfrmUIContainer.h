#pragma once

#include "package/ui/BaseForm.h"

#include <functional>
#include <memory>

namespace Ui {
class TfrmUIContainer;
}
class IUI;

// The dialog that hosts a settings panel (IUI) above a button panel with
// "确定" (btn3) and "取消" (btn1). OK closes it only when the panel's
// CheckData agrees; cancel closes it.
class TfrmUIContainer : public TfrmBaseForm
{
    Q_OBJECT
public:
    explicit TfrmUIContainer(QWidget* parent = nullptr);
    ~TfrmUIContainer() override;

    // Runs the panel's LoadData, sizes the dialog to the panel form (+2) and
    // the button panel, centres it on centreOn (when given) and takes the
    // form in without border, filling the client area, in the dialog's font.
    // The panel is borrowed until ReleaseUI.
    void HostUI(IUI* ui, QWidget* centreOn);
    // Hides the panel's form, takes it out of the dialog and closes the
    // panel, which frees it. Does nothing without a hosted panel.
    void ReleaseUI();
    IUI* HostedUI() const { return m_ui; }

    // OK: accepts the dialog when the hosted panel's CheckData is true.
    void btn3Click();

    // Runs a modal dialog and answers its result; tests replace it.
    using TModalRunner = std::function<int(QDialog&)>;
    // The whole command on a panel: a container captioned with the command's
    // caption hosts it, is shown modally, and after OK the panel's SaveData
    // runs; a save that answers False shows "保存参数时失败!", one that
    // raises shows it with the reason on a second line. The panel is
    // released and closed in every case (also when its loading raises, which
    // passes on). True when the dialog was closed with OK, whether the save
    // then succeeded or its failure was shown.
    static bool Execute(IUI* ui, const QString& caption, QWidget* centreOn,
                        const TModalRunner& runModal = {});

private:
    // The panel's SaveData, its failure shown.
    static void SaveOrReport(IUI& panel);

    std::unique_ptr<Ui::TfrmUIContainer> ui;
    IUI* m_ui = nullptr;
};
