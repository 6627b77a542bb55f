/*
 * Keeps the report query grid's column layout in the packed test definition file and merges it
 * with the definition's own item captions. DefaultQueryColumns makes the starting columns.
 * ApplyQueryLayout overlays the saved ITEMs of QUERYFIELD, then the GROUP and PARAM captions, then
 * fixed captions. SaveQueryLayout rewrites QUERYFIELD from the columns, and TColumnItem is the XML
 * form of one column in both directions. Columns are matched by field, ignoring case, through
 * FindQueryColumn, and OrderedColumns gives the display order by ColIndex.
 */
#include "plugins/testmethod/common/print/PrintDataLayout.h"

#include "plugins/testmethod/common/definition/NumberText.h"
#include "plugins/testmethod/common/TestText.h"

#include "package/files/PackedXml.h"
#include "package/files/XmlAttribute.h"

#include <QFileInfo>

#include <algorithm>

namespace TestMethod {

namespace {

// Leaves value untouched and returns false when the attribute is missing or its trimmed text is
// not an integer: " 12 " reads 12, but "12px" fails.
bool ReadInt(pugi::xml_node element, const char* name, int& value)
{
    const pugi::xml_attribute attribute = element.attribute(name);
    bool ok = false;
    const int read = XmlText(attribute.value()).trimmed().toInt(&ok);
    if (!attribute || !ok)
        return false;
    value = read;
    return true;
}

// Accepts any integer text or true/false/yes/no in any letter case, then lets XmlBoolean decide
// the value. Another word such as "on" leaves value unchanged and returns false, which stops
// TColumnItem::LoadFrom.
bool ReadBool(pugi::xml_node element, const char* name, bool& value)
{
    const pugi::xml_attribute attribute = element.attribute(name);
    const QString text = XmlText(attribute.value()).trimmed().toLower();
    bool isNumber = false;
    text.toLongLong(&isNumber);
    if (!attribute || !(isNumber || text == QLatin1String("true") || text == QLatin1String("false")
                        || text == QLatin1String("yes") || text == QLatin1String("no")))
        return false;
    value = XmlBoolean(text);
    return true;
}

// A null parent gives a null node without searching, so lookups under a missing UITESTPARAM fall
// through to no change.
pugi::xml_node ChildByKey(pugi::xml_node parent, const char* key)
{
    return parent ? FindNodeByAttr(parent, QStringLiteral("key"), QLatin1String(key)) : pugi::xml_node();
}

// The saved ITEMs applied to their columns; true when there were any.
bool ApplySavedItems(pugi::xml_node queryField, std::vector<TQueryColumn>& columns)
{
    bool any = false;
    for (pugi::xml_node child = queryField.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        // any turns true on the first element child even when its key matches no column, so a
        // saved layout counts as present once QUERYFIELD has any element.
        any = true;
        TQueryColumn* column = FindQueryColumn(columns, XmlText(child.attribute("key").value()));
        if (!column)
            continue;
        // Starting from the column's own layout, a malformed item changes only what it read.
        TColumnItem item;
        item.BandIndex = column->BandIndex;
        item.ColIndex = column->ColIndex;
        item.LineCount = column->LineCount;
        item.RowIndex = column->RowIndex;
        item.Width = column->Width;
        item.Visible = column->Visible;
        item.LoadFrom(child);
        // All six are copied back whatever LoadFrom returned; its result is not checked.
        column->BandIndex = item.BandIndex;
        column->ColIndex = item.ColIndex;
        column->LineCount = item.LineCount;
        column->RowIndex = item.RowIndex;
        column->Width = item.Width;
        column->Visible = item.Visible;
    }
    return any;
}

void ApplyItemCaptions(pugi::xml_node group, std::vector<TQueryColumn>& columns, bool saved)
{
    for (pugi::xml_node child = group.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        TQueryColumn* column = FindQueryColumn(columns, XmlText(child.attribute("key").value()));
        if (!column)
            continue;
        // Matched columns take their caption from chs in both cases; only visibility defers to a
        // saved layout. Without one, a "used" that TextToBool cannot read counts as false.
        column->Caption = XmlText(child.attribute("chs").value());
        if (!saved)
            column->Visible = TextToBool(XmlText(child.attribute("used").value()), false);
    }
}

} // namespace

bool TColumnItem::LoadFrom(pugi::xml_node element)
{
    return TKeyDisplayValue::LoadFrom(element) && ReadInt(element, "bandindex", BandIndex)
        && ReadInt(element, "colindex", ColIndex) && ReadInt(element, "linecount", LineCount)
        && ReadInt(element, "rowindex", RowIndex) && ReadInt(element, "width", Width)
        && ReadBool(element, "visible", Visible);
}

bool TColumnItem::SaveTo(pugi::xml_node element)
{
    if (!TKeyDisplayValue::SaveTo(element))
        return false;
    SetXmlAttribute(element, "eng", m_eng);
    SetXmlAttribute(element, "value", m_value);
    // The layout attributes are written as decimal text and True/False, forms that ReadInt and
    // ReadBool read back.
    SetXmlAttribute(element, "bandindex", QString::number(BandIndex));
    SetXmlAttribute(element, "colindex", QString::number(ColIndex));
    SetXmlAttribute(element, "linecount", QString::number(LineCount));
    SetXmlAttribute(element, "rowindex", QString::number(RowIndex));
    SetXmlAttribute(element, "width", QString::number(Width));
    SetXmlAttribute(element, "visible", Visible ? QStringLiteral("True") : QStringLiteral("False"));
    return true;
}

std::vector<TQueryColumn> DefaultQueryColumns()
{
    QStringList fields{QStringLiteral("key"), QStringLiteral("bm"), QStringLiteral("zh"), QStringLiteral("gg"),
                       QStringLiteral("sd"),  QStringLiteral("mb"), QStringLiteral("bc"), QStringLiteral("ss"),
                       QStringLiteral("ks"),  QStringLiteral("xs"), QStringLiteral("lx")};
    // arg pads the index to two digits with zeros, so 7 becomes "p07".
    for (int i = 0; i < 20; ++i)
        fields << QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0'));
    fields << QStringLiteral("syy") << QStringLiteral("syrq") << QStringLiteral("syks") << QStringLiteral("yxlz")
           << QStringLiteral("yxqd");
    for (int i = 0; i < 20; ++i)
        fields << QStringLiteral("cp%1").arg(i, 2, 10, QLatin1Char('0'));
    const QStringList visible{QStringLiteral("zh"), QStringLiteral("syy"), QStringLiteral("syrq"), QStringLiteral("syks"),
                              QStringLiteral("yxqd")};
    std::vector<TQueryColumn> columns;
    for (const QString& field : fields) {
        TQueryColumn column;
        column.Field = field;
        column.Caption = field;
        // ColIndex is the position in this list, so the first order and the index agree: key is 0,
        // p00 is 11, syy is 31 and cp19 is 55.
        column.ColIndex = int(columns.size());
        column.Visible = visible.contains(field);
        columns.push_back(column);
    }
    return columns;
}

TQueryColumn* FindQueryColumn(std::vector<TQueryColumn>& columns, const QString& field)
{
    const auto found = std::find_if(columns.begin(), columns.end(), [&](const TQueryColumn& c) {
        return c.Field.compare(field, Qt::CaseInsensitive) == 0;
    });
    // The pointer points into the vector and stays valid only while the vector is not resized.
    return found == columns.end() ? nullptr : &*found;
}

bool ApplyQueryLayout(const QString& definitionFile, std::vector<TQueryColumn>& columns)
{
    if (!QFileInfo::exists(definitionFile))
        return false;
    pugi::xml_document document;
    LoadXMLFile(document, definitionFile);
    const pugi::xml_node ui = FindNodeByPath(document.document_element(), QStringLiteral("UITESTPARAM"));
    const pugi::xml_node queryField = ChildByKey(ui, "QUERYFIELD");
    // saved is false when QUERYFIELD is absent or has no element children. It decides whether
    // "used" and the fixed columns below may set visibility.
    const bool saved = queryField && ApplySavedItems(queryField, columns);
    // GROUP is applied before PARAM, so a field named in both ends with PARAM's caption and,
    // without a saved layout, PARAM's visibility.
    ApplyItemCaptions(ChildByKey(ui, "GROUP"), columns, saved);
    ApplyItemCaptions(ChildByKey(ui, "PARAM"), columns, saved);
    const std::pair<const char*, const char*> fixed[] = {
        {"syy", "试验员"}, {"yxqd", "试验结果(MPa)"}, {"syrq", "试验日期"}, {"syks", "试验块数"}};
    // These captions are applied last, so they override any caption GROUP or PARAM gave the same
    // field.
    for (const auto& [field, caption] : fixed) {
        if (TQueryColumn* column = FindQueryColumn(columns, QLatin1String(field))) {
            column->Caption = Utf8(caption);
            if (!saved)
                column->Visible = true;
        }
    }
    return saved;
}

bool SaveQueryLayout(const QString& definitionFile, const std::vector<TQueryColumn>& columns)
{
    if (!QFileInfo::exists(definitionFile))
        return false;
    pugi::xml_document document;
    LoadXMLFile(document, definitionFile);
    pugi::xml_node ui = FindNodeByPath(document.document_element(), QStringLiteral("UITESTPARAM"));
    if (!ui)
        return false;
    pugi::xml_node queryField = ChildByKey(ui, "QUERYFIELD");
    // A definition without QUERYFIELD gets a new ITEM appended under UITESTPARAM, carrying the
    // key/chs/eng/value attributes of an item.
    if (!queryField) {
        queryField = ui.append_child("ITEM");
        SetXmlAttribute(queryField, "key", QStringLiteral("QUERYFIELD"));
        SetXmlAttribute(queryField, "chs", Utf8("字段设置"));
        SetXmlAttribute(queryField, "eng", QString());
        SetXmlAttribute(queryField, "value", QString());
    }
    // All old children go first, so the saved list holds exactly the given columns, and a column
    // dropped from the vector is dropped from the file.
    while (pugi::xml_node child = queryField.first_child())
        queryField.remove_child(child);
    for (const TQueryColumn& column : columns) {
        TColumnItem item;
        item.SetKey(column.Field);
        item.SetDisplay(column.Caption);
        item.BandIndex = column.BandIndex;
        item.ColIndex = column.ColIndex;
        item.LineCount = column.LineCount;
        item.RowIndex = column.RowIndex;
        item.Width = column.Width;
        item.Visible = column.Visible;
        // ApplySavedItems later matches these items by key, so their order in the file does not
        // decide the grid's order; ColIndex does.
        item.SaveTo(queryField.append_child("ITEM"));
    }
    return SaveXMLFile(document, definitionFile);
}

std::vector<TQueryColumn> OrderedColumns(std::vector<TQueryColumn> columns)
{
    // The columns come by value, so the caller's vector keeps its order. For example, ColIndex 2,
    // 0, 2 becomes 0, 2, 2, with the two 2s in their given order.
    std::stable_sort(columns.begin(), columns.end(),
                     [](const TQueryColumn& a, const TQueryColumn& b) { return a.ColIndex < b.ColIndex; });
    return columns;
}

} // namespace TestMethod
