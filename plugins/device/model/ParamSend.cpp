#include "plugins/device/model/ParamSend.h"

#include "package/intf/WaitFormIntf.h"
#include "plugins/device/model/Controller.h"
#include "plugins/device/model/SampleParam.h"
#include "plugins/device/model/VekDeviceContext.h"

namespace {

// The wait window of the send, closed in every case.
class TSendWait
{
public:
    TSendWait(IWaitForm* wait, const QString& caption, int steps)
        : m_wait(wait)
        , m_handle(wait ? wait->ShowWait(caption, steps) : 0)
    {
    }
    ~TSendWait()
    {
        if (m_wait)
            m_wait->CloseWait(m_handle);
    }
    TSendWait(const TSendWait&) = delete;
    TSendWait& operator=(const TSendWait&) = delete;

    quint32 Handle() const { return m_handle; }
    void Step()
    {
        if (m_wait)
            m_wait->StepWait(m_handle, QString());
    }

private:
    IWaitForm* m_wait;
    quint32 m_handle;
};

void Require(bool ok, const QString& failure)
{
    if (!ok)
        throw Exception(failure);
}

}  // namespace

void SendChannelParams(IVekDeviceContext& device, const QString& caption, int steps,
                       const std::vector<TChannelSend>& channels)
{
    TController* controller = device.Controller();
    if (!controller)
        throw Exception(QStringLiteral("设备没有控制器"));
    TVekAdapter& link = controller->Adapter();
    TSendWait wait(device.WaitForm(), QStringLiteral("下发") + caption, steps);
    Require(link.ContinuousUpload(true), QStringLiteral("关闭连续上传失败!"));
    wait.Step();
    try {
        for (const TChannelSend& send : channels) {
            send.Channel->RefreshCali();
            send.Channel->SaveGroups(send.Groups);
            controller->SendAll(*send.Channel, wait.Handle());
        }
        Require(link.ClearCommands(), QStringLiteral("指令清空!"));
        wait.Step();
        Require(link.ClearErrorBits(), QStringLiteral("清除错误位失败!"));
        wait.Step();
    } catch (...) {
        link.ContinuousUpload(false);
        throw;
    }
    Require(link.ContinuousUpload(false), QStringLiteral("开启连续上传失败!"));
    wait.Step();
}
