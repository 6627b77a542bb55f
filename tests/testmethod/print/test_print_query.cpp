// The report query over a loaded elastic-modulus test and its real
// databases: the filter as bound values, deleting stored groups from both
// databases, the window's commands and its column layout kept in the
// definition, and the test's report commands.
#include "tests/testmethod/StorageFixture.h"

#include "plugins/testmethod/common/print/PrintDataLayout.h"
#include "plugins/testmethod/common/print/PrintDataQuery.h"
#include "plugins/testmethod/common/print/ReportQueryRows.h"
#include "tests/support/HeapInUse.h"
#include "tests/support/Screenshot.h"
#include "plugins/testmethod/ui/print/TfrmLumoPrintQuery.h"
#include "plugins/testmethod/ui/print/TfrmQueryFieldSettings.h"

#include "package/db/DataSet.h"
#include "package/files/PackedXml.h"
#include "package/report/PrintData.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

#include <ctime>
#include "tests/support/Utf8Text.h"

using namespace TestMethod;

namespace {

// Stands in for the run panel that the report commands require. CheckData counts its calls and
// always returns true, because the count is at least 1 after the increment. Every other override
// does nothing.
class StubPanel : public ITestRunPanel
{
public:
    // Counts CheckData calls. The last test expects 3: two PrintReport calls and one
    // ReportSettings call made while the panel is set.
    int checks = 0;
    bool CheckData() override { return ++checks > 0; }
    void CommitEdit() override {}
    void RefreshParams() override {}
    void SetEditState(bool, bool) override {}
    void SetBlockResult(int, const QString&, const QString&) override {}
    void SetResultRow(int, int, const QString&, const QString&) override {}
    void ClearResults() override {}
    void ReleasePanel() override {}
};

// Helpers over the storage fixture. They store dated groups, read back the group numbers the
// report query lists, count a record code's rows per table, and read or select grid cells by field
// name instead of by position.
class PrintQuery : public tmfakes::StorageFixture
{
protected:
    // A stored group of one block with that group number, tested at that
    // time ("yyyy-MM-ddTHH:mm:ss"); returns its record code.
    QString StoreGroup(const QString& zh, const QString& at)
    {
        // Starts a fresh group, so the stored group holds only the block finished below under the
        // given group number.
        test->ResetGroup();
        SetParam("ZH", zh);
        FinishBlock("30", "31000");
        // An empty list is expected back. Any entry fails the test, but the helper still goes on
        // and returns the code.
        EXPECT_EQ(test->Store().SaveBlockRecords(), QStringList());
        const QString code = test->Store().GroupPrimaryKey();
        // The test date is rewritten in both the index and the data database, so listing, ordering
        // and date bounds see the given text rather than the save time. The text is bound, so
        // malformed forms are stored exactly as given.
        for (IDB* db : {sys().DBIndex(), sys().DBData()})
            db->ExecSQL(QStringLiteral("UPDATE info SET syrq=? WHERE bm=?"), {at, code});
        return code;
    }
    // The group numbers the query lists, in its order.
    QStringList Listed(const TReportFilter& filter, const QString& key = QStringLiteral("LUMO01"))
    {
        // Only zh is read, so column 0 of each row is the group number.
        TReportQueryRows rows;
        rows.SetFields({QStringLiteral("zh")});
        // The query runs on the report database. A failure is reported here, and the rows it left
        // are still returned.
        EXPECT_TRUE(ReadReportQuery(sys().DBRep(), key, filter, rows));
        QStringList zh;
        for (int row = 0; row < rows.rowCount(); ++row)
            zh << rows.Text(row, 0);
        return zh;
    }
    int Rows(IDB* db, const QString& table, const QString& code)
    {
        // Only the table name is spliced into the statement; the record code is bound.
        return Value(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE bm=?").arg(table), {code}).toInt();
    }
    // Every row of the group in both databases: info, param, data, index info.
    QList<int> GroupRows(const QString& code)
    {
        // Order: data info, data param, data data, then index info. A stored one-block group gives
        // {1, 1, 1, 1}. A group the data side let go while the index side refused gives {0, 0, 0,
        // 1}.
        return {Rows(sys().DBData(), "info", code), Rows(sys().DBData(), "param", code),
                Rows(sys().DBData(), "data", code), Rows(sys().DBIndex(), "info", code)};
    }
    QStringList GridColumn(TfrmLumoPrintQuery& window, const char* field)
    {
        QStringList texts;
        // ColumnOf gives the model column for a field whatever the visual order, so a moved or
        // hidden column is still read by its field.
        const int column = window.ColumnOf(QString::fromLatin1(field));
        const QAbstractItemModel* rows = window.Grid()->model();
        for (int row = 0; row < rows->rowCount(); ++row)
            texts << rows->index(row, column).data().toString();
        return texts;
    }
    // Row count of the window's grid model, which is 0 when nothing is listed.
    static int GridRows(TfrmLumoPrintQuery& window) { return window.Grid()->model()->rowCount(); }
    // The model's horizontal header text, i.e. the caption the grid shows for that column.
    static QString Caption(const QTableView* grid, int column)
    {
        return grid->model()->headerData(column, Qt::Horizontal).toString();
    }
    // Sets the grid's current cell. Print and delete act on the current row.
    static void SetCurrent(TfrmLumoPrintQuery& window, int row, const char* field)
    {
        window.Grid()->setCurrentIndex(window.Grid()->model()->index(row, window.ColumnOf(QString::fromLatin1(field))));
    }
    // Four groups of this test and one of another test with the same number.
    void StoreFour()
    {
        // Groups are stored out of date order. Newest first, the listing is 2, 10, 1, 3. The fifth
        // row, under another key with group 1's number and time, is written to the data database
        // only and must never be listed.
        StoreGroup("1", "2026-03-01T10:00:00");
        StoreGroup("10", "2026-03-02T23:59:00");
        StoreGroup("2", "2026-03-03T00:00:00");
        StoreGroup("3", "2026-02-01T08:00:00");
        sys().DBData()->ExecSQL(
            QStringLiteral("INSERT INTO info (\"key\", bm, zh, syrq) VALUES ('LUMO02', '1@S150', '1', '2026-03-01T10:00:00')"));
    }
};

// Runs the report query with different filters against the four stored groups and checks what is
// listed and how the statement binds its values.
TEST_F(PrintQuery, TheFilterIsBoundAndCompared)
{
    // The cases below need all four groups and the foreign row in place.
    StoreFour();
    // A null date leaves that side of the date range open.
    const QDate none;
    const QDate mar1(2026, 3, 1), mar2(2026, 3, 2);
    // Each case names a filter (group from, group to, date from, date to) and the group numbers it
    // must list, newest first.
    const struct
    {
        const char* name;
        TReportFilter filter;
        QStringList listed;
    } cases[] = {
        {"no bounds: every group of the test, newest first", {}, {"2", "10", "1", "3"}},
        {"group numbers compare as texts", {"1", "2", none, none}, {"2", "10", "1"}},
        {"the end day is included whole", {"", "", mar1, mar2}, {"10", "1"}},
        {"one day", {"", "", mar2, mar2}, {"10"}},
        {"from a day on", {"", "", mar2, none}, {"2", "10"}},
        {"a quote is part of the value", {"", "' OR '1'='1", none, none}, {}},
        {"a quote is part of the value (from)", {"1' OR '1'='1", "", none, none}, {"2", "10", "3"}},
    };
    // Every case reads through Listed, so each one runs on the real report database.
    for (const auto& c : cases)
        EXPECT_EQ(Listed(c.filter), c.listed) << c.name;
    // A key written as SQL text matches no stored key, because the key is a bound value.
    EXPECT_EQ(Listed({}, QStringLiteral("' OR '1'='1")), QStringList()) << "the test key is a value too";
    // Builds the statement without running it, so its SQL text and bound values can be inspected.
    const TBoundStatement s = ReportQueryStatement("LUMO01", {"a", "b", mar1, mar2});
    // No quote in the SQL text means every filter value travels as a bound value.
    EXPECT_FALSE(s.Sql.contains('\'')) << s.Sql.toStdString();
    // The end date is bound as the day after mar2, so a "less than" comparison keeps all of mar2,
    // including late times such as group 10's 23:59.
    EXPECT_EQ(s.Values, QVariantList({"LUMO01", "a", "b", "2026-03-01", "2026-03-03"}));

    // Reads once on a good database first, so the following failure has rows to clear.
    TReportQueryRows rows;
    rows.SetFields({QStringLiteral("zh")});
    ASSERT_TRUE(ReadReportQuery(sys().DBRep(), "LUMO01", {}, rows));
    ASSERT_EQ(rows.rowCount(), 4);
    // Renaming the info table makes the query fail to prepare.
    sys().DBData()->ExecSQL(QStringLiteral("ALTER TABLE info RENAME TO gone"));
    EXPECT_FALSE(ReadReportQuery(sys().DBRep(), "LUMO01", {}, rows));
    // The four rows read before are cleared when the query fails.
    EXPECT_EQ(rows.rowCount(), 0) << "a query that cannot be run lists nothing";
    // The window lists on construction with its own filter, which fails the same way.
    TfrmLumoPrintQuery window(*test);
    EXPECT_EQ(GridRows(window), 0);
    // The failed listing shows no dialog at all.
    EXPECT_EQ(dialog().calls, QStringList()) << "a query that cannot be opened leaves the grid empty, silently";
}

// Checks that deleting a group removes every one of its rows in both databases, and that a failed
// delete removes none.
TEST_F(PrintQuery, DeletingAGroupEmptiesItInBothDatabasesOrLeavesItWhole)
{
    // Group 1 should survive the first delete; group 2 is the one deleted.
    const QString keep = StoreGroup("1", "2026-03-01T10:00:00");
    const QString gone = StoreGroup("2", "2026-03-02T10:00:00");
    // The group to delete has its row in each table before the delete.
    EXPECT_EQ(GroupRows(gone), QList<int>({1, 1, 1, 1}));

    // Deletes only the listed codes under this test's key, from the data side through the report
    // database and from the index database.
    DeleteStoredGroups(sys().DBRep(), sys().DBIndex(), "LUMO01", {gone});
    // After the delete, none of the deleted group's rows remain in any table.
    EXPECT_EQ(GroupRows(gone), QList<int>({0, 0, 0, 0}));
    // The other group is untouched.
    EXPECT_EQ(GroupRows(keep), QList<int>({1, 1, 1, 1}));

    // A delete that fails part-way in the data database takes back the rows deleted before it there.
    sys().DBData()->ExecSQL(
        QStringLiteral("CREATE TRIGGER keep_info BEFORE DELETE ON info BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    // The trigger makes the data-side delete throw. The exception reaches the caller.
    EXPECT_THROW(DeleteStoredGroups(sys().DBRep(), sys().DBIndex(), "LUMO01", {keep}), std::exception);
    // All four rows of the group remain, including its index row, so the index side is left alone
    // when the data side fails.
    EXPECT_EQ(GroupRows(keep), QList<int>({1, 1, 1, 1}));
}

// Drives the window's list, print, delete and batch delete commands against the four stored
// groups.
TEST_F(PrintQuery, TheWindowListsDeletesAndPrintsStoredGroups)
{
    // The four groups and the foreign row are the rows the window will list.
    StoreFour();
    // The window lists with its default filter as it is built.
    TfrmLumoPrintQuery window(*test);
    // Checks the window's caption text.
    EXPECT_EQ(window.windowTitle(), U("报表查询"));
    EXPECT_EQ(GridRows(window), 0) << "the default range is the last month";
    // This range covers all four test dates. The change applies only once the query command runs.
    window.SetFilter("", "", QDate(2026, 2, 1), QDate(2026, 3, 31));
    window.actQueryExecute();
    // Newest first. The foreign row sharing group 1's number stays out.
    EXPECT_EQ(GridColumn(window, "zh"), QStringList({"2", "10", "1", "3"}));
    EXPECT_EQ(GridColumn(window, "syrq").first(), "2026-03-03") << "the test date shown as its day";
    // mb has a grid column but no matching field in the table.
    EXPECT_EQ(GridColumn(window, "mb").first(), "") << "a column the table lacks stays empty";
    window.resize(1000, 400);
    SaveScreenshot(window, QStringLiteral("TfrmLumoPrintQuery"));

    // Row 1 holds group 10 in the listing 2, 10, 1, 3.
    SetCurrent(window, 1, "zh");
    // TP12 at its default leads to a preview. After it is set to False, the same command prints
    // directly. The settings command opens the designer.
    window.actPrintExecute();
    EXPECT_EQ(system->window.ReportKinds(), QStringList({"preview"}));
    // The report job's first dataset holds only the current row's group record.
    TDataSet* info = system->window.reportJob->DSList().Object(0);
    ASSERT_EQ(info->RecordCount(), 1);
    info->First();
    // Confirms the report dataset carries group 10, the group on the current row.
    EXPECT_EQ(info->FieldValue("zh").toString(), "10") << "the current row's group";
    // With TP12 set to False, the next print goes straight to the printer instead of a preview.
    test->TestParams()->FindChild("TP12")->SetValue("False");
    window.actPrintExecute();
    // The settings command opens the report designer for the same group.
    window.actSettingsExecute();
    EXPECT_EQ(system->window.ReportKinds(), QStringList({"preview", "print", "design"}));

    // Reads group 10's code before the delete, to compare against the question text and the stored
    // rows.
    const QString code10 = GridColumn(window, "bm")[1];
    // The first delete is declined and the second confirmed, so only the second removes anything.
    dialog().answers = {false, true};
    // Declined: nothing is deleted and the grid is unchanged.
    window.actDelExecute();
    EXPECT_EQ(GridRows(window), 4) << "no: nothing deleted";
    // Confirmed: the question names the record code, the grid is listed again and loses group 10,
    // and its rows go from both databases.
    window.actDelExecute();
    EXPECT_EQ(dialog().calls.last(), U("ask: 提示|确定删除一组试验 ") + code10 + U(" ?"));
    // Group 10 is gone from the grid and the rest keep their order.
    EXPECT_EQ(GridColumn(window, "zh"), QStringList({"2", "1", "3"}));
    EXPECT_EQ(GroupRows(code10), QList<int>({0, 0, 0, 0}));

    // Text bounds "2" to "3" with open dates list groups 3 and 2.
    window.SetFilter("2", "3", QDate(), QDate());
    window.actQueryExecute();
    // Asks once for the whole listing, then deletes exactly the rows shown.
    window.actBatDelExecute();
    EXPECT_EQ(dialog().calls.last(), U("ask: 提示|确定删除以下全部试验?"));
    // The grid is empty after the batch.
    EXPECT_EQ(GridRows(window), 0);
    // Updates are enabled again after the batch finishes.
    EXPECT_TRUE(window.Grid()->updatesEnabled());
    // Group 1, outside the filter, is the only group of this test still listed.
    EXPECT_EQ(Listed({}), QStringList({"1"})) << "only the listed groups went";
    // The other test's row with the same group number is not touched.
    EXPECT_EQ(Value(sys().DBData(), "SELECT COUNT(*) FROM info WHERE \"key\"='LUMO02'").toInt(), 1);
    // Only group 1's rows remain in the index info table and in the data table.
    EXPECT_EQ(Count(sys().DBIndex(), "info"), 1);
    EXPECT_EQ(Count(sys().DBData(), "data"), 1);

    // Remembers how many dialog calls there were, to show the empty-grid commands add none.
    const int asked = int(dialog().calls.size());
    window.actBatDelExecute();
    window.actDelExecute();
    window.actPrintExecute();
    // With no current row, delete, batch delete and print neither ask nor report.
    EXPECT_EQ(int(dialog().calls.size()), asked) << "an empty grid: the commands do nothing";
}

// The local time zone for as long as it lives.
class LocalZone
{
public:
    // Records whether TZ was set and its value before overriding it. tzset makes the C library
    // re-read TZ, so local-time conversion follows the new zone at once.
    explicit LocalZone(const char* zone)
        : m_had(qEnvironmentVariableIsSet("TZ"))
        , m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    // Restores TZ the way it was: unset if it had not been set, rather than set to an empty value.
    ~LocalZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    // Not copyable, so the zone is restored exactly once.
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    // Whether TZ was set before the override.
    bool m_had;
    // The previous TZ value, used only when it had been set.
    QByteArray m_old;
};

// The grid shows a test date as its day. The storage writes "yyyy-MM-ddTHH:mm:ss"
// in local time, whose day is its text's; other ISO 8601 forms show the day
// they name in their own zone; a text that is no date and time shows as it
// stands. A time in the hour a local zone skips (02:30 as Berlin's clocks go
// forward) is the storage's form like any other: it showed whole.
TEST_F(PrintQuery, TheGridShowsTheDayOfEveryStoredDate)
{
    // Berlin skips an hour on the spring change day and repeats one on the autumn change day; the
    // 02:30 cases fall on those days.
    const LocalZone berlin("Europe/Berlin");
    // Each case pairs a stored test date with the text the grid must show for it.
    const struct
    {
        const char* stored;
        const char* shown;
    } cases[] = {
        {"2026-03-01T10:00:00", "2026-03-01"},
        {"2026-03-01 10:00:00", "2026-03-01"},
        {"2026-03-29T02:30:00", "2026-03-29"},
        {"2026-03-29 02:30:00", "2026-03-29"},
        {"2026-10-25T02:30:00", "2026-10-25"},
        {"2026-03-01T10:00:00.123", "2026-03-01"},
        {"2026-03-01T23:30:00Z", "2026-03-01"},
        {"2026-03-01T23:30:00+08:00", "2026-03-01"},
        {"2026-03-01T00:30:00-05:00", "2026-03-01"},
        {"2026-03-01T10:00", "2026-03-01"},
        {"2026-03-01", "2026-03-01"},
        {"2026-03-01T24:00:00", "2026-03-02"},
        {"2024-02-29T10:00:00", "2024-02-29"},
        {"2026-02-29T10:00:00", "2026-02-29T10:00:00"},
        {"2026-03-01T25:00:00", "2026-03-01T25:00:00"},
        {"2026-03-01T10:60:00", "2026-03-01T10:60:00"},
        {"2026-03-01T23:59:60", "2026-03-01T23:59:60"},
        {"0000-01-01T10:00:00", "0000-01-01T10:00:00"},
        {"2026-3-1 10:00:00", "2026-3-1 10:00:00"},
        {" 2026-03-01T10:00:00", " 2026-03-01T10:00:00"},
        {"2026-03-01x10:00:00", "2026-03-01x10:00:00"},
        {"2026/03/01 10:00:00", "2026-03-01"},
        {"45000.5", "45000.5"},
        {"", ""},
    };
    // Each case's index is stored as its group number, so every listed row leads back to its case
    // whatever the date order.
    for (int i = 0; i < int(std::size(cases)); ++i)
        StoreGroup(QString::number(i), QString::fromLatin1(cases[i].stored));
    // The window lists as it is built; the filter below replaces that listing.
    TfrmLumoPrintQuery window(*test);
    // Open bounds on both group and date, so every stored case is listed whatever its date text.
    window.SetFilter("", "", QDate(), QDate());
    window.actQueryExecute();
    const QStringList zh = GridColumn(window, "zh");
    const QStringList shown = GridColumn(window, "syrq");
    // Every case must be listed, including the malformed and empty dates.
    ASSERT_EQ(zh.size(), int(std::size(cases)));
    for (int row = 0; row < zh.size(); ++row) {
        // Maps the row back to its case through the group number stored as the case index.
        const auto& c = cases[zh[row].toInt()];
        EXPECT_EQ(shown[row], QString::fromLatin1(c.shown)) << c.stored;
    }
}

// The window opens wide enough for its shown columns (as far as the screen
// has room), each column wide enough for its caption: it opened at 900
// pixels with "试验结果(MPa)" cut to "试验结果(MP".
TEST_F(PrintQuery, TheWindowOpensWideEnoughForItsColumnsAndTheirCaptions)
{
    // Stores the four groups so the grid has rows to lay out.
    StoreFour();
    TfrmLumoPrintQuery window(*test);
    // The window is shown and events run, so header sizes and the window width are final before
    // measuring.
    window.show();
    QApplication::processEvents();
    QTableView* grid = window.Grid();
    const QHeaderView* header = grid->horizontalHeader();
    int shown = 0;
    // Only shown columns count. Each must be at least its caption's advance plus the header margin
    // on both sides.
    for (int i = 0; i < grid->model()->columnCount(); ++i) {
        if (grid->isColumnHidden(i))
            continue;
        shown += header->sectionSize(i);
        const QString caption = Caption(grid, i);
        EXPECT_GE(header->sectionSize(i), header->fontMetrics().horizontalAdvance(caption) + 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin))
            << caption.toStdString();
    }
    // The room is 95% of the screen's available width. For example, 1920 pixels give 1824.
    const int room = window.screen()->availableGeometry().width() * 95 / 100;
    // The window exceeds that room only when its minimum size hint asks for more.
    EXPECT_LE(window.width(), std::max(room, window.minimumSizeHint().width()));
    // Narrower than the room means every shown column fits the viewport. Otherwise the window is
    // capped at exactly the room.
    if (window.width() < room)
        EXPECT_GE(grid->viewport()->width(), shown) << "every shown column in view, the last one whole";
    else
        EXPECT_EQ(window.width(), room) << "as wide as the screen allows";
    SaveScreenshot(window, QStringLiteral("TfrmLumoPrintQuery-open"));
    // Scrolled to its end, the grid shows its last column whole.
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    // Steps back from the visual end over hidden sections to reach the last shown column's logical
    // index.
    const int last = header->logicalIndex(header->count() - 1 - [&] {
        int hiddenAtEnd = 0;
        while (header->isSectionHidden(header->logicalIndex(header->count() - 1 - hiddenAtEnd)))
            ++hiddenAtEnd;
        return hiddenAtEnd;
    }());
    // That column's right edge lies within the viewport.
    EXPECT_LE(header->sectionViewportPosition(last) + header->sectionSize(last), grid->viewport()->width());
    SaveScreenshot(window, QStringLiteral("TfrmLumoPrintQuery-end"));
}

// A delete that fails in either database names the part that failed, and
// the grid is listed again, so it shows what is stored.
TEST_F(PrintQuery, AFailedDeleteNamesItsPartAndTheGridShowsWhatIsStored)
{
    // Three groups; the newest, group 3, is first and is the current row that the delete acts on.
    StoreGroup("1", "2026-03-01T10:00:00");
    const QString two = StoreGroup("2", "2026-03-02T10:00:00");
    const QString three = StoreGroup("3", "2026-03-03T10:00:00");
    TfrmLumoPrintQuery window(*test);
    window.SetFilter("", "", QDate(), QDate());
    window.actQueryExecute();
    // The listing must hold all three groups, newest first, before any delete.
    ASSERT_EQ(GridColumn(window, "zh"), QStringList({"3", "2", "1"}));
    // Collects the texts of error dialogs, dropping the 7-character "error: " prefix.
    const auto errors = [this] {
        QStringList found;
        for (const QString& call : dialog().calls)
            if (call.startsWith(QStringLiteral("error: ")))
                found << call.mid(7);
        return found;
    };
    // A trigger that aborts every delete on the named table.
    const QString refuse = QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END");

    // The data database refuses: nothing goes, the row stays.
    sys().DBData()->ExecSQL(refuse.arg(QLatin1String("param")));
    dialog().answers = {true};
    // The delete runs through the action found by its object name, which also checks that the
    // action is wired to the command.
    window.findChild<QAction*>("actDel")->trigger();
    // The data side rolled back, so group 3 keeps all four rows.
    EXPECT_EQ(GroupRows(three), QList<int>({1, 1, 1, 1}));
    // The grid is listed again and still shows all three groups.
    EXPECT_EQ(GridColumn(window, "zh"), QStringList({"3", "2", "1"}));
    // Exactly one error dialog is shown for the failed delete.
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors()[0].startsWith(U("删除试验组 ") + three + U(" 失败, 数据库(data)未改变"))) << qPrintable(errors()[0]);
    // Drops the trigger so the data side can delete again.
    sys().DBData()->ExecSQL(QStringLiteral("DROP TRIGGER refuse"));

    // The index database refuses after the data database let the group go:
    // the grid no longer lists it.
    sys().DBIndex()->ExecSQL(refuse.arg(QLatin1String("info")));
    // Clears earlier dialog calls so only this delete's error is counted.
    dialog().calls.clear();
    dialog().answers = {true};
    window.findChild<QAction*>("actDel")->trigger();
    // Data rows gone, index row kept. The grid, listed again from the data side, no longer shows
    // group 3.
    EXPECT_EQ(GroupRows(three), QList<int>({0, 0, 0, 1}));
    EXPECT_EQ(GridColumn(window, "zh"), QStringList({"2", "1"}));
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors()[0].startsWith(U("试验组 ") + three + U(" 已从数据库(data)删除, 但从索引库(index)删除失败")))
        << qPrintable(errors()[0]);

