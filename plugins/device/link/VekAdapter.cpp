#include "plugins/device/link/VekAdapter.h"

#include "package/registry/SysException.h"
#include "package/intf/DeviceIntf.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

bool WithinLimit(qint64 code, qint64 limit)
{
    return limit == 0 || (code <= limit && code >= -limit);
}

constexpr quint32 kPollInterval = 10;  // sleep between two reads while waiting, ms
constexpr quint32 kLongestTiming = 60000;  // upper bound of every timing value, ms
// Datagrams taken by one read of a datagram link at most: a flood waits in
// the socket (which drops what overflows) instead of holding the thread.
// Above what the link's receive buffer keeps (1 MiB asked: some 2500 frames,
// over twelve seconds at 5 ms), so a read after the program was held up
// takes the whole backlog and its newest frame, not one seconds old.
constexpr int kMaxDatagramsPerRead = 8192;

// A timing value and the range it must lie in.
struct TTimingRange
{
    const char* Key;
    quint32 TVekTiming::*Value;
    quint32 Min;
    quint32 Max;
};

// A wait shorter than one poll never sees a reply, a keep-alive or lost-contact
// time shorter than one poll fires on every poll.
constexpr TTimingRange kTimingRanges[] = {
    {"DS00", &TVekTiming::DS00, 0, kLongestTiming},
    {"DS10", &TVekTiming::DS10, 0, kLongestTiming},
    {"DS11", &TVekTiming::DS11, kPollInterval, kLongestTiming},
    {"DS12", &TVekTiming::DS12, 0, kLongestTiming},
    {"DS13", &TVekTiming::DS13, 0, kLongestTiming},
    {"DS14", &TVekTiming::DS14, kPollInterval, kLongestTiming},
    {"DS15", &TVekTiming::DS15, kPollInterval, kLongestTiming},
};

// A link kind names a library in the program folder: letters, digits and "_" only.
bool IsPlainLinkKind(const QString& kind)
{
    if (kind.isEmpty() || kind.size() > 32)
        return false;
    return std::all_of(kind.begin(), kind.end(), [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
    });
}

QString MessageOf(const std::exception& e)
{
    return ExceptionMessage(e);
}

}  // namespace

void TCodeExtremes::Add(qint32 code, qint32 time)
{
    if (!Any || code > High) {
        High = code;
        HighTime = time;
    }
    if (!Any || code < Low) {
        Low = code;
        LowTime = time;
    }
    Any = true;
}

void TFrameExtremes::Add(const TRealtimeRecord& record)
{
    Codes[0].Add(record.Code0, record.Time);
    Codes[1].Add(record.Code1, record.Time);
    ++Frames;
}

void TVekTiming::Check() const
{
    for (const TTimingRange& range : kTimingRanges) {
        const quint32 value = this->*range.Value;
        if (value < range.Min || value > range.Max)
            throw Exception(QStringLiteral("DEVICESETTINGS %1 = %2 out of range %3..%4")
                                .arg(QLatin1String(range.Key))
                                .arg(value)
                                .arg(range.Min)
                                .arg(range.Max));
    }
}

TVekAdapter::TVekAdapter(ICommunication* communication, QString appPath, IVekClock* clock)
    : m_communication(communication)
    , m_appPath(std::move(appPath))
    , m_clock(clock ? clock : &SystemClock())
    , m_clockReading(static_cast<quint32>(m_clock->Now()))
    , m_sendBuffer(std::make_unique<quint8[]>(Vek::kBufferSize))
    , m_receiveBuffer(std::make_unique<quint8[]>(Vek::kBufferSize))
    , m_readBuffer(std::make_unique<quint8[]>(Vek::kBufferSize))
{
    ResetProtocol();
}

// The connection stays with the transport loader, which frees it when the system ends.
TVekAdapter::~TVekAdapter() = default;

void TVekAdapter::RestartPair()
{
    m_sendSeq = 1;
    m_sendCheck = m_sendBuffer[m_frameLength - 1];
}

