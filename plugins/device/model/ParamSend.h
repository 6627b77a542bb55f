#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class IVekDeviceContext;
class TSampleParam;

// One channel of a parameter send: the channel and the groups its editors
// changed, whose elements are written into the definition file.
struct TChannelSend
{
    TSampleParam* Channel = nullptr;  // borrowed
    QStringList Groups;
};

// The send sequence of the channel parameter editors, after their SaveData,
// under the wait window "下发" + caption with steps steps (closed however it
// ends): the controller's continuous upload off ("关闭连续上传失败!"); per
// channel in order its calibration points rebuilt, its edited groups written
// into the device's definition file (those elements only, one write) and
// its groups CTRL, MASTER, CALI and PID sent; the command queue cleared
// ("指令清空!"), the error bits cleared ("清除错误位失败!") and the upload on
// again ("开启连续上传失败!"). Errors raise and end the sequence; once the
// upload was switched off, a failure switches it on again before it raises,
// so the device keeps its real-time values.
void SendChannelParams(IVekDeviceContext& device, const QString& caption, int steps,
                       const std::vector<TChannelSend>& channels);
