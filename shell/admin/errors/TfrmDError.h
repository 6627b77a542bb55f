#pragma once

#include "shell/admin/errors/DErrorEditor.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmDError;
}
class IDB;

// The error definitions of one device type: new, change, delete wait until
// "保存" writes them in one batch; "保存并退出" writes and closes; closing
// otherwise discards them. A failed write keeps them in the dialog.
class TfrmDError : public QDialog
{
    Q_OBJECT
public:
    TfrmDError(IDB& db, const QString& typeKey, QWidget* parent = nullptr);
    ~TfrmDError() override;

    TDErrorEditor& Editor() const { return *m_editor; }

private:
    void act1Click();
    void act2Click();
    void act3Click();
    void act7Click();
    void act8Click();
    bool Save();
    void FillGrid(int focus);

    std::unique_ptr<Ui::TfrmDError> ui;
    std::unique_ptr<TDErrorEditor> m_editor;
};
