// The command set of the controller on top of the framing of TVekAdapter:
// every operation builds one host frame and sends it as a command (echo,
// one retry) or a query (reply with data, no retry).
#include "link/VekAdapter.h"

#include <array>
#include <limits>

using namespace Vek;

namespace {

constexpr int kReplyDataOffset = 2;  // reply payloads start with two bytes that are not examined

qint64 FieldMin(int size)
{
    return size == 4 ? std::numeric_limits<qint32>::min() : 0;
}

qint64 FieldMax(int size)
{
    return size == 1 ? 0xFF : size == 2 ? 0xFFFF : std::numeric_limits<quint32>::max();
}

}  // namespace

bool TVekAdapter::CheckFields(const char* name, std::initializer_list<TField> fields)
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

bool TVekAdapter::Command(const char* name, quint16 command, std::initializer_list<TField> fields)
{
    m_lastError.clear();
    if (!CheckFields(name, fields))
        return false;
    int length = 0;
    for (const TField& f : fields)
        length += f.Size;
    int pos = BuildFrameHeader(length, command);
    for (const TField& f : fields)
        pos = PutBigEndian(pos, f.Size, static_cast<quint32>(f.Value));
    m_frameLength = pos;
    if (!SendFrameRetry()) {
        if (m_lastError.isEmpty())
            m_lastError = QStringLiteral("%1: 控制器无应答").arg(QLatin1String(name));
        return false;
    }
    return true;
}

bool TVekAdapter::WriteParam(const char* name, quint16 command, int channel, int op, qint64 value, int size)
{
    return Command(name, command, {{"ch", 1, channel}, {"op", 1, op}, {"value", size, value}});
}

// ---- commands ---------------------------------------------------------------

bool TVekAdapter::LoadStep(int channel, const TVekStep& step)
{
    return Command("LoadStep", Cmd::LoadStep,
                   {{"ch", 1, channel}, {"speed", 4, step.Speed}, {"target", 4, step.Target}, {"hold", 2, step.Hold}});
}

bool TVekAdapter::ZeroChannel(int channel, qint64 zeroCode)
{
    return Command("ZeroChannel", Cmd::ZeroChannel, {{"ch", 1, channel}, {"zero", 4, zeroCode}});
}

bool TVekAdapter::Stop()
{
    return Command("Stop", Cmd::Stop, {});
}

bool TVekAdapter::Reset()
{
    return Command("Reset", Cmd::Reset, {});
}

bool TVekAdapter::ClearCommands()
{
    if (!Command("ClearCommands", Cmd::ClearCommands, {}))
        return false;
    // The controller restarts its pair with this frame: (1, X of the frame).
    m_sendSeq = 1;
    m_sendCheck = m_sendBuffer[m_frameLength - 1];
    return true;
}

bool TVekAdapter::ContinuousUpload(bool stop)
{
    return Command("ContinuousUpload", Cmd::ContinuousUpload, {{"stop", 1, stop ? 1 : 0}});
}

bool TVekAdapter::ClearErrorBits()
{
    return Command("ClearErrorBits", Cmd::ClearErrorBits, {});
}

bool TVekAdapter::ProtectPrepare(int channel)
{
    return Command("ProtectPrepare", Cmd::ProtectPrepare, {{"ch", 1, channel}});
}

bool TVekAdapter::ProtectValue0(int channel, int op, qint64 value)
{
    return WriteParam("ProtectValue0", Cmd::ProtectValue0, channel, op, value);
}

bool TVekAdapter::ProtectValue1(int channel, int op, qint64 value)
{
    return WriteParam("ProtectValue1", Cmd::ProtectValue1, channel, op, value);
}

bool TVekAdapter::ProtectValue2(int channel, int op, qint64 value)
{
    return WriteParam("ProtectValue2", Cmd::ProtectValue2, channel, op, value);
}

bool TVekAdapter::Position(int channel)
{
    return Command("Position", Cmd::Position, {{"ch", 1, channel}});
}

bool TVekAdapter::Up(int channel)
{
    return Command("Up", Cmd::Up, {{"ch", 1, channel}});
}

// ---- parameter writes ---------------------------------------------------------

