/*
 * Extends the modulus run panel for the strength test. It relabels the result grid, adds a refresh
 * button that starts the inherited timer, and adds an online strip whose button opens the sample
 * picker and copies the chosen sample's values into PARAM items. The strip's visibility is worked
 * out at construction and on each LoadData, and SetEditState sets whether it is enabled. CloseUI
 * and ReleasePanel clear m_kelt, and each handler checks it before touching the test.
 */
#include "plugins/testmethod/kelt/TfrmKeltUITestParam.h"

#include "plugins/testmethod/kelt/KeltOnlineData.h"
#include "plugins/testmethod/kelt/KeltTest.h"
#include "plugins/testmethod/kelt/OnlineSelection.h"
#include "plugins/testmethod/common/TestText.h"
#include "plugins/testmethod/kelt/TfrmOnLineSelect.h"

#include "package/model/ParamAttrItem.h"
#include "package/registry/Sys.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

namespace TestMethod {

TfrmKeltUITestParam::TfrmKeltUITestParam(TMethodTest& test, QWidget* parent)
    : TfrmUITestParam(test, parent)
    , m_kelt(dynamic_cast<TKeltTest*>(&test))
{
    if (auto* grid = findChild<QTableWidget*>(QStringLiteral("gtv1"))) {
        QString sign;
        // If UnitItem throws, the caption is built with an empty sign and construction goes on.
        try {
            sign = test.UnitItem().sign;
        } catch (const std::exception&) {
            sign.clear(); // no unit: the caption keeps its placeholder out
        }
        QString force = Utf8("力值([UNIT])");
        force.replace(QLatin1String("[UNIT]"), sign);
        // Only columns 1 and 2 are relabelled, and column 0 keeps the inherited caption.
        grid->setHorizontalHeaderItem(1, new QTableWidgetItem(force));
        grid->setHorizontalHeaderItem(2, new QTableWidgetItem(Utf8("强度(MPa)")));
    }
    m_btn1 = new QPushButton(Utf8("刷新"), this);
    m_btn1->setObjectName(QStringLiteral("btn1"));
    // The button goes first in the inherited button strip only when that strip exists and has a
    // box layout; otherwise it is parented but not placed in a layout.
    if (auto* strip = findChild<QWidget*>(QStringLiteral("pnlButtons"))) {
        if (auto* row = qobject_cast<QBoxLayout*>(strip->layout()))
            row->insertWidget(0, m_btn1);
    }
    connect(m_btn1, &QPushButton::clicked, this, &TfrmKeltUITestParam::btn1Click);

    m_pnlOnline = new QWidget(this);
    m_pnlOnline->setObjectName(QStringLiteral("pnlOnline"));
    auto* onlineRow = new QHBoxLayout(m_pnlOnline);
    onlineRow->setContentsMargins(0, 0, 0, 0);
    m_btnOnline = new QPushButton(Utf8("获取联网信息"), m_pnlOnline);
    m_btnOnline->setObjectName(QStringLiteral("btnOnline"));
    onlineRow->addWidget(m_btnOnline);
    m_pnlOnline->hide();
    // It is inserted at index 1 of the panel's own box layout, below whatever the base placed at
    // index 0.
    if (auto* column = qobject_cast<QBoxLayout*>(layout()))
        column->insertWidget(1, m_pnlOnline);
    // Exceptions from the click are shown as an error dialog here instead of leaving the Qt slot.
    connect(m_btnOnline, &QPushButton::clicked, this, [this] {
        try {
            btnOnlineClick();
        } catch (const std::exception& e) {
            sys().Dialogs()->ShowError(e);
        }
    });
    ShowOnlineStrip();
}

bool TfrmKeltUITestParam::LoadData()
{
    TfrmUITestParam::LoadData();
    ShowOnlineStrip();
    return true;
}

void TfrmKeltUITestParam::CloseUI()
{
    m_kelt = nullptr;
    TfrmUITestParam::CloseUI();
}

void TfrmKeltUITestParam::ReleasePanel()
{
    m_kelt = nullptr;
    TfrmUITestParam::ReleasePanel();
}

void TfrmKeltUITestParam::SetEditState(bool editable, bool running)
{
    TfrmUITestParam::SetEditState(editable, running);
    m_pnlOnline->setEnabled(editable);
}

void TfrmKeltUITestParam::ShowOnlineStrip()
{
    // The strip shows only when the test has an online configuration, its online data lists fields
    // and the first field has rows; it is also hidden once m_kelt is cleared.
    const TKeltOnlineData* data = m_kelt && m_kelt->Online().Configured() ? m_kelt->KeltOnline() : nullptr;
    m_pnlOnline->setVisible(data && !data->GroupList.isEmpty() && data->FirstHasRows());
}

bool TfrmKeltUITestParam::OnlineStripShown() const
{
    // isHidden is used instead of isVisible, so the answer does not depend on whether the panel's
    // parents are shown.
    return !m_pnlOnline->isHidden();
}

bool TfrmKeltUITestParam::OnlineStripEnabled() const
{
    return m_pnlOnline->isEnabled();
}

void TfrmKeltUITestParam::btn1Click()
{
    // Nothing happens when the inherited panel has no child named tmr1.
    if (auto* timer = findChild<QTimer*>(QStringLiteral("tmr1")))
        timer->start();
}

void TfrmKeltUITestParam::btnOnlineClick()
{
    const TKeltOnlineData* data = m_kelt ? m_kelt->KeltOnline() : nullptr;
    // Without a PARAM group there is nothing to fill, so the picker is not opened.
    if (!data || !m_kelt->ParamGroup(QStringLiteral("PARAM")))
        return;
    // The keys are copied so that the same column order fills the picker and maps its columns back
    // after the dialog closes.
    const QStringList keys = data->GroupList;
    TfrmOnLineSelect picker(window());
    picker.FillOnlineSelect(MakeOnlineSelection(keys, data->GroupRows, m_kelt->Online().Params()));
    // m_kelt is checked again because the panel can be closed or released while the modal dialog
    // runs its event loop.
    if (RunModal(picker) != QDialog::Accepted || !m_kelt)
        return;
    for (const TOnlineParamTarget& target : OnlineParamTargets(keys, m_kelt->Online().Params()))
        ApplyOnlineParam(target.ParamKey, picker.FocusedCell(target.Column));
}

void TfrmKeltUITestParam::ApplyOnlineParam(const QString& key, const QString& text)
{
    TParamAttrItem* item = m_kelt ? m_kelt->ParamItem(key) : nullptr;
    if (!item)
        return;
    item->SetValue(text);
    // Both the model item and the displayed row are updated, so they stay in step.
    SetRowValue(key, text);
}

QString TfrmKeltUITestParam::ResultCaption(int column) const
{
    auto* grid = findChild<QTableWidget*>(QStringLiteral("gtv1"));
    const QTableWidgetItem* item = grid ? grid->horizontalHeaderItem(column) : nullptr;
    // Gives an empty string when there is no grid or the column has no header item.
    return item ? item->text() : QString();
}

} // namespace TestMethod
