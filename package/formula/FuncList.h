#pragma once

#include "package/formula/ItemList.h"
#include "package/registry/QuendaGlobal.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TExpEvaluator;

// A function of the formula language. GetValue computes the result of one
// call from its argument text (without the brackets) with the evaluator
// given, and answers it as number text.
class QUENDA_EXPORT TFuncItem
{
public:
    // className: the item's class name, "T<name>Item".
    explicit TFuncItem(const QString& className);
    virtual ~TFuncItem() = default;
    virtual QString GetValue(TExpEvaluator& evaluator, const QString& args) = 0;
    // The class name without its last four characters ("TAddItem" gives
    // "TAdd"); a description only, calls are looked up by the list's names.
    const QString& ClassName() const { return m_className; }

private:
    QString m_className;
};

// Add(a, b): a + b.
class QUENDA_EXPORT TAddItem : public TFuncItem
{
public:
    TAddItem() : TFuncItem(QStringLiteral("TAddItem")) {}
    QString GetValue(TExpEvaluator& evaluator, const QString& args) override;
};

// Sin(x): the sine of x in radians.
class QUENDA_EXPORT TSinItem : public TFuncItem
{
public:
    TSinItem() : TFuncItem(QStringLiteral("TSinItem")) {}
    QString GetValue(TExpEvaluator& evaluator, const QString& args) override;
};

// IfThen(c, a, b): a when the condition holds, else b; only the chosen branch is computed.
class QUENDA_EXPORT TIfThenItem : public TFuncItem
{
public:
    TIfThenItem() : TFuncItem(QStringLiteral("TIfThenItem")) {}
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
    // Reserved for listing the functions: does nothing, the list stays as it is.
    void GetFuncList(QStringList& list) const;
    // The function registered at the position (nullptr outside the list) and its name.
    TFuncItem* Item(int index) const { return m_items.At(index); }
    QString Name(int index) const { return m_items.NameAt(index); }
    int Count() const { return m_items.Count(); }

private:
    TItemList<TFuncItem> m_items;
    std::unique_ptr<TExpEvaluator> m_evaluator;
};

// The argument text split at the commas outside brackets, into at most
// maxParts parts (the last takes the rest); the parts are trimmed.
QUENDA_EXPORT std::vector<QString> SplitArgs(const QString& args, int maxParts);
