#pragma once

// A small transport loader for the tests: loads the real transport
// libraries with dlopen and maps handles to them, as the system's loader
// does, so that TVekAdapter talks to vek-sim through COMDLL.so and UDPDLL.so.

#include "TransportLibrary.h"
#include "intf/DeviceIntf.h"

#include <map>
#include <memory>

class TTestCommunication final : public ICommunication
{
public:
    quint32 CreateConnect(const QString& libraryFile) override;
    void FreeConnect(quint32 handle) override;
    bool TryConnect(quint32 handle, int port, const QString& settings) override;
    bool ReadData(quint32 handle, qint16& length, quint8* buffer, int capacity) override;
    bool WriteData(quint32 handle, qint16 length, const quint8* buffer) override;
    ~TTestCommunication() override;

private:
    TransportLibrary* Library(quint32 handle);

    std::map<QString, std::unique_ptr<TransportLibrary>> m_libraries;  // by lower-case file name
    std::map<quint32, TransportLibrary*> m_connections;
};
