#pragma once

#include "registry/QuendaGlobal.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

class TExpEvaluator;

// The lists of the formula evaluator: its parameters and its functions.
// They live in their own namespace because the parameter list here is not
// the parameter tree's TParamList.
namespace Evaluator {

// Named objects in insertion order; names compared without regard to
// letter case; the list owns the objects.
template <class T>
class TItemList
{
public:
    int Count() const { return int(m_items.size()); }
    int IndexOf(const QString& name) const
    {
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (m_items[i].first.compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        }
        return -1;
    }
    T* Find(const QString& name) const
    {
        const int i = IndexOf(name);
        return i < 0 ? nullptr : m_items[size_t(i)].second.get();
    }
    // The entry at the position; nullptr outside the list.
    T* At(int index) const
    {
        return index < 0 || index >= Count() ? nullptr : m_items[size_t(index)].second.get();
    }
    QString NameAt(int index) const { return index < 0 || index >= Count() ? QString() : m_items[size_t(index)].first; }
    void Add(const QString& name, std::unique_ptr<T> item) { m_items.emplace_back(name, std::move(item)); }
    void Clear() { m_items.clear(); }

private:
    std::vector<std::pair<QString, std::unique_ptr<T>>> m_items;
};

// A formula parameter: its name and the text of its value.
struct TParamItem
{
    QString Name;
    QString Value;
};

// The parameters of a formula, in order of first appearance.
class QUENDA_EXPORT TParamList
{
public:
    // Adds the parameter, or sets its value when the name is listed.
    void Add(const QString& name, const QString& value);
    // False when the name is not listed.
    bool SetValue(const QString& name, const QString& value);
    bool GetValue(const QString& name, QString& value) const;
    // The name at the position; empty outside the list.
    QString GetParamName(int index) const;
    int Count() const { return m_items.Count(); }
    void Clear() { m_items.Clear(); }

private:
    TItemList<TParamItem> m_items;
};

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

} // namespace Evaluator
