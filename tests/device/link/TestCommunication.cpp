/*
 * Routes each connection handle to the transport library that created it. Each library file is
 * loaded once and shared by all its handles. Calls on an unknown handle return false or do
 * nothing. Handles still open at destruction are freed through their library.
 */
#include "TestCommunication.h"

TTestCommunication::~TTestCommunication()
{
    for (auto& [handle, library] : m_connections)
        library->Free(handle);
}

quint32 TTestCommunication::CreateConnect(const QString& libraryFile)
{
    // Keyed by the lower-case file name, so names differing only in case share one loaded library.
    auto& library = m_libraries[libraryFile.toLower()];
    if (!library)
        library = std::make_unique<TransportLibrary>(libraryFile.toStdString());
    const quint32 handle = library->Create();
    // The raw pointer stays valid because m_libraries keeps every library until destruction.
    m_connections[handle] = library.get();
    return handle;
}

void TTestCommunication::FreeConnect(quint32 handle)
{
    if (TransportLibrary* library = Library(handle)) {
        library->Free(handle);
        m_connections.erase(handle);
    }
}

TransportLibrary* TTestCommunication::Library(quint32 handle)
{
    auto it = m_connections.find(handle);
    return it == m_connections.end() ? nullptr : it->second;
}

bool TTestCommunication::TryConnect(quint32 handle, int port, const QString& settings)
{
    TransportLibrary* library = Library(handle);
    // A non-zero result from Try counts as success.
    return library && library->Try(handle, port, settings.toUtf8().constData()) != 0;
}

bool TTestCommunication::ReadData(quint32 handle, qint16& length, quint8* buffer, int capacity)
{
    TransportLibrary* library = Library(handle);
    return library && library->Read(handle, &length, buffer, capacity) != 0;
}

bool TTestCommunication::WriteData(quint32 handle, qint16 length, const quint8* buffer)
{
    TransportLibrary* library = Library(handle);
    return library && library->Write(handle, length, buffer) != 0;
}
