#pragma once

#include "package/intf/DeviceIntf.h"
#include "package/abi/TransportAbi.h"

#include <QString>

#include <memory>
#include <vector>

// The transport loader: loads a transport library once per link kind and maps
// connection handles to it. Only the known link kinds load: the library of a
// kind is the program folder + kind + "DLL.so" ("COMDLL.so", "UDPDLL.so").
//
// The handles it answers are its own (1, 2, ...), each standing for one
// connection of one library, so two libraries that both number their
// connections from 1 never mix. A library that answers 0 (no connection)
// gives 0 and nothing is recorded.
class QUENDA_EXPORT TCommunication : public virtual ICommunication
{
public:
    // folder: where the transport libraries are; empty takes the program folder.
    explicit TCommunication(QString folder = QString());
    // Frees every open connection in the order opened, then every library in
    // the order loaded.
    ~TCommunication() override;
    TCommunication(const TCommunication&) = delete;
    TCommunication& operator=(const TCommunication&) = delete;

    // libraryFile: "COMDLL.so" or "UDPDLL.so" (letter case ignored), bare or in
    // the program folder. Raises for any other file, for a library that does
    // not load or that lacks one of the five entry points.
    quint32 CreateConnect(const QString& libraryFile) override;
    void FreeConnect(quint32 handle) override;
    bool TryConnect(quint32 handle, int port, const QString& settings) override;
    // Raises when the library reports that it dropped data it could not hand
    // over whole (length -1 with nothing read).
    bool ReadData(quint32 handle, qint16& length, quint8* buffer, int capacity) override;
    bool WriteData(quint32 handle, qint16 length, const quint8* buffer) override;

    // The library file a link kind ("COM", "UDP", any letter case) loads from
    // the folder; empty for another kind.
    static QString LibraryFileOfKind(const QString& folder, const QString& kind);
    int LibraryCount() const { return int(m_libraries.size()); }
    int ConnectionCount() const { return int(m_connections.size()); }

private:
    struct TDllItem;
    struct TConnection
    {
        quint32 Handle = 0;        // ours
        quint32 LibraryHandle = 0; // the library's
        TDllItem* Dll = nullptr;
    };

    QString Folder() const;
    QString KnownLibraryFile(const QString& libraryFile) const;
    TDllItem* LoadLibrary(const QString& fileName);
    const TConnection* Find(quint32 handle) const;
    quint32 NextHandle();

    QString m_folder;
    std::vector<std::unique_ptr<TDllItem>> m_libraries; // in loading order
    std::vector<TConnection> m_connections;             // in opening order
    quint32 m_lastHandle = 0;
};
