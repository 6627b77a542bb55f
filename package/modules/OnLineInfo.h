#pragma once

#include "package/abi/OnLineAbi.h"
#include "package/intf/OnLineIntf.h"
#include "package/modules/SharedLibrary.h"

#include <QString>
#include <QStringList>

// One online module: the library "online/<name>.so" of the program folder
// with its three entry points. The main program's online service keeps one
// per module name and forwards the test plug-ins' calls through the Call*
// operations.
class QUENDA_EXPORT TOnLineInfo
{
public:
    // onlineFolder: the folder of the modules; empty takes the program folder + "online/".
    explicit TOnLineInfo(QString onlineFolder = QString());
    ~TOnLineInfo();
    TOnLineInfo(const TOnLineInfo&) = delete;
    TOnLineInfo& operator=(const TOnLineInfo&) = delete;

    // Frees any module held, then loads "<name>.so" of the online folder when
    // that file exists (false when it does not, or for an empty name: no
    // module then). Raises for a name that is not a plain file name (a path
    // separator or ".."), for a library that does not load and for one that
    // lacks an entry point.
    bool LoadDll(const QString& name);
    // Frees the module, when one is loaded, and empties every field.
    void FreeDll();

    bool IsLoaded() const { return m_module.IsOpen(); }
    // The module's file (empty when none is loaded).
    const QString& FileName() const { return m_fileName; }
    QString OnlineFolder() const;
    // A name that may select a module: not empty, no path separator, no "..".
    static bool IsPlainName(const QString& name);

    // The entries; with no module loaded GetZHList and DownloadParam answer 0
    // and UpLoadParam answers the error text "没有加载在线模块!" (never the
    // empty text that means success).
    int CallGetZHList(QStringList& groups, bool& flag);
    int CallDownloadParam(TEventType event, QStringList& fields);
    void CallUpLoadParam(TEventType event, const QStringList& values, bool overwrite, QString& result);

    OnLineGetZHListFn GetZHList = nullptr;
    OnLineDownloadParamFn DownloadParam = nullptr;
    OnLineUpLoadParamFn UpLoadParam = nullptr;

private:
    QString m_onlineFolder;
    TSharedLibrary m_module;
    QString m_fileName;
};
