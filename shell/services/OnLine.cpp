/*
 * Lists and reads the online configuration files of one folder and keeps the modules loaded for
 * them. The module calls act only on the module made current by SelectOnLine. Until then, or after
 * an empty name, they answer 0 or an error text. Modules are owned by a vector of name and module
 * pairs, matched without regard to case; m_current only points into it.
 */
#include "shell/services/OnLine.h"

#include "package/files/SysFunction.h"
#include "package/model/ParamAttrItem.h"
#include "package/modules/OnLineInfo.h"
#include "package/registry/IntfObj.h"

#include <QDir>
#include <QFileInfo>

TOnLine::TOnLine(QString onlineFolder)
    : m_folder(std::move(onlineFolder))
{
}

TOnLine::~TOnLine()
{
    // The current pointer is dropped before the modules it points into; popping from the back
    // frees the last loaded module first.
    m_current = nullptr;
    while (!m_modules.empty())
        m_modules.pop_back();
}

QString TOnLine::Folder() const
{
    // Recomputed on every call: "/app/online" becomes "/app/online/", and an empty folder takes
    // the program folder's "online/".
    QString folder = m_folder.isEmpty() ? TSysRootIntfObj::ProgramFolder() + QStringLiteral("online/") : m_folder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

bool TOnLine::GetOnLineList(QStringList& list)
{
    FindFiles(Folder(), QStringLiteral(".xml"), list);
    // Walking backwards lets removeAt drop an entry without shifting the ones still to be visited.
    for (int i = list.size() - 1; i >= 0; --i) {
        TKeyDisplayValue root;
        // A file without an ONLINE root is removed; a kept one is rewritten as "key=display".
        if (GetRootKDV(Folder() + list[i], QStringLiteral("ONLINE"), root))
            list[i] = root.GetKey() + QLatin1Char('=') + root.GetDisplay();
        else
            list.removeAt(i);
    }
    return true;
}

bool TOnLine::GetOnLineParams(const QString& name, QStringList& list)
{
    // A name reaches a file of the online folder only.
    if (!TOnLineInfo::IsPlainName(name))
        return false;
    const QString fileName = Folder() + name + QStringLiteral(".xml");
    if (!QFileInfo(fileName).isFile())
        return false;
    pugi::xml_document document;
    LoadXMLFile(document, fileName);
    TParamAttrList tree;
    tree.LoadFrom(document.document_element());
    // Cleared only once the file is known to exist, so a false answer leaves the caller's list as
    // it was.
    list.clear();
    for (int i = 0; i < tree.Count(); ++i) {
        const TParamAttrItem* item = tree.GetChild(i);
        list.append(item->StoredKey() + QLatin1Char('=') + item->GetDisplay());
    }
    return true;
}

bool TOnLine::SelectOnLine(const QString& name)
{
    if (name.isEmpty()) {
        m_current = nullptr;
        return false;
    }
    for (auto& [key, module] : m_modules) {
        // "Abc" and then "abc" select the same module, so it is loaded only once.
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            m_current = module.get();
            return true;
        }
    }
    // The new entry keeps the name exactly as given; it becomes current before its module is
    // loaded.
    m_modules.emplace_back(name, std::make_unique<TOnLineInfo>(Folder()));
    m_current = m_modules.back().second.get();
    m_current->LoadDll(name);
    return true;
}

int TOnLine::GetZHList(QStringList& groups, bool& flag)
{
    return m_current ? m_current->CallGetZHList(groups, flag) : 0;
}

int TOnLine::DownloadParam(TEventType event, QStringList& fields)
{
    return m_current ? m_current->CallDownloadParam(event, fields) : 0;
}

void TOnLine::UpLoadParam(TEventType event, const QStringList& values, bool overwrite, QString& errorText)
{
    if (m_current) {
        m_current->CallUpLoadParam(event, values, overwrite, errorText);
        return;
    }
    errorText = QStringLiteral("没有加载在线模块!");
}
