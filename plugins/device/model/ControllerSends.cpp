// The parameter group sends of the controller object: CTRL, MASTER, CALI and
// PID of one channel, converted from the definition's texts to the
// controller's integers. Every value of a send is read and converted before
// its first write, so a missing key or a malformed text sends nothing.
#include "plugins/device/model/Controller.h"

#include "package/intf/WaitFormIntf.h"
#include "plugins/device/model/SampleParam.h"
#include "plugins/device/model/VekConvert.h"
#include "plugins/device/model/VekDeviceContext.h"

using namespace Vek;

namespace {

QString MissingText(const QString& key)
{
    return QStringLiteral("找不到参数:") + key;
}

const TParamAttrItem& Group(TSampleParam& param, const QString& key)
{
    const TParamAttrItem* group = param.GetChildByKey(key);
    if (!group)
        throw Exception(MissingText(key));
    return *group;
}

QString ValueOf(const TParamAttrItem& group, const QString& key)
{
    const TParamAttrItem* item = group.GetChildByKey(key);
    if (!item)
        throw Exception(MissingText(key));
    return item->GetValue();
}

// The key's value as a number, times factor, rounded to an integer code.
// The fields these codes go into are unsigned: a negative value would reach
// the controller as one near 2^32 (a maximum force that never trips), so it
// raises before anything is sent.
qint64 Code(const TParamAttrItem& group, const QString& key, double factor = 1)
{
    const qint64 code = RoundCode(StrToFloat(ValueOf(group, key)) * factor, key);
    if (code < 0)
        throw EConvertError(QStringLiteral("%1: %2 不能为负数").arg(key).arg(code));
    return code;
}

QString PidKey(int number)
{
    return QStringLiteral("PID%1").arg(number, 2, 10, QLatin1Char('0'));
}

using TWriteOne = bool (TVekAdapter::*)(int, int, qint64);

}  // namespace

TController::TParamWrites TController::PrepareCTRL(TSampleParam& param)
{
    static const struct
    {
        const char* Key;
        const char* Name;
        TWriteOne Write;
    } kValves[] = {
        {"CTRL00", "SetMaxValve", &TVekAdapter::SetMaxValve},
        {"CTRL01", "SetStepMinValve", &TVekAdapter::SetStepMinValve},
        {"CTRL02", "SetStepMaxValve", &TVekAdapter::SetStepMaxValve},
        {"CTRL03", "SetOpenValve", &TVekAdapter::SetOpenValve},
        {"CTRL04", "SetBackValve", &TVekAdapter::SetBackValve},
        {"CTRL05", "SetPosiValve", &TVekAdapter::SetPosiValve},
        {"CTRL06", "SetProtectK", &TVekAdapter::SetProtectK},
    };
    const TParamAttrItem& group = Group(param, QStringLiteral("CTRL"));
    const int channel = param.GetDataIndex();
    TParamWrites writes;
    for (const auto& v : kValves) {
        const QString key = QString::fromLatin1(v.Key);
        const qint64 value = Code(group, key);
        const TWriteOne write = v.Write;
        writes.push_back({QString::fromLatin1(v.Name), key, [=](TVekAdapter& a) {
                              return (a.*write)(channel, kOpParamWrite, value);
                          }});
    }
    return writes;
}

TController::TParamWrites TController::PrepareMASTER(TSampleParam& param)
{
    const TParamAttrItem& group = Group(param, QStringLiteral("MASTER"));
    const int channel = param.GetDataIndex();
    const double k = param.UnitFactor();
    const qint64 maxValue = Code(group, QStringLiteral("MASTER00"), k);
    const qint64 entryValue = Code(group, QStringLiteral("MASTER01"), k);
    return {
        {QStringLiteral("SetMaxValue"), QStringLiteral("MASTER00"),
         [=](TVekAdapter& a) { return a.SetMaxValue(channel, kOpParamWrite, maxValue); }},
        {QStringLiteral("SetEntryValue"), QStringLiteral("MASTER01"),
         [=](TVekAdapter& a) { return a.SetEntryValue(channel, kOpParamWrite, entryValue); }},
    };
}

// The same walk as the kept points (TSampleParam::ReadCaliPoints), so the
// controller's table always equals the software's.
TController::TParamWrites TController::PrepareCALI(TSampleParam& param)
{
    Group(param, QStringLiteral("CALI"));
    const int channel = param.GetDataIndex();
    // Values rounded from value x unit factor itself, not from the
    // single-precision copy, whose last place can tip the rounding
    // (8192.011 kN would go as 8192010 N).
    std::array<double, kCaliPoints> baseValues{};
    const TCaliPoints points = param.ReadCaliPoints(&baseValues);
    TCaliTable table{};
    for (int i = 0; i < points.Count; ++i)
        table[size_t(i)] = {RoundCode(baseValues[size_t(i)], CaliKey(i)), points.Codes[size_t(i)]};
    return {{QStringLiteral("SetCALI"), QStringLiteral("CALI"),
             [=](TVekAdapter& a) { return a.SetCALI(channel, kOpParamWrite, table); }}};
}

TController::TParamWrites TController::PreparePID(TSampleParam& param)
{
    const TParamAttrItem& group = Group(param, QStringLiteral("PID"));
    const int channel = param.GetDataIndex();
    const double k = param.UnitFactor();
    const qint64 section0 = Code(group, PidKey(0), k);
    const qint64 section1 = Code(group, PidKey(1), k);
    TPidTable table{};
    for (int i = 0; i < kPidNumbers; ++i)
        table[size_t(i)] = Code(group, PidKey(PidKeyNumber(i)));
    return {
        {QStringLiteral("SetPIDSection"), QStringLiteral("PID00, PID01"),
         [=](TVekAdapter& a) { return a.SetPIDSection(channel, kOpParamWrite, section0, section1); }},
        {QStringLiteral("SetPID"), QStringLiteral("PID02..PID25"),
         [=](TVekAdapter& a) { return a.SetPID(channel, kOpParamWrite, table); }},
    };
}

void TController::SendWrites(const TParamWrites& writes, quint32 waitHandle, QStringList& sent)
{
    IWaitForm* wait = waitHandle ? m_device.WaitForm() : nullptr;
    for (const TParamWrite& write : writes) {
        if (!write.Send(*m_adapter)) {
            m_lastError = m_adapter->LastError();
            throw EVekSendError(QStringLiteral("下发出错") + write.Name, m_lastError, sent);
        }
        sent << write.Keys;
        if (wait)
            wait->StepWait(waitHandle, write.Name);
    }
}

void TController::SendCTRL(TSampleParam& param, quint32 waitHandle)
{
    QStringList sent;
    SendWrites(PrepareCTRL(param), waitHandle, sent);
}

void TController::SendMASTER(TSampleParam& param, quint32 waitHandle)
{
    QStringList sent;
    SendWrites(PrepareMASTER(param), waitHandle, sent);
}

void TController::SendCALI(TSampleParam& param, quint32 waitHandle)
{
    QStringList sent;
    SendWrites(PrepareCALI(param), waitHandle, sent);
}

void TController::SendPID(TSampleParam& param, quint32 waitHandle)
{
    QStringList sent;
    SendWrites(PreparePID(param), waitHandle, sent);
}

void TController::SendAll(TSampleParam& param, quint32 waitHandle)
{
    TParamWrites writes = PrepareCTRL(param);
    for (TParamWrites more : {PrepareMASTER(param), PrepareCALI(param), PreparePID(param)})
        writes.insert(writes.end(), more.begin(), more.end());
    QStringList sent;
    SendWrites(writes, waitHandle, sent);
}
