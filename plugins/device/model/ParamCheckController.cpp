// The reconciliation's talk with the controller: reading its parameters,
// writing the program side, and the controller's initialisation.
#include "plugins/device/model/ParamCheck.h"

#include "package/files/SysFunction.h"
#include "package/intf/WaitFormIntf.h"
#include "plugins/device/model/Controller.h"
#include "plugins/device/model/SampleParam.h"
#include "plugins/device/model/VekConvert.h"
#include "plugins/device/model/VekDevice.h"
#include "package/registry/Sys.h"

using namespace Vek;

namespace {

// Steps of the reading and writing wait windows.
constexpr int kTransferSteps = 22;
constexpr int kInitSteps = 5;

// A wait window open for the scope, closed in every case.
class TWaitScope
{
public:
    TWaitScope(IWaitForm* wait, const QString& caption, int steps)
        : m_wait(wait)
        , m_handle(wait ? wait->ShowWait(caption, steps) : 0)
    {
    }
    ~TWaitScope()
    {
        if (m_wait)
            m_wait->CloseWait(m_handle);
    }
    TWaitScope(const TWaitScope&) = delete;
    TWaitScope& operator=(const TWaitScope&) = delete;

    void Step(const QString& text)
    {
        if (m_wait)
            m_wait->StepWait(m_handle, text);
    }

private:
    IWaitForm* m_wait;
    quint32 m_handle;
};

using TReadOne = bool (TVekAdapter::*)(int, qint64&);
using TWriteOne = bool (TVekAdapter::*)(int, int, qint64);

// The valve group: key, read, write, in the order of CTRL00 .. CTRL06.
const struct
{
    const char* Key;
    const char* ReadName;
    TReadOne Read;
    const char* WriteName;
    TWriteOne Write;
} kValves[] = {
    {"CTRL00", "GetMaxValve", &TVekAdapter::GetMaxValve, "SetMaxValve", &TVekAdapter::SetMaxValve},
    {"CTRL01", "GetStepMinValve", &TVekAdapter::GetStepMinValve, "SetStepMinValve", &TVekAdapter::SetStepMinValve},
    {"CTRL02", "GetStepMaxValve", &TVekAdapter::GetStepMaxValve, "SetStepMaxValve", &TVekAdapter::SetStepMaxValve},
    {"CTRL03", "GetOpenValve", &TVekAdapter::GetOpenValve, "SetOpenValve", &TVekAdapter::SetOpenValve},
    {"CTRL04", "GetBackValve", &TVekAdapter::GetBackValve, "SetBackValve", &TVekAdapter::SetBackValve},
    {"CTRL05", "GetPosiValve", &TVekAdapter::GetPosiValve, "SetPosiValve", &TVekAdapter::SetPosiValve},
    {"CTRL06", "GetProtectK", &TVekAdapter::GetProtectK, "SetProtectK", &TVekAdapter::SetProtectK},
};

enum { kCtrl = 0, kMaster = 1, kCali = 2, kPid = 3 };

QString PidKey(int number)
{
    return QStringLiteral("PID%1").arg(number, 2, 10, QLatin1Char('0'));
}

// A force in base units as the definition writes it: in the channel's unit, three decimals at most.
QString InChannelUnit(qint64 value, double k)
{
    return FormatStr(double(value) / k, 3);
}

const TCheckRow& ProgramRow(const TCheckGrid& grid, const QString& key)
{
    for (const TCheckRow& row : grid.Rows)
        if (row.Key.compare(key, Qt::CaseInsensitive) == 0)
            return row;
    throw Exception(QStringLiteral("找不到参数:") + key);
}

// The program cell as the controller takes it: x factor, rounded.
qint64 ProgramCode(const TCheckGrid& grid, const QString& key, double factor = 1)
{
    return RoundCode(StrToFloat(ProgramRow(grid, key).Program) * factor, key);
}

QString OrZero(const QString& text)
{
    return text.trimmed().isEmpty() ? QStringLiteral("0") : text;
}

}  // namespace

TCheckRow& TVekParamCheck::DeviceRow(TCheckGrid& grid, const QString& key)
{
    for (TCheckRow& row : grid.Rows)
        if (row.Key.compare(key, Qt::CaseInsensitive) == 0)
            return row;
    throw Exception(QStringLiteral("找不到参数:") + key);
}

void TVekParamCheck::Prepare()
{
    m_device.ControllerObject().Adapter().ContinuousUpload(true);
}

void TVekParamCheck::ReadControllerValues()
{
    TVekAdapter& link = m_device.ControllerObject().Adapter();
    TWaitScope wait(m_device.WaitForm(), QStringLiteral("读取") + m_device.GetDisplay(), kTransferSteps);
    const auto read = [&wait](const char* name, bool ok) {
        if (!ok)
            throw Exception(QString::fromLatin1(name));
        wait.Step(QString::fromLatin1(name));
    };
    for (TCheckChannel& channel : m_channels) {
        const int ch = channel.Param->GetDataIndex();
        const double k = channel.Param->UnitFactor();
        for (const auto& v : kValves) {
            qint64 value = 0;
            read(v.ReadName, (link.*v.Read)(ch, value));
            DeviceRow(channel.Grids[kCtrl], QString::fromLatin1(v.Key)).Device = QString::number(value);
        }
        qint64 maxValue = 0, entryValue = 0;
        read("GetMaxValue", link.GetMaxValue(ch, maxValue));
        DeviceRow(channel.Grids[kMaster], QStringLiteral("MASTER00")).Device = InChannelUnit(maxValue, k);
        read("GetEntryValue", link.GetEntryValue(ch, entryValue));
        DeviceRow(channel.Grids[kMaster], QStringLiteral("MASTER01")).Device = InChannelUnit(entryValue, k);
        TCaliTable cali{};
        read("GetCALI", link.GetCALI(ch, cali));
        for (int i = 0; i < kCaliRows; ++i) {
            TCheckRow& row = channel.Grids[kCali].Rows[size_t(i)];
            row.Device = InChannelUnit(cali[size_t(i)].Value, k);
            row.DeviceCode = QString::number(cali[size_t(i)].Code);
        }
        qint64 section0 = 0, section1 = 0;
        read("GetPIDSection", link.GetPIDSection(ch, section0, section1));
        DeviceRow(channel.Grids[kPid], PidKey(0)).Device = InChannelUnit(section0, k);
        DeviceRow(channel.Grids[kPid], PidKey(1)).Device = InChannelUnit(section1, k);
        TPidTable pid{};
        read("GetPID", link.GetPID(ch, pid));
        for (int i = 0; i < kPidNumbers; ++i)
            DeviceRow(channel.Grids[kPid], PidKey(PidKeyNumber(i))).Device = QString::number(pid[size_t(i)]);
    }
}

