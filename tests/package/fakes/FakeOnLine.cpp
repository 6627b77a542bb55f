// An online module for the loader's tests. GetZHList offers two groups and
// sets the flag; DownloadParam asks for one field per occasion; UpLoadParam
// accepts a record whose first value is not "bad".
#include "package/abi/OnLineAbi.h"

#include <cstring>
#include <string>

extern "C" {

ONLINE_EXPORT int32_t GetZHList(OnLineTextList* groups, uint8_t* flag)
{
    groups->clear(groups->context);
    groups->append(groups->context, "G-001");
    groups->append(groups->context, "组二");
    *flag = 1;
    return 2;
}

ONLINE_EXPORT int32_t DownloadParam(OnLineEventType event, OnLineTextList* fields)
{
    const std::string field = "field" + std::to_string(int(event));
    fields->clear(fields->context);
    fields->append(fields->context, field.c_str());
    return 1;
}

#ifndef FAKE_WITHOUT_UPLOAD
ONLINE_EXPORT void UpLoadParam(OnLineText* result, OnLineEventType event, const char* const* values, int32_t count,
                               uint8_t overwrite)
{
    if (count > 0 && std::strcmp(values[0], "bad") == 0) {
        result->set(result->context, "记录被拒绝");
        return;
    }
    (void)event;
    (void)overwrite;
    result->set(result->context, "");
}
#endif
}
