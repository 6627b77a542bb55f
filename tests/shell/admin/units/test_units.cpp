// The unit dialog: types and units edited in a batch written only by
// saving, the base unit's factor carried over to the type's other units, and
// the guards for system types and units.
#include "tests/support/ShellFixture.h"

#include "tests/support/Screenshot.h"
#include "package/files/Format.h"
#include "shell/admin/units/TfrmUnitSettings.h"
#include "shell/app/MainActions.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTreeWidget>

using namespace shelltest;

namespace {

// Looks the line edit up by object name and sets its text directly, so only the value the editor
// reads when OK is pressed matters, not how it was typed.
void Fill(QWidget* editor, const char* name, const QString& text)
{
    editor->findChild<QLineEdit*>(name)->setText(text);
}

// Presses the editor's OK button; whether the editor then closes depends on its own checks, which
// the tests observe through dialog.calls or isVisible.
void Ok(QWidget* editor)
{
    editor->findChild<QPushButton*>("btnOK")->click();
}

} // namespace

class Units : public ShellTest
{
protected:
    // Seeds type T1 with four units before logging in, so every test finds them when a dialog
    // loads: U1 is the base at factor 1, U3 has factor 0 for the no-rescale case, and U4 is the
    // only unit of T1 with issys 1.
    void SetUp() override
    {
        ShellTest::SetUp();
        // A type of its own: base unit U1, a unit of factor 1000 and one of factor 0.
        Sql({"INSERT INTO UnitType (id, chs, baseunitid, issys) VALUES ('T1', '压力', 'U1', 0)",
             "INSERT INTO UnitList (id, utid, chs, sign, k, issys) VALUES ('U1', 'T1', '帕', 'Pa', 1, 0), "
             "('U2', 'T1', '千帕', 'kPa', 1000, 0), ('U3', 'T1', '无', '-', 0, 0), ('U4', 'T1', '兆帕', 'MPa', 1000000, 1)"});
        // Login and window creation must come before any dialog is built; the assertion stops
        // setup if creation terminated the window.
        AutoLogin();
        Window().FormCreate();
        ASSERT_FALSE(Window().Terminated());
    }
    static QAction* Act(QWidget* dialog, const char* name) { return dialog->findChild<QAction*>(name); }
    // findItems without Qt::MatchRecursive searches only top-level nodes; a failed ASSERT returns
    // from this helper only, so the calling test goes on.
    static void SelectType(QWidget* dialog, const QString& text)
    {
        auto* tree = dialog->findChild<QTreeWidget*>("tvLX");
        const auto found = tree->findItems(text, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << qPrintable(text);
        tree->setCurrentItem(found.first());
    }
    // Matches the sign in column 1 exactly and focuses that row's first cell; FAIL also returns
    // from the helper only, leaving the focus unchanged.
    static void FocusUnit(QWidget* dialog, const QString& sign)
    {
        auto* grid = dialog->findChild<QTableWidget*>("grdUnit");
        for (int r = 0; r < grid->rowCount(); ++r) {
            if (grid->item(r, 1)->text() == sign) {
                grid->setCurrentCell(r, 0);
                return;
            }
        }
        FAIL() << qPrintable(sign);
    }
    // "name|sign|k|base" per grid row.
    static QStringList Grid(QWidget* dialog)
    {
        QStringList rows;
        auto* grid = dialog->findChild<QTableWidget*>("grdUnit");
        // Every column is read, so the fourth, the base label, shows as an empty field once the
        // base unit is gone, e.g. "千帕|kPa|1000|".
        for (int r = 0; r < grid->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid->columnCount(); ++c)
                cells << grid->item(r, c)->text();
            rows << cells.join('|');
        }
        return rows;
    }
};

