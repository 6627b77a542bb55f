/*
 * Loads the transport library of a known link kind and hands out this object's own connection
 * handles for its connections. CreateConnect maps a requested file name to the program-folder file
 * of its kind, loads that library once with its five entry points, and records each new connection
 * under a fresh handle. FreeConnect, TryConnect, ReadData and WriteData find the connection by
 * that handle and pass the library's own handle to the library's entry. Connections point at their
 * library's record, so every connection is freed before any library goes.
 */
#include "package/modules/Communication.h"

#include "package/modules/SharedLibrary.h"
#include "package/registry/IntfObj.h"
#include "package/registry/SysException.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// The link kinds in use: "COM" (serial port) and "UDP" (network link).
const char* const kLinkKinds[] = {"COM", "UDP"};
// Appended to the kind's name: "COM" gives "COMDLL.so".
const char* const kLibrarySuffix = "DLL.so";

// Absolute, normalized and always ending in '/', so two spellings of one folder compare equal.
QString CleanFolder(const QString& folder)
{
    QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!clean.endsWith(QLatin1Char('/')))
        clean += QLatin1Char('/');
    return clean;
}

} // namespace

struct TCommunication::TDllItem
{
    QString FileName;
    TSharedLibrary Module;
    TransportCreateConnectFn CreateConnect = nullptr;
    TransportFreeConnectFn FreeConnect = nullptr;
    TransportTryConnectFn TryConnect = nullptr;
    TransportReadDataFn ReadData = nullptr;
    TransportWriteDataFn WriteData = nullptr;
};

TCommunication::TCommunication(QString folder)
    : m_folder(std::move(folder))
{
}

TCommunication::~TCommunication()
{
    // Each connection goes through its own library's FreeConnect before the library records are
    // destroyed.
    for (const TConnection& connection : m_connections)
        connection.Dll->FreeConnect(connection.LibraryHandle);
    m_connections.clear();
    for (auto& library : m_libraries)
        library.reset();
    m_libraries.clear();
}

QString TCommunication::Folder() const
{
    return CleanFolder(m_folder.isEmpty() ? TSysRootIntfObj::ProgramFolder() : m_folder);
}

