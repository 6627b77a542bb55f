#pragma once

// The controller's side of the wire protocol: parses host frames from the
// byte stream, echoes commands, answers queries and GetVersion from its
// parameter store, keeps the sequence/check pair, streams real-time frames
// while continuous upload is on, watches the host's keep-alive and drives
// the simulated machine. Fault options drop, delay or corrupt its frames.
// Times in ms of the caller's monotonic clock.

#include "tools/vek-sim/SimGarbage.h"
#include "tools/vek-sim/SimMachine.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Command codes of the wire protocol.
namespace SimCmd {
constexpr uint16_t LoadStep = 0x0000, ZeroChannel = 0x0002, Stop = 0x0005, Reset = 0x0006,
                   ClearCommands = 0x000A, ContinuousUpload = 0x000B, RealtimeData = 0x000C,
                   KeepAlive = 0x000D, ClearErrorBits = 0x000E, CALI = 0x0100, PID = 0x0101,
                   MaxValue = 0x0102, MaxValve = 0x0105, EntryValue = 0x0107, OpenValve = 0x0108,
                   BackValve = 0x0109, PIDSection = 0x010A, ProtectValue0 = 0x010C, ProtectValue1 = 0x010D,
                   ProtectValue2 = 0x010E, ProtectK = 0x0110, StepMaxValve = 0x0111, StepMinValve = 0x0112,
                   ProtectPrepare = 0x0113, PosiValve = 0x0114, Position = 0x0115, Up = 0x0116,
                   Version = 0x0200;
}

// The parameter store of one channel as a fresh controller holds it; values
// in the controller's base units (N). The defaults are those of the default
// installation's device definition, so a fresh simulator agrees with it.
struct TSimChannelParams
{
    int64_t MaxValue = 300000;     // N; also the top of the default calibration table
    int64_t EntryValue = 1000;     // N
    int64_t MaxValve = 30000;
    int64_t StepMinValve = 10;
    int64_t StepMaxValve = 5000;
    int64_t OpenValve = 100;
    int64_t BackValve = 100;
    int64_t PosiValve = 500;
    int64_t ProtectK = 10;
    std::array<int64_t, 2> PIDSection{100000, 200000};  // N
    std::array<int64_t, 24> PID{};                      // wire order; see DefaultPid
    // Calibration points (code, value N); empty: CaliPoints points evenly up
    // to MaxValue with codes from the load cell's gain.
    std::vector<std::pair<int64_t, int64_t>> Cali;
    int CaliPoints = 5;
};

// The PID table of the default definition, in wire order: group g holds
// P 100+50g, I 20+10g, D 5, 0, then 1000, 500, 0, 0.
std::array<int64_t, 24> DefaultPid();

struct TSimOptions
{
    TSimOptions();

    TSimMachineOptions Machine;
    // Channel 0: a 300 kN channel; channel 1: a 3000 kN channel.
    std::array<TSimChannelParams, 2> Channels;
    // The real-time frame keeps reporting the pair of a fresh controller, so
    // the host sees its commands as not confirmed (status 254).
    bool HoldPair = false;
    uint8_t VersionMajor = 1;
    uint8_t VersionMinor = 0;
    double RateMs = 50;          // real-time frame period while upload is on, ms
    double WatchdogMs = 3000;    // no host frame for this long: error 6 and stop (0 = off), ms
    double DelayMs = 0;          // every echo and reply leaves this much later, ms
    int DropEchoFirst = 0;       // the first N echoes are not sent
    int DropEchoEvery = 0;       // every Nth echo is not sent (0 = none)
    int DropReplyFirst = 0;      // the first N query replies are not sent
    int DropRealtimeEvery = 0;   // every Nth real-time frame is not sent (0 = none)
    int CorruptEvery = 0;        // every Nth frame sent gets a wrong XOR byte (0 = none)
    bool Silent = false;         // never send anything

    // Applies "CH:NAME=V[,V...]" to the store of channel CH (0 or 1). NAME is
    // MaxValue, EntryValue, MaxValve, StepMinValve, StepMaxValve, OpenValve,
    // BackValve, PosiValve, ProtectK (one value), PIDSection (two), PID
    // (24, wire order) or CALI (up to 15 pairs CODE:VALUE). False with a
    // reason on anything else.
    bool Set(const std::string& setting, std::string& error);
};

class TSimController
{
public:
    using TSend = std::function<void(const std::vector<uint8_t>&)>;
    // Told the command code of every well-formed host frame as it is taken.
    using THostFrameReport = std::function<void(uint16_t command)>;

    TSimController(const TSimOptions& options, TSend send, double nowMs);

    // Bytes from the host (any split); frames are handled as they complete.
    // datagram: the bytes are one whole datagram, in which a frame never
    // spans into the next one, so an incomplete rest is dropped at its end.
    // Returns the number of well-formed host frames found in them.
    size_t Receive(const uint8_t* data, size_t size, double nowMs, bool datagram = false);
    // Advances the machine to now and sends what is due.
    void Tick(double nowMs);

