#pragma once

#include <QString>
#include <QtGlobal>

#include <array>
#include <functional>
#include <vector>

class TSampleParam;
class TVekDevice;

// One row of a reconciliation grid: a parameter of the definition (the
// program side) beside the controller's value (the device side).
struct TCheckRow
{
    QString Key;          // item key; CALI rows: "CALI00" .. "CALI14"
    QString Name;         // "参数名称": the item's display, "[UNIT]" replaced; CALI: "第%d点"
    QString Program;      // "参数值" (CALI: "值")
    QString Device;       // "设备值"
    QString ProgramCode;  // CALI only: "码"
    QString DeviceCode;   // CALI only: "设备码"
};

// One group page of a channel: CTRL, MASTER, CALI or PID.
struct TCheckGrid
{
    QString GroupKey;
    QString Caption;  // the group's display text
    std::vector<TCheckRow> Rows;

    bool IsCali() const { return GroupKey == QLatin1String("CALI"); }
    // Values compared in this grid: one per row, two per CALI row.
    int Compared() const { return int(Rows.size()) * (IsCali() ? 2 : 1); }
};

// One channel's pages.
struct TCheckChannel
{
    TSampleParam* Param = nullptr;  // owned by the device
    QString Caption;                // the channel's display text
    QString UnitSign;               // sign of the channel's unit; empty when it cannot be found
    qint32 ZeroCode = 0;            // the CALI group's value, 0 when not a whole number
    int DiffCount = 0;              // differences remaining after the last comparison
    std::array<TCheckGrid, 4> Grids;  // CTRL, MASTER, CALI, PID

    int StartCount() const;
};

// Where "确定" found the first row whose two sides differ.
struct TCheckMismatch
{
    int Channel = -1;
    int Grid = -1;
    int Row = -1;
};

// The reconciliation of a device's channel parameters with its controller,
// and the controller's initialisation after it: the logic of the window
// "参数核对" (TfrmVekCheckParam shows it). Rows hold texts as the operator
// sees them; the two sides compare as numbers.
class TVekParamCheck
{
public:
    static constexpr int kCaliRows = 15;
    static constexpr int kGroups = 4;

    // Fills the program side from the device's channel parameters. Raises nothing.
    explicit TVekParamCheck(TVekDevice& device);

    int ChannelCount() const { return int(m_channels.size()); }
    const TCheckChannel& Channel(int index) const { return m_channels.at(size_t(index)); }
    TVekDevice& Device() const { return m_device; }

    // Stops the controller's continuous upload while the reconciliation runs.
    void Prepare();
    // Program side again from the definition, the controller read, both
    // compared. False after showing "读取参数失败:" and the reason.
    bool ReadAndCompare();
    // "读取设备值": read the controller and compare; false after showing the failure.
    bool ReadDevice();
    // "数据以软件为准": every device cell takes its program cell.
    void UseProgram();
    // "数据以设备为准": every program cell takes its device cell.
    void UseDevice();
    // "确定": FindMismatch, and when a row differs ShowMismatch; otherwise
    // WriteAndSave. True when the window may close with OK.
    bool Confirm();
    // The first row whose sides differ, channel by channel in the order CTRL,
    // MASTER, CALI values, CALI codes, PID; the sides compare as numbers
    // (empty counts as 0), the last CTRL row as text without letter case.
    bool FindMismatch(TCheckMismatch& at) const;
    // Whether the row's two sides differ as "确定" compares them: its values,
    // or with code its CALI codes.
    static bool RowDiffers(const TCheckGrid& grid, int row, bool code = false);
    // "[%s]中第%d行不一致!" with the group page's caption and the row number.
    void ShowMismatch(const TCheckMismatch& at) const;
    // The program side saved into the definition and written to the
    // controller, the sides compared again. Every value is converted before
    // anything is saved. False after showing "下发参数失败:" and the reason.
    bool WriteAndSave();
    // "注意事项": the four notes.
    void ShowNotes();

    // The differences of each channel counted anew from its own rows.
    void CompareAll();
    int DiffCount() const;

    // ClearCommands, the zero code of each channel, ClearErrorBits and the
    // continuous upload; raises the failed step's text ("指令清空!",
    // "清零失败!", "清除错误位失败!", "开启连续上传失败!"); a step that
    // fails still has the upload started before its text is raised, so
    // that a silent controller reads as lost. Then the loaded test sends
    // its protections for this device.
    void InitController();

private:
    void ReadChannelGroups();
    void RefreshProgramColumns();
    void ReadControllerValues();
    void SaveChannelParams();
    // One write of the program side to the controller: its name and the call.
    struct TWrite
    {
        QString Name;
        std::function<bool()> Send;
    };
    // Every value of the program side converted for the controller; raises
    // on a value that is no number (nothing is saved or sent then).
    std::vector<TWrite> PrepareWrites();
    void WriteControllerValues(const std::vector<TWrite>& writes);
    // The row of the key in the grid; raises "找不到参数:" + key when the grid has none.
    TCheckRow& DeviceRow(TCheckGrid& grid, const QString& key);
    void ShowMessage(const QString& text) const;

    TVekDevice& m_device;
    std::vector<TCheckChannel> m_channels;
};

// The points of a channel's CALI group as the controller takes them (keys
// CALI00 .. CALI14 in order, absent keys skipped, the first empty value
// ends): value and code texts, packed from the first row.
std::vector<std::pair<QString, QString>> CaliRowsOf(const TSampleParam& param);
