#include "plugins/device/ui/params/TfrmVekDeviceManage.h"

#include "ui_TfrmVekDeviceManage.h"

#include "package/files/SysFunction.h"
#include "plugins/device/link/VekAdapter.h"
#include "package/model/ParamAttrItem.h"
#include "plugins/device/model/VekConvert.h"
#include "package/registry/Sys.h"
#include "plugins/device/ui/params/TfrmUISPKeyValue.h"
#include "package/ui/TfrmUnitSelect.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>

namespace {

enum { kSetNo = 0, kSetKey = 1, kSetName = 2, kSetValue = 3 };
enum { kChKey = 0, kChIndex = 1, kChName = 2, kChUnitType = 3, kChUnit = 4, kChUnitName = 5 };

const char* const kSettingsPath = "DEVICESETTINGS";
const char* const kChannelsPath = "SAMPLELIST";

// The timing values of the settings, each checked against its range.
const struct
{
    const char* Key;
    quint32 TVekTiming::*Value;
} kTimingKeys[] = {
    {"DS00", &TVekTiming::DS00}, {"DS10", &TVekTiming::DS10}, {"DS11", &TVekTiming::DS11},
    {"DS12", &TVekTiming::DS12}, {"DS13", &TVekTiming::DS13}, {"DS14", &TVekTiming::DS14},
    {"DS15", &TVekTiming::DS15},
};

QTableWidgetItem* ReadOnlyItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

QString CellText(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

// Why the value of a settings row cannot be saved; empty when it can.
QString SettingsValueError(const QString& key, const QString& value)
{
    const QString text = value.trimmed();
    try {
        if (!IsInteger(text))
            return QStringLiteral("不是整数");
        StrToInt(text);
        for (const auto& timing : kTimingKeys) {
            if (key.compare(QLatin1String(timing.Key), Qt::CaseInsensitive) != 0)
                continue;
            TVekTiming check;
            check.*timing.Value = Vek::StrToUInt(text);
            check.Check();
        }
        return {};
    } catch (const std::exception& e) {
        return ExceptionMessage(e);
    }
}

// The element at the path below the root of the document; raises when it is not there.
pugi::xml_node Element(pugi::xml_document& document, const char* path)
{
    pugi::xml_node node = FindNodeByPath(document.document_element(), QString::fromLatin1(path));
    if (!node)
        throw Exception(QStringLiteral("xml not find node name %1").arg(QLatin1String(path)));
    return node;
}

void SetAttr(TParamAttrItem& item, const QString& name, const QString& value)
{
    const int index = item.IndexOfAttr(name);
    if (index < 0)
        throw Exception(QStringLiteral("%1 缺少属性 %2").arg(item.StoredKey(), name));
    item.GetAttr(index)->SetValue(value);
}

}  // namespace

TfrmVekDeviceManage::TfrmVekDeviceManage(IKeyDisplayValue* deviceType, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmVekDeviceManage>())
    , m_deviceType(deviceType)
{
    ui->setupUi(this);
    SetFreeOnClose(true);
    ui->g1->setColumnHidden(kSetKey, true);
    ui->g1->setColumnWidth(kSetNo, 40);
    ui->g1->setColumnWidth(kSetName, 180);
    ui->g2->setColumnHidden(kChUnitType, true);
    ui->g2->setColumnHidden(kChUnit, true);
    ui->g2->setColumnWidth(kChKey, 60);
    ui->g2->setColumnWidth(kChIndex, 70);
    ui->g2->setColumnWidth(kChName, 160);
    m_chooseUnit = [this](QString& unitType, QString& unit) {
        TfrmUnitSelect chooser(this);
        if (chooser.exec() != QDialog::Accepted)
            return false;
        unitType = chooser.UnitTypeId();
        unit = chooser.UnitId();
        return true;
    };
}

TfrmVekDeviceManage::~TfrmVekDeviceManage() = default;

QTabWidget* TfrmVekDeviceManage::Pages() const
{
    return ui->pc1;
}

QTableWidget* TfrmVekDeviceManage::SettingsGrid() const
{
    return ui->g1;
}

QTableWidget* TfrmVekDeviceManage::ChannelGrid() const
{
    return ui->g2;
}

QString TfrmVekDeviceManage::UnitName(const QString& unitType, const QString& unit)
{
    return m_units.Name(unitType, unit);
}

void TfrmVekDeviceManage::AddChannelRow(const QString& key, const QString& dataIndex, const QString& name,
                                        const QString& unitType, const QString& unit)
{
    QTableWidget* grid = ui->g2;
    const int row = grid->rowCount();
    grid->insertRow(row);
    grid->setItem(row, kChKey, ReadOnlyItem(key));
    grid->setItem(row, kChIndex, ReadOnlyItem(dataIndex));
    grid->setItem(row, kChName, new QTableWidgetItem(name));
    grid->setItem(row, kChUnitType, ReadOnlyItem(unitType));
    grid->setItem(row, kChUnit, ReadOnlyItem(unit));
    grid->setItem(row, kChUnitName, ReadOnlyItem(UnitName(unitType, unit)));
    // The unit cell: its name, read-only, with the chooser's button.
    auto* cell = new QWidget;
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* text = new QLineEdit(UnitName(unitType, unit));
    text->setReadOnly(true);
    text->setFrame(false);
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("gbcCUnitName"));
    button->setText(QStringLiteral("..."));
    layout->addWidget(text);
    layout->addWidget(button);
    grid->setCellWidget(row, kChUnitName, cell);
    connect(button, &QToolButton::clicked, this, [this, button] {
        for (int r = 0; r < ui->g2->rowCount(); ++r)
            if (ui->g2->cellWidget(r, kChUnitName) == button->parentWidget())
                gbcCUnitNamePropertiesButtonClick(r);
    });
}

