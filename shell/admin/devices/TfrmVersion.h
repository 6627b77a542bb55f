#pragma once

#include "package/ui/BaseForm.h"

#include <memory>

namespace Ui {
class TfrmVersion;
}
class IDeviceManager;

// The version window: the program's title, then each device with the
// version its controller reports.
class TfrmVersion : public TfrmBaseForm
{
    Q_OBJECT
public:
    explicit TfrmVersion(IDeviceManager& devices, QWidget* parent = nullptr);
    ~TfrmVersion() override;

private:
    std::unique_ptr<Ui::TfrmVersion> ui;
};
