// Kelt.so beside Lumo.so as the start-up loads them: each type under its
// library's file name, each default test selected in turn, its run panel the
// strength panel, both unloaded.
#include "tests/testmethod/TestSystem.h"

#include <QApplication>
#include <QFile>
#include <QWidget>

#include <gtest/gtest.h>

TEST(KeltPlugin, BothPluginsLoadAndEachDefaultTestComesAndGoesWhole)
{
    tmfakes::TestSystem system([](tmfakes::TestSystem& s) {
        for (const char* name : {"test/Lumo.so", "test/Kelt.so", "test/xml/LUMO01.xml", "test/xml/KELT01.xml"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(OSTRANA_PROGRAM_DIR "/") + name, s.Path(name))) << name;
    });
    EXPECT_EQ(system.window.dialog.calls, QStringList()) << "loaded without a report";
    EXPECT_GE(sys().TestTypeManager()->IndexOf("Kelt.so"), 0);
    EXPECT_GE(sys().TestTypeManager()->IndexOf("Lumo.so"), 0);
    tmfakes::Machine& machine = system.InstallMachine();
    for (const char* key : {"KELT01", "LUMO01", "KELT01"}) {
        SCOPED_TRACE(key);
        sys().RunTest(key);
        ITest* test = sys().Test();
        ASSERT_NE(test, nullptr);
        EXPECT_EQ(test->GetKey(), key);
        IUIManager* panels = sys().UIManager();
        const int at = panels->IndexOf(QString::fromLatin1(key) + ".KDVUITESTPARAM");
        ASSERT_GE(at, 0);
        IUI* panel = panels->GetItem(at);
        ASSERT_NE(panel, nullptr);
        // The strength panel alone has the refresh button.
        EXPECT_EQ(panel->GetControl()->findChild<QWidget*>("btn1") != nullptr, QString(key) == "KELT01");
        panel->CloseUI();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(test->Up()) << "bound to the machine's load channel";
        EXPECT_TRUE(test->Stop());
        sys().UnRunTest();
        EXPECT_EQ(sys().Test(), nullptr);
        EXPECT_EQ(panels->IndexOf(QString::fromLatin1(key) + ".KDVUITESTPARAM"), -1);
    }
    EXPECT_EQ(machine.device.controller.calls.count("Up 1"), 3);
}
