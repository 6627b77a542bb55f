#pragma once

#include "package/channels/ExportChannel.h"

#include <memory>

class TExpEvaluator;

// A formula over other channels: the element's "value" is the formula, its
// parameters ("[APP.TIME]") are channel keys. Kind 9, zeroable.
//
// Each tick every named channel is read and its value put into the formula;
// a name that no registered channel has makes the value 0. Errors of the
// formula reach the reader. A formula may name its own channel: that read
// answers the previous value.
class QUENDA_EXPORT TExportChannelExp : public TExportChannel
{
public:
    explicit TExportChannelExp(IChannelContext* context = nullptr);
    ~TExportChannelExp() override;

    // The base attributes; then the "value" text becomes the formula
    // (a parameter bracket left open raises EExpressionError).
    bool LoadFrom(pugi::xml_node element) override;
    // Sets the formula directly.
    void LoadSrcChannel(const QString& expression);

    const TExpEvaluator& GetEvaluator() const { return *m_evaluator; }

protected:
    void GetCurrValue() override;

private:
    std::unique_ptr<TExpEvaluator> m_evaluator;
};
