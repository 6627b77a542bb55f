#include "tools/vek-sim/SimController.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint8_t kHostHead = 0xFE;
constexpr uint8_t kControllerHead = 0xFC;
constexpr uint8_t kProtocol = 0x03;
constexpr size_t kFrameOverhead = 9;    // header 6, X, two trailer bytes
constexpr size_t kReceivePiece = 4096;   // bytes taken into the stream at a time

namespace Cmd = SimCmd;

// Parameters that can be read back, with the size of their data (after ch and op).
size_t ParamSize(uint16_t command)
{
    switch (command) {
    case Cmd::CALI:
        return 120;
    case Cmd::PID:
        return 48;
    case Cmd::PIDSection:
        return 8;
    case Cmd::ProtectK:
        return 1;
    case Cmd::MaxValue:
    case Cmd::MaxValve:
    case Cmd::EntryValue:
    case Cmd::OpenValve:
    case Cmd::BackValve:
    case Cmd::StepMaxValve:
    case Cmd::StepMinValve:
    case Cmd::PosiValve:
        return 4;
    default:
        return 0;
    }
}

uint8_t Xor(const uint8_t* data, size_t size)
{
    uint8_t x = 0;
    for (size_t i = 0; i < size; ++i)
        x ^= data[i];
    return x;
}

