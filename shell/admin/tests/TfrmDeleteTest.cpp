/*
 * Confirmation dialog for deleting a test. It shows the display name and passes the stored key and
 * definition file to TestFiles::DeleteTest, and the checkbox decides whether the databases go too.
 */
#include "shell/admin/tests/TfrmDeleteTest.h"

#include "ui_TfrmDeleteTest.h"

#include "shell/admin/tests/TestFiles.h"
#include "package/registry/Sys.h"

TfrmDeleteTest::TfrmDeleteTest(const QString& programFolder, const QString& key, const QString& display,
                               const QString& definitionFile, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmDeleteTest>())
    , m_folder(programFolder)
    , m_key(key)
    , m_file(definitionFile)
{
    ui->setupUi(this);
    ui->lblTest->setText(display);
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmDeleteTest::btnOKClick);
}

TfrmDeleteTest::~TfrmDeleteTest() = default;

void TfrmDeleteTest::btnOKClick()
{
    // Only an empty message closes the dialog; otherwise the error is shown and the user can
    // retry.
    const QString failed = TestFiles::DeleteTest(m_folder, m_key, m_file, ui->chkDeleteFile->isChecked());
    if (!failed.isEmpty()) {
        sys().Dialogs()->ShowError(failed);
        return;
    }
    accept();
}
