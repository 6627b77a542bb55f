#pragma once
// The save step the administration dialogs share: the editor writes its
// pending changes; a failure is shown as "保存失败!" and the changes stay
// pending, so the dialog can stay open and the operator can try again.
#include "package/registry/Sys.h"
#include "package/ui/BaseForm.h"

#include <exception>

template <class Editor>
bool SaveOrReport(Editor& editor)
{
    try {
        editor.Save();
        return true;
    } catch (const std::exception&) {
        sys().Dialogs()->ShowError(QStringLiteral("保存失败!"));
        return false;
    }
}
