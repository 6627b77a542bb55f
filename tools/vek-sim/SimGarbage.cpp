/*
 * Produces garbage datagrams from one fixed-seed Mersenne Twister stream and a running time count
 * that grows by 7 on each call to Next, whatever kind is drawn. When a forged frame is split, its
 * tail waits in m_tail and is returned by the next call before anything new is drawn, so the two
 * halves always go out back to back.
 */
#include "tools/vek-sim/SimGarbage.h"

#include <cstddef>
#include <utility>

namespace {

constexpr size_t kRealtimeSize = 27;  // FC 03 14 00 0C 00, 20 bytes, XOR

void PutWord(std::vector<uint8_t>& out, uint32_t value)
{
    // Most significant byte first: 0x01020304 is pushed as 01 02 03 04.
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> TSimGarbage::RealtimeFrame(int32_t code0, int32_t code1, uint32_t time)
{
    std::vector<uint8_t> frame{0xFC, 0x03, 0x14, 0x00, 0x0C, 0x00, 0, 0, 0};
    PutWord(frame, 0);  // valve
    PutWord(frame, static_cast<uint32_t>(code0));
    PutWord(frame, static_cast<uint32_t>(code1));
    frame.push_back(1);  // loading
    PutWord(frame, time);
    // The XOR covers the 26 bytes built so far (9 header, 4 valve, 4 and 4 readings, 1 loading, 4
    // time), so the whole 27-byte frame, XOR byte included, XORs to zero.
    uint8_t x = 0;
    for (uint8_t b : frame)
        x ^= b;
    frame.push_back(x);
    return frame;
}

std::vector<uint8_t> TSimGarbage::Next()
{
    // std::exchange returns the tail and leaves m_tail empty, so the next call draws anew.
    if (!m_tail.empty())
        return std::exchange(m_tail, {});
    std::uniform_int_distribution<uint32_t> word;
    const auto code = [&] { return static_cast<int32_t>(word(m_random)); };
    m_time += 7;
    switch (word(m_random) % 4) {
    case 0: {
        std::vector<uint8_t> bytes(1 + word(m_random) % 64);
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(word(m_random));
        return bytes;
    }
    case 1: {
        std::vector<uint8_t> frame = RealtimeFrame(code(), code(), m_time);
        // The head is 1 to 26 bytes, so neither part is ever empty: a draw of 9 gives a 10-byte
        // head and a 17-byte tail.
        const size_t head = 1 + word(m_random) % (kRealtimeSize - 1);
        m_tail.assign(frame.begin() + std::ptrdiff_t(head), frame.end());
        frame.resize(head);
        return frame;
    }
    case 2: {
        std::vector<uint8_t> frame = RealtimeFrame(code(), code(), m_time);
        // The mask is 1 to 255 and never 0, so the XOR byte always ends up wrong.
        frame.back() ^= static_cast<uint8_t>(1 + word(m_random) % 255);
        return frame;
    }
    default: {
        // Beyond any cell: at least 2^28 in magnitude, either sign.
        const auto far = [&] {
            // From 2^28 up to 2^28 + 2^30 - 1, below 2^31, so it fits int32 and its negation
            // cannot overflow.
            const int32_t magnitude = int32_t((1u << 28) + word(m_random) % (1u << 30));
            return word(m_random) % 2 ? magnitude : -magnitude;
        };
        return RealtimeFrame(far(), far(), m_time);
    }
    }
}
