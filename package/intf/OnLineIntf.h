#pragma once

#include "package/intf/Intf.h"

#include <QString>
#include <QStringList>

// The occasion of an online upload.
enum TEventType : quint8 {
    etOnInit = 0,
    etOnTime = 1,
    etOnSingle = 2,
    etOnGroup = 3,
};

// The online service; the last three forward to the chosen online module.
class QUENDA_EXPORT IOnLine : public virtual IInterface
{
public:
    static constexpr const char* IID = "{00C20F55-83FD-481F-A152-A0360CEB3170}";
    // The available online configurations as key=display lines.
    virtual bool GetOnLineList(QStringList& list) = 0;
    virtual bool GetOnLineParams(const QString& name, QStringList& list) = 0;
    // Makes a configuration current and loads its module; empty clears it.
    virtual bool SelectOnLine(const QString& name) = 0;
    // Fetches group numbers into the list; 0 when no module is loaded.
    virtual int GetZHList(QStringList& groups, bool& flag) = 0;
    // Fetches the field names wanted for an occasion; 0 when no module is loaded.
    virtual int DownloadParam(TEventType event, QStringList& fields) = 0;
    // Uploads one record; a non-empty error text is a failure.
    virtual void UpLoadParam(TEventType event, const QStringList& values, bool overwrite, QString& errorText) = 0;
};
