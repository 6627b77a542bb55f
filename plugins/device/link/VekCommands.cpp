/*
 * Turns each controller command into one host frame and checks every field against the width it is
 * sent in before any byte is written. Command and SetCALI/SetPID fit each value to its field, fill
 * the adapter's send buffer through BuildFrameHeader and PutBigEndian, set the frame length and
 * hand over to SendFrameRetry. Parameter reads go through QueryController and decode the reply's
 * payload after two leading bytes. Each public call clears the last error first, so a failure
 * leaves only its own cause, prefixed with the command's name. ClearCommands and ContinuousUpload
 * change the protocol's state only once the controller has echoed them.
 */
#include "plugins/device/link/VekCommands.h"

#include <array>
#include <limits>

using namespace Vek;

namespace {

constexpr int kReplyDataOffset = 2;  // reply payloads start with two bytes that are not examined

// Lower bound shown in the out-of-range message: only 4-byte fields admit negatives, down to the
// signed 32-bit minimum.
qint64 FieldMin(int size)
{
    return size == 4 ? std::numeric_limits<qint32>::min() : 0;
}

// Upper bound for that message: 1 byte 255, 2 bytes 65535, 4 bytes 4294967295. So a 4-byte field
// spans both signed and unsigned readings.
qint64 FieldMax(int size)
{
    return size == 1 ? 0xFF : size == 2 ? 0xFFFF : std::numeric_limits<quint32>::max();
}

}  // namespace

// Lets callers write "return Fail(...)": the message is kept for LastError and false is returned.
bool TVekCommands::Fail(const QString& message)
{
    m_lastError = message;
    return false;
}

// Keeps the lower layer's cause and prefixes the command name, e.g. "Stop: <cause>". When nothing
// was recorded, a fixed default cause stands in.
bool TVekCommands::FailNamed(const char* name)
{
    const QString cause = m_lastError.isEmpty() ? QStringLiteral("控制器无应答") : m_lastError;
    m_lastError = QStringLiteral("%1: %2").arg(QLatin1String(name), cause);
    return false;
}

// Stops at the first field that does not fit its width. Example: {"ch", 1, 300} fails with a range
// of 0..255, and nothing is built or sent.
bool TVekCommands::CheckFields(const char* name, std::initializer_list<TField> fields)
{
    for (const TField& f : fields) {
        if (!FitsField(f.Value, f.Size))
            return Fail(QStringLiteral("%1: %2 = %3 超出可下发的范围 %4..%5, 未发送")
                            .arg(QLatin1String(name), QLatin1String(f.Name))
                            .arg(f.Value)
                            .arg(FieldMin(f.Size))
                            .arg(FieldMax(f.Size)));
    }
    return true;
}

bool TVekCommands::Command(const char* name, quint16 command, std::initializer_list<TField> fields)
{
    // Cleared first so that FailNamed only reports an error raised during this call.
    ClearError();
    if (!CheckFields(name, fields))
        return false;
    // Payload length is the sum of the field widths. For ZeroChannel that is 1 + 4 = 5, and with
    // the 6 header bytes the frame length is 11.
    int length = 0;
    for (const TField& f : fields)
        length += f.Size;
    int pos = BuildFrameHeader(length, command);
    for (const TField& f : fields)
        pos = PutBigEndian(pos, f.Size, static_cast<quint32>(f.Value));
    SetFrameLength(pos);
    return Send(name);
}

bool TVekCommands::Send(const char* name)
{
    // FailNamed runs only when the send failed, because of the short-circuit.
    return SendFrameRetry() || FailNamed(name);
}

bool TVekCommands::WriteParam(const char* name, quint16 command, int channel, int op, qint64 value, int size)
{
    // Channel and op take one byte each, and the value takes size bytes.
    return Command(name, command, {{"ch", 1, channel}, {"op", 1, op}, {"value", size, value}});
}

// ---- commands ---------------------------------------------------------------

