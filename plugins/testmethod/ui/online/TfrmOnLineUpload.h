#pragma once

#include "plugins/testmethod/common/online/OnlineUploadList.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TfrmOnLineUpload;
}

namespace TestMethod {

class TMethodTest;

// "数据上传": the manual upload of stored groups. The strip filters by group
// number and date range ("查询"); the ticked groups go to the online module
// after the prompt ("上传"), each row showing the error of its last upload.
class TfrmOnLineUpload : public QDialog
{
    Q_OBJECT
public:
    enum Column { gcCheck = 0, gcCode, gcGroup, gcDate, gcBlocks, gcLoad, gcStrength, gcError, gcCount };

    explicit TfrmOnLineUpload(TMethodTest& test, QWidget* parent = nullptr);
    ~TfrmOnLineUpload() override;

    // The filter as the strip holds it (an empty date box filters nothing).
    TOnlineUploadFilter Filter() const;
    void SetFilter(const TOnlineUploadFilter& filter);
    // "查询": the grid refilled from the stored groups.
    void Query();
    // "上传": after the prompt, the ticked rows uploaded and their errors shown.
    void Upload();
    // The prompt; true on OK with the overwrite choice. Replaceable for tests.
    std::function<bool(bool& overwrite)> AskUpload;

    int RowCount() const;
    QString Cell(int row, int column) const;
    void SetChecked(int row, bool checked);

    // Opens the window modally over the test.
    static void Execute(TMethodTest& test);

private:
    void FillGrid();
    void ReadChecks();

    std::unique_ptr<Ui::TfrmOnLineUpload> ui;
    TOnlineUploadList m_list;
};

} // namespace TestMethod