QString TCommunication::LibraryFileOfKind(const QString& folder, const QString& kind)
{
    // The returned name takes the table's spelling, so "udp" gives "<folder>/UDPDLL.so".
    for (const char* known : kLinkKinds) {
        if (kind.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return CleanFolder(folder) + QLatin1String(known) + QLatin1String(kLibrarySuffix);
    }
    return QString();
}

QString TCommunication::KnownLibraryFile(const QString& libraryFile) const
{
    // Outside input never chooses which library loads: only a known kind's
    // file name, in the program folder.
    const QFileInfo info(libraryFile);
    const QString name = info.fileName();
    // A name with no '/' counts as in the program folder; a path counts only when its folder, once
    // cleaned, is the program folder.
    const bool inFolder = !libraryFile.contains(QLatin1Char('/')) || CleanFolder(info.path()) == Folder();
    if (inFolder && name.endsWith(QLatin1String(kLibrarySuffix), Qt::CaseInsensitive)) {
        // For "udpdll.so" the suffix matches without regard to case and the kind left is "udp",
        // which LibraryFileOfKind turns into the canonical file of the program folder.
        const QString kind = name.left(name.size() - int(qstrlen(kLibrarySuffix)));
        const QString file = LibraryFileOfKind(Folder(), kind);
        if (!file.isEmpty())
            return file;
    }
    throw Exception(QStringLiteral("通信库[%1]不是已知连接方式(COM、UDP)的通信库!").arg(libraryFile));
}

TCommunication::TDllItem* TCommunication::LoadLibrary(const QString& fileName)
{
    // Compared without regard to case; since KnownLibraryFile yields one spelling per kind, each
    // kind loads at most once.
    for (const auto& library : m_libraries) {
        if (library->FileName.compare(fileName, Qt::CaseInsensitive) == 0)
            return library.get();
    }
    auto library = std::make_unique<TDllItem>();
    library->FileName = fileName;
    TSharedLibrary& module = library->Module;
    if (!module.Open(fileName))
        throw Exception(QStringLiteral("加载通信库[%1]失败：%2").arg(fileName, module.ErrorText()));
    library->CreateConnect = module.Entry<TransportCreateConnectFn>("CreateConnect");
    library->FreeConnect = module.Entry<TransportFreeConnectFn>("FreeConnect");
    library->TryConnect = module.Entry<TransportTryConnectFn>("TryConnect");
    library->ReadData = module.Entry<TransportReadDataFn>("ReadData");
    library->WriteData = module.Entry<TransportWriteDataFn>("WriteData");
    // Checked in this order, so the message names the first entry point not found; a library that
    // fails here is not recorded.
    const std::pair<const char*, bool> entries[] = {
        {"CreateConnect", library->CreateConnect != nullptr}, {"FreeConnect", library->FreeConnect != nullptr},
        {"TryConnect", library->TryConnect != nullptr},       {"ReadData", library->ReadData != nullptr},
        {"WriteData", library->WriteData != nullptr},
    };
    for (const auto& [name, found] : entries) {
        if (!found)
            throw Exception(QStringLiteral("通信库[%1]缺少入口[%2]!").arg(fileName, QLatin1String(name)));
    }
    m_libraries.push_back(std::move(library));
    return m_libraries.back().get();
}

quint32 TCommunication::NextHandle()
{
    // Skips 0, which means no connection, and any handle still in use once the counter has wrapped
    // around.
    do {
        ++m_lastHandle;
    } while (m_lastHandle == 0 || Find(m_lastHandle));
    return m_lastHandle;
}

const TCommunication::TConnection* TCommunication::Find(quint32 handle) const
{
    if (handle == 0)
        return nullptr;
    auto it = std::find_if(m_connections.begin(), m_connections.end(),
                           [handle](const TConnection& c) { return c.Handle == handle; });
    return it == m_connections.end() ? nullptr : &*it;
}

quint32 TCommunication::CreateConnect(const QString& libraryFile)
{
    TDllItem* library = LoadLibrary(KnownLibraryFile(libraryFile));
    const quint32 libraryHandle = library->CreateConnect();
    // The library stays loaded and recorded even when it opens no connection.
    if (libraryHandle == 0)
        return 0;
    TConnection connection;
    connection.Handle = NextHandle();
    connection.LibraryHandle = libraryHandle;
    connection.Dll = library;
    m_connections.push_back(connection);
    return connection.Handle;
}

void TCommunication::FreeConnect(quint32 handle)
{
    auto it = std::find_if(m_connections.begin(), m_connections.end(),
                           [handle](const TConnection& c) { return c.Handle == handle; });
    // An unknown handle, or 0, does nothing.
    if (it == m_connections.end() || handle == 0)
        return;
    // Copied because erase invalidates the iterator; the library is called only after the record
    // is gone.
    const TConnection connection = *it;
    m_connections.erase(it);
    connection.Dll->FreeConnect(connection.LibraryHandle);
}

bool TCommunication::TryConnect(quint32 handle, int port, const QString& settings)
{
    const TConnection* connection = Find(handle);
    if (!connection)
        return false;
    // The UTF-8 bytes stay alive in this local for the whole call.
    const QByteArray text = settings.toUtf8();
    return connection->Dll->TryConnect(connection->LibraryHandle, port, text.constData()) != 0;
}

bool TCommunication::ReadData(quint32 handle, qint16& length, quint8* buffer, int capacity)
{
    const TConnection* connection = Find(handle);
    if (!connection || !buffer || capacity <= 0)
        return false;
    int16_t read = 0;
    if (!connection->Dll->ReadData(connection->LibraryHandle, &read, buffer, capacity)) {
        // A length of -1 with nothing read: the library dropped what could
        // not be handed over whole (UDPDLL: a datagram larger than the buffer).
        if (read < 0) {
            length = 0;
            throw Exception(QStringLiteral("通信库[%1]丢弃了超出接收缓冲区(%2字节)的数据!")
                                .arg(connection->Dll->FileName)
                                .arg(capacity));
        }
        return false;
    }
    // A count the buffer cannot hold is a fault of the library: nothing was read.
    if (read < 0 || read > capacity) {
        length = 0;
        return false;
    }
    length = read;
    return true;
}

bool TCommunication::WriteData(quint32 handle, qint16 length, const quint8* buffer)
{
    const TConnection* connection = Find(handle);
    // A zero length may come with a null buffer; a negative one is refused before the library is
    // called.
    if (!connection || length < 0 || (length > 0 && !buffer))
        return false;
    return connection->Dll->WriteData(connection->LibraryHandle, length, buffer) != 0;
}