bool TVekCommands::LoadStep(int channel, const TVekStep& step)
{
    // Payload of 11 bytes: channel 1, speed 4, target 4, hold 2.
    return Command("LoadStep", Cmd::LoadStep,
                   {{"ch", 1, channel}, {"speed", 4, step.Speed}, {"target", 4, step.Target}, {"hold", 2, step.Hold}});
}

bool TVekCommands::ZeroChannel(int channel, qint64 zeroCode)
{
    return Command("ZeroChannel", Cmd::ZeroChannel, {{"ch", 1, channel}, {"zero", 4, zeroCode}});
}

bool TVekCommands::Stop()
{
    return Command("Stop", Cmd::Stop, {});
}

bool TVekCommands::Reset()
{
    return Command("Reset", Cmd::Reset, {});
}

bool TVekCommands::ClearCommands()
{
    // A ClearCommands without an echo leaves the host's pair untouched.
    if (!Command("ClearCommands", Cmd::ClearCommands, {}))
        return false;
    // The controller restarts its pair with this frame: (1, X of the frame).
    RestartPair();
    return true;
}

bool TVekCommands::ContinuousUpload(bool stop)
{
    if (!Command("ContinuousUpload", Cmd::ContinuousUpload, {{"stop", 1, stop ? 1 : 0}})) {
        // A start without echo still counts the upload as on: either the
        // controller started it or it is gone, and silence from now on is
        // a lost link, never an upload that is off.
        if (!stop)
            m_uploadOn = true;
        return false;
    }
    // Only an echoed switch reaches UploadSwitched, which lets the adapter start its run of frames
    // afresh.
    m_uploadOn = !stop;
    UploadSwitched();
    return true;
}

bool TVekCommands::ClearErrorBits()
{
    return Command("ClearErrorBits", Cmd::ClearErrorBits, {});
}

bool TVekCommands::ProtectPrepare(int channel)
{
    return Command("ProtectPrepare", Cmd::ProtectPrepare, {{"ch", 1, channel}});
}

bool TVekCommands::ProtectValue0(int channel, int op, qint64 value)
{
    return WriteParam("ProtectValue0", Cmd::ProtectValue0, channel, op, value);
}

bool TVekCommands::ProtectValue1(int channel, int op, qint64 value)
{
    return WriteParam("ProtectValue1", Cmd::ProtectValue1, channel, op, value);
}

bool TVekCommands::ProtectValue2(int channel, int op, qint64 value)
{
    return WriteParam("ProtectValue2", Cmd::ProtectValue2, channel, op, value);
}

bool TVekCommands::Position(int channel)
{
    return Command("Position", Cmd::Position, {{"ch", 1, channel}});
}

bool TVekCommands::Up(int channel)
{
    return Command("Up", Cmd::Up, {{"ch", 1, channel}});
}

// ---- parameter writes ---------------------------------------------------------

bool TVekCommands::SetCALI(int channel, int op, const TCaliTable& table)
{
    ClearError();
    // All fields, channel, op and every point, are checked before the header is built. A point
    // that does not fit therefore leaves the send buffer as it was.
    if (!CheckFields("SetCALI", {{"ch", 1, channel}, {"op", 1, op}}))
        return false;
    for (const TCaliPoint& p : table) {
        if (!CheckFields("SetCALI", {{"code", 4, p.Code}, {"value", 4, p.Value}}))
            return false;
    }
    // Payload is the channel and op bytes plus 8 bytes per point.
    int pos = BuildFrameHeader(2 + kCaliPoints * 8, Cmd::CALI);
    pos = PutBigEndian(pos, 1, static_cast<quint32>(channel));
    pos = PutBigEndian(pos, 1, static_cast<quint32>(op));
    for (const TCaliPoint& p : table) {  // code first, then value
        pos = PutBigEndian(pos, 4, static_cast<quint32>(p.Code));
        pos = PutBigEndian(pos, 4, static_cast<quint32>(p.Value));
    }
    SetFrameLength(pos);
    return Send("SetCALI");
}

