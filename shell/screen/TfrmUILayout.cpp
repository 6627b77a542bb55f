/*
 * The layout designer form maps each slot to a QLabel named "pnl" plus the slot name, catches
 * double-clicks on those labels to edit the slot, and keeps all layout data in a
 * TLayoutDesignerModel. LoadData clears the captions and the model, loads the current test's
 * screen and redraws every caption. EditSlot runs Prompt, applies the result to the model and
 * redraws that one caption. The manager's panel list is read once, at construction, and serves
 * both the dialog choices and the caption texts.
 */
#include "shell/screen/TfrmUILayout.h"

#include "ui_TfrmUILayout.h"

#include "shell/screen/TfrmLayoutProp.h"

#include "package/intf/DialogIntf.h"
#include "package/intf/ManagerIntf.h"
#include "package/intf/TestIntf.h"
#include "package/registry/Sys.h"

#include <QEvent>
#include <QLabel>

namespace {

// The panels the user-interface manager offers, in its order.
std::vector<TUIEntry> ReadEntries()
{
    std::vector<TUIEntry> entries;
    IUIManager* manager = sys().UIManager();
    // With no manager the list is empty, and entries with no KDV are skipped.
    for (int i = 0; manager && i < manager->Count(); ++i) {
        if (IKeyDisplayValue* kdv = manager->GetKDV(i))
            entries.push_back({kdv->GetKey(), kdv->GetDisplay()});
    }
    return entries;
}

} // namespace

TfrmUILayout::TfrmUILayout(QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmUILayout>())
    , m_entries(ReadEntries())
{
    ui->setupUi(this);
    SetFreeOnClose(true);
    // The default prompt is the modal dialog; replacing Prompt swaps it out, e.g. in tests.
    Prompt = [this](TPropData& data) { return RunPropDialog(data); };
    // Only slots that have a matching label get the filter.
    for (const TLayoutDesignerModel::TSlotInfo& slot : TLayoutDesignerModel::Slots())
        if (QLabel* panel = SlotPanel(QString::fromLatin1(slot.Name)))
            panel->installEventFilter(this);
}

TfrmUILayout::~TfrmUILayout() = default;

QLabel* TfrmUILayout::SlotPanel(const QString& slot) const
{
    const QString name = TLayoutDesignerModel::SlotName(slot);
    // SlotName fixes the case first, so "tl2" finds pnlTL2.
    return name.isEmpty() ? nullptr : findChild<QLabel*>(QStringLiteral("pnl") + name);
}

void TfrmUILayout::CloseUI()
{
    close();
}

void TfrmUILayout::SetFileName(const QString& fileName)
{
    m_fileName = fileName;
    LoadData();
}

bool TfrmUILayout::LoadData()
{
    for (const TLayoutDesignerModel::TSlotInfo& slot : TLayoutDesignerModel::Slots())
        if (QLabel* panel = SlotPanel(QString::fromLatin1(slot.Name)))
            panel->clear();
    m_model.Clear();
    ITest* test = sys().Test();
    if (!test)
        return false;
    const bool found = m_model.Load(m_fileName, test->GetKey(), sys().GetTestParams(1));
    // Captions are redrawn even when the screen was not found, which leaves every slot blank.
    for (const TLayoutDesignerModel::TSlotInfo& slot : TLayoutDesignerModel::Slots())
        ShowSlot(QString::fromLatin1(slot.Name));
    return found;
}

bool TfrmUILayout::SaveData()
{
    if (!sys().Test())
        return false;
    return m_model.Save(m_fileName);
}

QString TfrmUILayout::DisplayOf(const QString& key) const
{
    for (const TUIEntry& entry : m_entries)
        if (entry.Key.compare(key, Qt::CaseInsensitive) == 0)
            return entry.Display;
    return QString();
}

void TfrmUILayout::ShowSlot(const QString& slot)
{
    if (QLabel* panel = SlotPanel(slot))
        panel->setText(m_model.Caption(slot, [this](const QString& key) { return DisplayOf(key); }));
}

void TfrmUILayout::EditSlot(const QString& slot)
{
    if (TLayoutDesignerModel::SlotName(slot).isEmpty())
        return;
    TPropData data = m_model.Prop(slot);
    // A missing prompt or a cancelled dialog leaves the slot unchanged.
    if (!Prompt || !Prompt(data))
        return;
    if (!m_model.Apply(slot, data)) {
        // When the model refuses, it is asked again for the holding slot so the message can name
        // it; the panel is shown by its display text, or by its raw refkey when it has none.
        const QString holder = m_model.HeldElsewhere(slot, data.RefKey);
        const QString shown = DisplayOf(data.RefKey);
        sys().Dialogs()->ShowMessage(QStringLiteral("%1已放在%2,只能放在一处!")
                                         .arg(shown.isEmpty() ? data.RefKey : shown, holder));
        return;
    }
    ShowSlot(slot);
}

bool TfrmUILayout::RunPropDialog(TPropData& data)
{
    TfrmLayoutProp dialog(m_entries, this);
    dialog.SetData(data);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    data = dialog.Data();
    return true;
}

bool TfrmUILayout::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        // The slot is the panel's name without "pnl".
        const QString name = watched->objectName();
        if (name.startsWith(QLatin1String("pnl"))) {
            // The event is consumed here; double-clicks on other objects go on to the base filter.
            EditSlot(name.mid(3));
            return true;
        }
    }
    return TfrmBaseForm::eventFilter(watched, event);
}
