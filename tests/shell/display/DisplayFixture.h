#pragma once

// The main window started on a scratch program folder with the fixture test
// T1, whose definition the test extends with its own XML; a channel and
// panels of the test's own, registered like a test plug-in would.

#include "tests/support/ShellFixture.h"

#include "shell/display/DisplayManage.h"
#include "package/files/PackedXml.h"
#include "package/intf/ManagerIntf.h"
#include "package/startup/QueryManagers.h"
#include "package/ui/BaseForm.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace displaytest {

// A channel whose value and maximum the test sets; counts its zeroings.
class FakeChannel : public TKeyDisplayValue, public virtual IExportChannel
{
public:
    FakeChannel(const QString& key, const QString& display, const QString& unitType, int kind = 1)
        : TKeyDisplayValue(key, display), m_unitType(unitType), m_kind(kind)
    {
    }
    IKeyDisplayValue* KDV() override { return this; }
    void Zero() override { ++zeros; value = 0; max = 0; }
    void ZeroMax() override { ++maxZeros; max = 0; }
    bool IsCanZero() const override { return true; }
    double CurrValue() override { return value; }
    double MaxValue() override { return max; }
    QString UnitType() const override { return m_unitType; }
    int ECType() const override { return m_kind; }

    double value = 0;
    double max = 0;
    int zeros = 0;
    int maxZeros = 0;

private:
    QString m_unitType;
    int m_kind;
};

class ChannelQuery : public virtual IExportChannelQuery
{
public:
    explicit ChannelQuery(FakeChannel& channel) : m_channel(channel) {}
    IKeyDisplayValue* GetKDV(const QString&) override { return &m_channel; }
    IExportChannel* GetChannel(const QString&) override { return &m_channel; }
    IKeyDisplayValue* GetOwner() override { return nullptr; }

private:
    FakeChannel& m_channel;
};

// A panel that names itself after the key it was made for.
class FakePanel : public TfrmBaseForm, public virtual IUI
{
public:
    explicit FakePanel(const QString& key)
    {
        setObjectName(key);
        SetFreeOnClose(true);
        setMinimumSize(60, 40);
        // Its key on a sunken panel, so a picture of the screen shows where it sits.
        auto* label = new QLabel(key, this);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setAlignment(Qt::AlignCenter);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(label);
    }
    IKeyDisplayValue* GetKDV() override { return nullptr; }
    QWidget* GetControl() override { return this; }
    bool LoadData() override { ++loads; return true; }
    bool SaveData() override { return true; }
    bool CheckData() override { return true; }
    bool IsDisplay() override { return true; }
    void CloseUI() override { close(); }
    int loads = 0;
};

class PanelQuery : public virtual IUIQuery
{
public:
    IKeyDisplayValue* GetKDV(const QString&) override { return nullptr; }
    IUI* GetUI(const QString& key) override { return new FakePanel(key); }
    IKeyDisplayValue* GetOwner() override { return nullptr; }
};

class DisplayTest : public shelltest::ShellTest
{
protected:
    void TearDown() override
    {
        m_registrations.clear();
        ShellTest::TearDown();
    }
    QString TestFile() const { return Path("test/xml/T1.xml"); }

    // The fixture test T1 with the XML appended to its root element, started
    // through the main window's start-up (logged in, T1 selected).
    shelltest::TestWindow& Started(const QString& xml = QString())
    {
        InstallTestPlugin();
        WriteTest("T1", "一号试验", "");
        AppendXml(TestFile(), xml);
        AutoLogin();
        shelltest::TestWindow& w = Window();
        w.FormCreate();
        EXPECT_TRUE(sys().Test());
        return w;
    }
    void AppendXml(const QString& file, const QString& xml)
    {
        if (xml.isEmpty())
            return;
        pugi::xml_document doc;
        ASSERT_TRUE(LoadXMLFile(doc, file));
        pugi::xml_document part;
        const QByteArray text = xml.toUtf8();
        ASSERT_TRUE(part.load_buffer(text.constData(), size_t(text.size())));
        for (pugi::xml_node child : part.children())
            doc.document_element().append_copy(child);
        ASSERT_TRUE(SaveXMLFile(doc, file));
    }
    // The definition as plain XML text.
    QString FileText(const QString& file)
    {
        pugi::xml_document doc;
        EXPECT_TRUE(LoadXMLFile(doc, file));
        std::ostringstream out;
        doc.save(out, "", pugi::format_raw);
        return QString::fromStdString(out.str());
    }
    FakeChannel& AddChannel(const QString& key, const QString& display, const QString& unitType, int kind = 1)
    {
        m_channels.push_back(std::make_unique<FakeChannel>(key, display, unitType, kind));
        m_channelQueries.push_back(std::make_unique<ChannelQuery>(*m_channels.back()));
        m_registrations.push_back(RegQuery(sys().ChannelManager(), key, m_channelQueries.back().get()));
        return *m_channels.back();
    }
    void AddPanels(const QStringList& keys)
    {
        for (const QString& key : keys)
            m_registrations.push_back(RegQuery(sys().UIManager(), key, &m_panels));
    }

    std::vector<std::unique_ptr<FakeChannel>> m_channels;
    std::vector<std::unique_ptr<ChannelQuery>> m_channelQueries;
    PanelQuery m_panels;
    std::vector<TRegistration> m_registrations;
};

} // namespace displaytest