    // The same in a batch delete: it stops at the first failure and the grid lists what is left.
    dialog().calls.clear();
    dialog().answers = {true};
    // The batch lists 2 and 1. Deleting 2 fails on the index side, so the batch stops, 1 stays
    // stored and listed, and one error is shown.
    window.findChild<QAction*>("actBatDel")->trigger();
    EXPECT_EQ(GroupRows(two), QList<int>({0, 0, 0, 1}));
    EXPECT_EQ(GridColumn(window, "zh"), QStringList({"1"}));
    EXPECT_EQ(errors().size(), 1);
    // Grid updates are on again even though the batch stopped early.
    EXPECT_TRUE(window.Grid()->updatesEnabled());
}

// The record code of a row comes from the row as it was listed, not from a
// grid column: the code column moved to the other end and shown changes nothing.
TEST_F(PrintQuery, ARowKeepsTheCodeItWasListedWith)
{
    // Two groups; the newer, group 2, is listed first.
    StoreGroup("1", "2026-03-01T10:00:00");
    const QString two = StoreGroup("2", "2026-03-02T10:00:00");
    TfrmLumoPrintQuery window(*test);
    window.SetFilter("", "", QDate(), QDate());
    window.actQueryExecute();
    // bm gets ColIndex equal to the column count, past every other index, so it moves to the far
    // end and is shown.
    std::vector<TQueryColumn> rows = window.GridColumns();
    for (TQueryColumn& row : rows) {
        if (row.Field == "bm") {
            row.ColIndex = int(rows.size());
            row.Visible = true;
        }
    }
    // Applies the moved and shown bm column to the grid.
    window.ApplyFieldSettings(rows);
    // Row 0 is group 2, the newest.
    SetCurrent(window, 0, "zh");

    // Prints the current row after the bm column was moved and shown.
    window.actPrintExecute();
    TDataSet* info = system->window.reportJob->DSList().Object(0);
    ASSERT_EQ(info->RecordCount(), 1);
    info->First();
    // The report dataset still holds group 2, the group on the current row.
    EXPECT_EQ(info->FieldValue("zh").toString(), "2");

    dialog().answers = {true};
    // Deletes the current row after the bm column was moved and shown.
    window.actDelExecute();
    // The delete question names group 2's record code.
    EXPECT_EQ(dialog().calls.last(), U("ask: 提示|确定删除一组试验 ") + two + U(" ?"));
    // All of group 2's rows are gone from both databases.
    EXPECT_EQ(GroupRows(two), QList<int>({0, 0, 0, 0}));
    // The grid is listed again and only group 1 remains.
    EXPECT_EQ(GridColumn(window, "zh"), QStringList({"1"}));
}

// A laboratory's years of groups listed at once, 33,334 of them, through
// the window the test's report query runs modally: the list holds each
// group in a few hundred bytes (a grid item a cell held some twelve
// kilobytes a group), and closing the window gives it all back.
TEST_F(PrintQuery, EveryStoredGroupListedTakesLittleMemoryAndClosingGivesItBack)
{
    // The group count for the memory measurement.
    constexpr int kGroups = 33334;
    // The date is now, so the window's default range lists every copy.
    const QString code = StoreGroup("1", QDateTime::currentDateTime().toString(Qt::ISODate));
    IDB* data = sys().DBData();
    // The recursive CTE yields n from 1 to kGroups-1. Joined with the one stored info row, it
    // inserts that many copies, for kGroups rows in all.
    data->ExecSQL(QStringLiteral("WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < ?) "
                                 "INSERT INTO info SELECT info.* FROM info, seq WHERE bm = ?"),
                  {kGroups - 1, code});
    // rowid makes group numbers and codes unique. For example, the row with rowid 5 gets zh 5 and
    // bm "5@" followed by the old code.
    data->ExecSQL(QStringLiteral("UPDATE info SET zh = rowid, bm = rowid || '@' || bm"));
    ASSERT_EQ(Count(data, "info"), kGroups);

    // Bytes in use more than before the first opening: while open and once closed.
    const double before = double(HeapInUse());
    // One opening and closing of the modal window, measured against the baseline taken before the
    // first opening.
    const auto openAndClose = [this, before] {
        struct
        {
            // -1 stays if the active modal widget is not the query window.
            int listed = -1;
            double open = 0;
            double closed = 0;
        } round;
        // The zero timer fires inside Execute's modal loop. It reads the listed count and the heap
        // while open, then closes the window so Execute returns.
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* window = qobject_cast<TfrmLumoPrintQuery*>(modal))
                round.listed = window->Grid()->model()->rowCount();
            round.open = double(HeapInUse()) - before;
            if (modal)
                modal->close();
        });
        // Execute runs the window modally and returns once the timer closes it.
        TfrmLumoPrintQuery::Execute(*test);
        // Runs pending events, including deferred deletions, before the closed measurement.
        QApplication::processEvents();
        round.closed = double(HeapInUse()) - before;
        return round;
    };
    // Opens and closes twice, so a second round can show what the first left for good.
    const auto first = openAndClose();
    const auto second = openAndClose();
    for (const auto& round : {first, second}) {
        ASSERT_EQ(round.listed, kGroups) << "the default range lists every group of today";
        // Below 2048 bytes a group. With 33,334 groups that caps the open window near 68 MB over
        // the baseline.
        EXPECT_LT(round.open / kGroups, 2048) << "bytes a listed group";
    }
    // What the first opening leaves for good (the painting's caches) stays
    // far below the list, and a second opening adds nothing to it.
    EXPECT_LT(first.closed, 8e6);
    // The second round adds under 500,000 bytes to what the first left.
    EXPECT_LT(second.closed - first.closed, 5e5);
    // Neither round shows any dialog.
    EXPECT_EQ(dialog().calls, QStringList());
}