    TSimMachine& Machine() { return m_machine; }
    void SetHostFrameReport(THostFrameReport report) { m_report = std::move(report); }
    uint8_t SeqEcho() const { return m_seq; }
    uint8_t CheckEcho() const { return m_check; }
    bool Uploading() const { return m_upload; }
    int CommandsExecuted() const { return m_executed; }
    // Bytes kept while a possible frame waits for its remaining bytes; always
    // less than one whole frame once Receive returns.
    size_t PendingBytes() const { return m_stream.size(); }

    // Disturbances a test injects through the console. The next real-time
    // frame goes out split over two datagrams (its first 13 bytes, then the
    // rest), reporting this force on both cells instead of the true one.
    void SplitNextRealtime(double newtons);
    // count garbage datagrams (TSimGarbage) to the host, kGarbagePerTick a
    // tick at most, between the true frames.
    void SendGarbage(int64_t count);
    // What the host sent and the controller has not read yet is to be lost
    // (the console's "lose"): TakeLoseWaiting answers true once for it.
    void LoseWaiting() { m_loseWaiting = true; }
    bool TakeLoseWaiting() { return std::exchange(m_loseWaiting, false); }
    // A controller that streams but does not listen (the console's "deaf",
    // then "listen"): while deaf, what the host sends is dropped as it comes
    // (nothing acted on, echoed, answered or reported, the watchdog not fed),
    // while the machine and its real-time frames go on.
    void SetDeaf(bool deaf);
    bool Deaf() const { return m_deaf; }
    int64_t GarbageLeft() const { return m_garbageLeft; }
    static constexpr int kGarbagePerTick = 64;
    // A controller held up again and again (the console's "stutter"): held
    // for each of holdsMs in turn as a stopped process is (nothing read,
    // nothing sent, its machine catching up afterwards), and running runMs
    // between two holds, from the first turn after a hold on: that turn
    // takes what waits and sends what came due, the real-time frame too.
    // The first hold starts with the next turn; a new stutter replaces one
    // under way.
    void Stutter(std::vector<double> holdsMs, double runMs);
    // Whether the controller is held at nowMs. Asked once a turn (the
    // server does), before anything else of the turn: it moves the stutter on.
    bool Held(double nowMs);
    // Inside a hold of a stutter (as the last Held said): the main loop
    // need not wake for the host's bytes, which wait until the hold ends.
    bool Holding() const { return m_stutter == TStutter::Holding; }

    // The stored data of a parameter (after channel and op).
    std::vector<uint8_t> Param(int channel, uint16_t command) const;
    // Parameter writes taken so far: the store changed when this did.
    int StoreWrites() const { return m_storeWrites; }

private:
    enum class TCandidate { Frame, Incomplete, Noise };
    // Where a stutter stands: none; a hold to start; held; running between holds.
    enum class TStutter { Off, Next, Holding, Running };
    size_t TakeFrames(double nowMs);
    size_t NextHead(size_t from) const;
    TCandidate Inspect(size_t at) const;
    size_t NextCompleteFrame(size_t from) const;
    void Handle(const std::vector<uint8_t>& frame, double nowMs);
    void Execute(uint16_t command, const std::vector<uint8_t>& payload);
    void Reply(uint16_t command, const std::vector<uint8_t>& payload, double nowMs);
    void Emit(std::vector<uint8_t> frame, double dueMs);
    std::vector<uint8_t> RealtimeFrame(double nowMs) const;
    void SetDefaults();
    void ApplyLimits(int channel);

    TSimOptions m_options;
    TSend m_send;
    THostFrameReport m_report;
    TSimMachine m_machine;

    std::vector<uint8_t> m_stream;
    std::deque<std::pair<double, std::vector<uint8_t>>> m_outbox;  // due time, frame
    std::map<std::pair<int, uint16_t>, std::vector<uint8_t>> m_params;
    std::vector<uint8_t> m_lastCommand;  // last executed frame with its trailer

    double m_startMs = 0;
    double m_lastTickMs = 0;
    double m_lastHostMs = 0;
    bool m_hostSeen = false;
    double m_nextRealtimeMs = 0;
    bool m_upload = false;
    uint8_t m_seq = 0;
    uint8_t m_check = 0;
    int m_executed = 0;
    int m_storeWrites = 0;
    int m_echoes = 0;
    int m_replies = 0;
    int m_realtimes = 0;
    int m_sent = 0;
    bool m_splitPending = false;
    bool m_loseWaiting = false;
    bool m_deaf = false;
    double m_splitForce = 0;  // N
    int64_t m_garbageLeft = 0;
    TSimGarbage m_garbage;
    TStutter m_stutter = TStutter::Off;
    std::deque<double> m_holds;   // the holds of the stutter still to come, ms
    double m_runMs = 0;           // the stutter's run between two holds, ms
    double m_stutterUntil = 0;    // end of the hold or run under way, ms
};
