/*
 * Turns the online module's field keys and per-field value lists into the picker's table (keys,
 * captions, rows, form width), and finds which columns feed PARAM items. Both functions look each
 * key up as a child of the ONLINE item and treat a null item as having no children.
 */
#include "plugins/testmethod/kelt/OnlineSelection.h"

#include "package/model/ParamAttrItem.h"

#include <algorithm>

namespace TestMethod {

namespace {
constexpr int kColumnWidth = 120;
constexpr int kMinWidth = 500;
constexpr int kMaxWidth = 800;

TParamAttrItem* Child(TParamAttrItem* online, const QString& key)
{
    return online ? online->GetChildByKey(key) : nullptr;
}
} // namespace

TOnlineSelection MakeOnlineSelection(const QStringList& keys, const std::vector<QStringList>& values,
                                     TParamAttrItem* online)
{
    TOnlineSelection selection;
    selection.Keys = keys;
    for (const QString& key : keys) {
        TParamAttrItem* child = Child(online, key);
        selection.Captions << (child && !child->GetDisplay().isEmpty() ? child->GetDisplay() : key);
    }
    // Example: 3 keys give 360 px, raised to 500; 8 keys give 960 px, cut to 800.
    selection.Width = std::clamp(kColumnWidth * int(keys.size()), kMinWidth, kMaxWidth);
    // The first field's value count sets the row count, so with no keys or no value lists the
    // table has no rows even if later lists hold values.
    const qsizetype rows = keys.isEmpty() || values.empty() ? 0 : values.front().size();
    for (qsizetype i = 0; i < rows; ++i) {
        QStringList row;
        for (qsizetype j = 0; j < keys.size(); ++j) {
            // A key with no value list, or a list shorter than the first, yields empty cells
            // instead of an out-of-range read.
            const QStringList* column = size_t(j) < values.size() ? &values[size_t(j)] : nullptr;
            row << (column && i < column->size() ? column->at(i) : QString());
        }
        selection.Rows.push_back(row);
    }
    return selection;
}

std::vector<TOnlineParamTarget> OnlineParamTargets(const QStringList& keys, TParamAttrItem* online)
{
    std::vector<TOnlineParamTarget> targets;
    for (int j = 0; j < keys.size(); ++j) {
        TParamAttrItem* child = Child(online, keys[j]);
        // The type is compared without regard to case, so "param" also counts; j stays the picker
        // column even when earlier keys are skipped.
        if (child && child->GetAttrValue(QStringLiteral("type")).compare(QLatin1String("PARAM"), Qt::CaseInsensitive) == 0)
            targets.push_back({j, child->GetValue()});
    }
    return targets;
}

} // namespace TestMethod
