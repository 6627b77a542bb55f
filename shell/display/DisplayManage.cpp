/*
 * Runs the display windows' side of the program. LoadFromFile reads the manager's own definition,
 * builds the TIME channel and the horizontal and vertical window kinds, and registers two query
 * objects and the tick with the system managers. For each loaded test it keeps a list of display
 * types: mirrors of every registered channel, overlaid by the ITEM elements of the test file. It
 * registers each key the channel manager lacks, so lookups of that key come back here. The editor
 * turns the list into rows and writes edited rows back to the test file, and open windows register
 * themselves to get state colours and ticks.
 */
#include "shell/display/DisplayManage.h"

#include "shell/display/TfrmDispManage.h"
#include "shell/display/TfrmUIDisplay.h"

#include "package/channels/ExportChannelTime.h"
#include "package/files/Format.h"
#include "package/files/PackedXml.h"
#include "package/files/XmlAttribute.h"
#include "package/intf/ManagerIntf.h"
#include "package/registry/Sys.h"
#include "package/registry/SysException.h"
#include "package/startup/OnTimeManager.h"
#include "package/startup/QueryManagers.h"

#include <QFileInfo>

namespace {

// A speed type's key is its source key with this suffix, so P gives P@SPEED; TypeRows and
// ApplyTypeRows pair the two by it.
const QString kSpeedSuffix = QStringLiteral("@SPEED");

// Finds a node by path and raises an exception naming it when it is absent.
pugi::xml_node Required(pugi::xml_node parent, const char* name)
{
    pugi::xml_node node = FindNodeByPath(parent, QString::fromLatin1(name));
    if (!node)
        throw Exception(QStringLiteral("not found XML node name ") + QString::fromLatin1(name));
    return node;
}

// Matches the child by its key attribute; name only labels the error message.
pugi::xml_node RequiredChild(pugi::xml_node parent, const char* name, const char* key)
{
    pugi::xml_node node = FindNodeByAttr(parent, QStringLiteral("key"), QString::fromLatin1(key));
    if (!node)
        throw Exception(QStringLiteral("not found XML node name %1 child=[%2]")
                            .arg(QString::fromLatin1(name), QString::fromLatin1(key)));
    return node;
}

} // namespace

// Answers the UI manager for the two window kinds registered under their keys.
class TDisplayManage::TUIQuery : public virtual IUIQuery
{
public:
    explicit TUIQuery(TDisplayManage& owner) : m_owner(owner) {}
    IKeyDisplayValue* GetKDV(const QString& key) override
    {
        // The horizontal kind is checked first; a kind not yet loaded is skipped, and keys compare
        // without letter case.
        for (bool horizontal : {true, false}) {
            TKeyDisplayValue* kind = m_owner.WindowKind(horizontal);
            if (kind && kind->GetKey().compare(key, Qt::CaseInsensitive) == 0)
                return kind;
        }
        return nullptr;
    }
    IUI* GetUI(const QString& key) override
    {
        // Each call builds a new window on the manager; these keys are fixed and not taken from
        // the loaded kinds.
        if (key.compare(QStringLiteral("APP.UIDISPLAYH"), Qt::CaseInsensitive) == 0)
            return new TfrmUIDisplayH(&m_owner);
        if (key.compare(QStringLiteral("APP.UIDISPLAYV"), Qt::CaseInsensitive) == 0)
            return new TfrmUIDisplayV(&m_owner);
        return nullptr;
    }
    IKeyDisplayValue* GetOwner() override { return &m_owner; }

private:
    TDisplayManage& m_owner;
};