bool TVekAdapter::OpenConnection(const QString& linkKind, int port, const QString& settings)
{
    ClearError();
    try {
        if (!m_communication)
            return Fail(QStringLiteral("没有通讯服务"));
        // The kind comes from the device definition: it may only name a
        // library in the program folder, never a path.
        if (!IsPlainLinkKind(linkKind))
            return Fail(QStringLiteral("通讯方式无效: %1").arg(linkKind));
        m_connected = false;
        ForgetUpload();
        ForgetRecord();
        m_wholeDatagrams = linkKind.compare(QLatin1String("UDP"), Qt::CaseInsensitive) == 0;
        if (m_handle != 0 && m_linkKind.compare(linkKind, Qt::CaseInsensitive) != 0) {
            const quint32 old = m_handle;
            m_handle = 0;
            m_linkKind.clear();
            m_communication->FreeConnect(old);
        }
        if (m_handle == 0) {
            const QString file = m_appPath + linkKind.toUpper() + QStringLiteral("DLL.so");
            m_handle = m_communication->CreateConnect(file);
            if (m_handle != 0)
                m_linkKind = linkKind;
        }
        m_connected = m_communication->TryConnect(m_handle, port, settings);
        if (!m_connected)
            return Fail(QStringLiteral("打开连接失败: %1 %2 %3").arg(linkKind).arg(port).arg(settings));
        return true;
    } catch (const std::exception& e) {
        return Fail(QStringLiteral("打开连接失败: %1").arg(MessageOf(e)));
    } catch (...) {
        return Fail(QStringLiteral("打开连接失败"));
    }
}

void TVekAdapter::SetTiming(const TVekTiming& timing)
{
    timing.Check();
    m_timing = timing;
}

quint64 TVekAdapter::Now()
{
    const quint32 reading = static_cast<quint32>(m_clock->Now());
    m_now += static_cast<quint32>(reading - m_clockReading);
    m_clockReading = reading;
    return m_now;
}

void TVekAdapter::ResetProtocol()
{
    m_sendSeq = 0;
    m_sendCheck = 0;
    m_frameLength = 0;
    m_lastSendTick = Now();
    m_ackTick = m_lastSendTick;
    m_receiveTick = m_lastSendTick;
    ForgetPostedStop();
    ForgetRecord();
}

void TVekAdapter::ForgetRecord()
{
    m_receiveLength = 0;
    m_record = TRealtimeRecord();
    m_recordSeq = 0;
    m_extremes = TFrameExtremes();
    BreakRun();
    m_gap = false;
    // Another link may lead to another controller, with a spacing of its own.
    m_stepCount = 0;
    m_stepNext = 0;
    m_steadiest = 0;
}

void TVekAdapter::UploadSwitched()
{
    // The frames before the switch and those after it are no run of frames.
    BreakRun();
}

void TVekAdapter::BreakRun()
{
    if (m_timeKnown)
        ++m_gapCount;
    m_timeKnown = false;
    m_refKnown = false;
    m_beyondChain = false;
    m_beyondHeld = false;
    m_beyond = 0;
}

bool TVekAdapter::TakeGap()
{
    return std::exchange(m_gap, false);
}

void TVekAdapter::SetCodeLimit(int channel, qint64 limit)
{
    if (channel >= 0 && channel < int(m_codeLimit.size()))
        m_codeLimit[size_t(channel)] = std::max<qint64>(limit, 0);
}

qint64 TVekAdapter::CodeLimit(int channel) const
{
    return channel >= 0 && channel < int(m_codeLimit.size()) ? m_codeLimit[size_t(channel)] : 0;
}

bool TVekAdapter::WithinLimits(const TRealtimeRecord& record) const
{
    return WithinLimit(record.Code0, m_codeLimit[0]) && WithinLimit(record.Code1, m_codeLimit[1]);
}

qint64 TVekAdapter::StepMs(qint32 before, qint32 time) const
{
    // The controller's count runs on modulo 2^32.
    const qint64 counts = qint32(quint32(time) - quint32(before));
    return counts < 0 ? -1 : counts * qint64(m_timing.DS00);
}

quint64 TVekAdapter::Spacing() const
{
    std::array<quint64, 8> steps = m_steps;
    const auto end = steps.begin() + std::ptrdiff_t(m_stepCount);
    // The lower median: one late or early frame moves it not at all.
    const auto median = steps.begin() + std::ptrdiff_t((m_stepCount - 1) / 2);
    std::nth_element(steps.begin(), median, end);
    return *median;
}

quint64 TVekAdapter::GapLimit() const
{
    if (m_stepCount == 0)
        return m_timing.DS14;
    return std::max<quint64>(m_timing.DS14, std::min(kSpacingRoom * Spacing(), kLongestTaughtGapMs));
}

