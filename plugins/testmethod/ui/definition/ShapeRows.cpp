/*
 * Converts the shape list between a TParamAttrItem parent and flat TShapeRow values, and validates
 * rows before they are written back. Each shape child holds its key and value, plus the attributes
 * exp, spn0 to spn2 and spv0 to spv2. Area formulas are evaluated by TExpEvaluator, with SP0, SP1
 * and SP2 bound to the three values. CheckShapes tests each formula through CheckFormula, which
 * calls ShapeArea with sample values. WriteShapes rebuilds the children from the rows and keeps
 * the display texts of keys that already existed.
 */
#include "plugins/testmethod/ui/definition/ShapeRows.h"

#include "plugins/testmethod/common/TestText.h"

#include "package/registry/SysException.h"
#include "package/formula/ExpEvaluator.h"
#include "package/model/ParamAttrItem.h"

#include <QHash>
#include <QSet>

#include <cmath>

namespace TestMethod {

namespace {

// For example, ParamName(1) is "SP1"; these are the only parameter names a formula may use.
QString ParamName(int n)
{
    return QStringLiteral("SP%1").arg(n);
}

QString CheckFormula(const TShapeRow& row)
{
    // This prefix names the shape and its formula in every error below.
    const QString field = Utf8("形状 ") + row.Name + Utf8(" 的面积公式");
    if (row.Exp.trimmed().isEmpty())
        return field + Utf8("不能为空!");
    try {
        TExpEvaluator evaluator;
        evaluator.SetSrcExpression(row.Exp);
        // Every name the parsed expression uses must be SP0, SP1 or SP2, in any case: "sp1*sp2"
        // passes, while "SP3" is refused.
        for (int i = 0; i < evaluator.Params().Count(); ++i) {
            const QString name = evaluator.Params().GetParamName(i);
            if (name.compare(ParamName(0), Qt::CaseInsensitive) != 0 && name.compare(ParamName(1), Qt::CaseInsensitive) != 0
                && name.compare(ParamName(2), Qt::CaseInsensitive) != 0)
                return field + Utf8("有误: 参数 [") + name + Utf8("] 不存在, 只能用 [SP0] [SP1] [SP2]!");
        }
        // A trial value of "100" stands in for each empty value, so the formula can still be
        // evaluated. With exp "SP0*SP1" and values "", "2", the trial gives 100 * 2 = 200, which
        // is finite. A NaN or infinite result is refused.
        std::array<QString, 3> samples;
        for (int n = 0; n < 3; ++n)
            samples[size_t(n)] = row.Value[size_t(n)].trimmed().isEmpty() ? QStringLiteral("100") : row.Value[size_t(n)];
        if (!std::isfinite(ShapeArea(row.Exp, samples)))
            return field + Utf8("有误: 计算结果不是有效数字!");
    } catch (const std::exception& error) {
        return field + Utf8("有误: ") + ExceptionMessage(error);
    }
    return QString();
}

} // namespace

std::vector<TShapeRow> ReadShapes(const TParamAttrItem& shapes)
{
    std::vector<TShapeRow> rows;
    for (int i = 0; i < shapes.Count(); ++i) {
        const TParamAttrItem* shape = shapes.GetChild(i);
        // The fields follow TShapeRow's order: Key, Name, Param, Value, Exp.
        TShapeRow row{shape->GetKey(), shape->GetValue(), {}, {}, shape->GetAttrValue(QStringLiteral("exp"))};
        for (int n = 0; n < 3; ++n) {
            row.Param[size_t(n)] = shape->GetAttrValue(QStringLiteral("spn%1").arg(n));
            row.Value[size_t(n)] = shape->GetAttrValue(QStringLiteral("spv%1").arg(n));
        }
        rows.push_back(row);
    }
    return rows;
}

double ShapeArea(const QString& exp, const std::array<QString, 3>& values)
{
    TExpEvaluator evaluator;
    evaluator.SetSrcExpression(exp);
    // Values are passed to the evaluator as text, exactly as given.
    for (int n = 0; n < 3; ++n)
        evaluator.Params().SetValue(ParamName(n), values[size_t(n)]);
    return evaluator.Calculate();
}

QString CheckShapes(const std::vector<TShapeRow>& rows)
{
    if (rows.empty())
        return Utf8("至少需要一个形状!");
    QSet<QString> keys;
    for (const TShapeRow& row : rows) {
        if (row.Key.trimmed().isEmpty() || row.Name.trimmed().isEmpty())
            return Utf8("形状的条目编码和条目名称不能为空!");
        // Codes are compared in upper case, so "a1" after "A1" counts as a repeat.
        if (keys.contains(row.Key.toUpper()))
            return Utf8("条目编码 ") + row.Key + Utf8(" 重复!");
        keys.insert(row.Key.toUpper());
        for (int n = 0; n < 3; ++n) {
            const QString& value = row.Value[size_t(n)];
            // An empty value passes here; CheckFormula later gives it the trial value 100. Any
            // other text must parse as a number.
            bool ok = value.trimmed().isEmpty();
            if (!ok)
                value.trimmed().toDouble(&ok);
            if (!ok)
                return Utf8("形状 ") + row.Name + Utf8(" 的参数值[SP%1] 输入有误: 必须是数字!").arg(n);
        }
        // The formula is checked last, after the row's code, name and values have passed.
        const QString error = CheckFormula(row);
        if (!error.isEmpty())
            return error;
    }
    return QString();
}

void WriteShapes(TParamAttrItem& shapes, const std::vector<TShapeRow>& rows)
{
    // A shape kept keeps its Chinese and English texts; a new one shows its
    // name in Chinese and has no English text yet.
    QHash<QString, std::pair<QString, QString>> texts;
    // The old texts are collected before Clear, because Clear discards them.
    for (int i = 0; i < shapes.Count(); ++i) {
        const TParamAttrItem* old = shapes.GetChild(i);
        texts.insert(old->GetKey().toUpper(), {old->GetDisplay(), old->GetEnglish()});
    }
    shapes.Clear();
    for (const TShapeRow& row : rows) {
        TParamAttrItem* shape = shapes.Append(row.Key);
        // Looked up in upper case. A key not found here gets the row's name as its display text
        // and an empty English text.
        const auto kept = texts.value(row.Key.toUpper(), {row.Name, QString()});
        shape->SetDisplay(kept.first);
        shape->SetEnglish(kept.second);
        shape->SetValue(row.Name);
        // The order of appends fixes the order of attributes: exp, then spn0, spv0, spn1, spv1,
        // spn2, spv2.
        shape->AttrAppend(QStringLiteral("exp"))->SetValue(row.Exp);
        for (int n = 0; n < 3; ++n) {
            shape->AttrAppend(QStringLiteral("spn%1").arg(n))->SetValue(row.Param[size_t(n)]);
            shape->AttrAppend(QStringLiteral("spv%1").arg(n))->SetValue(row.Value[size_t(n)]);
        }
    }
    // Called once, after every child has been appended, with the element name ITEM.
    shapes.ReCreateChilds(QStringLiteral("ITEM"));
}

} // namespace TestMethod