// Answers the channel manager for the TIME channel and for every display type that RegisterTypes
// registered.
class TDisplayManage::TChannelQuery : public virtual IExportChannelQuery
{
public:
    explicit TChannelQuery(TDisplayManage& owner) : m_owner(owner) {}
    IKeyDisplayValue* GetKDV(const QString& key) override
    {
        // The time channel is checked before the display types, so a type with the same key is
        // never returned.
        if (IsTime(key))
            return m_owner.m_time.get();
        return m_owner.Type(key);
    }
    IExportChannel* GetChannel(const QString& key) override
    {
        if (IsTime(key))
            return m_owner.m_time.get();
        TDispTypeItem* type = m_owner.Type(key);
        // Speed and formula channels are built on their first request here.
        return type ? type->GetChannel() : nullptr;
    }
    IKeyDisplayValue* GetOwner() override { return &m_owner; }

private:
    bool IsTime(const QString& key) const
    {
        return m_owner.m_time && m_owner.m_time->GetKey().compare(key, Qt::CaseInsensitive) == 0;
    }
    TDisplayManage& m_owner;
};

TDisplayManage::TDisplayManage()
    : m_uiQuery(std::make_unique<TUIQuery>(*this))
    , m_channelQuery(std::make_unique<TChannelQuery>(*this))
{
}

TDisplayManage::~TDisplayManage()
{
    // Registrations go first, so the system managers no longer reach this object while windows and
    // types are torn down.
    m_registrations.clear();
    for (const std::vector<TfrmUIDisplay*>* list : {&m_hWindows, &m_vWindows}) {
        // Each list is copied because UnregisterWindow erases from the live list; iterating the
        // copy keeps the loop valid if a window leaves during its deletion.
        const std::vector<TfrmUIDisplay*> open = *list;
        for (TfrmUIDisplay* window : open)
            delete window;
    }
    // Types go last; each releases its own registration as it is destroyed.
    m_types.reset();
}

IUIQuery* TDisplayManage::UIQuery()
{
    return m_uiQuery.get();
}

IExportChannelQuery* TDisplayManage::ChannelQuery()
{
    return m_channelQuery.get();
}

void TDisplayManage::LoadFromFile(const QString& fileName)
{
    // The name is kept even when the checks below throw.
    m_fileName = fileName;
    if (!QFileInfo(fileName).isFile())
        throw Exception(Format(QStringLiteral("file not exists %s"), {fileName}));
    pugi::xml_document doc;
    if (!LoadXMLFile(doc, fileName))
        throw Exception(Format(QStringLiteral("file not exists %s"), {fileName}));
    const pugi::xml_node root = doc.document_element();
    // The manager's own key and texts are read from the root before the required nodes are
    // checked.
    TKeyDisplayValue::LoadFrom(root);

    // The time channel and both kinds are built in locals, so a missing node throws before any of
    // those members or registrations change.
    auto time = std::make_unique<TExportChannelTime>();
    time->LoadFrom(RequiredChild(Required(root, "EXPORTCHANNEL"), "EXPORTCHANNEL", "TIME"));
    const pugi::xml_node kinds = Required(root, "KDVUI");
    auto kindH = std::make_unique<TKeyDisplayValue>();
    kindH->LoadFrom(RequiredChild(kinds, "KDVUI", "UIDISPLAYH"));
    auto kindV = std::make_unique<TKeyDisplayValue>();
    kindV->LoadFrom(RequiredChild(kinds, "KDVUI", "UIDISPLAYV"));

    // The previous load's registrations are released before the new keys are registered.
    m_registrations.clear();
    m_time = std::move(time);
    m_kindH = std::move(kindH);
    m_kindV = std::move(kindV);
    m_time->ToDup(this);
    m_kindH->ToDup(this);
    m_kindV->ToDup(this);
    TSys& s = sys();
    m_registrations.push_back(RegQuery(s.ChannelManager(), m_time->GetKey(), ChannelQuery()));
    m_registrations.push_back(RegQuery(s.UIManager(), m_kindH->GetKey(), UIQuery()));
    m_registrations.push_back(RegQuery(s.UIManager(), m_kindV->GetKey(), UIQuery()));
    // Puts the manager on the tick list that drives OnTime.
    m_registrations.push_back(AppendOnTime(s.OnTimeManager(), this));
}

