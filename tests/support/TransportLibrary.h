/*
 * The constructor opens the module and resolves all five entry points. It throws
 * std::runtime_error if the module does not open or an entry is missing, so a constructed object
 * has no null pointer.
 */
#pragma once

// A transport library opened through the system's module loader, for tests
// that call its C entry points directly.

#include "package/abi/TransportAbi.h"
#include "package/modules/SharedLibrary.h"

#include <QFile>

#include <stdexcept>
#include <string>

class TransportLibrary
{
public:
    explicit TransportLibrary(const std::string& file)
    {
        // decodeName turns the 8-bit file name into a QString in the system's file name encoding.
        if (!m_module.Open(QFile::decodeName(file.c_str())))
            throw std::runtime_error("cannot load " + file + ": " + m_module.ErrorText().toStdString());
        Create = Symbol<TransportCreateConnectFn>("CreateConnect");
        Free = Symbol<TransportFreeConnectFn>("FreeConnect");
        Try = Symbol<TransportTryConnectFn>("TryConnect");
        Read = Symbol<TransportReadDataFn>("ReadData");
        Write = Symbol<TransportWriteDataFn>("WriteData");
    }

    TransportCreateConnectFn Create = nullptr;
    TransportFreeConnectFn Free = nullptr;
    TransportTryConnectFn Try = nullptr;
    TransportReadDataFn Read = nullptr;
    TransportWriteDataFn Write = nullptr;

private:
    // This resolves one entry point as function type F and throws instead of returning null.
    template <class F>
    F Symbol(const char* name)
    {
        const F entry = m_module.Entry<F>(name);
        if (!entry)
            throw std::runtime_error(std::string("missing entry ") + name);
        return entry;
    }

    // Once the object is gone, the five function pointers must not be called.
    TSharedLibrary m_module; // closed when the object goes
};
