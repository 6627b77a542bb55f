#pragma once

#include "package/intf/Intf.h"

#include <memory>

class TPrintData;

// Preview, print or design a report job. The service shares the job with its
// producer, so a job is never used after its producer let it go.
class QUENDA_EXPORT IPrintReport : public virtual IInterface
{
public:
    static constexpr const char* IID = "{4D2552EC-A053-4CF2-B2D1-B2F0B017819F}";
    virtual void Design(std::shared_ptr<TPrintData> job) = 0;
    virtual void Preview(std::shared_ptr<TPrintData> job) = 0;
    virtual bool Print(std::shared_ptr<TPrintData> job) = 0;
};