// act1 creates a type whose first unit becomes its base at factor 1, and nothing reaches the
// database until act7 saves.
TEST_F(Units, NewTypeHasItsBaseUnitAndIsWrittenOnlyBySaving)
{
    {
        // The inner block ends the dialog's life before the final query, so that query sees what
        // act7 wrote.
        TfrmUnitSettings units(*sys().SysDB());
        // The callback must be registered before the action that opens the modal editor, since it
        // runs inside that modal call.
        WhenModal([](QWidget* editor) {
            Fill(editor, "edtUTDisplay", "流量");
            Fill(editor, "edtULDisplay", "升每秒");
            Fill(editor, "edtULSign", "L/s");
            Ok(editor);
        });
        Act(&units, "act1")->trigger();
        EXPECT_EQ(units.findChild<QTreeWidget*>("tvLX")->currentItem()->text(0), "流量");
        // A new base unit shows factor 1 and a base label in the form sign(name).
        EXPECT_EQ(Grid(&units), QStringList({"升每秒|L/s|1|L/s(升每秒)"}));
        // The new type exists only in the pending batch so far.
        EXPECT_EQ(Column("SELECT count(*) FROM UnitType WHERE chs='流量'"), QStringList({"0"}));
        SaveScreenshot(units, QStringLiteral("units"));

        // A second unit of the new type: a factor that is no number is refused first.
        WhenModal([this](QWidget* editor) {
            // The editor for a further unit of the type shows the base label in the same
            // sign(name) form as the grid.
            EXPECT_EQ(editor->findChild<QLineEdit*>("edtBaseUnit")->text(), "L/s(升每秒)");
            Fill(editor, "edtULDisplay", "升每分");
            Fill(editor, "edtULSign", "L/min");
            // Non-numeric text, zero and an empty factor each bring the same message and leave the
            // editor open for the next try.
            for (const char* bad : {"abc", "0", ""}) {
                Fill(editor, "edtULK", bad);
                Ok(editor);
                EXPECT_EQ(dialog.calls.last(), "message: 单位系数输入有问题!") << bad;
            }
            Fill(editor, "edtULK", "0.0166667");
            Ok(editor);
        });
        // act4 adds a unit to the current type, which is the one act1 just created.
        Act(&units, "act4")->trigger();
        EXPECT_EQ(Grid(&units), QStringList({"升每秒|L/s|1|L/s(升每秒)", "升每分|L/min|0.0166667|L/s(升每秒)"}));
        Act(&units, "act7")->trigger();
        EXPECT_EQ(dialog.calls.last(), "info: 保存成功!");
    }
    // Descending factor puts the base row (1.0) first; SQLite prints a REAL 1 as "1.0", and the
    // comparison yields 1 only on the base unit's row.
    EXPECT_EQ(Column("SELECT t.chs || '|' || u.chs || '|' || u.sign || '|' || u.k || '|' || length(t.id) || '|' || "
                     "(t.baseunitid = u.id) FROM UnitType t JOIN UnitList u ON u.utid = t.id WHERE t.chs='流量' "
                     "ORDER BY u.k DESC"),
              QStringList({"流量|升每秒|L/s|1.0|36|1", "流量|升每分|L/min|0.0166667|36|0"}));
}

TEST_F(Units, NewBaseUnitDividesTheFactorsOfItsType)
{
    // The editor model is driven without any widget, so only the factor arithmetic is checked
    // here.
    TUnitEditor editor(*sys().SysDB());
    auto factors = [&editor] {
        QStringList texts;
        for (const TUnitData& unit : editor.Units("T1"))
            texts << unit.sign + '=' + FormatStr(unit.k, 9);
        return texts;
    };
    // A base unit of factor 0 or 1 leaves every factor as it is.
    editor.ChangeType("T1", "压力", "U3");
    // U3 as base has factor 0 and U1 has factor 1; neither division is applied, so all four
    // factors stay as seeded.
    EXPECT_EQ(factors(), QStringList({"Pa=1", "kPa=1000", "-=0", "MPa=1000000"}));
    editor.ChangeType("T1", "压力", "U1");
    EXPECT_EQ(factors(), QStringList({"Pa=1", "kPa=1000", "-=0", "MPa=1000000"}));
    editor.ChangeType("T1", "压强", "u2"); // ids compare without regard to case
    // kPa at factor 1000 becomes the base, so each factor is divided by 1000: Pa 1/1000 = 0.001,
    // kPa 1, MPa 1000000/1000 = 1000, while 0 stays 0.
    EXPECT_EQ(factors(), QStringList({"Pa=0.001", "kPa=1", "-=0", "MPa=1000"}));
    // The lowercase id stored as the base still finds kPa for the label.
    EXPECT_EQ(editor.BaseUnitLabel(editor.Types().back().baseunitid), "kPa(千帕)");
    editor.Save();
    // rowid order is insertion order U1 to U4, and SQLite prints the stored REALs as 0.001, 1.0,
    // 0.0 and 1000.0.
    EXPECT_EQ(Column("SELECT sign || '=' || k FROM UnitList WHERE utid='T1' ORDER BY rowid"),
              QStringList({"Pa=0.001", "kPa=1.0", "-=0.0", "MPa=1000.0"}));
    // The base id is saved as it was given, in lowercase.
    EXPECT_EQ(Column("SELECT chs || '|' || baseunitid FROM UnitType WHERE id='T1'"), QStringList({"压强|u2"}));
}