bool TVekAdapter::SetCALI(int channel, int op, const TCaliTable& table)
{
    m_lastError.clear();
    if (!CheckFields("SetCALI", {{"ch", 1, channel}, {"op", 1, op}}))
        return false;
    for (const TCaliPoint& p : table) {
        if (!CheckFields("SetCALI", {{"code", 4, p.Code}, {"value", 4, p.Value}}))
            return false;
    }
    int pos = BuildFrameHeader(2 + kCaliPoints * 8, Cmd::CALI);
    pos = PutBigEndian(pos, 1, static_cast<quint32>(channel));
    pos = PutBigEndian(pos, 1, static_cast<quint32>(op));
    for (const TCaliPoint& p : table) {  // code first, then value
        pos = PutBigEndian(pos, 4, static_cast<quint32>(p.Code));
        pos = PutBigEndian(pos, 4, static_cast<quint32>(p.Value));
    }
    m_frameLength = pos;
    return SendFrameRetry() || Fail(QStringLiteral("SetCALI: 控制器无应答"));
}

bool TVekAdapter::SetPID(int channel, int op, const TPidTable& table)
{
    m_lastError.clear();
    if (!CheckFields("SetPID", {{"ch", 1, channel}, {"op", 1, op}}))
        return false;
    for (int i = 0; i < kPidNumbers; ++i) {
        const QByteArray name = "PID" + QByteArray::number(PidKeyNumber(i)).rightJustified(2, '0');
        if (!CheckFields("SetPID", {{name.constData(), 2, table[static_cast<size_t>(i)]}}))
            return false;
    }
    int pos = BuildFrameHeader(2 + kPidNumbers * 2, Cmd::PID);
    pos = PutBigEndian(pos, 1, static_cast<quint32>(channel));
    pos = PutBigEndian(pos, 1, static_cast<quint32>(op));
    for (qint64 v : table)
        pos = PutBigEndian(pos, 2, static_cast<quint32>(v));
    m_frameLength = pos;
    return SendFrameRetry() || Fail(QStringLiteral("SetPID: 控制器无应答"));
}

bool TVekAdapter::SetMaxValue(int channel, int op, qint64 value)
{
    return WriteParam("SetMaxValue", Cmd::MaxValue, channel, op, value);
}

bool TVekAdapter::SetMaxValve(int channel, int op, qint64 value)
{
    return WriteParam("SetMaxValve", Cmd::MaxValve, channel, op, value);
}

bool TVekAdapter::SetEntryValue(int channel, int op, qint64 value)
{
    return WriteParam("SetEntryValue", Cmd::EntryValue, channel, op, value);
}

bool TVekAdapter::SetOpenValve(int channel, int op, qint64 value)
{
    return WriteParam("SetOpenValve", Cmd::OpenValve, channel, op, value);
}

bool TVekAdapter::SetBackValve(int channel, int op, qint64 value)
{
    return WriteParam("SetBackValve", Cmd::BackValve, channel, op, value);
}

bool TVekAdapter::SetPIDSection(int channel, int op, qint64 section0, qint64 section1)
{
    return Command("SetPIDSection", Cmd::PIDSection,
                   {{"ch", 1, channel}, {"op", 1, op}, {"PID00", 4, section0}, {"PID01", 4, section1}});
}

bool TVekAdapter::SetProtectK(int channel, int op, qint64 value)
{
    return WriteParam("SetProtectK", Cmd::ProtectK, channel, op, value, 1);
}

bool TVekAdapter::SetStepMaxValve(int channel, int op, qint64 value)
{
    return WriteParam("SetStepMaxValve", Cmd::StepMaxValve, channel, op, value);
}

bool TVekAdapter::SetStepMinValve(int channel, int op, qint64 value)
{
    return WriteParam("SetStepMinValve", Cmd::StepMinValve, channel, op, value);
}

bool TVekAdapter::SetPosiValve(int channel, int op, qint64 value)
{
    return WriteParam("SetPosiValve", Cmd::PosiValve, channel, op, value);
}

// ---- parameter reads ----------------------------------------------------------

bool TVekAdapter::ReadParam(const char* name, quint16 command, int channel, int replyLength, quint8* reply)
{
    m_lastError.clear();
    if (!CheckFields(name, {{"ch", 1, channel}}))
        return false;
    if (QueryController(command, replyLength, reply, channel))
        return true;
    if (m_lastError.isEmpty())
        m_lastError = QStringLiteral("%1: 控制器无应答").arg(QLatin1String(name));
    return false;
}

