/*
 * Answers every report request by throwing an Exception with one fixed message, so Print never
 * returns a value.
 */
#include "services/PrintUnavailable.h"

#include "registry/SysException.h"

namespace {
[[noreturn]] void Raise()
{
    throw Exception(QStringLiteral("报表服务不可用!"));
}
} // namespace

void TPrintUnavailable::Design(std::shared_ptr<TPrintData>)
{
    Raise();
}

void TPrintUnavailable::Preview(std::shared_ptr<TPrintData>)
{
    Raise();
}

bool TPrintUnavailable::Print(std::shared_ptr<TPrintData>)
{
    Raise();
}
