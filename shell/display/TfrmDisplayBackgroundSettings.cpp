#include "display/TfrmDisplayBackgroundSettings.h"
#include "ui_TfrmDisplayBackgroundSettings.h"

#include "files/Format.h"
#include "files/PackedXml.h"
#include "files/XmlAttribute.h"
#include "registry/Sys.h"
#include "registry/SysException.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

const char* const kColorNames[] = {"clBlack", "clMaroon", "clGreen",  "clOlive", "clNavy",       "clPurple",
                                   "clTeal",  "clGray",   "clSilver", "clRed",   "clLime",       "clYellow",
                                   "clBlue",  "clFuchsia", "clAqua",  "clWhite", "clMoneyGreen", "clSkyBlue",
                                   "clCream", "clMedGray"};

enum Column { kCategory, kKey, kName, kValue };

} // namespace

TfrmDisplayBackgroundSettings::TfrmDisplayBackgroundSettings(QWidget* parent, const QString& appXml)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmDisplayBackgroundSettings>())
{
    ui->setupUi(this);
    ui->grid->setColumnHidden(kCategory, true);
    ui->grid->setColumnHidden(kKey, true);
    connect(ui->btn2, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btn4, &QPushButton::clicked, this, &QDialog::reject);

    const QString file = appXml.isEmpty() ? sys().SysRoot()->AppPath() + QStringLiteral("App.xml") : appXml;
    pugi::xml_document doc;
    pugi::xml_node element;
    if (LoadXMLFile(doc, file))
        element = FindNodeByPath(doc.document_element(), QStringLiteral("DISPLAYBACKGROUND"));
    if (!element)
        throw Exception(QStringLiteral("not found XML node name DISPLAYBACKGROUND"));
    // Rows grouped by their category, in the order the categories first appear.
    QStringList categories;
    for (pugi::xml_node row : element.children()) {
        if (row.type() == pugi::node_element && !categories.contains(XmlText(row.attribute("cate").value())))
            categories << XmlText(row.attribute("cate").value());
    }
    for (const QString& category : categories) {
        for (pugi::xml_node row : element.children()) {
            if (row.type() == pugi::node_element && XmlText(row.attribute("cate").value()) == category)
                AddRow(category, XmlText(row.attribute("key").value()), XmlText(row.attribute("chs").value()));
        }
    }
    ui->grid->resizeColumnToContents(kName);
    if (parent)
        move(parent->window()->geometry().center() - rect().center());
}

TfrmDisplayBackgroundSettings::~TfrmDisplayBackgroundSettings() = default;

void TfrmDisplayBackgroundSettings::AddRow(const QString& category, const QString& key, const QString& label)
{
    const int row = ui->grid->rowCount();
    ui->grid->insertRow(row);
    ui->grid->setItem(row, kCategory, new QTableWidgetItem(category));
    ui->grid->setItem(row, kKey, new QTableWidgetItem(key));
    auto* name = new QTableWidgetItem(category.isEmpty() ? label : category + QStringLiteral(" · ") + label);
    name->setFlags(name->flags() & ~Qt::ItemIsEditable);
    ui->grid->setItem(row, kName, name);
    const QString upper = key.toUpper();
    if (upper.contains(QStringLiteral("COLOR")) || upper == QStringLiteral("ISAUTOSAVE")) {
        auto* box = new QComboBox(ui->grid);
        box->setEditable(upper.contains(QStringLiteral("COLOR")));
        if (box->isEditable()) {
            for (const char* colour : kColorNames)
                box->addItem(QString::fromLatin1(colour));
        } else {
            box->addItems({QStringLiteral("True"), QStringLiteral("False")});
        }
        ui->grid->setCellWidget(row, kValue, box);
    } else {
        ui->grid->setItem(row, kValue, new QTableWidgetItem());
    }
}

int TfrmDisplayBackgroundSettings::RowOf(const QString& key) const
{
    for (int row = 0; row < ui->grid->rowCount(); ++row) {
        if (ui->grid->item(row, kKey)->text().compare(key, Qt::CaseInsensitive) == 0)
            return row;
    }
    return -1;
}

QString TfrmDisplayBackgroundSettings::RowText(const QString& key) const
{
    const int row = RowOf(key);
    if (row < 0)
        return QString();
    if (auto* box = qobject_cast<QComboBox*>(ui->grid->cellWidget(row, kValue)))
        return box->currentText();
    return ui->grid->item(row, kValue)->text();
}

void TfrmDisplayBackgroundSettings::SetRowText(const QString& key, const QString& text)
{
    const int row = RowOf(key);
    if (row < 0)
        return;
    if (auto* box = qobject_cast<QComboBox*>(ui->grid->cellWidget(row, kValue))) {
        const int index = box->findText(text, Qt::MatchFixedString);
        if (index >= 0)
            box->setCurrentIndex(index);
        else if (box->isEditable())
            box->setEditText(text);
        return;
    }
    ui->grid->item(row, kValue)->setText(text);
}

void TfrmDisplayBackgroundSettings::SetBackground(const TDisplayBackground& background)
{
    m_record = background;
    SetRowText(QStringLiteral("REFRESHTIME"), FormatStr(double(background.RefreshTime), 2));
    SetRowText(QStringLiteral("ISAUTOSAVE"), background.IsAutoSave ? QStringLiteral("True") : QStringLiteral("False"));
    SetRowText(QStringLiteral("FONTCOLOR"), DisplayColor::ToText(background.FontColor));
    SetRowText(QStringLiteral("UFONTCOLOR"), DisplayColor::ToText(background.UnitFontColor));
    SetRowText(QStringLiteral("BKCOLOR"), DisplayColor::ToText(background.BkColor));
    SetRowText(QStringLiteral("RFONTCOLOR"), DisplayColor::ToText(background.RunFontColor));
    SetRowText(QStringLiteral("RUFONTCOLOR"), DisplayColor::ToText(background.RunUnitFontColor));
    SetRowText(QStringLiteral("RBKCOLOR"), DisplayColor::ToText(background.RunBkColor));
}

void TfrmDisplayBackgroundSettings::GetBackground(TDisplayBackground& background) const
{
    background = m_record;
    auto readColor = [this](const char* key, quint32& color) {
        if (RowOf(QString::fromLatin1(key)) >= 0)
            DisplayColor::FromText(RowText(QString::fromLatin1(key)), color);
    };
    if (RowOf(QStringLiteral("REFRESHTIME")) >= 0) {
        bool ok = false;
        const float value = RowText(QStringLiteral("REFRESHTIME")).trimmed().toFloat(&ok);
        background.RefreshTime = ok ? value : 0;
    }
    if (RowOf(QStringLiteral("ISAUTOSAVE")) >= 0)
        background.IsAutoSave = RowText(QStringLiteral("ISAUTOSAVE")) == QStringLiteral("True");
    readColor("FONTCOLOR", background.FontColor);
    readColor("UFONTCOLOR", background.UnitFontColor);
    readColor("BKCOLOR", background.BkColor);
    readColor("RFONTCOLOR", background.RunFontColor);
    readColor("RUFONTCOLOR", background.RunUnitFontColor);
    readColor("RBKCOLOR", background.RunBkColor);
}
