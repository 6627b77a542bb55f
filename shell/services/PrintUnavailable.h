#pragma once

#include "intf/PrintIntf.h"

// The report service while the program has no print window: every request
// raises "报表服务不可用!", so the command that asked shows it and no report
// is taken for printed.
class TPrintUnavailable : public virtual IPrintReport
{
public:
    void Design(std::shared_ptr<TPrintData> job) override;
    void Preview(std::shared_ptr<TPrintData> job) override;
    bool Print(std::shared_ptr<TPrintData> job) override;
};