// ---- display types ------------------------------------------------------------------------

QString TDisplayManage::TestKey() const
{
    ITest* test = sys().Test();
    return test ? test->GetKey() : QString();
}

TParamList& TDisplayManage::DisplayTypes()
{
    // The list is built and loaded on first use; later calls return the same list.
    if (!m_types) {
        m_types = std::make_unique<TParamList>();
        LoadTypes();
    }
    return *m_types;
}

TDispTypeItem* TDisplayManage::Type(const QString& key)
{
    // Unlike DisplayTypes this never loads: before the first load every key gives nullptr, as does
    // an entry that is not a display type.
    if (!m_types)
        return nullptr;
    return dynamic_cast<TDispTypeItem*>(m_types->GetParam(key));
}

void TDisplayManage::OnTestLoaded()
{
    if (!m_types)
        m_types = std::make_unique<TParamList>();
    // A newly loaded test rebuilds the list from scratch.
    LoadTypes();
}

void TDisplayManage::OnTestUnloaded()
{
    // The list object stays, so Type finds no keys until the next load.
    if (m_types)
        m_types->Clear();
}

void TDisplayManage::LoadTypes()
{
    m_types->Clear();
    ITest* test = sys().Test();
    if (!test)
        return;
    IChannelManager* channels = sys().ChannelManager();
    // Mirrors come first, one for each registered channel; a key already in the list keeps its
    // first item.
    for (int i = 0; i < channels->Count(); ++i) {
        IExportChannel* channel = channels->GetItem(i);
        if (!channel)
            continue;
        auto item = std::make_unique<TDispTypeItem>();
        item->Mirror = true;
        item->AssignChannel(channel);
        if (m_types->IndexOf(item->GetKey()) < 0)
            m_types->Add(std::move(item));
    }
    pugi::xml_document doc;
    if (!LoadXMLFile(doc, test->GetFileName()))
        return;
    // The test file's screen element is the ITEM child of EX/EXPORTCHANNEL chosen by test
    // parameter 1, and it is not created when missing.
    const pugi::xml_node screen = TDisplayStore::KeyedChild(
        FindNodeByPath(doc.document_element(), QStringLiteral("EX/EXPORTCHANNEL")), "ITEM", sys().GetTestParams(1), false);
    if (!screen)
        return;
    // The list's own key and texts come from the screen element.
    m_types->TKeyDisplayValue::LoadFrom(screen);
    const QString testKey = test->GetKey();
    // A leading dot makes a key relative to the test: with test key T1, .P becomes T1.P.
    auto absolute = [&testKey](const QString& text) { return text.startsWith(QLatin1Char('.')) ? testKey + text : text; };
    for (pugi::xml_node element : screen.children()) {
        if (element.type() != pugi::node_element)
            continue;
        const QString key = absolute(XmlText(element.attribute("key").value()));
        if (key.isEmpty())
            continue;
        // An element whose key matches a mirror overlays that mirror's fields; any other key
        // becomes a new type, added only after it is loaded.
        TDispTypeItem* item = Type(key);
        std::unique_ptr<TDispTypeItem> made;
        if (!item) {
            made = std::make_unique<TDispTypeItem>();
            item = made.get();
        }
        item->LoadFrom(element);
        // The absolute key replaces the one LoadFrom read.
        item->SetKey(key);
        item->SetValue(absolute(item->GetValue()));
        if (made)
            m_types->Add(std::move(made));
    }
    RegisterTypes();
}

void TDisplayManage::RegisterTypes()
{
    IChannelManager* channels = sys().ChannelManager();
    TParamList& types = DisplayTypes();
    for (int i = 0; i < types.Count(); ++i) {
        auto* item = dynamic_cast<TDispTypeItem*>(types.GetParam(i));
        // Only keys the channel manager does not already know are registered, so mirrors of
        // registered channels stay with their owners.
        if (item && channels->IndexOf(item->GetKey()) < 0)
            item->Registration = RegQuery(channels, item->GetKey(), ChannelQuery());
    }
}

