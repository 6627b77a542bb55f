/*
 * Builds option lists per kind in a map keyed by the upper-cased kind, makes rows by joining the
 * ONLINE list with the ONLINE tree, and writes the rows back into the tree. FillOnline must run
 * before Load, because Load makes one row per ONLINE line. ValueText looks up a row's value in the
 * list of the row's type. Every list holds "code=name" lines.
 */
#include "plugins/testmethod/common/online/OnlineMatching.h"

#include "plugins/testmethod/common/online/OnlineRecords.h"
#include "plugins/testmethod/common/TestText.h"

#include "package/files/SysFunction.h"
#include "package/intf/OnLineIntf.h"
#include "package/model/ParamAttrItem.h"

#include <QFileInfo>

namespace TestMethod {

namespace {

QString Code(const QString& line)
{
    // The text before the first '=': "a=b=c" gives "a", and a line without '=' is its own code.
    return line.section(QLatin1Char('='), 0, 0);
}

QString Name(const QString& line)
{
    // Everything after the first '=': "a=b=c" gives "b=c", and a line without '=' gives an empty
    // name.
    return line.section(QLatin1Char('='), 1);
}

} // namespace

void TOnlineMatching::FillOnline(IOnLine* online, const QString& configuration)
{
    QStringList& lines = Options(QStringLiteral("ONLINE"));
    // The list is cleared on every call, so without a service it stays empty.
    lines.clear();
    if (online)
        online->GetOnLineParams(configuration, lines);
}

void TOnlineMatching::FillCustom(const QString& definitionFile)
{
    QStringList& lines = Options(QString::fromLatin1(OnlineSource::Custom));
    // A list that is already filled is kept, and a missing or unnamed file leaves the list empty.
    if (!lines.isEmpty() || definitionFile.isEmpty() || !QFileInfo::exists(definitionFile))
        return;
    pugi::xml_document document;
    LoadXMLFile(document, definitionFile);
    TParamAttrList tree;
    tree.LoadFrom(document.document_element().child("UITESTPARAM"));
    const TParamAttrItem* group = tree.GetChildByKey(QStringLiteral("GROUP"));
    // Each GROUP child gives "key=display"; a tree without GROUP adds nothing.
    for (int i = 0; group && i < group->Count(); ++i)
        lines << group->GetChild(i)->GetKey() + QLatin1Char('=') + group->GetChild(i)->GetDisplay();
}

void TOnlineMatching::FillParam(const QStringList& parameterRows)
{
    static const char* const kFixed[][2] = {
        {"bm", "编码"},           {"bmxh", "编码序号"},        {"ss1", "面积(数值)"},
        {"sd1", "速度(数值)"},    {"ks1", "块数(数值)"},       {"xs1", "系数(数值)"},
        {"syy", "试验员"},        {"syrq", "试验日期"},        {"yxlz", "破坏载荷"},
        {"yxqd", "破坏强度"},     {"sp0", "形状参数1(数值)"},  {"sp1", "形状参数2(数值)"},
        {"sp2", "形状参数3(数值)"},
    };
    QStringList& lines = Options(QString::fromLatin1(OnlineSource::Param));
    // Replaced on every call: the editor's rows come first, then the 13 fixed codes are appended.
    lines = parameterRows;
    for (const auto& fixed : kFixed)
        lines << QString::fromLatin1(fixed[0]) + QLatin1Char('=') + Utf8(fixed[1]);
}

void TOnlineMatching::FillChannel()
{
    QStringList& lines = Options(QString::fromLatin1(OnlineSource::Channel));
    // Filled only while empty, so calling it again adds nothing.
    if (lines.isEmpty())
        lines << Utf8("TIME=时间(s)") << Utf8("LOAD=载荷(N)");
}

void TOnlineMatching::Load(const TParamAttrItem& online)
{
    m_rows.clear();
    for (const QString& line : Options(QStringLiteral("ONLINE"))) {
        // Type and Value stay empty unless the tree has a child with the field's key.
        TOnlineMatchRow row{Code(line), Name(line), QString(), QString()};
        if (const TParamAttrItem* child = online.GetChildByKey(row.Key)) {
            row.Type = child->GetAttrValue(QStringLiteral("type"));
            row.Value = child->GetValue();
        }
        m_rows.push_back(row);
    }
}

QString TOnlineMatching::TypeText(const TOnlineMatchRow& row)
{
    // An unmapped row shows no kind name.
    return row.Type.isEmpty() ? QString() : OnlineTypeName(row.Type);
}

QString TOnlineMatching::ValueText(const TOnlineMatchRow& row) const
{
    // The const Options returns a copy and adds no map entry; the kind is upper-cased, so the
    // type's letter case does not matter.
    for (const QString& line : Options(row.Type))
        if (Code(line) == row.Value)
            return Name(line);
    // A value the list lacks, such as a constant, is shown as it is.
    return row.Value;
}

void TOnlineMatching::Choose(int r, const QString& type, const QString& value)
{
    // An index out of range is ignored.
    if (r < 0 || r >= int(m_rows.size()))
        return;
    m_rows[size_t(r)].Type = type;
    m_rows[size_t(r)].Value = value;
}

void TOnlineMatching::Save(TParamAttrItem& online) const
{
    // The old children are dropped, so fields no longer in the rows disappear from the tree.
    online.Clear();
    for (const TOnlineMatchRow& row : m_rows) {
        TParamAttrItem* child = online.Append(row.Key);
        child->SetDisplay(row.Name);
        child->SetValue(row.Value);
        child->AttrAppend(QStringLiteral("type"))->SetValue(row.Type);
    }
    // Runs once after all rows are appended, so the rebuild covers every child.
    online.ReCreateChilds(QStringLiteral("ITEM"));
}

} // namespace TestMethod
