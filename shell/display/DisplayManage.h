#pragma once

#include "shell/display/DispTypeItem.h"
#include "package/intf/BaseIntf.h"
#include "package/intf/TestIntf.h"
#include "package/model/ParamList.h"
#include "package/registry/Registration.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <vector>

class QWidget;
class TExportChannelTime;
class TfrmUIDisplay;

// The display manager of the main program. From App.xml it takes its own
// key ("APP"), the elapsed-time channel "APP.TIME" and the two display-window
// kinds "APP.UIDISPLAYH" and "APP.UIDISPLAYV", which it registers with the
// channel and user-interface managers, and it listens to the timer first of
// all, so the displays refresh before devices and tests in every tick. For
// the loaded test it keeps the display types (the channels a value frame may
// show) and lends those nobody else registered to the channel manager.
//
// Made by the main window and freed when it closes; every registration and
// every display window still open goes with it.
class TDisplayManage : public TKeyDisplayValue, public virtual IOnTime
{
public:
    TDisplayManage();
    ~TDisplayManage() override;
    TDisplayManage(const TDisplayManage&) = delete;
    TDisplayManage& operator=(const TDisplayManage&) = delete;

    // Reads the display part of App.xml and registers (raises "file not
    // exists %s" or "not found XML node name ..." for what is missing).
    void LoadFromFile(const QString& fileName);
    const QString& FileName() const { return m_fileName; }

    // ---- display types of the loaded test
    // The list, made and loaded when missing (empty without a loaded test).
    TParamList& DisplayTypes();
    void OnTestLoaded();
    void OnTestUnloaded();
    // Writes the types into EX/EXPORTCHANNEL of the test definition, keys and
    // values of the test relative.
    void SaveDisplayTypes();
    // Registers every type whose key the channel manager does not know.
    void RegisterTypes();
    // (key, display text) of the visible types, for the channel menus.
    QList<QPair<QString, QString>> VisibleTypes();
    TDispTypeItem* Type(const QString& key);

    // Every frame of every window takes the colours of the new state.
    void TestStateChanged(TTestState oldState, TTestState newState);
    // Every horizontal window, then every vertical one, in opening order.
    void OnTime(QObject* sender) override;

    // The display type editor "示窗管理" (nothing without a loaded test);
    // after OK the types are saved and registered and refresh fires.
    void ShowDispManage(QWidget* parent, const QString& caption, IDelegateEvent* refresh);
    // What the editor's rows say, applied (the editor's OK, and the tests).
    struct TTypeRow
    {
        QString Key;
        QString Display;
        bool ShowValue = false;
        bool ShowSpeed = false;
        int Kind = 0;
        QString UnitType;
        bool IsCanZero = false;
    };
    QList<TTypeRow> TypeRows();
    void ApplyTypeRows(const QList<TTypeRow>& rows);

    // ---- the windows
    void RegisterWindow(TfrmUIDisplay* window);
    void UnregisterWindow(TfrmUIDisplay* window);
    const std::vector<TfrmUIDisplay*>& HWindows() const { return m_hWindows; }
    const std::vector<TfrmUIDisplay*>& VWindows() const { return m_vWindows; }

    TExportChannelTime* TimeChannel() const { return m_time.get(); }
    TKeyDisplayValue* WindowKind(bool horizontal) const { return horizontal ? m_kindH.get() : m_kindV.get(); }
    // The two query interfaces the managers ask.
    IUIQuery* UIQuery();
    IExportChannelQuery* ChannelQuery();

private:
    class TUIQuery;
    class TChannelQuery;

    void LoadTypes();
    std::unique_ptr<TDispTypeItem> TypeFromChannel(const QString& key, bool& found);
    QString TestKey() const;

    QString m_fileName;
    std::unique_ptr<TExportChannelTime> m_time;
    std::unique_ptr<TKeyDisplayValue> m_kindH;
    std::unique_ptr<TKeyDisplayValue> m_kindV;
    std::vector<TfrmUIDisplay*> m_hWindows; // borrowed: each window leaves when it goes
    std::vector<TfrmUIDisplay*> m_vWindows;
    std::unique_ptr<TParamList> m_types;
    std::unique_ptr<TUIQuery> m_uiQuery;
    std::unique_ptr<TChannelQuery> m_channelQuery;
    // Declared last: undone first, before what they registered goes.
    std::vector<TRegistration> m_registrations;
};
