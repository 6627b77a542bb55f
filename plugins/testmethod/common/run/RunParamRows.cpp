/*
 * Builds the run panel's parameter rows from a PARAM item's children. Only children whose "used"
 * reads true give rows. "SD" given in MPa adds an "SDKN" row and "SS" adds three "SP" rows. Each
 * added row takes its parent's index, so the stable sort keeps it right after its parent.
 */
#include "plugins/testmethod/common/run/RunParamRows.h"

#include "plugins/testmethod/common/MethodTest.h"
#include "plugins/testmethod/common/definition/NumberText.h"

#include "package/files/KeyCompare.h"
#include "package/model/ParamAttrItem.h"

#include <algorithm>

namespace TestMethod {

std::vector<TRunParamRow> RunParamRows(TParamAttrItem* params)
{
    std::vector<TRunParamRow> rows;
    for (int i = 0; params && i < params->Count(); ++i) {
        TParamAttrItem* item = params->GetChild(i);
        const QString used = item->GetAttrValue(QStringLiteral("used"));
        // An unused item adds nothing, not even its extra rows.
        if (!TextToBool(used, false))
            continue;
        // An index that is not a number counts as 0.
        const int index = TextToInt(item->GetAttrValue(QStringLiteral("index")), 0);
        rows.push_back({item->GetKey(), item->GetDisplay(), used, index});
        if (SameKey(item->GetKey(), "SD") && TMethodTest::IsStressItem(item)) {
            QString name = item->GetDisplay();
            const int at = name.indexOf(QLatin1String("MPA"), 0, Qt::CaseInsensitive);
            // Only the first "MPA" is replaced, in any case: "Load MPa" becomes "Load kN".
            if (at >= 0)
                name.replace(at, 3, QStringLiteral("kN"));
            rows.push_back({QStringLiteral("SDKN"), name, used, index});
        }
        if (SameKey(item->GetKey(), "SS"))
            for (int j = 0; j < 3; ++j)
                rows.push_back({QStringLiteral("SP%1").arg(j), QStringLiteral("--"), used, index});
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TRunParamRow& a, const TRunParamRow& b) { return a.Index < b.Index; });
    return rows;
}

} // namespace TestMethod