bool TVekAdapter::InStep(qint64 stepMs) const
{
    // No spacing to judge the first step by: the bound alone.
    const quint64 limit = m_stepCount == 0 ? std::max<quint64>(m_timing.DS14, kLongestTaughtGapMs) : GapLimit();
    return stepMs >= 0 && quint64(stepMs) <= limit;
}

void TVekAdapter::LearnStep(quint64 stepMs)
{
    if (m_steadiest > 0 && stepMs > kStallRoom * m_steadiest)
        return;
    m_steps[m_stepNext] = stepMs;
    m_stepNext = (m_stepNext + 1) % m_steps.size();
    m_stepCount = std::min(m_stepCount + 1, m_steps.size());
    if (m_stepCount == m_steps.size()) {
        const quint64 spacing = Spacing();
        m_steadiest = m_steadiest == 0 ? spacing : std::min(m_steadiest, spacing);
    }
}

void TVekAdapter::FollowTime(const TRealtimeRecord& record)
{
    // Without a time factor the controller's count says nothing in ms; our
    // own clock would take a pause of ours (frames waiting in the socket)
    // for one of the controller's, so no gap is judged then.
    if (m_timeKnown && m_timing.DS00 > 0) {
        const qint64 step = StepMs(m_lastTime, record.Time);
        if (!InStep(step)) {
            // Readings are missing in between either way. When the
            // controller's frames beyond the code limits bridged the time,
            // it was heard all along: a break, but no lost link.
            if (!(m_beyondChain && InStep(StepMs(m_beyondTime, record.Time))))
                m_gap = true;
            ++m_gapCount;
        } else if (step > 0) {
            // Only steps without a gap teach the spacing: pauses never
            // widen what counts as one.
            LearnStep(quint64(step));
        }
    }
    m_timeKnown = true;
    m_lastTime = record.Time;
    m_refKnown = true;
    m_refTime = record.Time;
    m_refTick = Now();
    m_beyondChain = false;
    m_beyondHeld = false;
    m_beyond = 0;
}

bool TVekAdapter::ControllersOwn(const TRealtimeRecord& record)
{
    // Without a time factor nothing tells it from a forged frame.
    if (m_timing.DS00 == 0)
        return false;
    const quint64 now = Now();
    if (!m_refKnown) {
        // The first frame of the run, beyond from the start (the machine
        // loaded when the link opened): those after it must follow it.
        m_refKnown = true;
        m_refTime = record.Time;
        m_refTick = now;
        m_beyondChain = true;
        m_beyondTime = record.Time;
        return false;
    }
    // In step with the frame before it ...
    if (!InStep(StepMs(m_beyondChain ? m_beyondTime : m_refTime, record.Time)))
        return false;
    // ... and no later than our own clock allows since the frame of
    // reference (with the lost-contact time for frames that waited in the
    // socket): a forged count that happens to follow cannot run ahead.
    const qint64 ahead = StepMs(m_refTime, record.Time);
    if (ahead < 0 || quint64(ahead) > now - m_refTick + std::max<quint64>(m_timing.DS15, GapLimit()))
        return false;
    m_beyondChain = true;
    m_beyondTime = record.Time;
    return true;
}

int TVekAdapter::BuildFrameHeader(int payloadLength, quint16 command)
{
    quint8* b = m_sendBuffer.get();
    b[0] = Vek::kHostHead;
    b[1] = Vek::kProtocolByte;
    b[2] = static_cast<quint8>(payloadLength);
    b[3] = static_cast<quint8>(command >> 8);
    b[4] = static_cast<quint8>(command & 0xFF);
    b[5] = 0;
    return Vek::kHeaderSize;
}

int TVekAdapter::PutBigEndian(int position, int size, quint32 value)
{
    Vek::PutBig(m_sendBuffer.get() + position, size, value);
    return position + size;
}

quint8 TVekAdapter::FrameXor(int count) const
{
    return Vek::XorBytes(m_sendBuffer.get(), count);
}

QString TVekAdapter::GetFrameText() const
{
    QString text;
    text.reserve(m_frameLength * 3);
    for (int i = 0; i < m_frameLength; ++i) {
        text += QString::number(m_sendBuffer[i], 16).rightJustified(2, u'0').toUpper();
        text += u' ';
    }
    return text;
}

