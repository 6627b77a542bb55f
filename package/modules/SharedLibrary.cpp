/*
 * Wraps the POSIX dynamic loader: Open, Symbol and Close call dlopen, dlsym and dlclose on one
 * handle, and each failure's loader text is stored for ErrorText. Moving hands the handle over and
 * nulls it in the source, so only one object ever closes a given library.
 */
#include "package/modules/SharedLibrary.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <utility>

namespace {

// The loader's text for the last failure of this thread.
QString LoaderError()
{
    // dlerror clears its text once read, so a second call in a row returns nullptr and gets the
    // fallback text.
    const char* text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown error");
}

} // namespace

TSharedLibrary::~TSharedLibrary()
{
    Close();
}

TSharedLibrary::TSharedLibrary(TSharedLibrary&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr))
    , m_fileName(std::move(other.m_fileName))
    , m_errorText(std::move(other.m_errorText))
{
}

TSharedLibrary& TSharedLibrary::operator=(TSharedLibrary&& other) noexcept
{
    if (this != &other) {
        // The library held before the move is closed first, so it is not left open with no owner.
        Close();
        m_handle = std::exchange(other.m_handle, nullptr);
        m_fileName = std::move(other.m_fileName);
        m_errorText = std::move(other.m_errorText);
    }
    return *this;
}

bool TSharedLibrary::Open(const QString& fileName)
{
    Close();
    m_errorText.clear();
    // Clears any stale loader error, so that LoaderError reports this dlopen's failure and not an
    // older one.
    dlerror();
    m_handle = dlopen(QFile::encodeName(fileName).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        m_errorText = LoaderError();
        return false;
    }
    m_fileName = fileName;
    return true;
}

void TSharedLibrary::Close()
{
    m_fileName.clear();
    if (m_handle)
        dlclose(std::exchange(m_handle, nullptr));
}

void* TSharedLibrary::Symbol(const char* name)
{
    if (!m_handle) {
        m_errorText = QStringLiteral("no library is open");
        return nullptr;
    }
    // Same clearing as in Open; a null address then counts as missing, even for a symbol whose
    // value is null.
    dlerror();
    void* address = dlsym(m_handle, name);
    if (!address)
        m_errorText = LoaderError();
    return address;
}

QString TSharedLibrary::FileNameOf(const void* address)
{
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname)
        return {};
    // Only the file part is kept: "/opt/app/plugins/libx.so" gives "libx.so".
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName();
}
