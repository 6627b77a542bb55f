#pragma once

#include "package/formula/ExpParamList.h"
#include "package/formula/FuncList.h"
#include "package/formula/ExpressionEvaluator.h"

#include <memory>

// The formula evaluator of channels and specimen-area formulas. A formula
// holds numbers, + - * / ^, brackets, parameters written as a name between
// "[" and "]" and the functions Add, Sin and IfThen (names without regard
// to letter case). Use: SetSrcExpression, give every parameter its value
// (number text) through Params(), then Calculate as often as needed.
//
// Calculate first puts each parameter's value, then each function call's
// result (innermost first), in brackets into the text, then computes the
// arithmetic. Every fault raises EExpressionError with an English message.
class QUENDA_EXPORT TExpEvaluator : public TExpressionEvaluator
{
public:
    TExpEvaluator();
    ~TExpEvaluator() override;

    // Resets the reader, then replaces parameters and function calls.
    void InitInfo() override;
    // Stores the formula and lists its parameter names with empty values.
    // A parameter opening sign without a closing one raises.
    void SetSrcExpression(const QString& text) override;

    // Replaces the parameter brackets "[" and "]" by other signs.
    void SetParamSign(const QString& open, const QString& close);

    TExpParamList& Params() { return m_params; }
    const TExpParamList& Params() const { return m_params; }

private:
    void ReplaceParams();
    void ReplaceFunctions();
    // Finds the innermost function call of the working text: its name, its
    // argument text and the span [start, end) of the whole call.
    bool FindFunction(QString& name, QString& args, int& start, int& end) const;

    QString m_paramOpen = QStringLiteral("[");
    QString m_paramClose = QStringLiteral("]");
    std::unique_ptr<TFuncList> m_funcs;
    TExpParamList m_params;
};