// One transport read into the read buffer. False when nothing came; an
// exception of the transport counts as nothing and is kept as the reason.
bool TVekAdapter::ReadTransport(qint16& count)
{
    count = 0;
    try {
        if (!m_communication->ReadData(m_handle, count, m_readBuffer.get(), Vek::kBufferSize))
            return false;
    } catch (const std::exception& e) {
        count = 0;
        return Fail(QStringLiteral("接收失败: %1").arg(MessageOf(e)));
    } catch (...) {
        count = 0;
        return Fail(QStringLiteral("接收失败"));
    }
    return count > 0;
}

// Appends what came to the receive buffer. A read that would fill the
// buffer drops everything received before it (its frames taken first).
// False when nothing came.
bool TVekAdapter::ReadOnce()
{
    if (!m_communication)
        return Fail(QStringLiteral("没有通讯服务"));
    if (!m_wholeDatagrams)
        return ReadStream();
    // A datagram link: each datagram on its own, only its whole frames kept.
    bool any = false;
    for (int i = 0; i < kMaxDatagramsPerRead; ++i) {
        qint16 count = 0;
        if (!ReadTransport(count)) {
            if (count < 0) {  // one too large for any frame was dropped
                ++m_garbled;
                continue;
            }
            break;
        }
        any = true;
        if (m_receiveLength + count >= Vek::kBufferSize)
            DropReceived();
        int skipped = 0;
        m_receiveLength += Vek::CopyWholeFrames(m_readBuffer.get(), count, m_receiveBuffer.get() + m_receiveLength,
                                                Vek::kBufferSize - m_receiveLength, &skipped);
        if (skipped > 0)
            ++m_garbled;
    }
    return any;
}

bool TVekAdapter::ReadStream()
{
    qint16 count = 0;
    if (!ReadTransport(count))
        return false;
    if (m_receiveLength + count >= Vek::kBufferSize)
        DropReceived();
    std::memcpy(m_receiveBuffer.get() + m_receiveLength, m_readBuffer.get(), static_cast<size_t>(count));
    m_receiveLength += count;
    return true;
}

// Writes the frame (ending in X) followed by the trailer: the pair the host
// will hold once this command is acknowledged.
bool TVekAdapter::WriteFrame()
{
    quint8* b = m_sendBuffer.get();
    const quint8 x = b[m_frameLength - 1];
    b[m_frameLength] = m_sendSeq == 255 ? 1 : static_cast<quint8>(m_sendSeq + 1);
    b[m_frameLength + 1] = static_cast<quint8>(m_sendCheck ^ x);
    bool written = false;
    try {
        if (!m_communication)
            Fail(QStringLiteral("没有通讯服务"));
        else if (m_communication->WriteData(m_handle, static_cast<qint16>(m_frameLength + 2), b))
            written = true;
        else
            Fail(m_connected ? QStringLiteral("发送失败: 通讯库未能发出数据") : QStringLiteral("发送失败: 连接未打开"));
    } catch (const std::exception& e) {
        Fail(QStringLiteral("发送失败: %1").arg(MessageOf(e)));
    } catch (...) {
        Fail(QStringLiteral("发送失败"));
    }
    m_lastSendTick = Now();
    return written;
}

quint64 TVekAdapter::EchoTimeout() const
{
    quint64 t = static_cast<quint64>(m_frameLength) * m_timing.DS12;
    t = std::max<quint64>(t, m_timing.DS10);
    return std::min<quint64>(t, m_timing.DS11);
}

bool TVekAdapter::WaitReply(int payloadLength, quint16 command)
{
    const quint64 timeout = EchoTimeout();
    const quint64 start = Now();
    for (;;) {
        if (ReadOnce()
            && Vek::FindControllerFrame(m_receiveBuffer.get(), m_receiveLength, payloadLength, command) >= 0) {
            m_receiveTick = Now();
            return true;
        }
        if (Elapsed(start) > timeout)
            return false;
        m_clock->Sleep(kPollInterval);
    }
}

