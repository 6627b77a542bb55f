// The base form's house style and the hosting of embedded panels.
#include "ui/BaseForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// A settings panel as the plug-ins make them: frees itself when closed.
class TPanel : public TfrmBaseForm, public virtual IUI
{
public:
    TPanel() { SetFreeOnClose(true); }
    IKeyDisplayValue* GetKDV() override { return nullptr; }
    QWidget* GetControl() override { return this; }
    bool LoadData() override { return true; }
    bool SaveData() override { return true; }
    bool CheckData() override { return true; }
    bool IsDisplay() override { return false; }
    void CloseUI() override { close(); }
};

} // namespace

TEST(BaseForm, CarriesTheHouseFont)
{
    TfrmBaseForm form;
    EXPECT_EQ(form.font().family(), QStringLiteral("Noto Sans CJK SC"));
    EXPECT_EQ(form.font().pixelSize(), 12);
    EXPECT_EQ(form.palette().color(QPalette::Window), form.palette().color(QPalette::Button));
}

TEST(BaseForm, HostedPanelFillsItsHostAndFreesItselfWhenDropped)
{
    QWidget host;
    auto* panel = new TPanel;
    QPointer<QWidget> watch(panel);
    IUI* ui = panel;

    QWidget* form = HostUI(ui, &host);
    EXPECT_EQ(form, panel);
    EXPECT_EQ(panel->parentWidget(), &host);
    EXPECT_FALSE(panel->isWindow()) << "hosted without border";
    ASSERT_NE(host.layout(), nullptr);
    EXPECT_EQ(host.layout()->indexOf(panel), 0);

    DropUI(ui);
    EXPECT_EQ(ui, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull()) << "the panel freed itself";
    EXPECT_EQ(host.layout()->count(), 0);
}
