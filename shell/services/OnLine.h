#pragma once

#include "package/intf/OnLineIntf.h"
#include "package/model/KeyDisplayValue.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

class TOnLineInfo;

// The online service of the main window: the online configurations
// "online/<name>.xml" of the program folder and their modules
// "online/<name>.so". Every module loaded stays loaded until the service
// goes; selecting a configuration again reuses its module.
class TOnLine : public TKeyDisplayValue, public virtual IOnLine
{
public:
    // onlineFolder: the folder of the configurations and modules; empty takes
    // the program folder's "online/".
    explicit TOnLine(QString onlineFolder = QString());
    ~TOnLine() override;

    // "key=display" of every configuration whose root is ONLINE.
    bool GetOnLineList(QStringList& list) override;
    // "key=display" of every child of the configuration's root; false when the file is missing.
    bool GetOnLineParams(const QString& name, QStringList& list) override;
    // Empty: no current module, false. Otherwise the module of that name
    // (loaded once) becomes current; true.
    bool SelectOnLine(const QString& name) override;
    // 0 with no current module or entry.
    int GetZHList(QStringList& groups, bool& flag) override;
    int DownloadParam(TEventType event, QStringList& fields) override;
    // With no current module or entry the error text is "没有加载在线模块!",
    // so a failed upload is never taken for a success.
    void UpLoadParam(TEventType event, const QStringList& values, bool overwrite, QString& errorText) override;

    TOnLineInfo* Current() const { return m_current; }
    int LoadedCount() const { return int(m_modules.size()); }

private:
    QString Folder() const;

    QString m_folder;
    std::vector<std::pair<QString, std::unique_ptr<TOnLineInfo>>> m_modules;
    TOnLineInfo* m_current = nullptr;
};