std::vector<TVekParamCheck::TWrite> TVekParamCheck::PrepareWrites()
{
    TVekAdapter& link = m_device.ControllerObject().Adapter();
    std::vector<TWrite> writes;
    for (const TCheckChannel& channel : m_channels) {
        const int ch = channel.Param->GetDataIndex();
        const double k = channel.Param->UnitFactor();
        const TCheckGrid& ctrl = channel.Grids[kCtrl];
        for (const auto& v : kValves) {
            const qint64 value = ProgramCode(ctrl, QString::fromLatin1(v.Key));
            const TWriteOne write = v.Write;
            writes.push_back({QString::fromLatin1(v.WriteName),
                              [&link, write, ch, value] { return (link.*write)(ch, kOpParamWrite, value); }});
        }
        const TCheckGrid& master = channel.Grids[kMaster];
        const qint64 maxValue = ProgramCode(master, QStringLiteral("MASTER00"), k);
        const qint64 entryValue = ProgramCode(master, QStringLiteral("MASTER01"), k);
        writes.push_back({QStringLiteral("SetMaxValue"), [&link, ch, maxValue] {
                              return link.SetMaxValue(ch, kOpParamWrite, maxValue);
                          }});
        writes.push_back({QStringLiteral("SetEntryValue"), [&link, ch, entryValue] {
                              return link.SetEntryValue(ch, kOpParamWrite, entryValue);
                          }});
        TCaliTable cali{};
        for (int i = 0; i < kCaliRows; ++i) {
            const TCheckRow& row = channel.Grids[kCali].Rows[size_t(i)];
            cali[size_t(i)] = {RoundCode(StrToFloat(OrZero(row.Program)) * k, row.Key), StrToInt(OrZero(row.ProgramCode))};
        }
        writes.push_back({QStringLiteral("SetCALI"), [&link, ch, cali] { return link.SetCALI(ch, kOpParamWrite, cali); }});
        const TCheckGrid& pidGrid = channel.Grids[kPid];
        const qint64 section0 = ProgramCode(pidGrid, PidKey(0), k);
        const qint64 section1 = ProgramCode(pidGrid, PidKey(1), k);
        TPidTable pid{};
        for (int i = 0; i < kPidNumbers; ++i)
            pid[size_t(i)] = StrToInt(ProgramRow(pidGrid, PidKey(PidKeyNumber(i))).Program);
        writes.push_back({QStringLiteral("SetPIDSection"), [&link, ch, section0, section1] {
                              return link.SetPIDSection(ch, kOpParamWrite, section0, section1);
                          }});
        writes.push_back({QStringLiteral("SetPID"), [&link, ch, pid] { return link.SetPID(ch, kOpParamWrite, pid); }});
    }
    return writes;
}

void TVekParamCheck::WriteControllerValues(const std::vector<TWrite>& writes)
{
    TWaitScope wait(m_device.WaitForm(), QStringLiteral("下发") + m_device.GetDisplay(), kTransferSteps);
    for (const TWrite& write : writes) {
        if (!write.Send())
            throw Exception(write.Name);
        wait.Step(write.Name);
    }
}

void TVekParamCheck::InitController()
{
    TVekAdapter& link = m_device.ControllerObject().Adapter();
    {
        TWaitScope wait(m_device.WaitForm(), QStringLiteral("初始化参数"), kInitSteps);
        const auto step = [&wait](bool ok, const QString& failure) {
            if (!ok)
                throw Exception(failure);
            wait.Step(QString());
        };
        try {
            step(link.ClearCommands(), QStringLiteral("指令清空!"));
            for (const TCheckChannel& channel : m_channels) {
                const int ch = channel.Param->GetDataIndex();
                step(link.ZeroChannel(ch, channel.ZeroCode), QStringLiteral("清零失败!"));
                m_device.ZeroCodeSent(ch, channel.ZeroCode);
            }
            step(link.ClearErrorBits(), QStringLiteral("清除错误位失败!"));
        } catch (...) {
            // The upload was stopped for the check (Prepare), or never
            // started on a link just opened: while it is off, silence is
            // no lost contact. Started again whatever failed; a start
            // without echo still counts it as on, so a controller that has
            // gone reads as lost.
            link.ContinuousUpload(false);
            throw;
        }
        step(link.ContinuousUpload(false), QStringLiteral("开启连续上传失败!"));
    }
    if (ITest* test = sys().Test(); test && !test->SendProtect(m_device.GetKey()))
        m_device.ShowError(QStringLiteral("初始化试验相关设备参数失败!"));
}