// Small and repeating factors shown in full: renaming a unit in the editor
// and saving keeps its factor to the digit; a factor typed with an exponent
// is stored as typed.
TEST_F(Units, FactorsGoThroughTheEditorToTheDigit)
{
    // The factors are bound as doubles through the placeholders, so the stored values are exactly
    // these doubles.
    Sql({"INSERT INTO UnitList (id, utid, chs, sign, k, issys) VALUES ('U5', 'T1', '甲', 'a', ?, 0), "
         "('U6', 'T1', '乙', 'b', ?, 0), ('U7', 'T1', '丙', 'c', ?, 0)"},
        {2.54e-5, 1e-7, 1.0 / 3});
    TfrmUnitSettings units(*sys().SysDB());
    SelectType(&units, "压力");
    // Keeps only the rows whose name starts with one of the three inserted names.
    const QStringList factorColumn = Grid(&units).filter(QRegularExpression("^[甲乙丙]"));
    // Factors are shown in plain decimals without an exponent; 1/3 shows sixteen digits.
    EXPECT_EQ(factorColumn, QStringList({"甲|a|0.0000254|Pa(帕)", "乙|b|0.0000001|Pa(帕)", "丙|c|0.3333333333333333|Pa(帕)"}));
    QStringList shown;
    for (const char* sign : {"a", "b", "c"}) {
        FocusUnit(&units, sign);
        // Each pass appends a suffix to the name and presses OK; if the editor refused and stayed
        // open, reject closes it so the loop can go on, and the refusal would appear in
        // dialog.calls.
        WhenModal([&shown](QWidget* editor) {
            shown << editor->findChild<QLineEdit*>("edtULK")->text();
            Fill(editor, "edtULDisplay", editor->findChild<QLineEdit*>("edtULDisplay")->text() + "单位");
            Ok(editor);
            if (editor->isVisible())
                static_cast<QDialog*>(editor)->reject();
        });
        Act(&units, "act5")->trigger();
    }
    EXPECT_EQ(shown, QStringList({"0.0000254", "0.0000001", "0.3333333333333333"}));
    EXPECT_EQ(dialog.calls, QStringList()) << "every factor accepted as shown";
    WhenModal([](QWidget* editor) {
        Fill(editor, "edtULDisplay", "丁");
        Fill(editor, "edtULSign", "d");
        // A factor typed with an exponent is accepted and shown in the grid as 0.0000254.
        Fill(editor, "edtULK", "2.54e-5");
        Ok(editor);
        if (editor->isVisible())
            static_cast<QDialog*>(editor)->reject();
    });
    Act(&units, "act4")->trigger();
    EXPECT_EQ(Grid(&units).filter("丁"), QStringList({"丁|d|0.0000254|Pa(帕)"}));
    // The resize only sets the screenshot's size.
    units.resize(760, 420);
    SaveScreenshot(units, QStringLiteral("units-factors"));
    Act(&units, "act7")->trigger();
    EXPECT_EQ(dialog.calls.last(), "info: 保存成功!");
    // The literals read as the same doubles the editor was given.
    EXPECT_EQ(Column("SELECT chs FROM UnitList WHERE (id = 'U5' AND k = 2.54e-5) OR (id = 'U6' AND k = 1e-7) "
                     "OR (id = 'U7' AND k = 1.0 / 3) OR (chs = '丁' AND k = 2.54e-5) ORDER BY rowid"),
              QStringList({"甲单位", "乙单位", "丙单位", "丁"}));
}