bool TVekAdapter::ReadWord(const char* name, quint16 command, int channel, qint64& value)
{
    std::array<quint8, 6> reply{};
    if (!ReadParam(name, command, channel, static_cast<int>(reply.size()), reply.data()))
        return false;
    value = GetBigSigned(reply.data() + kReplyDataOffset);
    return true;
}

bool TVekAdapter::GetCALI(int channel, TCaliTable& table)
{
    std::array<quint8, 2 + kCaliPoints * 8> reply{};
    if (!ReadParam("GetCALI", Cmd::CALI, channel, static_cast<int>(reply.size()), reply.data()))
        return false;
    table.fill(TCaliPoint());
    // Points are taken while the values do not fall; the first falling point ends the table.
    for (int i = 0; i < kCaliPoints; ++i) {
        const quint8* p = reply.data() + kReplyDataOffset + i * 8;
        const TCaliPoint point{GetBigSigned(p + 4), GetBigSigned(p)};
        if (i > 0 && point.Value < table[static_cast<size_t>(i - 1)].Value)
            break;
        table[static_cast<size_t>(i)] = point;
    }
    return true;
}

bool TVekAdapter::GetPID(int channel, TPidTable& table)
{
    std::array<quint8, 2 + kPidNumbers * 2> reply{};
    if (!ReadParam("GetPID", Cmd::PID, channel, static_cast<int>(reply.size()), reply.data()))
        return false;
    for (int i = 0; i < kPidNumbers; ++i)
        table[static_cast<size_t>(i)] = GetBig(reply.data() + kReplyDataOffset + i * 2, 2);
    return true;
}

bool TVekAdapter::GetMaxValue(int channel, qint64& value)
{
    return ReadWord("GetMaxValue", Cmd::MaxValue, channel, value);
}

bool TVekAdapter::GetMaxValve(int channel, qint64& value)
{
    return ReadWord("GetMaxValve", Cmd::MaxValve, channel, value);
}

bool TVekAdapter::GetEntryValue(int channel, qint64& value)
{
    return ReadWord("GetEntryValue", Cmd::EntryValue, channel, value);
}

bool TVekAdapter::GetOpenValve(int channel, qint64& value)
{
    return ReadWord("GetOpenValve", Cmd::OpenValve, channel, value);
}

bool TVekAdapter::GetBackValve(int channel, qint64& value)
{
    return ReadWord("GetBackValve", Cmd::BackValve, channel, value);
}

bool TVekAdapter::GetPIDSection(int channel, qint64& section0, qint64& section1)
{
    std::array<quint8, 10> reply{};
    if (!ReadParam("GetPIDSection", Cmd::PIDSection, channel, static_cast<int>(reply.size()), reply.data()))
        return false;
    section0 = GetBigSigned(reply.data() + 2);
    section1 = GetBigSigned(reply.data() + 6);
    return true;
}

bool TVekAdapter::GetProtectK(int channel, qint64& value)
{
    std::array<quint8, 3> reply{};
    if (!ReadParam("GetProtectK", Cmd::ProtectK, channel, static_cast<int>(reply.size()), reply.data()))
        return false;
    value = reply[kReplyDataOffset];
    return true;
}

bool TVekAdapter::GetStepMaxValve(int channel, qint64& value)
{
    return ReadWord("GetStepMaxValve", Cmd::StepMaxValve, channel, value);
}

bool TVekAdapter::GetStepMinValve(int channel, qint64& value)
{
    return ReadWord("GetStepMinValve", Cmd::StepMinValve, channel, value);
}

bool TVekAdapter::GetPosiValve(int channel, qint64& value)
{
    return ReadWord("GetPosiValve", Cmd::PosiValve, channel, value);
}

QString TVekAdapter::GetVersion()
{
    m_lastError.clear();
    std::array<quint8, 2> reply{};
    if (!QueryController(Cmd::Version, static_cast<int>(reply.size()), reply.data(), -1)) {
        if (m_lastError.isEmpty())
            m_lastError = QStringLiteral("GetVersion: 控制器无应答");
        return QString();
    }
    return QString::number(reply[0]) + u'.' + QString::number(reply[1]);
}
