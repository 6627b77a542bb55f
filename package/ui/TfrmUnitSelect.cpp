#include "package/ui/TfrmUnitSelect.h"

#include "ui_TfrmUnitSelect.h"

#include "package/db/DataSet.h"
#include "package/intf/DBIntf.h"
#include "package/registry/Sys.h"

#include <QTableWidget>

namespace {

// The grid's columns: the three shown, then the hidden ones.
const char* const kColumns[] = {"chs_ut", "chs", "sign", "eng_ut", "id", "utid", "k", "issys"};
enum { kColId = 4, kColUtid = 5, kFirstHidden = 3 };

// The operator's text as a LIKE pattern that finds it anywhere, its own
// wildcards taken as plain characters.
QString ContainsPattern(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

std::unique_ptr<TDataSet> OpenQuery(const QString& statement, const QVariantList& values)
{
    auto query = std::make_unique<TDataSet>();
    query->SetConnection(sys().SysDB()->ADOConnection());
    query->SetSQL(statement, values);
    query->Open();
    return query;
}

}  // namespace

TfrmUnitSelect::TfrmUnitSelect(QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmUnitSelect>())
{
    ui->setupUi(this);
    for (int c = kFirstHidden; c < ui->gUnits->columnCount(); ++c)
        ui->gUnits->setColumnHidden(c, true);
    connect(ui->btnQuery, &QPushButton::clicked, this, &TfrmUnitSelect::btnQueryClick);
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmUnitSelect::btnOKClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->gUnits, &QTableWidget::cellDoubleClicked, this, &TfrmUnitSelect::btnOKClick);
}

TfrmUnitSelect::~TfrmUnitSelect() = default;

QTableWidget* TfrmUnitSelect::Grid() const
{
    return ui->gUnits;
}

void TfrmUnitSelect::showEvent(QShowEvent* event)
{
    if (!m_filled) {
        m_filled = true;
        FillTypes();
        btnQueryClick();
    }
    TfrmBaseForm::showEvent(event);
}

void TfrmUnitSelect::FillTypes()
{
    ui->cbbType->clear();
    ui->cbbType->addItem(QString(), QString());
    try {
        auto types = OpenQuery(QStringLiteral("SELECT id, chs FROM UnitType"), {});
        for (types->First(); !types->Eof(); types->Next())
            ui->cbbType->addItem(types->FieldValue(QStringLiteral("chs")).toString(),
                                 types->FieldValue(QStringLiteral("id")).toString());
    } catch (const std::exception& e) {
        sys().Dialogs()->ShowError(e);
    }
    ui->cbbType->setCurrentIndex(0);
}

void TfrmUnitSelect::btnQueryClick()
{
    QString statement = QStringLiteral(
        "SELECT t.chs as chs_ut,t.eng as eng_ut,l.* FROM UnitType t,UnitList l WHERE t.id=l.utid");
    QVariantList values;
    if (ui->cbbType->currentIndex() > 0) {
        statement += QStringLiteral(" AND l.utid=?");
        values << ui->cbbType->currentData().toString();
    }
    if (!ui->teName->text().isEmpty()) {
        statement += QStringLiteral(" AND ((l.chs LIKE ? ESCAPE '\\') OR (l.eng LIKE ? ESCAPE '\\')"
                                    " OR (l.sign LIKE ? ESCAPE '\\'))");
        const QString pattern = ContainsPattern(ui->teName->text());
        values << pattern << pattern << pattern;
    }
    QTableWidget* grid = ui->gUnits;
    grid->setRowCount(0);
    try {
        auto units = OpenQuery(statement, values);
        for (units->First(); !units->Eof(); units->Next()) {
            const int row = grid->rowCount();
            grid->insertRow(row);
            for (int c = 0; c < int(std::size(kColumns)); ++c)
                grid->setItem(row, c,
                              new QTableWidgetItem(units->FieldValue(QString::fromLatin1(kColumns[c])).toString()));
        }
    } catch (const std::exception& e) {
        sys().Dialogs()->ShowError(e);
    }
    if (grid->rowCount() > 0)
        grid->setCurrentCell(0, 0);
}

QString TfrmUnitSelect::Cell(int column) const
{
    const int row = ui->gUnits->currentRow();
    const QTableWidgetItem* item = row >= 0 ? ui->gUnits->item(row, column) : nullptr;
    return item ? item->text() : QString();
}

QString TfrmUnitSelect::UnitId() const
{
    return Cell(kColId);
}

QString TfrmUnitSelect::UnitTypeId() const
{
    return Cell(kColUtid);
}

void TfrmUnitSelect::btnOKClick()
{
    if (ui->gUnits->currentRow() >= 0)
        accept();
}
