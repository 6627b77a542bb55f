#pragma once

// A transport library opened with dlopen, for tests that call its C entry
// points directly.

#include "abi/TransportAbi.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

class TransportLibrary
{
public:
    explicit TransportLibrary(const std::string& file)
    {
        m_module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m_module)
            throw std::runtime_error("dlopen " + file + ": " + ::dlerror());
        Create = Symbol<TransportCreateConnectFn>("CreateConnect");
        Free = Symbol<TransportFreeConnectFn>("FreeConnect");
        Try = Symbol<TransportTryConnectFn>("TryConnect");
        Read = Symbol<TransportReadDataFn>("ReadData");
        Write = Symbol<TransportWriteDataFn>("WriteData");
    }
    ~TransportLibrary()
    {
        if (m_module)
            ::dlclose(m_module);
    }
    TransportLibrary(const TransportLibrary&) = delete;
    TransportLibrary& operator=(const TransportLibrary&) = delete;

    TransportCreateConnectFn Create = nullptr;
    TransportFreeConnectFn Free = nullptr;
    TransportTryConnectFn Try = nullptr;
    TransportReadDataFn Read = nullptr;
    TransportWriteDataFn Write = nullptr;

private:
    template <class F>
    F Symbol(const char* name)
    {
        void* address = ::dlsym(m_module, name);
        if (!address)
            throw std::runtime_error(std::string("missing entry ") + name);
        return reinterpret_cast<F>(address);
    }

    void* m_module = nullptr;
};
