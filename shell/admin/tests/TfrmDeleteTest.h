#pragma once

#include "package/ui/BaseForm.h"

#include <memory>

namespace Ui {
class TfrmDeleteTest;
}

// Deleting a test: its name, "删除试验数据文件" for its databases too. OK
// deletes the files (TestFiles::DeleteTest) and closes; a failure shows its
// message and keeps the dialog open.
class TfrmDeleteTest : public TfrmBaseForm
{
    Q_OBJECT
public:
    TfrmDeleteTest(const QString& programFolder, const QString& key, const QString& display,
                   const QString& definitionFile, QWidget* parent = nullptr);
    ~TfrmDeleteTest() override;

    void btnOKClick();

private:
    std::unique_ptr<Ui::TfrmDeleteTest> ui;
    QString m_folder;
    QString m_key;
    QString m_file;
};