void PutBig(std::vector<uint8_t>& out, uint32_t value, int size)
{
    for (int i = size - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint32_t GetBig(const uint8_t* in, int size)
{
    uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | in[i];
    return value;
}

std::vector<uint8_t> Word(uint32_t value)
{
    std::vector<uint8_t> out;
    PutBig(out, value, 4);
    return out;
}

std::vector<uint8_t> ControllerFrame(uint16_t command, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> frame{kControllerHead, kProtocol, static_cast<uint8_t>(payload.size()),
                               static_cast<uint8_t>(command >> 8), static_cast<uint8_t>(command & 0xFF), 0};
    frame.insert(frame.end(), payload.begin(), payload.end());
    frame.push_back(Xor(frame.data(), frame.size()));
    return frame;
}

// The stored calibration table of a channel: its own points, or points
// evenly up to the maximum force with the codes the load cell gives there.
std::vector<uint8_t> CaliTable(const TSimChannelParams& p, double gain)
{
    std::vector<std::pair<int64_t, int64_t>> points = p.Cali;
    if (points.empty())
        for (int i = 1; i <= p.CaliPoints; ++i) {
            const int64_t force = p.MaxValue * i / p.CaliPoints;
            points.emplace_back(std::llround(static_cast<double>(force) * gain), force);
        }
    std::vector<uint8_t> cali;
    for (const auto& [code, value] : points) {
        PutBig(cali, static_cast<uint32_t>(code), 4);
        PutBig(cali, static_cast<uint32_t>(value), 4);
    }
    cali.resize(120, 0);
    return cali;
}

}  // namespace

TSimController::TSimController(const TSimOptions& options, TSend send, double nowMs)
    : m_options(options)
    , m_send(std::move(send))
    , m_machine(options.Machine)
    , m_startMs(nowMs)
    , m_lastTickMs(nowMs)
    , m_lastHostMs(nowMs)
    , m_nextRealtimeMs(nowMs)
{
    SetDefaults();
}

// The store a fresh controller answers from: the options' parameters of
// each channel, and a calibration table that matches the simulated load cell.
void TSimController::SetDefaults()
{
    for (int ch = 0; ch < 2; ++ch) {
        const TSimChannelParams& p = m_options.Channels[static_cast<size_t>(ch)];
        m_params[{ch, Cmd::MaxValue}] = Word(static_cast<uint32_t>(p.MaxValue));
        m_params[{ch, Cmd::EntryValue}] = Word(static_cast<uint32_t>(p.EntryValue));
        m_params[{ch, Cmd::MaxValve}] = Word(static_cast<uint32_t>(p.MaxValve));
        m_params[{ch, Cmd::StepMinValve}] = Word(static_cast<uint32_t>(p.StepMinValve));
        m_params[{ch, Cmd::StepMaxValve}] = Word(static_cast<uint32_t>(p.StepMaxValve));
        m_params[{ch, Cmd::OpenValve}] = Word(static_cast<uint32_t>(p.OpenValve));
        m_params[{ch, Cmd::BackValve}] = Word(static_cast<uint32_t>(p.BackValve));
        m_params[{ch, Cmd::PosiValve}] = Word(static_cast<uint32_t>(p.PosiValve));
        m_params[{ch, Cmd::ProtectK}] = {static_cast<uint8_t>(p.ProtectK)};
        std::vector<uint8_t> section;
        for (int64_t v : p.PIDSection)
            PutBig(section, static_cast<uint32_t>(v), 4);
        m_params[{ch, Cmd::PIDSection}] = section;
        std::vector<uint8_t> pid;
        for (int64_t v : p.PID)
            PutBig(pid, static_cast<uint32_t>(v), 2);
        m_params[{ch, Cmd::PID}] = pid;
        m_params[{ch, Cmd::CALI}] = CaliTable(p, m_options.Machine.CountsPerNewton[static_cast<size_t>(ch)]);
        ApplyLimits(ch);
    }
}

void TSimController::ApplyLimits(int channel)
{
    TSimLimits& limits = m_machine.Limits()[static_cast<size_t>(channel)];
    limits.MaxValue = static_cast<int32_t>(GetBig(m_params[{channel, Cmd::MaxValue}].data(), 4));
    limits.MaxValve = static_cast<int32_t>(GetBig(m_params[{channel, Cmd::MaxValve}].data(), 4));
}

std::vector<uint8_t> TSimController::Param(int channel, uint16_t command) const
{
    auto it = m_params.find({channel, command});
    return it == m_params.end() ? std::vector<uint8_t>() : it->second;
}

// Bytes are taken in pieces so that a flood never piles up here: after each
// piece the complete frames are handled and at most one incomplete frame
// (fewer than 6 + 255 + 3 bytes) stays behind.
size_t TSimController::Receive(const uint8_t* data, size_t size, double nowMs, bool datagram)
{
    if (m_deaf)
        return 0;
    size_t frames = 0;
    while (size > 0) {
        const size_t take = std::min(size, kReceivePiece);
        m_stream.insert(m_stream.end(), data, data + take);
        data += take;
        size -= take;
        frames += TakeFrames(nowMs);
    }
    if (datagram)
        m_stream.clear();
    return frames;
}

// Handles every frame in the stream. A head is FE 03; a candidate with a
// non-zero sixth byte or a wrong XOR is noise, and the search goes on at the
// next head, not byte by byte. An incomplete candidate waits for its bytes
// only while no complete frame follows it: a host does not start a frame in
// the middle of another, so a complete frame behind it shows that the
// earlier head (a garbage length, say) was noise.
size_t TSimController::TakeFrames(double nowMs)
{
    size_t frames = 0;
    size_t at = NextHead(0);
    while (at < m_stream.size()) {
        const TCandidate candidate = Inspect(at);
        if (candidate == TCandidate::Frame) {
            const size_t total = m_stream[at + 2] + kFrameOverhead;
            const auto first = m_stream.begin() + static_cast<std::ptrdiff_t>(at);
            Handle(std::vector<uint8_t>(first, first + static_cast<std::ptrdiff_t>(total)), nowMs);
            ++frames;
            at = NextHead(at + total);
        } else if (candidate == TCandidate::Incomplete) {
            const size_t later = NextCompleteFrame(at + 1);
            if (later == m_stream.size())
                break;  // wait for the rest of this one
            at = later;
        } else {
            at = NextHead(at + 1);
        }
    }
    m_stream.erase(m_stream.begin(), m_stream.begin() + static_cast<std::ptrdiff_t>(at));
    return frames;
}

// The first position from `from` on that may start a host frame: FE 03, or a
// lone FE at the very end whose next byte has not come yet.
size_t TSimController::NextHead(size_t from) const
{
    const size_t n = m_stream.size();
    for (size_t i = from; i < n; ++i) {
        if (m_stream[i] == kHostHead && (i + 1 == n || m_stream[i + 1] == kProtocol))
            return i;
    }
    return n;
}

TSimController::TCandidate TSimController::Inspect(size_t at) const
{
    const size_t available = m_stream.size() - at;
    if (available < 6)
        return TCandidate::Incomplete;
    if (m_stream[at + 5] != 0)
        return TCandidate::Noise;
    const size_t length = m_stream[at + 2];
    if (available < length + kFrameOverhead)
        return TCandidate::Incomplete;
    const uint8_t* frame = m_stream.data() + at;
    return Xor(frame, length + 6) == frame[length + 6] ? TCandidate::Frame : TCandidate::Noise;
}

// The first complete, well-formed frame from `from` on, or the stream's size.
size_t TSimController::NextCompleteFrame(size_t from) const
{
    for (size_t at = NextHead(from); at < m_stream.size(); at = NextHead(at + 1)) {
        if (Inspect(at) == TCandidate::Frame)
            return at;
    }
    return m_stream.size();
}

void TSimController::Handle(const std::vector<uint8_t>& frame, double nowMs)
{
    const size_t length = frame[2];
    const uint16_t command = static_cast<uint16_t>((frame[3] << 8) | frame[4]);
    const std::vector<uint8_t> payload(frame.begin() + 6, frame.begin() + 6 + static_cast<std::ptrdiff_t>(length));
    const uint8_t x = frame[length + 6];
    m_hostSeen = true;
    m_lastHostMs = nowMs;
    if (m_report)
        m_report(command);

    if (command == Cmd::KeepAlive)
        return;
    if (command == Cmd::Version) {
        std::vector<uint8_t> data(length, 0);
        if (length >= 1)
            data[0] = m_options.VersionMajor;
        if (length >= 2)
            data[1] = m_options.VersionMinor;
        if (m_replies++ >= m_options.DropReplyFirst)
            Emit(ControllerFrame(command, data), nowMs + m_options.DelayMs);
        return;
    }
    const size_t size = ParamSize(command);
    if (size > 0 && length == size + 2 && payload[1] == 0) {  // op 0: a read request
        std::vector<uint8_t> data{payload[0], 0};
        const std::vector<uint8_t> stored = Param(payload[0], command);
        data.insert(data.end(), stored.begin(), stored.end());
        data.resize(length, 0);
        if (m_replies++ >= m_options.DropReplyFirst)
            Emit(ControllerFrame(command, data), nowMs + m_options.DelayMs);
        return;
    }
    // A command. The same frame with the same trailer again is the host's
    // retry after a lost echo: echo it, but do not act twice.
    if (frame != m_lastCommand) {
        Execute(command, payload);
        ++m_executed;
        m_lastCommand = frame;
        if (command == Cmd::ClearCommands) {
            m_seq = 1;
            m_check = x;
        } else {
            m_seq = frame[length + 7];
            m_check = frame[length + 8];
        }
    }
    Reply(command, payload, nowMs);
}

void TSimController::Reply(uint16_t command, const std::vector<uint8_t>& payload, double nowMs)
{
    const int n = ++m_echoes;
    if (n <= m_options.DropEchoFirst || (m_options.DropEchoEvery > 0 && n % m_options.DropEchoEvery == 0))
        return;
    Emit(ControllerFrame(command, payload), nowMs + m_options.DelayMs);
}

void TSimController::Execute(uint16_t command, const std::vector<uint8_t>& p)
{
    const size_t n = p.size();
    const int ch = n >= 1 ? p[0] : 0;
    switch (command) {
    case Cmd::LoadStep:
        if (n == 11)
            m_machine.LoadStep(ch, GetBig(&p[1], 4), GetBig(&p[5], 4), static_cast<uint16_t>(GetBig(&p[9], 2)));
        return;
    case Cmd::ZeroChannel:
        if (n == 5)
            m_machine.ZeroChannel(ch, static_cast<int32_t>(GetBig(&p[1], 4)));
        return;
    case Cmd::Stop:
        m_machine.Stop();
        return;
    case Cmd::Reset:
        m_machine.Reset();
        return;
    case Cmd::ContinuousUpload:
        m_upload = n >= 1 && p[0] == 0;
        return;
    case Cmd::ClearErrorBits:
        m_machine.ClearErrorBits();
        return;
    case Cmd::ProtectPrepare:
        if (ch < 2)
            m_machine.Limits()[static_cast<size_t>(ch)].Protect0 = m_machine.Limits()[static_cast<size_t>(ch)].Protect1
                = m_machine.Limits()[static_cast<size_t>(ch)].Protect2 = 0;
        return;
    case Cmd::ProtectValue0:
    case Cmd::ProtectValue1:
    case Cmd::ProtectValue2:
        if (n == 6 && ch < 2) {
            TSimLimits& l = m_machine.Limits()[static_cast<size_t>(ch)];
            const int64_t v = static_cast<int32_t>(GetBig(&p[2], 4));
            (command == Cmd::ProtectValue0 ? l.Protect0 : command == Cmd::ProtectValue1 ? l.Protect1 : l.Protect2) = v;
        }
        return;
    case Cmd::Position:
        m_machine.Position(ch);
        return;
    case Cmd::Up:
        m_machine.Up(ch);
        return;
    default:
        break;
    }
    const size_t size = ParamSize(command);
    if (size > 0 && n == size + 2 && ch < 2) {
        m_params[{ch, command}] = std::vector<uint8_t>(p.begin() + 2, p.end());
        ApplyLimits(ch);
        ++m_storeWrites;
    }
    // Anything else is echoed and otherwise ignored.
}

std::vector<uint8_t> TSimController::RealtimeFrame(double nowMs) const
{
    // With HoldPair the frame reports the pair of a fresh controller, whatever it executed.
    std::vector<uint8_t> data{m_machine.ErrorCode(), m_options.HoldPair ? uint8_t(0) : m_seq,
                              m_options.HoldPair ? uint8_t(0) : m_check};
    PutBig(data, static_cast<uint32_t>(m_machine.Valve()), 4);
    PutBig(data, static_cast<uint32_t>(m_machine.Code(0)), 4);
    PutBig(data, static_cast<uint32_t>(m_machine.Code(1)), 4);
    data.push_back(m_machine.Status());
    PutBig(data, static_cast<uint32_t>(static_cast<int64_t>(nowMs - m_startMs)), 4);  // time count, ms
    return ControllerFrame(Cmd::RealtimeData, data);
}

void TSimController::Emit(std::vector<uint8_t> frame, double dueMs)
{
    if (m_options.Silent)
        return;
    m_outbox.emplace_back(dueMs, std::move(frame));
}

void TSimController::Tick(double nowMs)
{
    m_machine.Advance((nowMs - m_lastTickMs) / 1000.0);
    m_lastTickMs = nowMs;
    if (m_options.WatchdogMs > 0 && m_hostSeen && m_machine.ErrorCode() == 0
        && nowMs - m_lastHostMs > m_options.WatchdogMs) {
        m_machine.RaiseError(6);  // the host fell silent: stop the machine
        m_hostSeen = false;
    }
    if (m_upload && nowMs >= m_nextRealtimeMs) {
        m_nextRealtimeMs += m_options.RateMs;
        if (m_nextRealtimeMs <= nowMs)  // fell behind: keep the period from now on
            m_nextRealtimeMs = nowMs + m_options.RateMs;
        const int n = ++m_realtimes;
        if (m_splitPending) {
            m_splitPending = false;
            std::vector<uint8_t> frame = TSimGarbage::RealtimeFrame(
                m_machine.CodeAt(0, m_splitForce), m_machine.CodeAt(1, m_splitForce),
                static_cast<uint32_t>(static_cast<int64_t>(nowMs - m_startMs)));
            constexpr std::ptrdiff_t kHead = 13;
            Emit(std::vector<uint8_t>(frame.begin(), frame.begin() + kHead), nowMs);
            Emit(std::vector<uint8_t>(frame.begin() + kHead, frame.end()), nowMs);
        } else if (m_options.DropRealtimeEvery <= 0 || n % m_options.DropRealtimeEvery != 0) {
            Emit(RealtimeFrame(nowMs), nowMs);
        }
    }
    for (int i = 0; i < kGarbagePerTick && m_garbageLeft > 0 && !m_options.Silent; ++i, --m_garbageLeft)
        m_send(m_garbage.Next());
    // Frames leave in order of their due time; equal times keep their order.
    std::stable_sort(m_outbox.begin(), m_outbox.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    while (!m_outbox.empty() && m_outbox.front().first <= nowMs) {
        std::vector<uint8_t> frame = std::move(m_outbox.front().second);
        m_outbox.pop_front();
        if (m_options.CorruptEvery > 0 && ++m_sent % m_options.CorruptEvery == 0)
            frame.back() ^= 0xFF;
        m_send(frame);
    }
}

void TSimController::SetDeaf(bool deaf)
{
    m_deaf = deaf;
    // A frame begun before is not completed by bytes that come after a deaf spell.
    m_stream.clear();
}

void TSimController::Stutter(std::vector<double> holdsMs, double runMs)
{
    m_holds.assign(holdsMs.begin(), holdsMs.end());
    m_runMs = runMs;
    m_stutter = TStutter::Next;
}

bool TSimController::Held(double nowMs)
{
    for (;;) {
        switch (m_stutter) {
        case TStutter::Off:
            return false;
        case TStutter::Next:
            if (m_holds.empty()) {
                m_stutter = TStutter::Off;
                return false;
            }
            m_stutterUntil = nowMs + m_holds.front();
            m_holds.pop_front();
            m_stutter = TStutter::Holding;
            return true;
        case TStutter::Holding:
            if (nowMs < m_stutterUntil)
                return true;
            // The first turn after a hold runs however late it comes, so
            // what came due in the hold goes out before the next one.
            m_stutter = TStutter::Running;
            m_stutterUntil = nowMs + m_runMs;
            return false;
        case TStutter::Running:
            if (nowMs < m_stutterUntil)
                return false;
            m_stutter = TStutter::Next;
            break;
        }
    }
}

void TSimController::SplitNextRealtime(double newtons)
{
    m_splitPending = true;
    m_splitForce = newtons;
}

void TSimController::SendGarbage(int64_t count)
{
    m_garbageLeft += std::max<int64_t>(count, 0);
}
