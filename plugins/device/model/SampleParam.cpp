/*
 * Holds one controller channel's parameter tree and derives what the controller needs from it. The
 * unit is looked up on first use and cached in m_unit. The calibration points are rebuilt into
 * m_cali on load, on refresh and before each send. Each save reloads the device definition file
 * and finds the channel's element under SAMPLELIST by key, creating it or a group element when it
 * is absent. It then rewrites only the chosen part and writes the file, raising when the write
 * fails. Sends refresh the points, save when asked, and then pass the channel to the device's
 * controller. Without a device, file and controller access raise, and editors come back as
 * nullptr.
 */
#include "plugins/device/model/SampleParam.h"

#include "package/files/SysFunction.h"
#include "plugins/device/model/Controller.h"
#include "plugins/device/model/VekConvert.h"
#include "plugins/device/model/VekDeviceContext.h"
#include "package/registry/SysException.h"

namespace {

constexpr const char* kListTag = "SAMPLELIST";
constexpr const char* kChannelTag = "SAMPLEPARAM";
constexpr const char* kGroupTag = "ITEM";  // tag of a group element made by a save

[[noreturn]] void MissingParam(const QString& key)
{
    // The missing key is appended to the message, so the caller sees which group was absent.
    throw Exception(QStringLiteral("找不到参数:") + key);
}

// A definition that cannot be written must not pass for saved.
void SaveFile(const pugi::xml_document& document, const QString& fileName)
{
    // SaveXMLFile reports failure by its return value; here that becomes an exception naming the
    // file.
    if (!SaveXMLFile(document, fileName))
        throw Exception(Format(QStringLiteral("保存文件失败:%s"), {fileName}));
}

// The child element found by its "key" attribute, made with the tag when missing.
pugi::xml_node ChildByKey(pugi::xml_node parent, const QString& key, const char* tag)
{
    pugi::xml_node node = FindNodeByAttr(parent, QStringLiteral("key"), key);
    if (!node) {
        node = parent.append_child(tag);
        // The key is set at once, so a later FindNodeByAttr on the same parent finds this new
        // element instead of making a second one.
        SetXmlAttribute(node, "key", key);
    }
    return node;
}

}  // namespace

QString CaliKey(int index)
{
    // Zero-padded to width 2: CaliKey(7) gives "CALI07" and CaliKey(14) gives "CALI14".
    return QStringLiteral("CALI%1").arg(index, 2, 10, QLatin1Char('0'));
}

TSampleParam::TSampleParam(IVekDeviceContext* device)
    : m_device(device)
{
}

TSampleParam::~TSampleParam() = default;

int TSampleParam::GetDataIndex() const
{
    // A bad text raises with the channel key in front, e.g. "SP00 dataindex: ...".
    return Vek::ConvertKey(StoredKey() + QStringLiteral(" dataindex"),
                           [this] { return Vek::StrToInt(GetAttrValue(QStringLiteral("dataindex"))); });
}

QString TSampleParam::GetUnitType() const
{
    return GetAttrValue(QStringLiteral("unittype"));
}

QString TSampleParam::GetUsedUnit() const
{
    return GetAttrValue(QStringLiteral("usedunit"));
}

const TUnitListItem& TSampleParam::GetUnit()
{
    // Made lazily, so a channel that never needs its unit never reaches the system tables.
    if (!m_unit)
        m_unit = std::make_unique<TUnitListItem>();
    // An empty id means "not loaded yet". A failed lookup clears it again, so the next call
    // retries.
    if (m_unit->id.isEmpty()) {
        m_unit->utid = GetUnitType();
        m_unit->id = GetUsedUnit();
        bool found = false;
        try {
            // An empty usedunit skips the lookup and counts as not found.
            found = !m_unit->id.isEmpty() && m_unit->LoadByKey();
        } catch (const std::exception&) {
            found = false;  // no system tables: the same as a unit that is not there
        }
        // A factor of 0 or below would turn every force into 0 and every read-back into infinity.
        if (!found || !(m_unit->k > 0)) {
            m_unit->id.clear();
            throw Exception(QStringLiteral("UNIT ERROR"));
        }
    }
    return *m_unit;
}

TCaliPoints TSampleParam::ReadCaliPoints(std::array<double, Vek::kCaliPoints>* baseValues)
{
    TCaliPoints points;
    const TParamAttrItem* cali = GetChildByKey(QStringLiteral("CALI"));
    // With no CALI group the table has Count 0, which CheckCaliPoints reports as fewer than two
    // points.
    if (!cali)
        return points;
    // Example walk: CALI00 and CALI01 hold values, CALI02 is absent, and CALI03 is empty. That
    // gives two points, and CALI04 onward is never read.
    for (int i = 0; i < Vek::kCaliPoints; ++i) {
        const TParamAttrItem* item = cali->GetChildByKey(CaliKey(i));
        if (!item)
            continue;
        const QString value = item->GetValue().trimmed();
        if (value.isEmpty())
            break;
        // One rounding to single precision, of the exact product: rounding
        // the text first and the product again can miss by one in the last
        // place (0.127 kN would become 127.000008 N).
        const QString where = StoredKey() + QStringLiteral("/CALI/") + CaliKey(i);
        // UnitFactor may raise "UNIT ERROR" here. The exception discards the local table, so the
        // caller never gets a partial one.
        const double base = Vek::ConvertKey(where, [&] { return Vek::StrToFloat(value); }) * double(UnitFactor());
        if (baseValues)
            (*baseValues)[points.Count] = base;
        points.Values[points.Count] = float(base);
        // The code has its own key in error messages, e.g. "SP00/CALI/CALI03 code: ...".
        points.Codes[points.Count] = Vek::ConvertKey(
            where + QStringLiteral(" code"), [&] { return Vek::StrToInt(item->GetAttrValue(QStringLiteral("code"))); });
        ++points.Count;
    }
    return points;
}

