#pragma once

// The connection table of a transport library: handles 1, 2, 3 ... mapped to
// connection objects. The ABI promises calls from one thread only; the lock
// just keeps a misbehaving caller from corrupting the table.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <unistd.h>

template <class Link>
class TransportHandles
{
public:
    uint32_t Create()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_next == 0)  // 0 means failure to the caller; never hand it out
            m_next = 1;
        const uint32_t handle = m_next++;
        m_links.emplace(handle, std::make_unique<Link>());
        return handle;
    }

    void Free(uint32_t handle)
    {
        std::unique_ptr<Link> link;
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_links.find(handle);
        if (it == m_links.end())
            return;
        link = std::move(it->second);
        m_links.erase(it);
    }

    // The connection of a handle, or null. Valid until Free of that handle.
    Link* Find(uint32_t handle)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_links.find(handle);
        return it == m_links.end() ? nullptr : it->second.get();
    }

private:
    std::mutex m_mutex;
    std::map<uint32_t, std::unique_ptr<Link>> m_links;
    uint32_t m_next = 1;
};

// A link over one file descriptor, closed when the link goes.
struct FdLink
{
    int fd = -1;
    void Close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    FdLink() = default;
    FdLink(const FdLink&) = delete;
    FdLink& operator=(const FdLink&) = delete;
    ~FdLink() { Close(); }
};

// The text without leading and trailing blanks, tabs and line ends.
inline std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}
