/*
 * Builds the "field=caption" lines of a report's two database data sets from a packed test
 * definition file, and the lines and name of each block's curve data set. PrintFieldLists loads
 * the file, finds UITESTPARAM and turns the used children of its PARAM and GROUP items into lines
 * through ParamLines. The two lists share the key line and the PARAM lines, and the caller's
 * captions fill the two result lines of each.
 */
#include "plugins/testmethod/common/print/PrintDataFields.h"

#include "plugins/testmethod/common/TestText.h"

#include "package/files/PackedXml.h"
#include "package/files/XmlAttribute.h"

#include <QFileInfo>

namespace TestMethod {

namespace {

QString Attr(pugi::xml_node node, const char* name)
{
    return XmlText(node.attribute(name).value());
}

// The lines of a parameter group: key=display for each used child, in
// document order; "SS" is followed by its three shape parameters.
QStringList ParamLines(pugi::xml_node group)
{
    QStringList lines;
    for (pugi::xml_node child = group.first_child(); child; child = child.next_sibling()) {
        // Non-element children such as comments and text are skipped, as is any element whose
        // "used" does not read true through XmlBoolean.
        if (child.type() != pugi::node_element || !XmlBoolean(Attr(child, "used")))
            continue;
        const QString key = Attr(child, "key");
        lines << key + QLatin1Char('=') + Attr(child, "chs");
        // The key is matched ignoring case, so "ss" also adds the three shape lines, right after
        // its own line.
        if (key.compare(QStringLiteral("SS"), Qt::CaseInsensitive) == 0)
            lines << Utf8("sp0=形状参数1") << Utf8("sp1=形状参数2") << Utf8("sp2=形状参数3");
    }
    return lines;
}

} // namespace

TPrintFieldLists PrintFieldLists(const QString& definitionFile, const TPrintCaptions& captions)
{
    TPrintFieldLists lists;
    // A missing file returns both lists empty before LoadXMLFile is tried.
    if (!QFileInfo::exists(definitionFile))
        return lists;
    pugi::xml_document document;
    if (!LoadXMLFile(document, definitionFile))
        return lists;
    const pugi::xml_node root = document.document_element();
    const pugi::xml_node ui = FindNodeByPath(root, QStringLiteral("UITESTPARAM"));
    if (!ui)
        return lists;
    const QString keyLine = QStringLiteral("key=") + Attr(root, "chs");
    // If FindNodeByAttr yields a null node for a missing PARAM or GROUP, ParamLines' loop runs no
    // times and those lines are left out.
    const QStringList params = ParamLines(FindNodeByAttr(ui, QStringLiteral("key"), QStringLiteral("PARAM")));
    const QStringList group = ParamLines(FindNodeByAttr(ui, QStringLiteral("key"), QStringLiteral("GROUP")));

    // The order of the lines is the order of the data set's fields; the PARAM lines appear in both
    // lists, the GROUP lines only in Info.
    lists.Info << keyLine << Utf8("bm=编码") << params << Utf8("syrq=试验日期") << Utf8("syks=试验块数")
               << QStringLiteral("yxlz=") + captions.InfoResult1 << QStringLiteral("yxqd=") + captions.InfoResult2
               << group;
    lists.Param << keyLine << Utf8("bmxh=序号") << params << Utf8("ss1=面积(mm^2)") << Utf8("syy=试验员")
                << Utf8("syrq=试验日期") << QStringLiteral("yxlz=") + captions.ParamResult1
                << QStringLiteral("yxqd=") + captions.ParamResult2;
    return lists;
}

QStringList CurveFieldList(const QString& unitSign)
{
    return {Utf8("xh=序号"), Utf8("time=时间(s)"), Utf8("load=力值(") + unitSign + QLatin1Char(')'),
            Utf8("strength=强度(MPa)")};
}

QString CurveDataSetName(int block)
{
    // Block 3, for example, gives "第3块数据".
    return Utf8("第") + QString::number(block) + Utf8("块数据");
}

} // namespace TestMethod
