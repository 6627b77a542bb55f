// A transport library for the loader's tests: connections numbered from 1,
// each a loop-back (what is written is read back). TryConnect with the
// settings "oversize" makes ReadData claim more bytes than the buffer holds;
// with "dropping" it drops what is waiting and answers 0 with the length -1,
// as UDPDLL.so does with a datagram larger than the buffer.
// "FakeFreedHandles" tells which handles were freed, in order.
#include "package/abi/TransportAbi.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct Connection
{
    bool open = false;
    bool oversize = false;
    bool dropping = false;
    std::vector<uint8_t> pending;
};

std::map<uint32_t, Connection> connections;
uint32_t lastHandle = 0;
std::string freed;

} // namespace

extern "C" {

TRANSPORT_EXPORT uint32_t CreateConnect(void)
{
    connections[++lastHandle] = Connection();
    return lastHandle;
}

TRANSPORT_EXPORT void FreeConnect(uint32_t handle)
{
    if (connections.erase(handle))
        freed += (freed.empty() ? "" : ",") + std::to_string(handle);
}

TRANSPORT_EXPORT uint8_t TryConnect(uint32_t handle, int32_t port, const char* settings)
{
    auto it = connections.find(handle);
    if (it == connections.end() || port < 0)
        return 0;
    it->second.open = true;
    it->second.oversize = settings && std::strcmp(settings, "oversize") == 0;
    it->second.dropping = settings && std::strcmp(settings, "dropping") == 0;
    return 1;
}

TRANSPORT_EXPORT uint8_t ReadData(uint32_t handle, int16_t* length, uint8_t* buffer, int32_t capacity)
{
    auto it = connections.find(handle);
    if (it == connections.end() || !it->second.open || it->second.pending.empty())
        return 0;
    std::vector<uint8_t>& pending = it->second.pending;
    if (it->second.dropping) {
        pending.clear();
        *length = -1;
        return 0;
    }
    const size_t count = std::min<size_t>(pending.size(), size_t(std::min<int32_t>(capacity, 32767)));
    std::memcpy(buffer, pending.data(), count);
    pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(count));
    *length = it->second.oversize ? int16_t(capacity + 1) : int16_t(count);
    return 1;
}

#ifndef FAKE_WITHOUT_WRITEDATA
TRANSPORT_EXPORT uint8_t WriteData(uint32_t handle, int32_t length, const uint8_t* buffer)
{
    auto it = connections.find(handle);
    if (it == connections.end() || !it->second.open)
        return 0;
    it->second.pending.insert(it->second.pending.end(), buffer, buffer + length);
    return 1;
}
#endif

TRANSPORT_EXPORT const char* FakeFreedHandles(void)
{
    return freed.c_str();
}

TRANSPORT_EXPORT void FakeReset(void)
{
    connections.clear();
    lastHandle = 0;
    freed.clear();
}
}
