#pragma once

// Helpers of the device model tests: the system's unit table on a copy of
// the installation's SysData.mdb, a device stand-in, a recording wait window,
// a controller monitor that keeps the frames, and the default definition.

#include "package/intf/WaitFormIntf.h"
#include "plugins/device/model/MonitorList.h"
#include "plugins/device/model/VekDeviceContext.h"

#include <QStringList>
#include <QTemporaryDir>

#include <map>

#include <pugixml.hpp>

class TController;
class TSampleList;

// sys() with its system database connected to a scratch copy of the
// installation's SysData.mdb (units N, KN, ...), for as long as it lives.
class TUnitTables
{
public:
    TUnitTables();
    ~TUnitTables();
    TUnitTables(const TUnitTables&) = delete;
    TUnitTables& operator=(const TUnitTables&) = delete;

private:
    QTemporaryDir m_dir;
};

// A device as the model sees it: its connected flag, the control channels
// bound to channel parameters, its file, controller and wait window.
class TDeviceStub : public IVekDeviceContext
{
public:
    bool IsConnected() override { return Connected; }
    TSampleParam* SampleParamOf(IExportControlChannel* channel) override
    {
        auto it = Channels.find(channel);
        return it == Channels.end() ? nullptr : it->second;
    }
    QString DefinitionFile() const override { return File; }
    TController* Controller() override { return ControllerObject; }
    IWaitForm* WaitForm() override { return Wait; }

    bool Connected = true;
    std::map<IExportControlChannel*, TSampleParam*> Channels;
    QString File;
    TController* ControllerObject = nullptr;
    IWaitForm* Wait = nullptr;
};

// Writes every call as a line: "show <caption> <steps>", "step <text>", "close".
class TRecordingWaitForm : public IWaitForm
{
public:
    quint32 ShowWait(const QString& caption, int steps) override
    {
        Calls << QStringLiteral("show %1 %2").arg(caption).arg(steps);
        return 42;
    }
    void SetWaitText(quint32, const QString& text) override { Calls << QStringLiteral("text ") + text; }
    void StepWait(quint32 handle, const QString& text) override
    {
        Calls << QStringLiteral("step %1 %2").arg(handle).arg(text);
    }
    void CloseWait(quint32) override { Calls << QStringLiteral("close"); }
    QStringList Calls;
};

// Keeps the text of every frame the controller writes.
class TFrameRecorder : public IVekMonitor
{
public:
    explicit TFrameRecorder(QStringList* frames) : m_frames(frames) {}
    void FrameSent(TVekAdapter& adapter) override;
    void Refresh(QObject*) override { ++Refreshes; }
    int Refreshes = 0;

private:
    QStringList* m_frames;
};

// The plain source of the default device definition.
QString DefaultDefinitionSource();
// The packed default definition that the build put into the program folder.
QString PackedDefaultDefinition();
// Parses XML text; fails the test on a parse error.
void ParseXml(pugi::xml_document& document, const QString& text);
// The document as text, for comparing two trees.
QString XmlOf(const pugi::xml_node& node);
// Loads the SAMPLELIST of a definition (plain XML text) into the list.
bool LoadSampleList(TSampleList& list, const QString& xml);