// One attempt: X appended, written with the trailer, echo awaited; on the
// echo the pair advances.
bool TVekAdapter::SendFrame()
{
    ClearError();  // the reason of a failure is that of the last attempt
    quint8* b = m_sendBuffer.get();
    const quint8 x = FrameXor(m_frameLength);
    b[m_frameLength++] = x;
    if (OnFrameSent)
        OnFrameSent(*this);
    const quint16 command = static_cast<quint16>((b[3] << 8) | b[4]);
    if (command == Vek::Cmd::KeepAlive)
        return WriteFrame();
    DropReceived();
    if (!WriteFrame() || !WaitReply(b[2], command))
        return false;
    // DS13 counts from the echo: a long wait for it is no delay of the controller.
    m_ackTick = m_receiveTick;
    m_sendSeq = m_sendSeq == 255 ? 1 : static_cast<quint8>(m_sendSeq + 1);
    m_sendCheck ^= x;
    // The pair moved on: a stop posted before can no longer be told by its pair.
    m_posted = false;
    return true;
}

bool TVekAdapter::PostStop()
{
    ClearError();
    try {
        m_frameLength = BuildFrameHeader(0, Vek::Cmd::Stop);
        quint8* b = m_sendBuffer.get();
        const quint8 x = FrameXor(m_frameLength);
        b[m_frameLength++] = x;
        if (OnFrameSent)
            OnFrameSent(*this);
        ForgetPostedStop();
        if (!WriteFrame())
            return false;
        // The trailer just written: what the controller reflects once it took the stop.
        m_posted = true;
        m_postedSeq = b[m_frameLength];
        m_postedCheck = b[m_frameLength + 1];
        return true;
    } catch (const std::exception& e) {
        return Fail(MessageOf(e));
    } catch (...) {
        return Fail(QStringLiteral("发送异常"));
    }
}

void TVekAdapter::NotePostedStop()
{
    if (!m_posted)
        return;
    if (m_record.SeqEcho != m_postedSeq || m_record.CheckEcho != m_postedCheck)
        return;
    m_sendSeq = m_postedSeq;
    m_sendCheck = m_postedCheck;
    m_ackTick = m_receiveTick;
    m_posted = false;
    m_postedConfirmed = true;
}

void TVekAdapter::ForgetPostedStop()
{
    m_posted = false;
    m_postedConfirmed = false;
}

bool TVekAdapter::SendFrameRetry()
{
    try {
        if (SendFrame())
            return true;
        const quint16 command = static_cast<quint16>((m_sendBuffer[3] << 8) | m_sendBuffer[4]);
        if (command == Vek::Cmd::KeepAlive)
            return false;
        --m_frameLength;  // drop X; the attempt appends it again
        return SendFrame();
    } catch (const std::exception& e) {
        return Fail(MessageOf(e));
    } catch (...) {
        return Fail(QStringLiteral("发送异常"));
    }
}

bool TVekAdapter::QueryController(quint16 command, int replyLength, quint8* reply, int channel)
{
    ClearError();
    try {
        if (replyLength < 0 || replyLength > Vek::kMaxPayload || !reply)
            return Fail(QStringLiteral("应答长度无效: %1").arg(replyLength));
        if (channel > 255)
            return Fail(QStringLiteral("通道号超出范围0..255: %1").arg(channel));
        int pos = BuildFrameHeader(replyLength, command);
        std::memset(m_sendBuffer.get() + pos, 0, static_cast<size_t>(replyLength));
        if (channel >= 0 && replyLength > 0)
            m_sendBuffer[pos] = static_cast<quint8>(channel);
        pos += replyLength;
        m_sendBuffer[pos] = FrameXor(pos);
        m_frameLength = pos + 1;
        if (OnFrameSent)
            OnFrameSent(*this);

        ReadOnce();  // drains what is pending
        DropReceived();
        if (!WriteFrame())
            return false;

        const quint64 limit = 2ull * m_timing.DS11;
        const quint64 start = Now();
        for (;;) {
            if (ReadOnce()) {
                const int at = Vek::FindControllerFrame(m_receiveBuffer.get(), m_receiveLength, replyLength, command);
                if (at >= 0) {
                    m_receiveTick = Now();
                    std::memcpy(reply, m_receiveBuffer.get() + at + Vek::kHeaderSize, static_cast<size_t>(replyLength));
                    DropReceived();
                    return true;
                }
            }
            if (Elapsed(start) > limit)
                return false;
            m_clock->Sleep(kPollInterval);
        }
    } catch (const std::exception& e) {
        return Fail(MessageOf(e));
    } catch (...) {
        return Fail(QStringLiteral("查询异常"));
    }
}

