#pragma once

#include "package/registry/QuendaGlobal.h"

#include <QByteArray>
#include <QString>
#include <exception>

// Base of the system's exceptions: a message for the operator or, for
// configuration faults, in English. Caught at the boundary (the command
// handler, the tick, the loader) and shown through IDialog.
class QUENDA_EXPORT Exception : public std::exception
{
public:
    explicit Exception(QString message);
    const QString& Message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Raises EListError for a list position out of range.
[[noreturn]] QUENDA_EXPORT void RaiseListIndexError(int index);

// The message of any exception: Message() of ours, what() of the others.
QUENDA_EXPORT QString ExceptionMessage(const std::exception& e);

#define QUENDA_DECLARE_EXCEPTION(Name, Base)                       \
    class QUENDA_EXPORT Name : public Base                         \
    {                                                              \
    public:                                                        \
        using Base::Base;                                          \
    };

QUENDA_DECLARE_EXCEPTION(EListError, Exception)       // a list position out of range
QUENDA_DECLARE_EXCEPTION(EConvertError, Exception)    // text that is not a number of the kind asked for
QUENDA_DECLARE_EXCEPTION(EFOpenError, Exception)      // a file that cannot be opened
QUENDA_DECLARE_EXCEPTION(EFCreateError, Exception)    // a file that cannot be written
QUENDA_DECLARE_EXCEPTION(EPackedFileError, Exception) // content that is not Base64 of a zlib stream
QUENDA_DECLARE_EXCEPTION(EXmlError, Exception)        // text that is not well-formed XML
QUENDA_DECLARE_EXCEPTION(EIntfException, Exception)
QUENDA_DECLARE_EXCEPTION(ERegistryIntfException, Exception)
QUENDA_DECLARE_EXCEPTION(EGetSpecifyIntfException, Exception)