// Checks the grid's default captions and visibility, and that a changed column layout is saved to
// the definition and applied when the window opens again.
TEST_F(PrintQuery, TheColumnLayoutIsKeptInTheDefinition)
{
    {
        // The window is scoped so it is destroyed before the definition file is read.
        TfrmLumoPrintQuery window(*test);
        // No saved layout, so the grid uses the default columns, captions and visibility.
        EXPECT_FALSE(window.HasSavedLayout()) << "QUERYFIELD without children";
        QTableView* grid = window.Grid();
        EXPECT_EQ(Caption(grid, window.ColumnOf("zh")), U("组号"));
        EXPECT_EQ(Caption(grid, window.ColumnOf("cp00")), U("环境温度(℃)"));
        EXPECT_EQ(Caption(grid, window.ColumnOf("yxqd")), U("试验结果(MPa)"));
        EXPECT_EQ(window.findChild<QLabel*>("lbl1")->text(), U("组号:"));
        EXPECT_FALSE(grid->isColumnHidden(window.ColumnOf("zh")));
        EXPECT_TRUE(grid->isColumnHidden(window.ColumnOf("gg"))) << "used 0";
        EXPECT_FALSE(grid->isColumnHidden(window.ColumnOf("syks")));
        EXPECT_TRUE(grid->isColumnHidden(window.ColumnOf("bm")));

        // zh is hidden and recaptioned; syy gets ColIndex -1 and width 150, which puts it first.
        std::vector<TQueryColumn> rows = window.GridColumns();
        for (TQueryColumn& row : rows) {
            if (row.Field == "zh") {
                row.Visible = false;
                row.Caption = "X";
            }
            if (row.Field == "syy") {
                row.ColIndex = -1;
                row.Width = 150;
            }
        }
        // Applies the layout to the grid and saves it to the definition file.
        window.ApplyFieldSettings(rows);
        // syy becomes the first visual column.
        EXPECT_EQ(grid->horizontalHeader()->logicalIndex(0), window.ColumnOf("syy"));
        // No dialog while applying and saving.
        EXPECT_EQ(dialog().calls, QStringList());
    }
    // Reads the saved definition back from the file.
    pugi::xml_document document;
    ASSERT_TRUE(LoadXMLFile(document, file));
    // The saved layout sits under TEST, then UITESTPARAM, in the item keyed QUERYFIELD.
    const pugi::xml_node queryField =
        document.child("TEST").child("UITESTPARAM").find_child_by_attribute("key", "QUERYFIELD");
    // syy is saved first, with its -1 index stored as 0, and one item is saved per default column.
    const pugi::xml_node first = queryField.first_child();
    EXPECT_STREQ(first.attribute("key").value(), "syy");
    EXPECT_STREQ(first.attribute("colindex").value(), "0");
    EXPECT_STREQ(first.attribute("width").value(), "150");
    EXPECT_EQ(int(std::distance(queryField.begin(), queryField.end())), int(DefaultQueryColumns().size()));

    // Opening again reads the saved layout from the definition.
    TfrmLumoPrintQuery reopened(*test);
    EXPECT_TRUE(reopened.HasSavedLayout());
    QTableView* grid = reopened.Grid();
    // Hidden state, order and width are restored, but the caption stays the default.
    EXPECT_TRUE(grid->isColumnHidden(reopened.ColumnOf("zh")));
    EXPECT_EQ(Caption(grid, reopened.ColumnOf("zh")), U("组号"))
        << "a saved caption is not applied on opening";
    // syy is still the first visual column.
    EXPECT_EQ(grid->horizontalHeader()->logicalIndex(0), reopened.ColumnOf("syy"));
    // The saved width of 150 is restored.
    EXPECT_EQ(grid->columnWidth(reopened.ColumnOf("syy")), 150);
    // gg stays hidden after reopening.
    EXPECT_TRUE(grid->isColumnHidden(reopened.ColumnOf("gg")));

    // With the file removed, saving the layout fails and one error dialog is shown.
    QFile::remove(file);
    reopened.ApplyFieldSettings(reopened.GridColumns());
    EXPECT_EQ(dialog().calls, QStringList({U("error: 保存失败!")}));
}

