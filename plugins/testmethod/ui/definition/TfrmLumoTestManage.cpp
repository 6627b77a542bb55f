/*
 * Builds a settings panel over one test definition file, read and written through m_definition.
 * LoadData loads the file, fills the choice boxes from the system's channel, control channel,
 * category and online lists, then the parameter grid, the result and curve boxes and the online
 * settings. The grid has one row per child of PARAM, and CellText and SetCellText give one string
 * interface, keyed by the row's key, over its check boxes, combo boxes and text cells. The
 * ellipsis, unit and field-match buttons go through replaceable function members. CheckData and
 * SaveData return false until a file has been loaded.
 */
#include "plugins/testmethod/ui/definition/TfrmLumoTestManage.h"

#include "ui_TfrmLumoTestManage.h"

#include "plugins/testmethod/ui/definition/ParamChecks.h"
#include "plugins/testmethod/common/TestText.h"
#include "plugins/testmethod/ui/definition/TfrmAreaSettings.h"
#include "plugins/testmethod/ui/definition/TfrmKDVManage.h"
#include "plugins/testmethod/ui/online/TfrmOnLineConfigure.h"

#include "package/db/SysDataRows.h"
#include "package/files/XmlAttribute.h"
#include "package/intf/ManagerIntf.h"
#include "package/registry/Sys.h"
#include "package/ui/TfrmUnitSelect.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

