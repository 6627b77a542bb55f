#pragma once

// The shape list of a test definition (the children of the PARAM item "SS")
// as the shape editor edits it, without a window: rows read from and
// written to the item, and the check of every row before it is saved.

#include <QString>

#include <array>
#include <vector>

class TParamAttrItem;

namespace TestMethod {

struct TShapeRow
{
    QString Key;                  // "条目编码"
    QString Name;                 // "条目名称", the shape's value
    std::array<QString, 3> Param; // spn0..spn2
    std::array<QString, 3> Value; // spv0..spv2
    QString Exp;                  // "面积公式"
};

// The item's children as rows.
std::vector<TShapeRow> ReadShapes(const TParamAttrItem& shapes);
// The error of the first bad row, empty when the list may be saved:
// "至少需要一个形状!" without rows; a row needs a code and a name, codes
// are unique; a named parameter's value is a number; the area formula
// uses only [SP0]..[SP2] and computes a finite number with the shape's
// values (100 for a parameter without a value).
QString CheckShapes(const std::vector<TShapeRow>& rows);
// The area the formula gives for these parameter values; raises what the
// evaluator raises.
double ShapeArea(const QString& exp, const std::array<QString, 3>& values);
// The item's children replaced by the rows: key, value, then exp, spn0,
// spv0, spn1, spv1, spn2, spv2 in this order; written as ITEM elements.
void WriteShapes(TParamAttrItem& shapes, const std::vector<TShapeRow>& rows);

} // namespace TestMethod