bool TVekCommands::SetPID(int channel, int op, const TPidTable& table)
{
    ClearError();
    if (!CheckFields("SetPID", {{"ch", 1, channel}, {"op", 1, op}}))
        return false;
    for (int i = 0; i < kPidNumbers; ++i) {
        // Field name for the message is "PID" plus the key number padded to two digits, e.g. 5
        // gives "PID05". The QByteArray outlives the CheckFields call that uses its pointer.
        const QByteArray name = "PID" + QByteArray::number(PidKeyNumber(i)).rightJustified(2, '0');
        if (!CheckFields("SetPID", {{name.constData(), 2, table[static_cast<size_t>(i)]}}))
            return false;
    }
    // Each PID value is sent in 2 bytes after the channel and op bytes.
    int pos = BuildFrameHeader(2 + kPidNumbers * 2, Cmd::PID);
    pos = PutBigEndian(pos, 1, static_cast<quint32>(channel));
    pos = PutBigEndian(pos, 1, static_cast<quint32>(op));
    for (qint64 v : table)
        pos = PutBigEndian(pos, 2, static_cast<quint32>(v));
    SetFrameLength(pos);
    return Send("SetPID");
}

bool TVekCommands::SetMaxValue(int channel, int op, qint64 value)
{
    return WriteParam("SetMaxValue", Cmd::MaxValue, channel, op, value);
}

bool TVekCommands::SetMaxValve(int channel, int op, qint64 value)
{
    return WriteParam("SetMaxValve", Cmd::MaxValve, channel, op, value);
}

bool TVekCommands::SetEntryValue(int channel, int op, qint64 value)
{
    return WriteParam("SetEntryValue", Cmd::EntryValue, channel, op, value);
}

bool TVekCommands::SetOpenValve(int channel, int op, qint64 value)
{
    return WriteParam("SetOpenValve", Cmd::OpenValve, channel, op, value);
}

bool TVekCommands::SetBackValve(int channel, int op, qint64 value)
{
    return WriteParam("SetBackValve", Cmd::BackValve, channel, op, value);
}

bool TVekCommands::SetPIDSection(int channel, int op, qint64 section0, qint64 section1)
{
    return Command("SetPIDSection", Cmd::PIDSection,
                   {{"ch", 1, channel}, {"op", 1, op}, {"PID00", 4, section0}, {"PID01", 4, section1}});
}

bool TVekCommands::SetProtectK(int channel, int op, qint64 value)
{
    return WriteParam("SetProtectK", Cmd::ProtectK, channel, op, value, 1);
}

bool TVekCommands::SetStepMaxValve(int channel, int op, qint64 value)
{
    return WriteParam("SetStepMaxValve", Cmd::StepMaxValve, channel, op, value);
}

bool TVekCommands::SetStepMinValve(int channel, int op, qint64 value)
{
    return WriteParam("SetStepMinValve", Cmd::StepMinValve, channel, op, value);
}

bool TVekCommands::SetPosiValve(int channel, int op, qint64 value)
{
    return WriteParam("SetPosiValve", Cmd::PosiValve, channel, op, value);
}

// ---- parameter reads ----------------------------------------------------------

bool TVekCommands::ReadParam(const char* name, quint16 command, int channel, int replyLength, quint8* reply)
{
    ClearError();
    // The request's channel byte must fit 0..255. The reply buffer must hold replyLength bytes.
    if (!CheckFields(name, {{"ch", 1, channel}}))
        return false;
    return QueryController(command, replyLength, reply, channel) || FailNamed(name);
}

bool TVekCommands::ReadWord(const char* name, quint16 command, int channel, qint64& value)
{
    // Six bytes: two unexamined leading bytes, then the 4-byte value.
    std::array<quint8, 6> reply{};
    if (!ReadParam(name, command, channel, static_cast<int>(reply.size()), reply.data()))
        return false;
    value = GetBigSigned(reply.data() + kReplyDataOffset);
    return true;
}