namespace TestMethod {

namespace {
// The grid's columns by position; FillGrid, CellText and SetCellText all decide a cell's kind
// (check box, combo box, editor widget or plain item) from these numbers, so they must agree.
enum Column { gcKey = 0, gcUsed = 1, gcPk = 2, gcIndex = 3, gcValueType = 4, gcName = 5, gcValue = 6, gcK = 7 };

// findData gives -1 for a key not in the list, which clears the selection; an unknown stored key
// therefore shows as no choice, and CheckData then refuses the required boxes.
void SelectKey(QComboBox* box, const QString& key)
{
    box->setCurrentIndex(box->findData(key));
}

// An empty key when nothing is chosen, so saving with no choice stores an empty value.
QString ChosenKey(const QComboBox* box)
{
    return box->currentIndex() >= 0 ? box->currentData().toString() : QString();
}

// The default EditList: the modal shape editor when shapes is set, else the choice-list editor;
// result is written only when the editor is accepted.
bool DefaultEditList(TParamAttrItem& item, bool shapes, QString& result)
{
    QWidget* parent = QApplication::activeWindow();
    if (shapes) {
        TfrmAreaSettings editor(item, parent);
        if (editor.exec() != QDialog::Accepted)
            return false;
        result = editor.Result();
        return true;
    }
    TfrmKDVManage editor(item, parent);
    if (editor.exec() != QDialog::Accepted)
        return false;
    result = editor.Result();
    return true;
}

// The default ChooseUnit; on cancel both outputs are left as they were.
bool DefaultChooseUnit(QString& typeId, QString& unitId)
{
    TfrmUnitSelect chooser(QApplication::activeWindow());
    if (chooser.exec() != QDialog::Accepted)
        return false;
    typeId = chooser.UnitTypeId();
    unitId = chooser.UnitId();
    return true;
}
} // namespace

TfrmLumoTestManage::TfrmLumoTestManage(IKeyDisplayValue* owner, QWidget* parent)
    : QWidget(parent)
    , EditList(&DefaultEditList)
    , ChooseUnit(&DefaultChooseUnit)
    , ui(std::make_unique<Ui::TfrmLumoTestManage>())
    , m_owner(owner)
{
    // With this attribute the close() in CloseUI also deletes the panel.
    setAttribute(Qt::WA_DeleteOnClose);
    ui->setupUi(this);
    ui->gtvParam->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->gtvParam->horizontalHeader()->setStretchLastSection(true);
    ui->pcMain->setCurrentIndex(0);
    // Keeps teValue in step with the chosen curve; LoadResult blocks this signal while it fills
    // the box and calls CurveChanged once afterwards.
    connect(ui->cbbRC, &QComboBox::currentIndexChanged, this, &TfrmLumoTestManage::CurveChanged);
    connect(ui->btnUnit, &QToolButton::clicked, this, &TfrmLumoTestManage::EditUnit);
    connect(ui->btnFieldMatch, &QPushButton::clicked, this, &TfrmLumoTestManage::FieldMatch);
    // Set in the body rather than the initializer list because the dialog takes this panel as its
    // parent.
    MatchFields = [this](TOnlineMatching& matching, TParamAttrItem& online) {
        return TfrmOnLineConfigure::Execute(matching, online, this);
    };
}

TfrmLumoTestManage::~TfrmLumoTestManage() = default;

QComboBox* TfrmLumoTestManage::Box(const char* name) const
{
    return findChild<QComboBox*>(QString::fromLatin1(name));
}

void TfrmLumoTestManage::CloseUI()
{
    close();
}

// Shows "sign(chs)" of a unit that loads by its id; an empty id, a failed lookup or a thrown
// exception gives the raw ids instead, e.g. unitId "U1" with typeId "T1" shows "单位不可识别:U1(T1)".
QString TfrmLumoTestManage::UnitText(const QString& typeId, const QString& unitId)
{
    TUnitListItem unit;
    unit.id = unitId;
    bool found = false;
    try {
        found = !unitId.isEmpty() && unit.LoadByKey();
    } catch (const std::exception&) {
        found = false;
    }
    if (found)
        return unit.sign + QLatin1Char('(') + unit.chs + QLatin1Char(')');
    return Utf8("单位不可识别:") + unitId + QLatin1Char('(') + typeId + QLatin1Char(')');
}

void TfrmLumoTestManage::ShowUnit()
{
    ui->beUnit->setText(UnitText(m_definition.Settings().UnitType, m_definition.Settings().UnitId));
}

// ---- lists ------------------------------------------------------------------------------------

void TfrmLumoTestManage::FillLists()
{
    // The boxes are cleared first so that loading again does not add every entry twice.
    ui->cbbEC->clear();
    ui->cbbECC->clear();
    ui->cbbCategory->clear();
    ui->cbbOnLine->clear();
    // The test's own channels are left out: its strength channel as its
    // own force source would feed itself at every start.
    const QString own = m_definition.TestKey() + QLatin1Char('.');
    if (IChannelManager* channels = sys().ChannelManager())
        for (int i = 0; i < channels->Count(); ++i) {
            IKeyDisplayValue* kdv = channels->GetKDV(i);
            IExportChannel* channel = channels->GetItem(i);
            // The prefix includes the dot and is compared case-insensitively: for test key "T1",
            // "t1.F" is dropped but "T10.F" is kept. Channels without a KDV or an item, or whose
            // ECType is 2, are skipped too.
            if (!kdv || !channel || channel->ECType() == 2 || kdv->GetKey().startsWith(own, Qt::CaseInsensitive))
                continue;
            ui->cbbEC->addItem(kdv->GetDisplay(), kdv->GetKey());
        }
    // Control channels with an empty display are listed under their key.
    if (IControlChannelManager* controls = sys().ControlChannelManager())
        for (int i = 0; i < controls->Count(); ++i)
            if (IKeyDisplayValue* kdv = controls->GetKDV(i))
                if (!kdv->GetKey().startsWith(own, Qt::CaseInsensitive))
                    ui->cbbECC->addItem(kdv->GetDisplay().isEmpty() ? kdv->GetKey() : kdv->GetDisplay(), kdv->GetKey());
    QStringList lines;
    // Each line is "key=display": field 0 becomes the item's data and everything after the first
    // '=' its text, so "C1=A=B" gives key "C1" and text "A=B"; a line without '=' gives an empty
    // text.
    if (IAppConfig* config = sys().AppConfig(); config && config->GetList(QStringLiteral("TESTCATEGORY"), lines))
        for (const QString& line : lines)
            ui->cbbCategory->addItem(line.section(QLatin1Char('='), 1), line.section(QLatin1Char('='), 0, 0));
    // The list is reused, so it is emptied so that the category lines cannot reach the online box.
    lines.clear();
    if (IOnLine* online = sys().OnLine(); online && online->GetOnLineList(lines))
        for (const QString& line : lines)
            ui->cbbOnLine->addItem(line.section(QLatin1Char('='), 1), line.section(QLatin1Char('='), 0, 0));
}

// ---- loading ----------------------------------------------------------------------------------

bool TfrmLumoTestManage::LoadData()
{
    if (m_fileName.isEmpty() || !QFileInfo::exists(m_fileName))
        return false;
    try {
        // A file that fails to load shows its error and leaves the controls as they were.
        m_definition.Load(m_fileName);
    } catch (const std::exception& error) {
        sys().Dialogs()->ShowError(error);
        return false;
    }
    const TDefinitionSettings& settings = m_definition.Settings();
    // Must come before the SelectKey calls, which look the stored keys up in the lists it fills.
    FillLists();
    SelectKey(ui->cbbCategory, settings.Category);
    ShowUnit();
    SelectKey(ui->cbbEC, settings.ForceChannel);
    SelectKey(ui->cbbECC, settings.ControlChannel);
    FillGrid();
    LoadResult();
    LoadOnline();
    return true;
}

void TfrmLumoTestManage::FillGrid()
{
    TParamAttrItem* params = m_definition.Params()->GetChildByKey(QStringLiteral("PARAM"));
    // The rows are dropped before the PARAM check, so a file without PARAM shows an empty grid
    // rather than the previous file's rows.
    ui->gtvParam->setRowCount(0);
    if (!params)
        return;
    ui->pcMain->setTabText(0, params->GetDisplay());
    std::vector<TParamAttrItem*> items;
    for (int i = 0; i < params->Count(); ++i)
        items.push_back(params->GetChild(i));
    // A stable sort by "index" read as an integer; an empty or non-numeric index reads as 0, so
    // indexes "2", "" and "1" give the order "", "1", "2", and items with equal indexes keep the
    // file's order.
    std::stable_sort(items.begin(), items.end(), [](TParamAttrItem* a, TParamAttrItem* b) {
        return a->GetAttrValue(QStringLiteral("index")).toInt() < b->GetAttrValue(QStringLiteral("index")).toInt();
    });
    ui->gtvParam->setRowCount(int(items.size()));
    for (int r = 0; r < int(items.size()); ++r) {
        TParamAttrItem* item = items[size_t(r)];
        auto* key = new QTableWidgetItem(item->GetKey());
        // The key column stays read-only because RowOf finds every row by it.
        key->setFlags(key->flags() & ~Qt::ItemIsEditable);
        ui->gtvParam->setItem(r, gcKey, key);
        for (int column : {gcUsed, gcPk}) {
            auto* check = new QTableWidgetItem();
            // The check columns toggle only through their check box; their text is never edited.
            check->setFlags((check->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
            ui->gtvParam->setItem(r, column, check);
        }
        ui->gtvParam->item(r, gcUsed)->setCheckState(XmlBoolean(item->GetAttrValue(QStringLiteral("used"))) ? Qt::Checked : Qt::Unchecked);
        ui->gtvParam->item(r, gcPk)->setCheckState(XmlBoolean(item->GetAttrValue(QStringLiteral("pk"))) ? Qt::Checked : Qt::Unchecked);
        ui->gtvParam->setItem(r, gcIndex, new QTableWidgetItem(item->GetAttrValue(QStringLiteral("index"))));
        auto* valueType = new QComboBox(ui->gtvParam);
        valueType->addItems({QStringLiteral("key"), QStringLiteral("value")});
        // Any valuetype other than "key" (in any case), including an empty one, shows as "value".
        valueType->setCurrentIndex(item->GetAttrValue(QStringLiteral("valuetype")).compare(QLatin1String("key"), Qt::CaseInsensitive) == 0 ? 0 : 1);
        ui->gtvParam->setCellWidget(r, gcValueType, valueType);
        ui->gtvParam->setItem(r, gcName, new QTableWidgetItem(item->GetDisplay()));
        ui->gtvParam->setItem(r, gcK, new QTableWidgetItem(item->GetAttrValue(QStringLiteral("k"))));
        // "参数默认值": the text with the ellipsis opening the item's list.
        auto* holder = new QWidget(ui->gtvParam);
        auto* layout = new QHBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* edit = new QLineEdit(item->GetValue(), holder);
        edit->setFrame(false);
        auto* button = new QToolButton(holder);
        button->setText(QStringLiteral("..."));
        layout->addWidget(edit);
        layout->addWidget(button);
        ui->gtvParam->setCellWidget(r, gcValue, holder);
        // The button holds the key rather than the row number, so EditRowList finds the row
        // through RowOf when it is clicked.
        const QString itemKey = item->GetKey();
        connect(button, &QToolButton::clicked, this, [this, itemKey] { EditRowList(itemKey); });
    }
}

void TfrmLumoTestManage::LoadResult()
{
    ui->cbbR->clear();
    ui->cbbRC->clear();
    const TDefinitionSettings& settings = m_definition.Settings();
    if (TParamAttrItem* rules = m_definition.Params()->GetChildByKey(QStringLiteral("RESULT"))) {
        for (int i = 0; i < rules->Count(); ++i)
            ui->cbbR->addItem(rules->GetChild(i)->GetDisplay(), rules->GetChild(i)->GetKey());
        // A rule the file names without listing it stays choosable under its key.
        if (!settings.Rule.isEmpty() && ui->cbbR->findData(settings.Rule) < 0)
            ui->cbbR->addItem(settings.Rule, settings.Rule);
        SelectKey(ui->cbbR, settings.Rule);
        ui->teLZ->setText(settings.Lz);
        ui->teQD->setText(settings.Qd);
    }
    if (TParamAttrItem* curves = m_definition.Params()->GetChildByKey(QStringLiteral("RESULTCHART"))) {
        // Blocks currentIndexChanged while items are added, so CurveChanged does not run for each
        // one.
        QSignalBlocker blocker(ui->cbbRC);
        for (int i = 0; i < curves->Count(); ++i)
            ui->cbbRC->addItem(curves->GetChild(i)->GetDisplay(), curves->GetChild(i)->GetKey());
        SelectKey(ui->cbbRC, settings.Curve);
    }
    // Also runs when RESULTCHART is missing, which leaves teValue empty.
    CurveChanged();
}

void TfrmLumoTestManage::CurveChanged()
{
    TParamAttrList* params = m_definition.Params();
    TParamAttrItem* curves = params ? params->GetChildByKey(QStringLiteral("RESULTCHART")) : nullptr;
    TParamAttrItem* chosen = curves ? curves->GetChildByKey(ChosenKey(ui->cbbRC)) : nullptr;
    // The chosen curve's value, or empty when no curve is chosen or it is not found.
    ui->teValue->setText(chosen ? chosen->GetValue() : QString());
}

void TfrmLumoTestManage::LoadOnline()
{
    // Without an ONLINE tree the online controls keep whatever they showed.
    if (!m_definition.Online())
        return;
    const TDefinitionSettings& settings = m_definition.Settings();
    // Ticked exactly when the file names an online module.
    ui->cbOnline->setChecked(!settings.OnlineModule.isEmpty());
    SelectKey(ui->cbbOnLine, settings.OnlineModule);
    // The stored numbers are used directly as combo box positions.
    ui->cbbUploadType->setCurrentIndex(settings.UploadType);
    ui->cbbUploadExists->setCurrentIndex(settings.UploadExists);
}

// ---- the grid ---------------------------------------------------------------------------------

int TfrmLumoTestManage::RowOf(const QString& key) const
{
    // A case-insensitive linear search; with duplicate keys the first row wins, and -1 means no
    // row.
    for (int r = 0; r < ui->gtvParam->rowCount(); ++r)
        if (ui->gtvParam->item(r, gcKey)->text().compare(key, Qt::CaseInsensitive) == 0)
            return r;
    return -1;
}

TParamAttrItem* TfrmLumoTestManage::WorkItem(const QString& key) const
{
    return m_definition.ParamItem(key);
}

QString TfrmLumoTestManage::CellText(const QString& key, int column) const
{
    // An unknown key reads as an empty string.
    const int r = RowOf(key);
    if (r < 0)
        return QString();
    // Check boxes read as "True" or "False", the texts GridRows turns back into booleans with
    // XmlBoolean.
    if (column == gcUsed || column == gcPk)
        return ui->gtvParam->item(r, column)->checkState() == Qt::Checked ? QStringLiteral("True") : QStringLiteral("False");
    if (column == gcValueType)
        return qobject_cast<QComboBox*>(ui->gtvParam->cellWidget(r, column))->currentText();
    // The text of the line edit inside the row's editor widget.
    if (column == gcValue)
        return ui->gtvParam->cellWidget(r, column)->findChild<QLineEdit*>()->text();
    return ui->gtvParam->item(r, column)->text();
}

void TfrmLumoTestManage::SetCellText(const QString& key, int column, const QString& text)
{
    // An unknown key is ignored.
    const int r = RowOf(key);
    if (r < 0)
        return;
    if (column == gcUsed || column == gcPk)
        ui->gtvParam->item(r, column)->setCheckState(XmlBoolean(text) ? Qt::Checked : Qt::Unchecked);
    else if (column == gcValueType)
        qobject_cast<QComboBox*>(ui->gtvParam->cellWidget(r, column))->setCurrentText(text);
    else if (column == gcValue)
        ui->gtvParam->cellWidget(r, column)->findChild<QLineEdit*>()->setText(text);
    else
        ui->gtvParam->item(r, column)->setText(text);
}

void TfrmLumoTestManage::EditRowList(const QString& key)
{
    TParamAttrItem* item = WorkItem(key);
    if (!item)
        return;
    // Only the key "SS" (in any case) opens the shape editor.
    const bool shapes = key.compare(QLatin1String("SS"), Qt::CaseInsensitive) == 0;
    QString result;
    if (!EditList(*item, shapes, result))
        return;
    // After an accepted edit: for SS the valuetype becomes "key" and the value the editor's
    // result; an item with children takes the result as its value and keeps its valuetype; an item
    // without children only switches to "value", and the result is not used.
    if (shapes) {
        SetCellText(key, gcValueType, QStringLiteral("key"));
        SetCellText(key, gcValue, result);
    } else if (item->Count() > 0) {
        SetCellText(key, gcValue, result);
    } else {
        SetCellText(key, gcValueType, QStringLiteral("value"));
    }
}

void TfrmLumoTestManage::EditUnit()
{
    QString typeId;
    QString unitId;
    if (!ChooseUnit(typeId, unitId))
        return;
    // Stored straight into the settings, which SaveData then writes.
    m_definition.Settings().UnitType = typeId;
    m_definition.Settings().UnitId = unitId;
    ShowUnit();
}

void TfrmLumoTestManage::FieldMatch()
{
    // The field matching needs a chosen online module.
    if (ui->cbbOnLine->currentIndex() < 0) {
        sys().Dialogs()->ShowInfo(Utf8("请先选择 ") + ui->lblOnLine->text());
        return;
    }
    // A file without ONLINE keeps none: the matching is then shown but not saved.
    TParamAttrList& online = m_definition.MakeOnline();
    try {
        QStringList params;
        // One "key=name" line per grid row, with the name as currently edited, e.g. key "A" named
        // "Width" gives "A=Width".
        for (int r = 0; r < ui->gtvParam->rowCount(); ++r) {
            const QString key = ui->gtvParam->item(r, gcKey)->text();
            params << key + QLatin1Char('=') + CellText(key, gcName);
        }
        // Any exception while filling the lists shows its error and skips the dialog.
        m_matching.FillOnline(sys().OnLine(), ChosenKey(ui->cbbOnLine));
        m_matching.FillCustom(m_fileName);
        m_matching.FillParam(params);
        m_matching.FillChannel();
    } catch (const std::exception& error) {
        sys().Dialogs()->ShowError(error);
        return;
    }
    // The tree's children are rebuilt only when the matching dialog ends with OK.
    if (MatchFields && MatchFields(m_matching, online))
        online.ReCreateChilds(QStringLiteral("ITEM"));
}

// ---- checking and saving ----------------------------------------------------------------------

bool TfrmLumoTestManage::CheckData()
{
    if (!m_definition.Loaded())
        return false;
    QString error;
    // The checks run in this order and only the first gap is reported.
    if (ui->cbbR->currentIndex() < 0)
        error = Utf8("请先选择算法!");
    else if (ui->teLZ->text().isEmpty())
        error = Utf8("力值修约输入有误!");
    else if (ui->teQD->text().isEmpty())
        error = Utf8("强度修约输入有误!");
    else if (ui->cbbRC->currentIndex() < 0)
        error = Utf8("请先选择曲线处理方式!");
    else if (ui->cbbEC->currentIndex() < 0)
        error = Utf8("请先选择载荷来源!");
    else if (ui->cbbECC->currentIndex() < 0)
        error = Utf8("请先选择载荷控制来源!");
    else if (ui->cbOnline->isChecked() && ui->cbbOnLine->currentIndex() < 0)
        error = Utf8("请先选择联网方式!");
    else
        error = CheckGrid();
    if (error.isEmpty())
        return true;
    sys().Dialogs()->ShowError(error);
    return false;
}

QString TfrmLumoTestManage::CheckGrid() const
{
    // Column headers name the field in each error message.
    const auto header = [this](int column) { return ui->gtvParam->horizontalHeaderItem(column)->text(); };
    for (int r = 0; r < ui->gtvParam->rowCount(); ++r) {
        const QString key = ui->gtvParam->item(r, gcKey)->text();
        const QString name = ui->gtvParam->item(r, gcName)->text() + QLatin1Char(' ');
        const QString index = CellText(key, gcIndex).trimmed();
        QString error;
        // An index is optional; when given it must be an integer from 0 to 9999.
        if (!index.isEmpty())
            error = CheckInteger({key, name + header(gcIndex), index}, 0, 9999);
        const QString k = CellText(key, gcK).trimmed();
        if (error.isEmpty() && !k.isEmpty()) {
            // A factor multiplies the value into the record code: both must be numbers.
            error = CheckNumber({key, name + header(gcK), k});
            if (error.isEmpty())
                error = CheckNumber({key, name + header(gcValue), CellText(key, gcValue)});
        }
        if (!error.isEmpty())
            return error;
    }
    // The curve value is optional; when given it must be a number, named after its label with the
    // colons removed.
    if (!ui->teValue->text().trimmed().isEmpty())
        return CheckNumber({QString(), ui->lblValue->text().remove(QLatin1Char(':')), ui->teValue->text()});
    return QString();
}

bool TfrmLumoTestManage::SaveData()
{
    if (!m_definition.Loaded() || m_fileName.isEmpty() || !QFileInfo::exists(m_fileName))
        return false;
    try {
        // The controls are copied into the settings first so that Save writes what the panel
        // shows; if Save then throws, the settings in memory already hold those values.
        TakeSettings();
        m_definition.Save(m_fileName, GridRows());
        return true;
    } catch (const std::exception& error) {
        sys().Dialogs()->ShowError(error);
        return false;
    }
}

void TfrmLumoTestManage::TakeSettings()
{
    TDefinitionSettings& settings = m_definition.Settings();
    settings.Category = ChosenKey(ui->cbbCategory);
    settings.ForceChannel = ChosenKey(ui->cbbEC);
    settings.ControlChannel = ChosenKey(ui->cbbECC);
    settings.Rule = ChosenKey(ui->cbbR);
    settings.Lz = ui->teLZ->text();
    settings.Qd = ui->teQD->text();
    settings.Curve = ChosenKey(ui->cbbRC);
    settings.CurveValue = ui->teValue->text().trimmed();
    // The module is stored only when the box is ticked and a module is chosen; otherwise it is
    // cleared.
    const bool online = ui->cbOnline->isChecked() && ui->cbbOnLine->currentIndex() >= 0;
    settings.OnlineModule = online ? ChosenKey(ui->cbbOnLine) : QString();
    settings.UploadType = ui->cbbUploadType->currentIndex();
    settings.UploadExists = ui->cbbUploadExists->currentIndex();
}

std::vector<TParamRowEdit> TfrmLumoTestManage::GridRows() const
{
    std::vector<TParamRowEdit> rows;
    // Rows come in grid order, which is the index order FillGrid sorted into, not the file's
    // order.
    for (int r = 0; r < ui->gtvParam->rowCount(); ++r) {
        const QString key = ui->gtvParam->item(r, gcKey)->text();
        // Brace initialisation fills TParamRowEdit's members in declaration order, so these values
        // must stay in that order.
        rows.push_back({key, CellText(key, gcName), CellText(key, gcValue), CellText(key, gcValueType),
                        CellText(key, gcIndex), CellText(key, gcK), XmlBoolean(CellText(key, gcUsed)),
                        XmlBoolean(CellText(key, gcPk))});
    }
    return rows;
}

} // namespace TestMethod