// Checks that reading a column item stops at the first attribute it cannot read, and how an item
// is saved back.
TEST_F(PrintQuery, AColumnItemReadsUntilTheFirstBadAttribute)
{
    // Builds an item element whose width text is not a number.
    pugi::xml_document document;
    pugi::xml_node element = document.append_child("ITEM");
    // Attributes are read in this order. width fails, so fields read before it take their values,
    // and visible after it is never read.
    for (const auto& [name, value] : {std::pair{"key", "zh"}, {"chs", "组号"}, {"bandindex", "1"}, {"colindex", "4"},
                                      {"linecount", "2"}, {"rowindex", "3"}, {"width", "wide"}, {"visible", "True"}})
        element.append_attribute(name).set_value(value);
    // The item reads into fields that already hold values.
    TColumnItem item;
    // 77 is the width that a failed read must leave in place.
    item.Width = 77;
    EXPECT_FALSE(item.LoadFrom(element));
    EXPECT_EQ(item.GetKey(), "zh");
    EXPECT_EQ(item.ColIndex, 4);
    EXPECT_EQ(item.RowIndex, 3);
    EXPECT_EQ(item.Width, 77);
    EXPECT_FALSE(item.Visible) << "read after the failure: unchanged";

    // With a numeric width the read succeeds.
    element.attribute("width").set_value("120");
    EXPECT_TRUE(item.LoadFrom(element));
    pugi::xml_document saved;
    // Saving writes every attribute in a fixed order, including the empty eng and value.
    EXPECT_TRUE(item.SaveTo(saved.append_child("ITEM")));
    QStringList attributes;
    for (const pugi::xml_attribute a : saved.first_child().attributes())
        attributes << QString::fromUtf8(a.name()) + "=" + QString::fromUtf8(a.value());
    EXPECT_EQ(attributes, QStringList({"key=zh", U("chs=组号"), "eng=", "value=", "bandindex=1", "colindex=4",
                                       "linecount=2", "rowindex=3", "width=120", "visible=True"}));
}

