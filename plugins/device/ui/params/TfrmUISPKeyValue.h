#pragma once

#include "package/intf/BaseIntf.h"
#include "package/ui/BaseForm.h"

#include <memory>

class QAbstractItemView;
class QTableWidget;
class TParamAttrItem;
class TSampleParam;

namespace Ui {
class TfrmUISPKeyValue;
}

// Posts an edit still open in the grid into its cell.
void CommitOpenEdit(QAbstractItemView* view);
// The sign of the channel's unit ("kN"); empty when the unit is not known.
QString ChannelUnitSign(TSampleParam& channel);
// The text with every "[UNIT]" (letter case significant) replaced by the sign.
QString WithUnitSign(const QString& text, const QString& sign);

// How a key/value editor shows its group.
struct TKeyValueLayout
{
    QString GroupKey;
    int NameWidth = 150;   // "参数名称", px
    int ValueWidth = 100;  // "参数值", px
    bool ReplaceUnit = true;
    // Rows only for the keys ordinally not greater than this one; empty: every child.
    QString LastKey;
    // The last row is not checked (unless the controller is sent its value).
    bool SkipLastRow = false;
    // The row of this key (letter case ignored) edits its value with a check box.
    QString CheckBoxKey;
};

// An embedded editor of one key/value group of a channel: the grid "gb"
// with the columns "序号", the hidden key, "参数名称" and "参数值", one row
// per child of the group. It changes only the parameter tree (SaveData);
// writing the file and sending to the controller is its container's part.
// It reaches the group through the channel each time it needs it.
class TfrmUISPKeyValue : public TfrmBaseForm, public virtual IUI
{
    Q_OBJECT
public:
    // channel: borrowed, outlives the editor. Fills the grid at once.
    TfrmUISPKeyValue(TSampleParam& channel, TKeyValueLayout layout, QWidget* parent = nullptr);
    ~TfrmUISPKeyValue() override;

    QTableWidget* Grid() const;
    const TKeyValueLayout& Layout() const { return m_layout; }

    // ---- IUI
    IKeyDisplayValue* GetKDV() override { return nullptr; }
    QWidget* GetControl() override { return this; }
    // Every row's value from the group's child of its key (empty when missing).
    bool LoadData() override;
    // Every row's value into the child of its key, when it exists.
    bool SaveData() override;
    // Every checked row must hold a number its controller field can carry;
    // the first that does not is focused and named in an error.
    bool CheckData() override;
    bool IsDisplay() override { return false; }
    void CloseUI() override;

private:
    TParamAttrItem* Group() const;
    void Fill();
    bool IsCheckBoxRow(int row) const;
    QString RowValue(int row) const;
    void SetRowValue(int row, const QString& value);

    std::unique_ptr<Ui::TfrmUISPKeyValue> ui;
    TSampleParam& m_channel;
    TKeyValueLayout m_layout;
};

// MASTER: rows MASTER00 and MASTER01, names with the unit sign.
class TfrmUISPMASTER final : public TfrmUISPKeyValue
{
public:
    explicit TfrmUISPMASTER(TSampleParam& channel, QWidget* parent = nullptr);
};

// PID: every child, names with the unit sign.
class TfrmUISPPID final : public TfrmUISPKeyValue
{
public:
    explicit TfrmUISPPID(TSampleParam& channel, QWidget* parent = nullptr);
};

// CTRL: every child, names as stored; DP10 as a check box saved as "True"/"False".
class TfrmUISPCTRL final : public TfrmUISPKeyValue
{
public:
    explicit TfrmUISPCTRL(TSampleParam& channel, QWidget* parent = nullptr);
};