bool TVekAdapter::ReadRealtime()
{
    ClearError();
    try {
        // Frames an exchange left in the buffer count as well as the new bytes.
        ReadOnce();
        const bool reading = TakeFrames();
        // Frames beyond the code limits carry the controller's echo too.
        if (reading || (m_heard && m_beyond != 0))
            NotePostedStop();
        return reading;
    } catch (...) {
        return false;
    }
}

bool TVekAdapter::TakeFrames()
{
    const quint8* buffer = m_receiveBuffer.get();
    int newest = -1;
    int newestBeyond = -1;  // the controller's newest frame beyond the code limits
    int consumed = 0;  // bytes up to the end of the last real-time frame seen
    for (int at = Vek::NextControllerFrame(buffer, m_receiveLength, 0, Vek::kRealtimeLength, Vek::Cmd::RealtimeData);
         at >= 0;
         at = Vek::NextControllerFrame(buffer, m_receiveLength, at + Vek::kRealtimeFrameSize, Vek::kRealtimeLength,
                                       Vek::Cmd::RealtimeData)) {
        const TRealtimeRecord record = Vek::DecodeRealtime(buffer + at);
        consumed = at + Vek::kRealtimeFrameSize;
        if (!WithinLimits(record)) {
            // No reading. In step with the controller's frames it is the
            // controller's own, read through a table that does not fit its
            // sensor: the controller is heard (and, once that lasts, its
            // state taken and the channels told). Out of step it is garbled.
            if (!ControllersOwn(record)) {
                ++m_garbled;
                continue;
            }
            ++m_beyondCount;
            if (!m_beyondHeld) {
                m_beyondHeld = true;
                m_beyondSince = Now();
            }
            newestBeyond = at;
            continue;
        }
        FollowTime(record);
        m_extremes.Add(record);
        newest = at;
        newestBeyond = -1;
    }
    if (newest >= 0) {
        const TRealtimeRecord record = Vek::DecodeRealtime(buffer + newest);
        // A frame the same as the one before in every field is the controller
        // repeating itself, not a new reading.
        if (m_recordSeq == 0 || !(record == m_record))
            m_recordSeq = ++m_frameCount;
        m_record = record;
    }
    // Told once the readings have stayed beyond for longer than a gap: a
    // few stray frames among the readings are not the controller's state.
    if (newestBeyond >= 0 && Now() - m_beyondSince >= GapLimit()) {
        // The controller's state is that of its newest frame: its faults
        // and its confirmation of the commands hold whatever it measures.
        const TRealtimeRecord beyond = Vek::DecodeRealtime(buffer + newestBeyond);
        m_beyond = (WithinLimit(beyond.Code0, m_codeLimit[0]) ? 0 : 1) | (WithinLimit(beyond.Code1, m_codeLimit[1]) ? 0 : 2);
        m_record.ErrorCode = beyond.ErrorCode;
        m_record.SeqEcho = beyond.SeqEcho;
        m_record.CheckEcho = beyond.CheckEcho;
    }
    m_heard = newest >= 0 || newestBeyond >= 0;
    if (m_heard)
        m_receiveTick = Now();
    if (newest < 0) {
        // No reading: what was read goes, what may follow it stays.
        if (consumed > 0) {
            std::memmove(m_receiveBuffer.get(), buffer + consumed, size_t(m_receiveLength - consumed));
            m_receiveLength -= consumed;
        }
        return false;
    }
    m_receiveLength = 0;
    return true;
}

void TVekAdapter::DropReceived()
{
    TakeFrames();
    m_receiveLength = 0;
}

TFrameExtremes TVekAdapter::TakeExtremes()
{
    TFrameExtremes taken = m_extremes;
    m_extremes = TFrameExtremes();
    return taken;
}

void TVekAdapter::SendKeepAliveIfDue()
{
    try {
        if (Elapsed(m_lastSendTick) < m_timing.DS14)
            return;
        m_frameLength = BuildFrameHeader(0, Vek::Cmd::KeepAlive);
        SendFrameRetry();
    } catch (...) {
    }
}

bool TVekAdapter::AckPending()
{
    if (Elapsed(m_ackTick) < m_timing.DS13)
        return false;
    return m_record.SeqEcho != m_sendSeq || m_record.CheckEcho != m_sendCheck;
}
