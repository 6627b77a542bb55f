#pragma once

#include "package/ui/BaseForm.h"

#include <memory>

namespace Ui {
class TfrmAbout;
}

// The after-sales contact of the installation: the SysParam rows
// AFTERSALETEL (telephone) and AFTERSALEQQ (QQ number). A missing row reads
// as an empty text, as does a program without its system database.
struct TAfterSalesContact
{
    QString tel;
    QString qq;

    static TAfterSalesContact FromSysParam();
};

// The after-sales window: the contact in two read-only fields "手机:" and
// "QQ:", and "关闭", which closes it.
class TfrmAbout : public TfrmBaseForm
{
    Q_OBJECT
public:
    explicit TfrmAbout(const TAfterSalesContact& contact, QWidget* parent = nullptr);
    ~TfrmAbout() override;

    QString Tel() const;
    QString QQ() const;

private:
    std::unique_ptr<Ui::TfrmAbout> ui;
};