TEST_F(Units, SystemTypesAndUnitsStayAndDeletingATypeTakesItsUnits)
{
    TfrmUnitSettings units(*sys().SysDB());
    // With no type selected, deleting a type, adding a unit and editing a unit each stop at a
    // message before any editor opens.
    Act(&units, "act3")->trigger();
    Act(&units, "act4")->trigger();
    Act(&units, "act5")->trigger();
    EXPECT_EQ(dialog.calls,
              QStringList({"message: 请先选择单位类型!", "message: 请先选择单位类型!", "message: 请先选择单位!"}));

    // "力" comes from the fixture's database, not from SetUp.
    SelectType(&units, "力");
    Act(&units, "act3")->trigger();
    EXPECT_EQ(dialog.calls.last(), "message: 系统单位类型不可以删除!");
    // Editing a system type opens an editor whose base combobox is disabled but still shows its
    // base.
    WhenModal([](QWidget* editor) {
        EXPECT_FALSE(editor->findChild<QComboBox*>("cbbbaseunitid")->isEnabled()) << "a system type keeps its base";
        EXPECT_EQ(editor->findChild<QComboBox*>("cbbbaseunitid")->currentText(), "N(牛)");
        Ok(editor);
    });
    Act(&units, "act2")->trigger();

    SelectType(&units, "压力");
    // MPa is U4, the system unit seeded with issys 1.
    FocusUnit(&units, "MPa");
    Act(&units, "act6")->trigger();
    EXPECT_EQ(dialog.calls.last(), "message: 系统单位不可以删除!");
    // The base unit itself may go (it is no system unit); the label goes with it.
    FocusUnit(&units, "Pa");
    // Answers are consumed by ask prompts in order; true confirms the deletion.
    dialog.answers = {true};
    Act(&units, "act6")->trigger();
    EXPECT_EQ(dialog.calls.last(), "ask: 提示|确定删除单位 Pa(帕)?");
    // The other units keep their factors; only the base label column becomes empty.
    EXPECT_EQ(Grid(&units), QStringList({"千帕|kPa|1000|", "无|-|0|", "兆帕|MPa|1000000|"}));

    dialog.answers = {true};
    Act(&units, "act3")->trigger();
    EXPECT_EQ(dialog.calls.last(), "ask: 提示|确定删除单位类型[压力]?");
    EXPECT_EQ(units.findChild<QTreeWidget*>("tvLX")->currentItem()->text(0), "速度")
        << "the previous node when the last one goes";
    // act8 writes the batch, here removing T1 and all of its units.
    Act(&units, "act8")->trigger();
    EXPECT_EQ(Column("SELECT count(*) FROM UnitList WHERE utid='T1' UNION ALL SELECT count(*) FROM UnitType WHERE id='T1'"),
              QStringList({"0", "0"}));
}

TEST_F(Units, FailedSaveKeepsEveryPendingChange)
{
    // The unit table refuses one name: the type row is written first and must be rolled back.
    Sql({"CREATE TRIGGER refuse BEFORE INSERT ON UnitList WHEN NEW.chs = '坏' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END"});
    TfrmUnitSettings units(*sys().SysDB());
    WhenModal([](QWidget* editor) {
        Fill(editor, "edtUTDisplay", "新类型");
        Fill(editor, "edtULDisplay", "坏");
        Fill(editor, "edtULSign", "x");
        Ok(editor);
    });
    Act(&units, "act1")->trigger();
    // A unit change made directly on the model joins the same pending batch as the new type.
    units.Editor().ChangeUnit("U2", "千帕斯卡", "kPa", 1000);
    Act(&units, "act8")->trigger();
    EXPECT_EQ(dialog.calls.last(), "error: 保存失败!");
    EXPECT_NE(units.result(), QDialog::Accepted) << "the dialog stays open";
    // No partial write remains after the failed save.
    EXPECT_EQ(Column("SELECT count(*) FROM UnitType WHERE chs='新类型'"), QStringList({"0"}));
    EXPECT_TRUE(units.Editor().Pending());
    EXPECT_EQ(units.Editor().Types().back().chs, "新类型");

    // Once the trigger is gone the same untouched batch is saved by act7, and all three changes
    // land.
    Sql({"DROP TRIGGER refuse"});
    Act(&units, "act7")->trigger();
    EXPECT_EQ(dialog.calls.last(), "info: 保存成功!");
    EXPECT_EQ(Column("SELECT count(*) FROM UnitType WHERE chs='新类型' UNION ALL "
                     "SELECT chs FROM UnitList WHERE id='U2' UNION ALL SELECT count(*) FROM UnitList WHERE chs='坏'"),
              QStringList({"1", "千帕斯卡", "1"}));
}

TEST_F(Units, CommandOpensTheDialogUnderItsCaption)
{
    // Closing the modal lets Execute return so the test can finish.
    WhenModal([](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), "单位管理");
        EXPECT_NE(modal->findChild<QTreeWidget*>("tvLX"), nullptr);
        modal->close();
    });
    // The main window's command opens the same dialog as constructing it directly.
    Window().Actions().Execute("actUnit");
}
