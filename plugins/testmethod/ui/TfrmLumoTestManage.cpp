/*
 * Edits one test definition stored in an XML file. LoadData fills the combo boxes and a parameter
 * grid, and builds two TParamAttrList trees: a working copy of UITESTPARAM and the ONLINE
 * settings. SaveData rereads the same file, writes the edited values into it and saves it. Grid
 * rows hold only displayed values; choice lists and shapes live in the working tree, where the
 * row's list dialog edits them, and SaveParams copies them from there. EditList, ChooseUnit and
 * MatchFields are replaceable function members that default to modal dialogs. m_work stays null
 * until a load succeeds, so CheckData and SaveData refuse before then.
 */
#include "TfrmLumoTestManage.h"

#include "ui_TfrmLumoTestManage.h"

#include "ParamChecks.h"
#include "TestText.h"
#include "TfrmAreaSettings.h"
#include "TfrmKDVManage.h"
#include "TfrmOnLineConfigure.h"

#include "db/SysDataRows.h"
#include "files/PackedXml.h"
#include "files/XmlAttribute.h"
#include "intf/ManagerIntf.h"
#include "registry/Sys.h"
#include "ui/TfrmUnitSelect.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

namespace TestMethod {

namespace {
// Column indexes of gtvParam. gcValueType and gcValue hold cell widgets rather than text items,
// which CellText and SetCellText handle separately.
enum Column { gcKey = 0, gcUsed = 1, gcPk = 2, gcIndex = 3, gcValueType = 4, gcName = 5, gcValue = 6, gcK = 7 };

const char* const kUITestParam = "UITESTPARAM";

// Finds the first child whose key attribute matches. On a missing node pugixml gives an empty
// node, so ValueOf then yields an empty string.
pugi::xml_node ChildByKey(pugi::xml_node parent, const char* key)
{
    return parent.find_child_by_attribute("key", key);
}

QString ValueOf(pugi::xml_node node)
{
    return QString::fromUtf8(node.attribute("value").value());
}

// Creates the attribute when it is missing, so saving also works for elements that lack it.
void SetAttr(pugi::xml_node node, const char* name, const QString& value)
{
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute)
        attribute = node.append_attribute(name);
    attribute.set_value(value.toUtf8().constData());
}

void SelectKey(QComboBox* box, const QString& key)
{
    // findData returns -1 for an unknown key, which leaves the box with no selection; CheckData
    // then reports the missing choice.
    box->setCurrentIndex(box->findData(key));
}

QString ChosenKey(const QComboBox* box)
{
    // An empty box, or one with no selection, gives an empty key.
    return box->currentIndex() >= 0 ? box->currentData().toString() : QString();
}

// Rows of shapes are edited with TfrmAreaSettings, other rows with TfrmKDVManage. Both run modally
// over the active window, and result is set only when the dialog is accepted.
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
    // The form deletes itself when closed, so CloseUI ends its lifetime; no pointer to it may be
    // kept across that call.
    setAttribute(Qt::WA_DeleteOnClose);
    ui->setupUi(this);
    ui->gtvParam->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->gtvParam->horizontalHeader()->setStretchLastSection(true);
    ui->pcMain->setCurrentIndex(0);
    // Whenever the curve choice changes, CurveChanged refreshes teValue from the chosen curve.
    connect(ui->cbbRC, &QComboBox::currentIndexChanged, this, &TfrmLumoTestManage::CurveChanged);
    connect(ui->btnUnit, &QToolButton::clicked, this, &TfrmLumoTestManage::EditUnit);
    connect(ui->btnFieldMatch, &QPushButton::clicked, this, &TfrmLumoTestManage::FieldMatch);
    // Captures this so the matching dialog is parented to the form.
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

// Builds the unit's text. An empty id skips the lookup, and an exception from LoadByKey counts as
// not found. A found unit shows as sign(chs); for example, sign "kN" with chs "X" gives "kN(X)".
// An unknown unit shows the prefix followed by the id and the type, for example "U9(T1)".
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
    ui->beUnit->setText(UnitText(m_unitType, m_unitId));
}