bool TVekCommands::GetCALI(int channel, TCaliTable& table)
{
    std::array<quint8, 2 + kCaliPoints * 8> reply{};
    if (!ReadParam("GetCALI", Cmd::CALI, channel, static_cast<int>(reply.size()), reply.data()))
        return false;
    // Reset first, so points after the table ends keep their default value.
    table.fill(TCaliPoint());
    // Points are taken while the values do not fall; the first falling point ends the table.
    for (int i = 0; i < kCaliPoints; ++i) {
        const quint8* p = reply.data() + kReplyDataOffset + i * 8;
        const TCaliPoint point{GetBigSigned(p + 4), GetBigSigned(p)};
        // Equal values are kept; only a strictly lower value ends the table. Example: values 0,
        // 100, 100, 50 keep three points.
        if (i > 0 && point.Value < table[static_cast<size_t>(i - 1)].Value)
            break;
        table[static_cast<size_t>(i)] = point;
    }
    return true;
}

bool TVekCommands::GetPID(int channel, TPidTable& table)
{
    std::array<quint8, 2 + kPidNumbers * 2> reply{};
    if (!ReadParam("GetPID", Cmd::PID, channel, static_cast<int>(reply.size()), reply.data()))
        return false;
    // Each entry is the 2-byte field at 2 + 2·i, in the order SetPID writes them.
    for (int i = 0; i < kPidNumbers; ++i)
        table[static_cast<size_t>(i)] = GetBig(reply.data() + kReplyDataOffset + i * 2, 2);
    return true;
}

bool TVekCommands::GetMaxValue(int channel, qint64& value)
{
    return ReadWord("GetMaxValue", Cmd::MaxValue, channel, value);
}

bool TVekCommands::GetMaxValve(int channel, qint64& value)
{
    return ReadWord("GetMaxValve", Cmd::MaxValve, channel, value);
}

bool TVekCommands::GetEntryValue(int channel, qint64& value)
{
    return ReadWord("GetEntryValue", Cmd::EntryValue, channel, value);
}

bool TVekCommands::GetOpenValve(int channel, qint64& value)
{
    return ReadWord("GetOpenValve", Cmd::OpenValve, channel, value);
}

bool TVekCommands::GetBackValve(int channel, qint64& value)
{
    return ReadWord("GetBackValve", Cmd::BackValve, channel, value);
}

bool TVekCommands::GetPIDSection(int channel, qint64& section0, qint64& section1)
{
    // Two unexamined bytes, then section0 at offset 2 and section1 at offset 6, four bytes each.
    std::array<quint8, 10> reply{};
    if (!ReadParam("GetPIDSection", Cmd::PIDSection, channel, static_cast<int>(reply.size()), reply.data()))
        return false;
    section0 = GetBigSigned(reply.data() + 2);
    section1 = GetBigSigned(reply.data() + 6);
    return true;
}

bool TVekCommands::GetProtectK(int channel, qint64& value)
{
    std::array<quint8, 3> reply{};
    if (!ReadParam("GetProtectK", Cmd::ProtectK, channel, static_cast<int>(reply.size()), reply.data()))
        return false;
    // The single byte after the two unexamined ones, so 0..255, matching the 1-byte field
    // SetProtectK sends.
    value = reply[kReplyDataOffset];
    return true;
}

bool TVekCommands::GetStepMaxValve(int channel, qint64& value)
{
    return ReadWord("GetStepMaxValve", Cmd::StepMaxValve, channel, value);
}

bool TVekCommands::GetStepMinValve(int channel, qint64& value)
{
    return ReadWord("GetStepMinValve", Cmd::StepMinValve, channel, value);
}

bool TVekCommands::GetPosiValve(int channel, qint64& value)
{
    return ReadWord("GetPosiValve", Cmd::PosiValve, channel, value);
}

QString TVekCommands::GetVersion()
{
    ClearError();
    std::array<quint8, 2> reply{};
    // Channel -1 sends the request without a channel byte. This reply is read from offset 0, not
    // after two bytes.
    if (!QueryController(Cmd::Version, static_cast<int>(reply.size()), reply.data(), -1)) {
        FailNamed("GetVersion");
        return QString();
    }
    // Two bytes become "major.minor", e.g. {2, 13} gives "2.13". A failure returns an empty
    // string, with the cause left in LastError.
    return QString::number(reply[0]) + u'.' + QString::number(reply[1]);
}
