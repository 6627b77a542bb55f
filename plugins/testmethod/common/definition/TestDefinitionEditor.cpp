/*
 * Loads a test definition into settings, a working parameter tree and an optional online list,
 * then writes edits back into a fresh copy of the same file. Load must run before Save, which
 * throws otherwise. Save reloads the file from disk and updates only the attributes and parameter
 * items it knows, leaving the rest of the document as read.
 */
#include "plugins/testmethod/common/definition/TestDefinitionEditor.h"

#include "plugins/testmethod/common/definition/TestParams.h"
#include "plugins/testmethod/common/TestText.h"

#include "package/files/PackedXml.h"
#include "package/files/XmlAttribute.h"
#include "package/registry/SysException.h"

namespace TestMethod {

namespace {
const char* const kUITestParam = "UITESTPARAM";

// An element under the root by name, found as the test finds it when it loads the file.
pugi::xml_node Child(pugi::xml_node root, const char* name)
{
    // Finds the element by path under the root.
    return FindNodeByPath(root, QString::fromLatin1(name));
}

pugi::xml_node KeyedChild(pugi::xml_node root, const char* name, const char* key)
{
    return FindNodeByAttr(Child(root, name), QStringLiteral("key"), QString::fromLatin1(key));
}

QString ValueOf(pugi::xml_node node)
{
    return XmlText(node.attribute("value").value());
}

// The copy of one choice-list entry of the working tree under the item, with every attribute.
void CopyEntry(const TParamAttrItem& from, TParamAttrItem& item)
{
    // Appended by key, then key, display and value, then each attribute in order.
    TParamAttrItem* to = item.Append(from.GetKey());
    to->AssignKDV(static_cast<const TKeyDisplayValue*>(&from));
    to->ToDup(nullptr);
    for (int a = 0; a < from.AttrCount(); ++a)
        to->AttrAppend(from.GetAttr(a)->GetKey())->SetValue(from.GetAttr(a)->GetValue());
}
} // namespace

TTestDefinitionEditor::TTestDefinitionEditor() = default;
TTestDefinitionEditor::~TTestDefinitionEditor() = default;

void TTestDefinitionEditor::Load(const QString& fileName)
{
    pugi::xml_document document;
    LoadXMLFile(document, fileName);
    const pugi::xml_node root = document.document_element();
    TDefinitionSettings settings;
    m_testKey = XmlText(root.attribute("key").value());
    settings.Category = XmlText(root.attribute("category").value());
    // Absent elements read as empty text, so a definition without them still loads.
    settings.UnitType = ValueOf(KeyedChild(root, "SYS", "S00"));
    settings.UnitId = ValueOf(KeyedChild(root, "SYS", "S01"));
    settings.ForceChannel = ValueOf(KeyedChild(root, "EXPORTCHANNEL", "ECSTRENGTH"));
    settings.ControlChannel = ValueOf(KeyedChild(root, "EXPORTCONTROLCHANNEL", "ECCSTRENGTH"));
    auto work = std::make_unique<TParamAttrList>();
    work->LoadFrom(Child(root, kUITestParam));
    if (TParamAttrItem* rules = work->GetChildByKey(QStringLiteral("RESULT"))) {
        settings.Rule = rules->GetValue();
        settings.Lz = rules->GetAttrValue(QStringLiteral("lz"));
        settings.Qd = rules->GetAttrValue(QStringLiteral("qd"));
    }
    if (TParamAttrItem* curves = work->GetChildByKey(QStringLiteral("RESULTCHART"))) {
        settings.Curve = curves->GetValue();
        // The chosen curve's own value is read from the child whose key is the chosen curve.
        if (TParamAttrItem* chosen = curves->GetChildByKey(settings.Curve))
            settings.CurveValue = chosen->GetValue();
    }
    // Settings are assigned before LoadOnline, which writes its online fields into them; the
    // reverse order would overwrite those fields.
    m_settings = settings;
    m_work = std::move(work);
    LoadOnline(root);
}

void TTestDefinitionEditor::LoadOnline(pugi::xml_node root)
{
    // Reset first, so loading a file without ONLINE drops a list left by an earlier load.
    m_online.reset();
    const pugi::xml_node element = Child(root, "ONLINE");
    if (!element)
        return;
    m_online = std::make_unique<TParamAttrList>();
    m_online->LoadFrom(element);
    const auto option = [this](const char* name, int def) {
        bool ok = false;
        // A missing or non-numeric attribute falls back to the default: 1 for uploadtype and 0 for
        // uploadexists.
        const int value = m_online->GetAttrValue(QString::fromLatin1(name)).toInt(&ok);
        return ok ? value : def;
    };
    m_settings.OnlineModule = m_online->GetValue();
    m_settings.UploadType = option("uploadtype", 1);
    m_settings.UploadExists = option("uploadexists", 0);
}

TParamAttrItem* TTestDefinitionEditor::ParamItem(const QString& key) const
{
    // Returns nullptr when nothing is loaded, when PARAM is missing, or when the key is absent.
    TParamAttrItem* params = m_work ? m_work->GetChildByKey(QStringLiteral("PARAM")) : nullptr;
    return params ? params->GetChildByKey(key) : nullptr;
}

TParamAttrList& TTestDefinitionEditor::MakeOnline()
{
    // A list created here is written only if the file has an ONLINE element; see SaveOnline.
    if (!m_online)
        m_online = std::make_unique<TParamAttrList>();
    return *m_online;
}

void TTestDefinitionEditor::Save(const QString& fileName, const std::vector<TParamRowEdit>& rows)
{
    if (!m_work)
        throw Exception(Utf8("试验定义未读入, 未保存!"));
    pugi::xml_document document;
    // The file is read again rather than reusing the loaded tree, so the save keeps what is
    // currently on disk.
    LoadXMLFile(document, fileName);
    const pugi::xml_node root = document.document_element();
    SetXmlAttribute(root, "category", m_settings.Category);
    SetXmlAttribute(KeyedChild(root, "EXPORTCHANNEL", "ECSTRENGTH"), "value", m_settings.ForceChannel);
    SetXmlAttribute(KeyedChild(root, "EXPORTCONTROLCHANNEL", "ECCSTRENGTH"), "value", m_settings.ControlChannel);
    SetXmlAttribute(KeyedChild(root, "SYS", "S00"), "value", m_settings.UnitType);
    SetXmlAttribute(KeyedChild(root, "SYS", "S01"), "value", m_settings.UnitId);
    // SaveParams throws before anything is written, so a definition lacking UITESTPARAM is left
    // untouched on disk.
    SaveParams(root, rows);
    SaveOnline(root);
    SaveXMLFile(document, fileName);
}

void TTestDefinitionEditor::SaveParams(pugi::xml_node root, const std::vector<TParamRowEdit>& rows) const
{
    const pugi::xml_node element = Child(root, kUITestParam);
    if (!element)
        throw Exception(Utf8("试验定义缺少 UITESTPARAM, 未保存!"));
    TParamAttrList tree;
    // A fresh tree from the file being saved; the working tree only supplies each row's choice
    // list.
    tree.LoadFrom(element);
    TParamAttrItem* params = tree.GetChildByKey(QStringLiteral("PARAM"));
    for (const TParamRowEdit& row : rows) {
        TParamAttrItem* item = params ? params->GetChildByKey(row.Key) : nullptr;
        TParamAttrItem* work = ParamItem(row.Key);
        // Rows whose key is missing from either tree are skipped without an error.
        if (!item || !work)
            continue;
        item->SetDisplay(row.Name);
        item->SetValue(row.Value);
        const QString index = row.Index.trimmed();
        SetAttribute(*item, QStringLiteral("pk"), row.Pk ? QStringLiteral("True") : QStringLiteral("False"));
        SetAttribute(*item, QStringLiteral("used"), row.Used ? QStringLiteral("True") : QStringLiteral("False"));
        // A blank index is stored as "99".
        SetAttribute(*item, QStringLiteral("index"), index.isEmpty() ? QStringLiteral("99") : index);
        SetAttribute(*item, QStringLiteral("valuetype"), row.ValueType);
        SetAttribute(*item, QStringLiteral("k"), row.K.trimmed());
        // The choice list (or shapes) as edited in the working tree.
        item->Clear();
        for (int i = 0; i < work->Count(); ++i)
            CopyEntry(*work->GetChild(i), *item);
        item->ReCreateChilds(QStringLiteral("ITEM"));
    }
    if (TParamAttrItem* rules = tree.GetChildByKey(QStringLiteral("RESULT"))) {
        rules->SetValue(m_settings.Rule);
        SetAttribute(*rules, QStringLiteral("lz"), m_settings.Lz);
        SetAttribute(*rules, QStringLiteral("qd"), m_settings.Qd);
    }
    if (TParamAttrItem* curves = tree.GetChildByKey(QStringLiteral("RESULTCHART"))) {
        curves->SetValue(m_settings.Curve);
        if (TParamAttrItem* chosen = curves->GetChildByKey(m_settings.Curve))
            chosen->SetValue(m_settings.CurveValue.trimmed());
    }
    tree.SaveTo(element);
}

void TTestDefinitionEditor::SaveOnline(pugi::xml_node root)
{
    const pugi::xml_node element = Child(root, "ONLINE");
    // Nothing is written unless the file has ONLINE and an online list exists.
    if (!element || !m_online)
        return;
    m_online->SetValue(m_settings.OnlineModule);
    SetAttribute(*m_online, QStringLiteral("uploadtype"), QString::number(m_settings.UploadType));
    SetAttribute(*m_online, QStringLiteral("uploadexists"), QString::number(m_settings.UploadExists));
    m_online->SaveTo(element);
}

} // namespace TestMethod