void TfrmVekDeviceManage::Load()
{
    pugi::xml_document document;
    TParamAttrList settings;
    TParamAttrList channels;
    try {
        LoadXMLFile(document, m_fileName);
        settings.LoadFrom(Element(document, kSettingsPath));
        channels.LoadFrom(Element(document, kChannelsPath));
    } catch (const std::exception& e) {
        throw Exception(QString::fromUtf8("读取设备定义文件出错!\n%1\n%2")
                            .arg(QDir::toNativeSeparators(m_fileName), ExceptionMessage(e)));
    }
    ui->g1->setRowCount(0);
    ui->g2->setRowCount(0);
    ui->pc1->setTabText(0, settings.GetDisplay());
    ui->pc1->setTabText(1, channels.GetDisplay());
    for (int i = 0; i < settings.Count(); ++i) {
        const TParamAttrItem* item = settings.GetChild(i);
        ui->g1->insertRow(i);
        ui->g1->setItem(i, kSetNo, ReadOnlyItem(QString::number(i + 1)));
        ui->g1->setItem(i, kSetKey, ReadOnlyItem(item->StoredKey()));
        ui->g1->setItem(i, kSetName, ReadOnlyItem(item->GetDisplay()));
        ui->g1->setItem(i, kSetValue, new QTableWidgetItem(item->GetValue()));
    }
    for (int i = 0; i < channels.Count(); ++i) {
        const TParamAttrItem* item = channels.GetChild(i);
        AddChannelRow(item->StoredKey(), item->GetAttrValue(QStringLiteral("dataindex")), item->GetDisplay(),
                      item->GetAttrValue(QStringLiteral("unittype")), item->GetAttrValue(QStringLiteral("usedunit")));
    }
    ui->pc1->setCurrentIndex(0);
}

bool TfrmVekDeviceManage::LoadData()
{
    try {
        Load();
        return true;
    } catch (const std::exception& e) {
        sys().Dialogs()->ShowError(e);
        return false;
    }
}

void TfrmVekDeviceManage::gbcCUnitNamePropertiesButtonClick(int row)
{
    QString unitType;
    QString unit;
    if (row < 0 || row >= ui->g2->rowCount() || !m_chooseUnit || !m_chooseUnit(unitType, unit))
        return;
    ui->g2->item(row, kChUnitType)->setText(unitType);
    ui->g2->item(row, kChUnit)->setText(unit);
    const QString name = UnitName(unitType, unit);
    ui->g2->item(row, kChUnitName)->setText(name);
    if (auto* text = ui->g2->cellWidget(row, kChUnitName)->findChild<QLineEdit*>())
        text->setText(name);
}

bool TfrmVekDeviceManage::CheckData()
{
    CommitOpenEdit(ui->g1);
    for (int row = 0; row < ui->g1->rowCount(); ++row) {
        const QString why = SettingsValueError(CellText(ui->g1, row, kSetKey), CellText(ui->g1, row, kSetValue));
        if (why.isEmpty())
            continue;
        ui->pc1->setCurrentIndex(0);
        ui->g1->setCurrentCell(row, kSetValue);
        sys().Dialogs()->ShowError(CellText(ui->g1, row, kSetName) + QStringLiteral(" 输入有误!\n") + why);
        return false;
    }
    return true;
}

bool TfrmVekDeviceManage::SaveData()
{
    if (!QFile::exists(m_fileName))
        return false;
    CommitOpenEdit(ui->g1);
    CommitOpenEdit(ui->g2);
    pugi::xml_document document;
    LoadXMLFile(document, m_fileName);
    pugi::xml_node settingsNode = Element(document, kSettingsPath);
    TParamAttrList settings;
    settings.LoadFrom(settingsNode);
    for (int row = 0; row < ui->g1->rowCount(); ++row)
        if (TParamAttrItem* item = settings.GetChildByKey(CellText(ui->g1, row, kSetKey)))
            item->SetValue(CellText(ui->g1, row, kSetValue).trimmed());
    settings.SaveTo(settingsNode);

    pugi::xml_node channelsNode = Element(document, kChannelsPath);
    TParamAttrList channels;
    channels.LoadFrom(channelsNode);
    for (int row = 0; row < ui->g2->rowCount(); ++row) {
        TParamAttrItem* item = channels.GetChildByKey(CellText(ui->g2, row, kChKey));
        if (!item)
            continue;
        item->SetDisplay(CellText(ui->g2, row, kChName));
        SetAttr(*item, QStringLiteral("dataindex"), CellText(ui->g2, row, kChIndex));
        SetAttr(*item, QStringLiteral("unittype"), CellText(ui->g2, row, kChUnitType));
        SetAttr(*item, QStringLiteral("usedunit"), CellText(ui->g2, row, kChUnit));
    }
    channels.SaveTo(channelsNode);
    return SaveXMLFile(document, m_fileName);
}

void TfrmVekDeviceManage::CloseUI()
{
    close();
}
