#pragma once

#include "shell/admin/tests/TestFiles.h"
#include "package/ui/BaseForm.h"

#include <memory>
#include <vector>

namespace Ui {
class TfrmAddTest;
}

// A new test copied from a template definition, or a new name for an
// existing test. OK checks the fields, writes the files (TestFiles) and
// closes; a failure shows its message and keeps the dialog open.
class TfrmAddTest : public TfrmBaseForm
{
    Q_OBJECT
public:
    enum class TMode { New, Change };

    TfrmAddTest(TMode mode, const QString& programFolder, QWidget* parent = nullptr);
    ~TfrmAddTest() override;

    // Change mode: the test's fields; its template is preselected, template
    // and key read-only.
    void SetTest(const QString& key, const QString& display, const QString& value);

    QString Key() const;
    QString Display() const;
    QString Value() const;
    // The test's definition file.
    QString FileName() const;
    const std::vector<TestFiles::TTemplate>& Templates() const { return m_templates; }

    void btnOKClick();

private:
    void TemplateChosen(int index);
    QString Check() const;

    std::unique_ptr<Ui::TfrmAddTest> ui;
    TMode m_mode;
    QString m_folder;
    std::vector<TestFiles::TTemplate> m_templates;
};
