/*
 * Implements a formula channel. The "value" text becomes the evaluator's expression; each tick,
 * every evaluator parameter is looked up as a channel key, read, and written back as text before
 * Calculate runs.
 */
#include "package/channels/ExportChannelExp.h"

#include "package/formula/ExpEvaluator.h"

TExportChannelExp::TExportChannelExp(IChannelContext* context)
    : TExportChannel(context)
    , m_evaluator(std::make_unique<TExpEvaluator>())
{
    SetECType(kECTypeExpression);
    SetIsCanZero(true);
}

TExportChannelExp::~TExportChannelExp() = default;

bool TExportChannelExp::LoadFrom(pugi::xml_node element)
{
    if (!TExportChannel::LoadFrom(element))
        return false;
    m_evaluator->SetSrcExpression(GetValue());
    return true;
}

void TExportChannelExp::LoadSrcChannel(const QString& expression)
{
    m_evaluator->SetSrcExpression(expression);
}

void TExportChannelExp::GetCurrValue()
{
    // At most once per sample index; further reads in the same tick answer the stored value.
    if (!IsNeedRefresh())
        return;
    TExpParamList& params = m_evaluator->Params();
    for (int i = 0; i < params.Count(); ++i) {
        const QString name = params.GetParamName(i);
        IExportChannel* channel = Context().FindChannel(name);
        // One unknown key zeroes the value and skips the calculation; parameters set earlier in
        // this loop keep their new text.
        if (!channel) {
            m_currValue = 0;
            return;
        }
        // Written so that the formula reads it back exactly (an exponent for
        // values below 1e-5, "." whatever the locale).
        params.SetValue(name, ExpFloatToStr(channel->CurrValue()));
    }
    m_currValue = m_evaluator->Calculate();
}
