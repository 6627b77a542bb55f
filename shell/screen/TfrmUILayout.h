#pragma once

#include "shell/screen/LayoutDesignerModel.h"
#include "package/intf/BaseIntf.h"
#include "package/ui/BaseForm.h"

#include <functional>
#include <memory>
#include <vector>

class QLabel;

namespace Ui {
class TfrmUILayout;
}

// The layout designer: one panel per slot of the test screen ("pnl" + slot
// name, placed like the slots; tag 1 for the 21 panel slots, 2 for the 20
// splitter slots), each showing what its slot holds. A double-click on a
// slot opens its property dialog. The LAYOUT part of the loaded test's file
// is read by LoadData and written by SaveData (and by CheckData: checking is
// saving); the logic is TLayoutDesignerModel's.
class TfrmUILayout : public TfrmBaseForm, public virtual IUI
{
    Q_OBJECT
public:
    explicit TfrmUILayout(QWidget* parent = nullptr);
    ~TfrmUILayout() override;

    // ---- IUI
    IKeyDisplayValue* GetKDV() override { return nullptr; }
    QWidget* GetControl() override { return this; }
    // The captions cleared and the slots read from the file for the loaded
    // test's screen; true when the screen was found.
    bool LoadData() override;
    // Only with a test loaded and the file there; false on any failure (no message).
    bool SaveData() override;
    bool CheckData() override { return SaveData(); }
    bool IsDisplay() override { return false; }
    // Closes the form, which frees itself.
    void CloseUI() override;

    // Remembers the file and loads it.
    void SetFileName(const QString& fileName);
    const QString& FileName() const { return m_fileName; }

    // actSettings for a slot: the property dialog (through the prompt, which
    // edits the data and answers true for OK), then the slot's item and panel.
    // A panel that exists once and is shown in another slot is refused with
    // a message naming that slot; the slot then stays as it was.
    void EditSlot(const QString& slot);
    // The property dialog's run; replaced in tests. Default: TfrmLayoutProp, modal.
    std::function<bool(TPropData&)> Prompt;

    QLabel* SlotPanel(const QString& slot) const;
    const TLayoutDesignerModel& Model() const { return m_model; }
    // The user-interface manager's panels read when the designer was made.
    const std::vector<TUIEntry>& Entries() const { return m_entries; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool RunPropDialog(TPropData& data);
    void ShowSlot(const QString& slot);
    QString DisplayOf(const QString& key) const;

    std::unique_ptr<Ui::TfrmUILayout> ui;
    TLayoutDesignerModel m_model;
    QString m_fileName;
    std::vector<TUIEntry> m_entries;
};