// ---- lists ------------------------------------------------------------------------------------

void TfrmLumoTestManage::FillLists()
{
    // Clears the boxes first, so loading again does not duplicate their entries.
    ui->cbbEC->clear();
    ui->cbbECC->clear();
    ui->cbbCategory->clear();
    ui->cbbOnLine->clear();
    // The test's own channels are left out: its strength channel as its
    // own force source would feed itself at every start.
    const QString own = m_testKey + QLatin1Char('.');
    if (IChannelManager* channels = sys().ChannelManager())
        for (int i = 0; i < channels->Count(); ++i) {
            IKeyDisplayValue* kdv = channels->GetKDV(i);
            IExportChannel* channel = channels->GetItem(i);
            // Besides the test's own channels, channels whose ECType is 2 and entries missing
            // either interface are skipped.
            if (!kdv || !channel || channel->ECType() == 2 || kdv->GetKey().startsWith(own, Qt::CaseInsensitive))
                continue;
            ui->cbbEC->addItem(kdv->GetDisplay(), kdv->GetKey());
        }
    if (IControlChannelManager* controls = sys().ControlChannelManager())
        for (int i = 0; i < controls->Count(); ++i)
            if (IKeyDisplayValue* kdv = controls->GetKDV(i))
                if (!kdv->GetKey().startsWith(own, Qt::CaseInsensitive))
                    ui->cbbECC->addItem(kdv->GetDisplay().isEmpty() ? kdv->GetKey() : kdv->GetDisplay(), kdv->GetKey());
    QStringList lines;
    // Lines have the form key=caption, where the key is the text before the first '='. For
    // example, "A=B=C" gives key "A" and caption "B=C".
    if (IAppConfig* config = sys().AppConfig(); config && config->GetList(QStringLiteral("TESTCATEGORY"), lines))
        for (const QString& line : lines)
            ui->cbbCategory->addItem(line.section(QLatin1Char('='), 1), line.section(QLatin1Char('='), 0, 0));
    lines.clear();
    if (IOnLine* online = sys().OnLine(); online && online->GetOnLineList(lines))
        for (const QString& line : lines)
            ui->cbbOnLine->addItem(line.section(QLatin1Char('='), 1), line.section(QLatin1Char('='), 0, 0));
}

// ---- loading ----------------------------------------------------------------------------------

bool TfrmLumoTestManage::LoadData()
{
    // A missing or empty file name fails quietly, without a message.
    if (m_fileName.isEmpty() || !QFileInfo::exists(m_fileName))
        return false;
    pugi::xml_document document;
    try {
        // A parse failure is reported, and nothing on the form changes.
        LoadXMLFile(document, m_fileName);
    } catch (const std::exception& error) {
        sys().Dialogs()->ShowError(error);
        return false;
    }
    pugi::xml_node root = document.document_element();
    m_testKey = QString::fromUtf8(root.attribute("key").value());
    // FillLists filters by m_testKey, so the key must be read before the lists are filled.
    FillLists();
    // The category is selected only after FillLists has refilled cbbCategory.
    SelectKey(ui->cbbCategory, QString::fromUtf8(root.attribute("category").value()));
    pugi::xml_node system = root.child("SYS");
    m_unitType = ValueOf(ChildByKey(system, "S00"));
    m_unitId = ValueOf(ChildByKey(system, "S01"));
    ShowUnit();
    SelectKey(ui->cbbEC, ValueOf(ChildByKey(root.child("EXPORTCHANNEL"), "ECSTRENGTH")));
    SelectKey(ui->cbbECC, ValueOf(ChildByKey(root.child("EXPORTCONTROLCHANNEL"), "ECCSTRENGTH")));
    // Each load builds a fresh working tree. FillGrid, LoadResult and EditRowList all read from
    // it.
    m_work = std::make_unique<TParamAttrList>();
    m_work->LoadFrom(root.child(kUITestParam));
    FillGrid();
    LoadResult();
    LoadOnline(root);
    return true;
}

