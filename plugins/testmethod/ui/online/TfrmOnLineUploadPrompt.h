#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmOnLineUploadPrompt;
}

namespace TestMethod {

// "上传提示": asks before the ticked groups are uploaded, with the choice
// to overwrite records that exist at the receiver.
class TfrmOnLineUploadPrompt : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmOnLineUploadPrompt(QWidget* parent = nullptr);
    ~TfrmOnLineUploadPrompt() override;

    bool Overwrite() const;
    void SetOverwrite(bool overwrite);

    // Asks modally; true on "确定", with the check box in overwrite.
    static bool Ask(QWidget* parent, bool& overwrite);

private:
    std::unique_ptr<Ui::TfrmOnLineUploadPrompt> ui;
};

} // namespace TestMethod
