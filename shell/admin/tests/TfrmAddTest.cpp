/*
 * Dialog that either creates a test from a chosen template or gives an existing test a new name,
 * handing the field values to TestFiles for the file work. The constructor loads the templates
 * once, and the combo rows are added in the same order, so a combo index is also an index into
 * m_templates. In Change mode, SetTest must run before exec to fill the fields and lock the
 * template and key. OK runs Check, which validates the fields and then writes the files; only an
 * empty result closes the dialog.
 */
#include "shell/admin/tests/TfrmAddTest.h"

#include "ui_TfrmAddTest.h"

#include "package/registry/Sys.h"

TfrmAddTest::TfrmAddTest(TMode mode, const QString& programFolder, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmAddTest>())
    , m_mode(mode)
    , m_folder(programFolder)
    , m_templates(TestFiles::Templates(programFolder))
{
    ui->setupUi(this);
    for (const TestFiles::TTemplate& item : m_templates)
        ui->cbbmb->addItem(item.display);
    // No template is chosen at the start, so Check refuses until the user picks one. This runs
    // before the connect, so TemplateChosen does not fire here.
    ui->cbbmb->setCurrentIndex(-1);
    connect(ui->cbbmb, &QComboBox::currentIndexChanged, this, &TfrmAddTest::TemplateChosen);
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmAddTest::btnOKClick);
}

TfrmAddTest::~TfrmAddTest() = default;

void TfrmAddTest::SetTest(const QString& key, const QString& display, const QString& value)
{
    ui->teKey->setText(key);
    ui->teDisplay->setText(display);
    ui->teValue->setText(value);
    // The loop does not break, so when several template keys match case-insensitively the last one
    // is chosen. Setting the index fires TemplateChosen, which keeps the key and display just set
    // but replaces the value with the template's.
    for (int i = 0; i < int(m_templates.size()); ++i) {
        if (m_templates[size_t(i)].key.compare(key, Qt::CaseInsensitive) == 0)
            ui->cbbmb->setCurrentIndex(i);
    }
    ui->cbbmb->setEnabled(false);
    ui->teKey->setReadOnly(true);
}

void TfrmAddTest::TemplateChosen(int index)
{
    if (index < 0 || index >= int(m_templates.size()))
        return;
    const TestFiles::TTemplate& chosen = m_templates[size_t(index)];
    // Key and display are filled only while empty, so switching templates keeps what the user
    // typed; the value always follows the chosen template.
    if (ui->teKey->text().isEmpty())
        ui->teKey->setText(chosen.key);
    if (ui->teDisplay->text().isEmpty())
        ui->teDisplay->setText(chosen.display);
    ui->teValue->setText(chosen.value);
}

QString TfrmAddTest::Key() const
{
    return ui->teKey->text();
}

QString TfrmAddTest::Display() const
{
    return ui->teDisplay->text();
}

QString TfrmAddTest::Value() const
{
    return ui->teValue->text();
}

QString TfrmAddTest::FileName() const
{
    return TestFiles::DefinitionFile(m_folder, Key());
}

QString TfrmAddTest::Check() const
{
    const QString empty = QStringLiteral(" 不能为空!");
    // The checks run in field order, and the first failure returns that field's label text plus
    // the suffix. The template check comes before the mode test, so Change mode also needs a
    // matching template.
    if (ui->cbbmb->currentIndex() < 0)
        return ui->lblMB->text() + empty;
    if (Key().isEmpty())
        return ui->lblKey->text() + empty;
    if (Display().isEmpty())
        return ui->lblDisplay->text() + empty;
    if (m_mode == TMode::Change)
        return TestFiles::ChangeTest(m_folder, Key(), Display(), Value());
    return TestFiles::AddTest(m_folder, m_templates[size_t(ui->cbbmb->currentIndex())], Key(), Display(), Value());
}

void TfrmAddTest::btnOKClick()
{
    try {
        // Check can throw from the file work; the exception is shown and the dialog stays open.
        const QString refused = Check();
        if (!refused.isEmpty()) {
            sys().Dialogs()->ShowError(refused);
            return;
        }
        accept();
    } catch (const std::exception& e) {
        sys().Dialogs()->ShowError(e);
    }
}