void TfrmLumoTestManage::FillGrid()
{
    // Only children of PARAM become rows. Without PARAM the grid is left empty and the tab caption
    // is unchanged.
    TParamAttrItem* params = m_work->GetChildByKey(QStringLiteral("PARAM"));
    ui->gtvParam->setRowCount(0);
    if (!params)
        return;
    ui->pcMain->setTabText(0, params->GetDisplay());
    std::vector<TParamAttrItem*> items;
    for (int i = 0; i < params->Count(); ++i)
        items.push_back(params->GetChild(i));
    // Sorts rows by the index attribute read as an integer, where a blank or non-numeric index
    // counts as 0. The stable sort keeps file order among equal indexes; for example, indexes "2",
    // "", "1" give the order "", "1", "2".
    std::stable_sort(items.begin(), items.end(), [](TParamAttrItem* a, TParamAttrItem* b) {
        return a->GetAttrValue(QStringLiteral("index")).toInt() < b->GetAttrValue(QStringLiteral("index")).toInt();
    });
    ui->gtvParam->setRowCount(int(items.size()));
    for (int r = 0; r < int(items.size()); ++r) {
        TParamAttrItem* item = items[size_t(r)];
        auto* key = new QTableWidgetItem(item->GetKey());
        // The key cell is read-only because RowOf and SaveParams find rows by its text.
        key->setFlags(key->flags() & ~Qt::ItemIsEditable);
        ui->gtvParam->setItem(r, gcKey, key);
        for (int column : {gcUsed, gcPk}) {
            auto* check = new QTableWidgetItem();
            // The two flag columns are check boxes only; their text is not editable.
            check->setFlags((check->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
            ui->gtvParam->setItem(r, column, check);
        }
        ui->gtvParam->item(r, gcUsed)->setCheckState(XmlBoolean(item->GetAttrValue(QStringLiteral("used"))) ? Qt::Checked : Qt::Unchecked);
        ui->gtvParam->item(r, gcPk)->setCheckState(XmlBoolean(item->GetAttrValue(QStringLiteral("pk"))) ? Qt::Checked : Qt::Unchecked);
        ui->gtvParam->setItem(r, gcIndex, new QTableWidgetItem(item->GetAttrValue(QStringLiteral("index"))));
        auto* valueType = new QComboBox(ui->gtvParam);
        valueType->addItems({QStringLiteral("key"), QStringLiteral("value")});
        // Only "key" (in any case) selects key; any other value, including a missing attribute,
        // shows "value".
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
        const QString itemKey = item->GetKey();
        // Captures the key rather than the row, so the click finds the row and the tree item by
        // key.
        connect(button, &QToolButton::clicked, this, [this, itemKey] { EditRowList(itemKey); });
    }
}

void TfrmLumoTestManage::LoadResult()
{
    ui->cbbR->clear();
    ui->cbbRC->clear();
    if (TParamAttrItem* rules = m_work->GetChildByKey(QStringLiteral("RESULT"))) {
        for (int i = 0; i < rules->Count(); ++i)
            ui->cbbR->addItem(rules->GetChild(i)->GetDisplay(), rules->GetChild(i)->GetKey());
        // A rule the file names without listing it stays choosable under its key.
        if (!rules->GetValue().isEmpty() && ui->cbbR->findData(rules->GetValue()) < 0)
            ui->cbbR->addItem(rules->GetValue(), rules->GetValue());
        // Selects the rule named by RESULT's value; an empty value leaves no selection.
        SelectKey(ui->cbbR, rules->GetValue());
        ui->teLZ->setText(rules->GetAttrValue(QStringLiteral("lz")));
        ui->teQD->setText(rules->GetAttrValue(QStringLiteral("qd")));
    }
    if (TParamAttrItem* curves = m_work->GetChildByKey(QStringLiteral("RESULTCHART"))) {
        // Blocks the box's signals while it is filled so CurveChanged does not run once per item;
        // it runs once afterwards.
        QSignalBlocker blocker(ui->cbbRC);
        for (int i = 0; i < curves->Count(); ++i)
            ui->cbbRC->addItem(curves->GetChild(i)->GetDisplay(), curves->GetChild(i)->GetKey());
        SelectKey(ui->cbbRC, curves->GetValue());
    }
    // Runs even without RESULTCHART, so teValue is cleared.
    CurveChanged();
}

void TfrmLumoTestManage::CurveChanged()
{
    // Guards against a null m_work because the combo signal can also call this before any load.
    TParamAttrItem* curves = m_work ? m_work->GetChildByKey(QStringLiteral("RESULTCHART")) : nullptr;
    TParamAttrItem* chosen = curves ? curves->GetChildByKey(ChosenKey(ui->cbbRC)) : nullptr;
    ui->teValue->setText(chosen ? chosen->GetValue() : QString());
}

void TfrmLumoTestManage::LoadOnline(const pugi::xml_node& root)
{
    // The reset leaves m_online null for a file without ONLINE, and SaveOnline then writes
    // nothing.
    m_online.reset();
    pugi::xml_node element = root.child("ONLINE");
    if (!element)
        return;
    m_online = std::make_unique<TParamAttrList>();
    m_online->LoadFrom(element);
    // The online check box is on exactly when ONLINE's value names a method.
    ui->cbOnline->setChecked(!m_online->GetValue().isEmpty());
    SelectKey(ui->cbbOnLine, m_online->GetValue());
    // A missing or non-numeric attribute falls back to the default: 1 for uploadtype and 0 for
    // uploadexists.
    const auto index = [this](const char* name, int def) {
        bool ok = false;
        const int value = m_online->GetAttrValue(QString::fromLatin1(name)).toInt(&ok);
        return ok ? value : def;
    };
    ui->cbbUploadType->setCurrentIndex(index("uploadtype", 1));
    ui->cbbUploadExists->setCurrentIndex(index("uploadexists", 0));
}

// ---- the grid ---------------------------------------------------------------------------------

int TfrmLumoTestManage::RowOf(const QString& key) const
{
    // Matches keys case-insensitively. The first matching row wins, and -1 means there is no such
    // row.
    for (int r = 0; r < ui->gtvParam->rowCount(); ++r)
        if (ui->gtvParam->item(r, gcKey)->text().compare(key, Qt::CaseInsensitive) == 0)
            return r;
    return -1;
}

TParamAttrItem* TfrmLumoTestManage::WorkItem(const QString& key) const
{
    TParamAttrItem* params = m_work ? m_work->GetChildByKey(QStringLiteral("PARAM")) : nullptr;
    return params ? params->GetChildByKey(key) : nullptr;
}

QString TfrmLumoTestManage::CellText(const QString& key, int column) const
{
    const int r = RowOf(key);
    if (r < 0)
        return QString();
    // The flag columns read as "True" or "False", and SaveParams stores these strings as pk and
    // used.
    if (column == gcUsed || column == gcPk)
        return ui->gtvParam->item(r, column)->checkState() == Qt::Checked ? QStringLiteral("True") : QStringLiteral("False");
    if (column == gcValueType)
        return qobject_cast<QComboBox*>(ui->gtvParam->cellWidget(r, column))->currentText();
    // The value cell is a holder widget; its text is in the line edit inside it.
    if (column == gcValue)
        return ui->gtvParam->cellWidget(r, column)->findChild<QLineEdit*>()->text();
    return ui->gtvParam->item(r, column)->text();
}

void TfrmLumoTestManage::SetCellText(const QString& key, int column, const QString& text)
{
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
    // Only the key "SS", in any case, selects the shapes editor.
    const bool shapes = key.compare(QLatin1String("SS"), Qt::CaseInsensitive) == 0;
    QString result;
    if (!EditList(*item, shapes, result))
        return;
    // After acceptance, shapes set the value type to key and take the result as value. A row that
    // still has list entries takes the result as its value. A row whose list is now empty switches
    // to value and keeps its text.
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
    // The unit changes only when the chooser is accepted.
    m_unitType = typeId;
    m_unitId = unitId;
    ShowUnit();
}

void TfrmLumoTestManage::FieldMatch()
{
    // A networking method must be chosen first; the message names it by its label text.
    if (ui->cbbOnLine->currentIndex() < 0) {
        sys().Dialogs()->ShowInfo(Utf8("请先选择 ") + ui->lblOnLine->text());
        return;
    }
    // A file without ONLINE keeps none: the matching is then shown but not saved.
    if (!m_online)
        m_online = std::make_unique<TParamAttrList>();
    try {
        QStringList params;
        // Builds one "key=name" line per row in grid order, with the name taken from the grid as
        // edited.
        for (int r = 0; r < ui->gtvParam->rowCount(); ++r) {
            const QString key = ui->gtvParam->item(r, gcKey)->text();
            params << key + QLatin1Char('=') + CellText(key, gcName);
        }
        // The four fills run in order; an exception from any of them is shown and the matching
        // dialog is not opened.
        m_matching.FillOnline(sys().OnLine(), ChosenKey(ui->cbbOnLine));
        m_matching.FillCustom(m_fileName);
        m_matching.FillParam(params);
        m_matching.FillChannel();
    } catch (const std::exception& error) {
        sys().Dialogs()->ShowError(error);
        return;
    }
    // ReCreateChilds is called with "ITEM" only when a MatchFields function is set and returns
    // true.
    if (MatchFields && MatchFields(m_matching, *m_online))
        m_online->ReCreateChilds(QStringLiteral("ITEM"));
}

// ---- checking and saving ----------------------------------------------------------------------

bool TfrmLumoTestManage::CheckData()
{
    if (!m_work)
        return false;
    QString error;
    // Checks run in order and the first failure wins; the grid is checked last.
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
    // Only that one message is shown.
    sys().Dialogs()->ShowError(error);
    return false;
}

QString TfrmLumoTestManage::CheckGrid() const
{
    // Column header captions name the offending field in the messages.
    const auto header = [this](int column) { return ui->gtvParam->horizontalHeaderItem(column)->text(); };
    for (int r = 0; r < ui->gtvParam->rowCount(); ++r) {
        const QString key = ui->gtvParam->item(r, gcKey)->text();
        const QString name = ui->gtvParam->item(r, gcName)->text() + QLatin1Char(' ');
        const QString index = CellText(key, gcIndex).trimmed();
        QString error;
        // A blank index is allowed, and SaveParams then stores "99". Otherwise the index must be
        // an integer from 0 to 9999.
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
    // The curve value is optional, but it must be a number when given; the label text without its
    // colons names it.
    if (!ui->teValue->text().trimmed().isEmpty())
        return CheckNumber({QString(), ui->lblValue->text().remove(QLatin1Char(':')), ui->teValue->text()});
    return QString();
}

bool TfrmLumoTestManage::SaveData()
{
    // Needs a completed load and a file that still exists.
    if (!m_work || m_fileName.isEmpty() || !QFileInfo::exists(m_fileName))
        return false;
    try {
        // Rereads the file so that elements this form does not edit are written back as they are
        // on disk.
        pugi::xml_document document;
        LoadXMLFile(document, m_fileName);
        pugi::xml_node root = document.document_element();
        SetAttr(root, "category", ChosenKey(ui->cbbCategory));
        SetAttr(ChildByKey(root.child("EXPORTCHANNEL"), "ECSTRENGTH"), "value", ChosenKey(ui->cbbEC));
        SetAttr(ChildByKey(root.child("EXPORTCONTROLCHANNEL"), "ECCSTRENGTH"), "value", ChosenKey(ui->cbbECC));
        pugi::xml_node system = root.child("SYS");
        SetAttr(ChildByKey(system, "S00"), "value", m_unitType);
        SetAttr(ChildByKey(system, "S01"), "value", m_unitId);
        // SaveParams throws when UITESTPARAM is missing; that is caught below, and the file is not
        // written.
        SaveParams(root);
        SaveOnline(root);
        return SaveXMLFile(document, m_fileName);
    } catch (const std::exception& error) {
        sys().Dialogs()->ShowError(error);
        return false;
    }
}

void TfrmLumoTestManage::SaveParams(pugi::xml_node root)
{
    pugi::xml_node element = root.child(kUITestParam);
    if (!element)
        throw Exception(Utf8("试验定义缺少 UITESTPARAM, 未保存!"));
    // The tree is built from the file's element rather than from m_work, so attributes the grid
    // does not show survive. Rows whose key is missing from either tree are skipped.
    TParamAttrList tree;
    tree.LoadFrom(element);
    TParamAttrItem* params = tree.GetChildByKey(QStringLiteral("PARAM"));
    for (int r = 0; params && r < ui->gtvParam->rowCount(); ++r) {
        const QString key = ui->gtvParam->item(r, gcKey)->text();
        TParamAttrItem* item = params->GetChildByKey(key);
        TParamAttrItem* work = WorkItem(key);
        if (!item || !work)
            continue;
        item->SetDisplay(CellText(key, gcName));
        item->SetValue(CellText(key, gcValue));
        const QString index = CellText(key, gcIndex).trimmed();
        SetAttribute(*item, QStringLiteral("pk"), CellText(key, gcPk));
        SetAttribute(*item, QStringLiteral("used"), CellText(key, gcUsed));
        // A blank index is stored as "99".
        SetAttribute(*item, QStringLiteral("index"), index.isEmpty() ? QStringLiteral("99") : index);
        SetAttribute(*item, QStringLiteral("valuetype"), CellText(key, gcValueType));
        SetAttribute(*item, QStringLiteral("k"), CellText(key, gcK).trimmed());
        // The choice list (or shapes) as edited in the working tree.
        item->Clear();
        for (int i = 0; i < work->Count(); ++i) {
            TParamAttrItem* from = work->GetChild(i);
            TParamAttrItem* to = item->Append(from->GetKey());
            to->AssignKDV(static_cast<const TKeyDisplayValue*>(from));
            to->ToDup(nullptr);
            for (int a = 0; a < from->AttrCount(); ++a)
                to->AttrAppend(from->GetAttr(a)->GetKey())->SetValue(from->GetAttr(a)->GetValue());
        }
        item->ReCreateChilds(QStringLiteral("ITEM"));
    }
    // Without a RESULT node the rule settings are not saved.
    if (TParamAttrItem* rules = tree.GetChildByKey(QStringLiteral("RESULT"))) {
        rules->SetValue(ChosenKey(ui->cbbR));
        SetAttribute(*rules, QStringLiteral("lz"), ui->teLZ->text());
        SetAttribute(*rules, QStringLiteral("qd"), ui->teQD->text());
    }
    if (TParamAttrItem* curves = tree.GetChildByKey(QStringLiteral("RESULTCHART"))) {
        curves->SetValue(ChosenKey(ui->cbbRC));
        // Only the chosen curve's value is overwritten.
        if (TParamAttrItem* chosen = curves->GetChildByKey(ChosenKey(ui->cbbRC)))
            chosen->SetValue(ui->teValue->text().trimmed());
    }
    // Writes the whole rebuilt tree back into the UITESTPARAM element.
    tree.SaveTo(element);
}

void TfrmLumoTestManage::SaveOnline(pugi::xml_node root)
{
    pugi::xml_node element = root.child("ONLINE");
    // Needs both the file's ONLINE element and a loaded tree. A tree that FieldMatch created for a
    // file without ONLINE is not saved.
    if (!element || !m_online)
        return;
    // A checked box with no method chosen is saved as off, with an empty value.
    const bool on = ui->cbOnline->isChecked() && ui->cbbOnLine->currentIndex() >= 0;
    m_online->SetValue(on ? ChosenKey(ui->cbbOnLine) : QString());
    // Stored as index numbers, which LoadOnline reads back with toInt.
    SetAttribute(*m_online, QStringLiteral("uploadtype"), QString::number(ui->cbbUploadType->currentIndex()));
    SetAttribute(*m_online, QStringLiteral("uploadexists"), QString::number(ui->cbbUploadExists->currentIndex()));
    m_online->SaveTo(element);
}

} // namespace TestMethod
