#pragma once

#include "package/formula/ItemList.h"
#include "package/registry/QuendaGlobal.h"

#include <QString>

#include <memory>
#include <vector>

class TExpEvaluator;

// A function of the formula language. GetValue computes the result of one
// call from its argument text (without the brackets) with the evaluator
// given, and answers it as number text.
class QUENDA_EXPORT TFuncItem
{
public:
    virtual ~TFuncItem() = default;
    virtual QString GetValue(TExpEvaluator& evaluator, const QString& args) = 0;
};

// Add(a, b): a + b.
class QUENDA_EXPORT TAddItem : public TFuncItem
{
public:
    QString GetValue(TExpEvaluator& evaluator, const QString& args) override;
};

// Sin(x): the sine of x in radians.
class QUENDA_EXPORT TSinItem : public TFuncItem
{
public:
    QString GetValue(TExpEvaluator& evaluator, const QString& args) override;
};

// IfThen(c, a, b): a when the condition holds, else b; only the chosen branch is computed.
class QUENDA_EXPORT TIfThenItem : public TFuncItem
{
public:
    QString GetValue(TExpEvaluator& evaluator, const QString& args) override;
};

// The functions "Add", "Sin", "IfThen" and an evaluator of their own for the
// arguments, made on first use.
class QUENDA_EXPORT TFuncList
{
public:
    TFuncList();
    virtual ~TFuncList();

    TFuncList(const TFuncList&) = delete;
    TFuncList& operator=(const TFuncList&) = delete;

    // Fills the list; called by the constructor.
    virtual void CreateFunc();
    // Computes the call when the name (letter case ignored) is a function; false otherwise.
    virtual bool GetValue(const QString& name, const QString& args, QString& result);

private:
    TItemList<TFuncItem> m_items;
    std::unique_ptr<TExpEvaluator> m_evaluator;
};

// The argument text split at the commas outside brackets, into at most
// maxParts parts (the last takes the rest); the parts are trimmed.
QUENDA_EXPORT std::vector<QString> SplitArgs(const QString& args, int maxParts);
