/*
 * Turns the controller's store into --set lines and back. SimStoreText reads each parameter of
 * both channels through controller.Param and prints its big-endian fields in decimal, CALI as
 * signed CODE:VALUE pairs; LoadSimState feeds each line to TSimOptions::Set in file order, so a
 * later line overrides an earlier one. SaveSimState writes through a temporary file and a rename.
 */
#include "tools/vek-sim/SimStateFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

constexpr std::streamoff kMaxStateBytes = 64 * 1024;

// A stored parameter: its --set name, its code and the width of each value in bytes.
struct TStored
{
    const char* Name;
    uint16_t Command;
    int Width;
};

// Each Name must be one that TSimOptions::Set accepts, and each Width the field width Set checks
// (1 for ProtectK, 2 for PID, 4 for the rest), so a saved file loads back.
constexpr TStored kStored[] = {
    {"MaxValue", SimCmd::MaxValue, 4},         {"EntryValue", SimCmd::EntryValue, 4},
    {"MaxValve", SimCmd::MaxValve, 4},         {"StepMinValve", SimCmd::StepMinValve, 4},
    {"StepMaxValve", SimCmd::StepMaxValve, 4}, {"OpenValve", SimCmd::OpenValve, 4},
    {"BackValve", SimCmd::BackValve, 4},       {"PosiValve", SimCmd::PosiValve, 4},
    {"ProtectK", SimCmd::ProtectK, 1},         {"PIDSection", SimCmd::PIDSection, 4},
    {"PID", SimCmd::PID, 2},
};

// Bytes past the end read as zero: data {01, 02} at 0 with width 4 gives 0x01020000.
uint32_t Big(const std::vector<uint8_t>& data, size_t at, int width)
{
    uint32_t value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | (at + size_t(i) < data.size() ? data[at + size_t(i)] : 0);
    return value;
}

std::string Reason(const std::string& what, const std::string& path)
{
    // Uses errno as it stands when called, so it must come straight after the failing call.
    return what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

std::string SimStoreText(const TSimController& controller)
{
    std::ostringstream text;
    text << "# vek-sim: the controller's parameter store as the host last wrote it, base units (N).\n"
            "# One --set line per parameter; delete this file to start from the defaults.\n";
    for (int ch = 0; ch < 2; ++ch) {
        for (const TStored& stored : kStored) {
            const std::vector<uint8_t> data = controller.Param(ch, stored.Command);
            text << ch << ':' << stored.Name << '=';
            for (size_t at = 0; at < data.size(); at += size_t(stored.Width))
                text << (at > 0 ? "," : "") << Big(data, at, stored.Width);
            text << '\n';
        }
        // The table's 15 points CODE:VALUE, codes signed (they are relative to the zero code).
        const std::vector<uint8_t> cali = controller.Param(ch, SimCmd::CALI);
        text << ch << ":CALI=";
        // Only whole 8-byte points are printed; a shorter remainder is dropped. The casts keep
        // negative codes negative, within the range CaliPoints accepts.
        for (size_t at = 0; at + 8 <= cali.size(); at += 8)
            text << (at > 0 ? "," : "") << static_cast<int32_t>(Big(cali, at, 4)) << ':'
                 << static_cast<int32_t>(Big(cali, at + 4, 4));
        text << '\n';
    }
    return text.str();
}

bool LoadSimState(const std::string& path, TSimOptions& options, std::string& error)
{
    // Cleared first so a stale ENOENT cannot pass for a missing file when opening fails for
    // another reason.
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (errno == ENOENT)
            return true;  // no store kept yet
        error = Reason("cannot read the state file", path);
        return false;
    }
    file.seekg(0, std::ios::end);
    if (file.tellg() > kMaxStateBytes) {
        error = "the state file " + path + " is larger than 64 KiB";
        return false;
    }
    file.seekg(0);
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        // Tolerates files edited with CRLF line ends.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::string reason;
        // Lines before a refused one stay applied to options.
        if (!options.Set(line, reason)) {
            error = "state file " + path + " line " + std::to_string(number) + ": " + reason
                + " (delete the file to start from the defaults)";
            return false;
        }
    }
    return true;
}

bool SaveSimState(const std::string& path, const std::string& text, std::string& error)
{
    // The temporary lies beside path so the rename stays within one directory.
    const std::string temporary = path + ".new";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file || !(file << text) || !file.flush()) {
            error = Reason("cannot write", temporary);
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = Reason("cannot replace the state file", path);
        // The temporary file is removed so a failed save leaves no temporary behind.
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
