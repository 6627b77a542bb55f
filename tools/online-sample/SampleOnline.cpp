// The sample online module: offers the group numbers of "Sample.groups",
// asks for a fixed set of fields per occasion, records every call in its
// record file and accepts every record unless told to refuse (README.md).
#include "package/abi/OnLineAbi.h"

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The reason given when Sample.refuse exists but has no lines or an empty first line.
const char* const kRefusedDefault = "样例模块拒绝接收数据";

// The folder of this module, with a trailing '/'.
std::string ModuleFolder()
{
    // dladdr on a function of this module reports the shared object that holds it, not the host
    // program. If that fails, or the path has no '/', the folder is empty and file names are taken
    // relative to the working directory.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ModuleFolder), &info) == 0 || !info.dli_fname)
        return std::string();
    const std::string file = info.dli_fname;
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable and an empty one both give empty text, and the callers treat both as not
    // set.
    return value ? std::string(value) : std::string();
}

std::string RecordFile()
{
    const std::string path = Environment("OSTRANA_ONLINE_SAMPLE_LOG");
    // OSTRANA_ONLINE_SAMPLE_LOG names the record file; when it is unset or empty, Sample.log
    // beside the module is used.
    return path.empty() ? ModuleFolder() + "Sample.log" : path;
}

// One field of a record line: backslash, tab and line breaks escaped.
std::string Escaped(const std::string& text)
{
    // Escaping keeps one call on one line with tab-separated fields: a value holding a tab is
    // written as a backslash followed by 't'.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

void Record(const std::vector<std::string>& fields)
{
    // Opened in append mode on every call, so records accumulate; if the file cannot be opened,
    // the writes do nothing.
    std::ofstream out(RecordFile(), std::ios::app | std::ios::binary);
    for (std::size_t i = 0; i < fields.size(); ++i)
        out << (i ? "\t" : "") << Escaped(fields[i]);
    out << '\n';
}

std::vector<std::string> FileLines(const std::string& path, bool& exists)
{
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    // exists tells whether the file could be opened, so an empty file (exists, no lines) differs
    // from a missing one; a trailing '\r' is dropped so CRLF files read like LF.
    exists = bool(in);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The reason for refusing uploads; empty while they are accepted.
std::string RefusalText()
{
    // The environment variable comes first. If Sample.refuse is missing, uploads are accepted; if
    // it exists, its first line is the reason, or kRefusedDefault when that line is empty.
    const std::string text = Environment("OSTRANA_ONLINE_SAMPLE_REFUSE");
    if (!text.empty())
        return text;
    bool exists = false;
    const std::vector<std::string> lines = FileLines(ModuleFolder() + "Sample.refuse", exists);
    if (!exists)
        return std::string();
    return lines.empty() || lines.front().empty() ? std::string(kRefusedDefault) : lines.front();
}

std::vector<const char*> Fields(OnLineEventType event)
{
    // Field names by event number; any other event gets none, so DownloadParam answers 0.
    switch (event) {
    case 0: return {"machine", "tester"};
    case 1: return {"time", "force"};
    case 2: return {"code", "block", "area", "load", "strength", "curve_time", "curve_load"};
    case 3: return {"code", "group", "date", "blocks", "load", "strength", "temperature"};
    default: return {};
    }
}

} // namespace

extern "C" {

ONLINE_EXPORT int32_t GetZHList(OnLineTextList* groups, uint8_t* flag)
{
    Record({"GetZHList"});
    bool exists = false;
    // Cleared first so the list holds only this call's groups. Each non-empty line is offered,
    // except a "[closed]" line anywhere, which sets flag to 0 instead. A missing file gives no
    // groups, flag 1 and an answer of 0.
    groups->clear(groups->context);
    *flag = 1;
    int32_t count = 0;
    for (const std::string& line : FileLines(ModuleFolder() + "Sample.groups", exists)) {
        if (line == "[closed]") {
            *flag = 0;
        } else if (!line.empty()) {
            groups->append(groups->context, line.c_str());
            ++count;
        }
    }
    return count;
}

ONLINE_EXPORT int32_t DownloadParam(OnLineEventType event, OnLineTextList* fields)
{
    Record({"DownloadParam", std::to_string(int(event))});
    fields->clear(fields->context);
    const std::vector<const char*> names = Fields(event);
    for (const char* name : names)
        fields->append(fields->context, name);
    // The answer is the number of names appended.
    return int32_t(names.size());
}

ONLINE_EXPORT void UpLoadParam(OnLineText* result, OnLineEventType event, const char* const* values, int32_t count,
                               uint8_t overwrite)
{
    // Read again on every call, so changing the refuse file takes effect without reloading the
    // module.
    const std::string refusal = RefusalText();
    std::vector<std::string> line{"UpLoadParam", std::to_string(int(event)), overwrite ? "1" : "0",
                                  refusal.empty() ? "accepted" : "refused"};
    for (int32_t i = 0; i < count; ++i)
        line.emplace_back(values[i] ? values[i] : "");
    Record(line);
    // Empty text means accepted; any other text is the reason for refusing.
    result->set(result->context, refusal.c_str());
}
}