void TSampleParam::RefreshCali()
{
    // Emptied first, so if ReadCaliPoints raises, m_cali is left empty rather than holding the old
    // table.
    m_cali = TCaliPoints();
    m_cali = ReadCaliPoints();
}

QString TSampleParam::CheckCali() const
{
    const QString message = CheckCaliPoints(m_cali);
    // The display text goes directly before the message with no separator.
    return message.isEmpty() ? message : GetDisplay() + message;
}

bool TSampleParam::LoadFrom(pugi::xml_node element)
{
    if (!TParamAttrList::LoadFrom(element))
        return false;
    // Errors from RefreshCali are not caught here; TSampleList::LoadFrom catches them and records
    // them.
    RefreshCali();
    return true;
}

IUI* TSampleParam::GetUI()
{
    // An empty name asks the device for the whole channel editor rather than one group's.
    return m_device ? m_device->ChannelUI(*this, QString()) : nullptr;
}

IUI* TSampleParam::GetUIs(const QString& name)
{
    // The GetChildByKey test means the device is only asked for an editor of a group this channel
    // actually has.
    if (!m_device || name.isEmpty() || !GetChildByKey(name))
        return nullptr;
    return m_device->ChannelUI(*this, name);
}

QString TSampleParam::DeviceFile() const
{
    if (!m_device)
        throw Exception(QStringLiteral("通道%1不属于任何设备").arg(StoredKey()));
    return m_device->DefinitionFile();
}

TController& TSampleParam::DeviceController() const
{
    TController* controller = m_device ? m_device->Controller() : nullptr;
    if (!controller)
        throw Exception(QStringLiteral("通道%1的设备没有控制器").arg(StoredKey()));
    return *controller;
}

pugi::xml_node TSampleParam::ChannelElement(pugi::xml_document& document, const QString& fileName) const
{
    // The file is read fresh on each save, so other channels and settings in it are kept as they
    // are on disk.
    LoadXMLFile(document, fileName);
    // child() looks only at direct children, so SAMPLELIST must sit directly under the root
    // element.
    pugi::xml_node list = document.document_element().child(kListTag);
    if (!list)
        throw Exception(Format(QStringLiteral("xml not find node name SAMPLELIST %s"), {fileName}));
    return ChildByKey(list, StoredKey(), kChannelTag);
}

void TSampleParam::SaveToFile(const QString& fileName)
{
    pugi::xml_document document;
    SaveTo(ChannelElement(document, fileName));
    SaveFile(document, fileName);
}

void TSampleParam::SaveGroup(const QString& groupKey, const QString& fileName)
{
    TParamAttrItem* group = GetChildByKey(groupKey);
    if (!group)
        MissingParam(groupKey);
    // An empty name falls back to the device's file; DeviceFile raises when the channel has no
    // device.
    const QString file = fileName.isEmpty() ? DeviceFile() : fileName;
    pugi::xml_document document;
    // The group element is matched by the group's key inside the channel element, and is created
    // with tag ITEM when missing.
    group->SaveTo(ChildByKey(ChannelElement(document, file), group->StoredKey(), kGroupTag));
    SaveFile(document, file);
}

void TSampleParam::SaveGroups(const QStringList& groupKeys, const QString& fileName)
{
    const QString file = fileName.isEmpty() ? DeviceFile() : fileName;
    pugi::xml_document document;
    // The file is read once and written once for all keys, rather than once per group.
    pugi::xml_node channel = ChannelElement(document, file);
    for (const QString& key : groupKeys)
        if (TParamAttrItem* group = GetChildByKey(key))
            group->SaveTo(ChildByKey(channel, group->StoredKey(), kGroupTag));
    SaveFile(document, file);
}

void TSampleParam::SaveZeroCode()
{
    const TParamAttrItem* cali = GetChildByKey(QStringLiteral("CALI"));
    if (!cali)
        MissingParam(QStringLiteral("CALI"));
    const QString file = DeviceFile();
    pugi::xml_document document;
    // Only the "value" attribute of the CALI element changes; the point elements in the file are
    // left alone.
    pugi::xml_node element = ChildByKey(ChannelElement(document, file), cali->StoredKey(), kGroupTag);
    SetXmlAttribute(element, "value", cali->GetValue());
    SaveFile(document, file);
}

void TSampleParam::SendParams(bool save, quint32 waitHandle)
{
    // Refreshed first, so the save and the send use points that match the current tree. If the
    // refresh raises, nothing is saved or sent.
    RefreshCali();
    if (save)
        SaveToFile(DeviceFile());
    // DeviceController raises when there is no device or no controller; by that point the file may
    // already have been saved.
    DeviceController().SendAll(*this, waitHandle);
}

void TSampleParam::SendCali(bool save)
{
    RefreshCali();
    if (save)
        SaveToFile(DeviceFile());
    DeviceController().SendCALI(*this);
}
