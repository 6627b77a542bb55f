#pragma once

// The system around a device in the device tests: the main window's
// services (status bar and wait window, recorded), a recording dialog
// service, the managers of the start-up and the system tables of a scratch
// copy of SysData.mdb; and definitions made from the default one.

#include "tests/support/DefinitionFiles.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/ModelSupport.h"
#include "tests/support/RecordingDialog.h"

#include "package/registry/Registration.h"

#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <vector>

#include <pugixml.hpp>

// sys() with the system tables, the managers a device registers with, the
// fake main window and the recording dialog, for as long as it lives.
class TDeviceStand
{
public:
    TDeviceStand();
    ~TDeviceStand();

    // A packed definition in the scratch folder, made from the default one
    // after edit (which may change the plain document); the root's value
    // becomes typeKey when one is given.
    QString Definition(const QString& name, const std::function<void(pugi::xml_document&)>& edit = {},
                       const QString& typeKey = QString());
    QString Folder() const { return m_dir.path(); }

    fakes::FakeMainWindow window;
    fakes::RecordingDialog& dialog = window.dialog;

private:
    TUnitTables m_units;
    QTemporaryDir m_dir;
    std::vector<TRegistration> m_registrations;
};

