#pragma once

#include "package/intf/ManagerIntf.h"

#include <QString>

// A plug-in makes its type known with one static object of its library:
//   static TDeviceTypeReg registration([] { return std::make_unique<TVekDeviceType>(); });
// It registers the type in sys() under the library's own file name while the
// library loads; a failure is handed to the loader instead of escaping the
// library's initialization. The loader unregisters the type before it frees
// the library, so the object does nothing when it goes.
//
// Whatever a plug-in hands to the rest of the system and is kept after the
// library is freed must not point into it: a QStringLiteral's text, for one,
// lives in the library (build such texts with QString::fromUtf8).
class QUENDA_EXPORT TDeviceTypeReg
{
public:
    explicit TDeviceTypeReg(const TDeviceTypeClass& typeClass);
    const QString& Key() const { return m_key; }

private:
    QString m_key;
};

class QUENDA_EXPORT TTestTypeReg
{
public:
    explicit TTestTypeReg(const TTestTypeClass& typeClass);
    const QString& Key() const { return m_key; }

private:
    QString m_key;
};
