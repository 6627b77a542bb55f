#pragma once

#include "package/registry/QuendaGlobal.h"

#include <QString>

// One shared library opened with the dynamic loader: the only place where the
// system opens, looks into and closes a library (plug-ins, transport
// libraries, online modules). Closed when the object goes. Move-only.
//
// Libraries are opened with their symbols resolved at once and kept local, so
// that two libraries exporting the same entry names never mix.
class QUENDA_EXPORT TSharedLibrary
{
public:
    TSharedLibrary() = default;
    ~TSharedLibrary();
    TSharedLibrary(TSharedLibrary&& other) noexcept;
    TSharedLibrary& operator=(TSharedLibrary&& other) noexcept;
    TSharedLibrary(const TSharedLibrary&) = delete;
    TSharedLibrary& operator=(const TSharedLibrary&) = delete;

    // Closes what is open, then opens the file (a full path). False with
    // ErrorText() set when the loader refuses it; the library's own
    // initialization has run when it answers true.
    bool Open(const QString& fileName);
    // Closes the library; the loader unmaps it unless something else still
    // uses it. Harmless when nothing is open.
    void Close();

    bool IsOpen() const { return m_handle != nullptr; }
    // The file as given to Open; empty when nothing is open.
    const QString& FileName() const { return m_fileName; }
    // Why the last Open or Entry failed.
    const QString& ErrorText() const { return m_errorText; }

    // The address of an exported entry, nullptr (with ErrorText() set) when
    // the library has none. The address is valid while the library is open.
    void* Symbol(const char* name);
    template <class Fn>
    Fn Entry(const char* name)
    {
        return reinterpret_cast<Fn>(Symbol(name));
    }

    // The file name, without folder, of the loaded library or program that
    // holds the address; empty when none does.
    static QString FileNameOf(const void* address);

private:
    void* m_handle = nullptr;
    QString m_fileName;
    QString m_errorText;
};
