#pragma once

// Garbage a test has the simulator send to the host from its own address
// and port (console "garbage N"): datagrams that are no frame of the
// controller, yet look like pieces of one. Each is one of:
//   - random bytes (1 to 64);
//   - the head of a forged real-time frame (its first 1 to 26 bytes), the
//     next datagram then its tail: joined, the two are a well-formed frame
//     with a correct XOR and readings of any 32-bit value;
//   - a whole forged real-time frame with a wrong XOR byte;
//   - a whole well-formed real-time frame whose readings are beyond any
//     load cell (magnitude 2^28 and more).
// The sequence is the same on every run (a fixed seed).

#include <cstdint>
#include <random>
#include <vector>

class TSimGarbage
{
public:
    // The next garbage datagram.
    std::vector<uint8_t> Next();

    // A real-time frame (27 bytes) with these readings on both channels,
    // a running time count and a correct XOR.
    static std::vector<uint8_t> RealtimeFrame(int32_t code0, int32_t code1, uint32_t time);

private:
    std::vector<uint8_t> m_tail;  // the rest of a frame whose head went last
    std::mt19937 m_random{20261215};
    uint32_t m_time = 0;
};