void TDisplayManage::SaveDisplayTypes()
{
    ITest* test = sys().Test();
    if (!test)
        return;
    pugi::xml_document doc;
    if (!LoadXMLFile(doc, test->GetFileName()))
        throw Exception(Format(QStringLiteral("file not exists %s"), {test->GetFileName()}));
    pugi::xml_node root = doc.document_element();
    // Appends a missing node and gives it a key attribute equal to its name.
    auto child = [](pugi::xml_node parent, const char* name) {
        pugi::xml_node node = FindNodeByPath(parent, QString::fromLatin1(name));
        if (!node) {
            node = parent.append_child(name);
            SetXmlAttribute(node, "key", QString::fromLatin1(name));
        }
        return node;
    };
    pugi::xml_node screen =
        TDisplayStore::KeyedChild(child(child(root, "EX"), "EXPORTCHANNEL"), "ITEM", sys().GetTestParams(1), true);
    // Every old ITEM is dropped, and all types, mirrors included, are written again.
    while (pugi::xml_node old = screen.first_child())
        screen.remove_child(old);
    const QString prefix = test->GetKey() + QLatin1Char('.');
    auto relative = [&prefix](const QString& text) {
        // This is the inverse of the load's absolute form and keeps the dot: with prefix T1., T1.P
        // gives mid(2), which is .P; a key of another test stays absolute.
        return text.startsWith(prefix, Qt::CaseInsensitive) ? text.mid(prefix.size() - 1) : text;
    };
    TParamList& types = DisplayTypes();
    for (int i = 0; i < types.Count(); ++i) {
        auto* item = dynamic_cast<TDispTypeItem*>(types.GetParam(i));
        if (!item)
            continue;
        pugi::xml_node element = screen.append_child("ITEM");
        item->SaveTo(element);
        SetXmlAttribute(element, "key", relative(item->GetKey()));
        SetXmlAttribute(element, "value", relative(item->GetValue()));
    }
    // A failed save raises the same message as a missing file.
    if (!SaveXMLFile(doc, test->GetFileName()))
        throw Exception(Format(QStringLiteral("file not exists %s"), {test->GetFileName()}));
}

QList<QPair<QString, QString>> TDisplayManage::VisibleTypes()
{
    QList<QPair<QString, QString>> visible;
    // Without a test the list stays empty.
    if (!sys().Test())
        return visible;
    TParamList& types = DisplayTypes();
    for (int i = 0; i < types.Count(); ++i) {
        auto* item = dynamic_cast<TDispTypeItem*>(types.GetParam(i));
        if (item && item->Visible)
            visible.append({item->GetKey(), item->GetDisplay()});
    }
    return visible;
}

// ---- the editor -----------------------------------------------------------------------------

QList<TDisplayManage::TTypeRow> TDisplayManage::TypeRows()
{
    QList<TTypeRow> rows;
    TParamList& types = DisplayTypes();
    for (int i = 0; i < types.Count(); ++i) {
        auto* item = dynamic_cast<TDispTypeItem*>(types.GetParam(i));
        // Only kinds 0, 1 and 9 become rows; a speed type appears as its source row's ShowSpeed
        // flag.
        if (!item || (item->Kind != 0 && item->Kind != 1 && item->Kind != 9))
            continue;
        TDispTypeItem* speed = Type(item->GetKey() + kSpeedSuffix);
        rows.append({item->GetKey(), item->GetDisplay(), item->Visible, speed && speed->Visible, item->Kind,
                     item->UnitType, item->IsCanZero});
    }
    return rows;
}

