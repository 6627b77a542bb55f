/*
 * Builds a device's channel list from its SAMPLELIST element and writes it back. LoadFrom reads
 * the list's own attributes and takes its value as the channel count. It then drops the old
 * channels and makes one TSampleParam per index, each sharing the device pointer, and loads each
 * one from the child element with the matching key. SaveTo writes the attributes, then writes each
 * channel into its keyed child. Both methods catch exceptions and keep the reason in m_lastError
 * for LastError().
 */
#include "plugins/device/model/SampleList.h"

#include "package/files/SysFunction.h"
#include "plugins/device/model/VekConvert.h"
#include "package/registry/SysException.h"

TSampleList::TSampleList(IVekDeviceContext* device)
    : m_device(device)
{
}

TSampleParam* TSampleList::Channel(int index) const
{
    return static_cast<TSampleParam*>(GetParam(index));
}

TSampleParam* TSampleList::Channel(const QString& key) const
{
    return static_cast<TSampleParam*>(GetParam(key));
}

bool TSampleList::LoadFrom(pugi::xml_node element)
{
    // Cleared first, so a successful call leaves no message from an earlier failure.
    m_lastError.clear();
    try {
        if (!TParam::LoadFrom(element))
            throw Exception(QStringLiteral("SAMPLELIST missing"));
        // ConvertKey puts "SAMPLELIST value" before a conversion error, so a count that is not a
        // whole number says where it came from.
        const int count = Vek::ConvertKey(QStringLiteral("SAMPLELIST value"), [this] { return Vek::StrToInt(GetValue()); });
        if (count < 0 || count > kMaxChannels)
            throw EConvertError(QStringLiteral("SAMPLELIST: %1 channels, 0 .. %2 allowed").arg(count).arg(kMaxChannels));
        // Clear runs only after the count has passed its checks, so a bad count leaves the
        // previous channels as they were.
        Clear();
        for (int i = 0; i < count; ++i) {
            auto channel = std::make_unique<TSampleParam>(m_device);
            TSampleParam* raw = channel.get();
            // The index is padded to two digits with '0': prefix "SP" and i = 3 give "SP03", and i
            // = 42 gives "SP42".
            raw->SetKey(StoredKey() + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
            // A channel's key names its databases and its report.
            if (!IsPlainFileName(raw->StoredKey()))
                throw Exception(QStringLiteral("SAMPLELIST: the channel key \"%1\" is no plain file name").arg(raw->StoredKey()));
            // The channel joins the list before it loads, so a channel whose load raises stays in
            // the list.
            Add(std::move(channel));
            // A channel with no child element of its key keeps its default parameters; this is not
            // an error.
            if (pugi::xml_node node = FindNodeByAttr(element, QStringLiteral("key"), raw->StoredKey()))
                raw->LoadFrom(node);
        }
        return true;
    } catch (const std::exception& e) {
        m_lastError = ExceptionMessage(e);
        return false;
    }
}

bool TSampleList::SaveTo(pugi::xml_node element)
{
    m_lastError.clear();
    try {
        if (!TParam::SaveTo(element))
            throw Exception(QStringLiteral("SAMPLELIST missing"));
        for (int i = 0; i < Count(); ++i) {
            TSampleParam* channel = Channel(i);
            // A channel is found by its key, so its existing element is rewritten in place rather
            // than added again.
            pugi::xml_node node = FindNodeByAttr(element, QStringLiteral("key"), channel->StoredKey());
            if (!node)
                node = element.append_child("SAMPLEPARAM");
            channel->SaveTo(node);
        }
        return true;
    } catch (const std::exception& e) {
        m_lastError = ExceptionMessage(e);
        return false;
    }
}
