/*
 * Loads one online module library from the online folder and forwards calls to its three entry
 * points. Text crosses into the module through small C callback records whose context points at
 * the caller's QString or QStringList, so the module fills the caller's variables directly during
 * the call. LoadDll always frees the previous module first, and it stores the library and its
 * entry points only once every entry point has been found.
 */
#include "package/modules/OnLineInfo.h"

#include "package/registry/IntfObj.h"
#include "package/registry/SysException.h"

#include <QFileInfo>

#include <vector>

namespace {

// The caller's QStringList behind an OnLineTextList.
OnLineTextList TextListOf(QStringList& list)
{
    OnLineTextList sink;
    sink.context = &list;
    // Captureless lambdas convert to the plain function pointers the record holds; the context is
    // valid only during the call that receives the record.
    sink.clear = [](void* context) { static_cast<QStringList*>(context)->clear(); };
    sink.append = [](void* context, const char* text) {
        // A null text from the module is appended as an empty string.
        static_cast<QStringList*>(context)->append(QString::fromUtf8(text ? text : ""));
    };
    return sink;
}

} // namespace

TOnLineInfo::TOnLineInfo(QString onlineFolder)
    : m_onlineFolder(std::move(onlineFolder))
{
}

TOnLineInfo::~TOnLineInfo()
{
    FreeDll();
}

QString TOnLineInfo::OnlineFolder() const
{
    QString folder = m_onlineFolder.isEmpty() ? TSysRootIntfObj::ProgramFolder() + QStringLiteral("online/")
                                              : m_onlineFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

bool TOnLineInfo::IsPlainName(const QString& name)
{
    // Rejects blank names, both separators, any "..", and an embedded NUL character.
    return !name.trimmed().isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QLatin1String("..")) && !name.contains(QChar(0));
}

bool TOnLineInfo::LoadDll(const QString& name)
{
    // Freed first, so any return or raise below leaves no module loaded.
    FreeDll();
    if (name.trimmed().isEmpty())
        return false;
    if (!IsPlainName(name))
        throw Exception(QStringLiteral("在线模块名称[%1]不合法!").arg(name));
    const QString fileName = OnlineFolder() + name + QStringLiteral(".so");
    if (!QFileInfo(fileName).isFile())
        return false;

    // Kept local until all three entries are found; on a raise it goes out of scope and nothing is
    // stored.
    TSharedLibrary module;
    if (!module.Open(fileName))
        throw Exception(QStringLiteral("加载在线模块[%1]失败：%2").arg(fileName, module.ErrorText()));
    auto getZHList = module.Entry<OnLineGetZHListFn>("GetZHList");
    auto downloadParam = module.Entry<OnLineDownloadParamFn>("DownloadParam");
    auto upLoadParam = module.Entry<OnLineUpLoadParamFn>("UpLoadParam");
    const char* missing = !getZHList ? "GetZHList" : !downloadParam ? "DownloadParam" : !upLoadParam ? "UpLoadParam" : nullptr;
    if (missing)
        throw Exception(QStringLiteral("在线模块[%1]缺少入口[%2]!").arg(fileName, QLatin1String(missing)));
    m_module = std::move(module);
    m_fileName = fileName;
    GetZHList = getZHList;
    DownloadParam = downloadParam;
    UpLoadParam = upLoadParam;
    return true;
}

void TOnLineInfo::FreeDll()
{
    GetZHList = nullptr;
    DownloadParam = nullptr;
    UpLoadParam = nullptr;
    m_fileName.clear();
    m_module.Close();
}

int TOnLineInfo::CallGetZHList(QStringList& groups, bool& flag)
{
    if (!GetZHList)
        return 0;
    OnLineTextList sink = TextListOf(groups);
    // The flag goes both ways: the module reads the caller's value and may change it.
    uint8_t moduleFlag = flag ? 1 : 0;
    const int answer = GetZHList(&sink, &moduleFlag);
    flag = moduleFlag != 0;
    return answer;
}

int TOnLineInfo::CallDownloadParam(TEventType event, QStringList& fields)
{
    if (!DownloadParam)
        return 0;
    OnLineTextList sink = TextListOf(fields);
    return DownloadParam(OnLineEventType(event), &sink);
}

void TOnLineInfo::CallUpLoadParam(TEventType event, const QStringList& values, bool overwrite, QString& result)
{
    if (!UpLoadParam) {
        result = QStringLiteral("没有加载在线模块!");
        return;
    }
    // The pointers handed over point into these arrays, which must outlive the call; for values
    // {"a", "b"} the module gets two pointers and the count 2.
    std::vector<QByteArray> utf8;
    utf8.reserve(size_t(values.size()));
    for (const QString& value : values)
        utf8.push_back(value.toUtf8());
    std::vector<const char*> pointers;
    pointers.reserve(utf8.size());
    for (const QByteArray& value : utf8)
        pointers.push_back(value.constData());

    // Cleared first, so a module that never calls set leaves the empty text.
    result.clear();
    OnLineText text;
    text.context = &result;
    text.set = [](void* context, const char* value) {
        *static_cast<QString*>(context) = QString::fromUtf8(value ? value : "");
    };
    UpLoadParam(&text, OnLineEventType(event), pointers.data(), int32_t(pointers.size()), overwrite ? 1 : 0);
}