std::unique_ptr<TDispTypeItem> TDisplayManage::TypeFromChannel(const QString& key, bool& found)
{
    auto item = std::make_unique<TDispTypeItem>();
    IChannelManager* channels = sys().ChannelManager();
    const int index = channels->IndexOf(key);
    IExportChannel* channel = index >= 0 ? channels->GetItem(index) : nullptr;
    // The key is set even without a channel; found tells the caller whether the item's fields were
    // copied from one.
    found = channel != nullptr;
    if (channel)
        item->AssignChannel(channel);
    item->SetKey(key);
    return item;
}

void TDisplayManage::ApplyTypeRows(const QList<TTypeRow>& rows)
{
    TParamList& types = DisplayTypes();
    for (const TTypeRow& row : rows) {
        TDispTypeItem* item = Type(row.Key);
        if (!item) {
            bool found = false;
            auto made = TypeFromChannel(row.Key, found);
            // A key with no registered channel becomes a kind 1 type with the row's unit type and
            // zeroing flag.
            if (!found) {
                made->Kind = 1;
                made->UnitType = row.UnitType;
                made->IsCanZero = row.IsCanZero;
            }
            item = made.get();
            types.Add(std::move(made));
        }
        item->SetValue(item->GetKey());
        item->Visible = row.ShowValue;

        const QString speedKey = row.Key + kSpeedSuffix;
        TDispTypeItem* speed = Type(speedKey);
        // No speed type is made unless the row asks for one; an existing one is kept and only
        // hidden.
        if (!speed && !row.ShowSpeed)
            continue;
        if (!speed) {
            bool found = false;
            auto made = TypeFromChannel(speedKey, found);
            if (!found) {
                // A new speed type without a channel is kind 2 and named after the row's display
                // text. Its value is set to the source key below, so its channel reads from that
                // key.
                made->SetDisplay(row.Display + QStringLiteral("速度"));
                made->Kind = 2;
                made->UnitType = row.UnitType;
                made->IsCanZero = row.IsCanZero;
            }
            speed = made.get();
            types.Add(std::move(made));
        }
        speed->SetValue(row.Key);
        speed->Visible = row.ShowSpeed;
    }
    // Saving comes before registering, so a failed save throws before any new key is registered.
    SaveDisplayTypes();
    RegisterTypes();
}

void TDisplayManage::ShowDispManage(QWidget* parent, const QString& caption, IDelegateEvent* refresh)
{
    if (!sys().Test())
        return;
    TfrmDispManage dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.SetRows(TypeRows());
    // Rows change only when the dialog is accepted; the refresh callback then runs with a null
    // argument.
    if (dialog.exec() != QDialog::Accepted)
        return;
    ApplyTypeRows(dialog.Rows());
    if (refresh)
        refresh->Exec(nullptr);
}

// ---- windows and the tick -----------------------------------------------------------------

void TDisplayManage::RegisterWindow(TfrmUIDisplay* window)
{
    // A window is listed under its kind; UnregisterWindow searches both lists.
    auto& list = window->Kind() == TfrmUIDisplay::TKind::Horizontal ? m_hWindows : m_vWindows;
    list.push_back(window);
}

void TDisplayManage::UnregisterWindow(TfrmUIDisplay* window)
{
    for (auto* list : {&m_hWindows, &m_vWindows})
        std::erase(*list, window);
}

void TDisplayManage::TestStateChanged(TTestState, TTestState newState)
{
    // The previous state is ignored; each open window recolours for the new one.
    for (auto* list : {&m_hWindows, &m_vWindows}) {
        for (TfrmUIDisplay* window : *list)
            window->ApplyStateColors(newState);
    }
}

void TDisplayManage::OnTime(QObject* sender)
{
    for (auto* list : {&m_hWindows, &m_vWindows}) {
        // The loop runs over a copy, so a window opened or closed during a tick does not disturb
        // it.
        const std::vector<TfrmUIDisplay*> open = *list;
        for (TfrmUIDisplay* window : open)
            window->OnTime(sender);
    }
}
