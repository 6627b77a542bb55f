#include "package/registry/DmRes.h"

#include <memory>

namespace {
// The container still there when the static objects are destroyed: the
// process ends without the shutdown, and what was parented to it may belong
// to libraries already gone. It is left to the ending process, as the
// system object is; kept here, it stays reachable to the leak checker.
TdmRes* g_leftAtExit = nullptr;

struct TDmResHolder
{
    std::unique_ptr<TdmRes> instance;
    ~TDmResHolder() { g_leftAtExit = instance.release(); }
} g_dmRes;
} // namespace

TdmRes& dmRes()
{
    if (!g_dmRes.instance) {
        g_dmRes.instance = std::make_unique<TdmRes>();
        g_dmRes.instance->setObjectName(QStringLiteral("dmRes"));
    }
    return *g_dmRes.instance;
}

void FreeDmRes()
{
    g_dmRes.instance.reset();
}