// Checks the field-settings dialog's ordering by column index and the edits it gives back.
TEST_F(PrintQuery, TheFieldSettingsShowTheColumnsByIndexAndGiveTheEdits)
{
    // The field-settings dialog, filled from the default columns with the saved layout applied.
    TfrmQueryFieldSettings settings;
    std::vector<TQueryColumn> columns = DefaultQueryColumns();
    // The defaults are overlaid with the layout in the test's definition file.
    ApplyQueryLayout(file, columns);
    // Index 100 is above every other index, so the column appears in the dialog's last row.
    columns[2].ColIndex = 100; // zh last
    settings.SetColumns(columns);
    // The dialog's table of columns, one row per column.
    QTableWidget* grid = settings.Grid();
    EXPECT_EQ(grid->item(grid->rowCount() - 1, 0)->text(), "zh");
    // Table column 2 holds the band index and is hidden.
    EXPECT_TRUE(grid->isColumnHidden(2)) << "the band index";
    // Edits grid row 0, which is the key column here: its caption, a width text that is no number,
    // and the visible check in column 5.
    grid->item(0, 1)->setText("Key!");
    grid->item(0, 4)->setText("no number");
    grid->item(0, 5)->setCheckState(Qt::Checked);
    // The edits come back as columns, one per input column.
    const std::vector<TQueryColumn> edited = settings.Columns();
    ASSERT_EQ(edited.size(), columns.size());
    EXPECT_EQ(edited[0].Field, "key");
    EXPECT_EQ(edited[0].Caption, "Key!");
    EXPECT_EQ(edited[0].Width, columns[0].Width) << "a width that is no number keeps the old one";
    EXPECT_TRUE(edited[0].Visible);
    // Sized before the screenshot.
    settings.resize(520, 480);
    SaveScreenshot(settings, QStringLiteral("TfrmQueryFieldSettings"));
}

// Checks the test's report commands with and without a run panel, and the report query command
// without a window maker.
TEST_F(PrintQuery, TheTestsReportCommandsNeedTheRunPanel)
{
    // The stored group is the test's current group, which the report must carry.
    const QString code = StoreGroup("5", "2026-03-01T10:00:00");
    // Without a run panel, both commands report an error and make no report.
    EXPECT_FALSE(test->PrintReport());
    EXPECT_FALSE(test->ReportSettings());
    // Each command shows the same error once.
    EXPECT_EQ(dialog().calls, QStringList({U("error: 找不到试验参数"), U("error: 找不到试验参数")}));
    // No report was produced by either failed command.
    EXPECT_TRUE(system->window.reports.isEmpty());

    // The stub panel's CheckData is called once per command.
    StubPanel panel;
    test->SetRunPanel(&panel);
    // TP12 at its default previews; set to False, it prints; the settings command designs.
    EXPECT_TRUE(test->PrintReport());
    test->TestParams()->FindChild("TP12")->SetValue("False");
    EXPECT_TRUE(test->PrintReport());
    EXPECT_TRUE(test->ReportSettings());
    // Detaches the panel before the stub goes out of scope.
    test->SetRunPanel(nullptr);
    EXPECT_EQ(panel.checks, 3);
    EXPECT_EQ(system->window.ReportKinds(), QStringList({"preview", "print", "design"}));
    // The report's first dataset carries the stored group's record code.
    TDataSet* info = system->window.reportJob->DSList().Object(0);
    info->First();
    EXPECT_EQ(info->FieldValue("bm").toString(), code) << "the current group's record";

    // Without a window maker, QueryReport shows nothing and still returns true.
    EXPECT_TRUE(test->QueryReport()) << "without a window maker: nothing to show";
}

} // namespace
