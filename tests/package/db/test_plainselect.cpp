// Which statements read one plain table, read as SQL tokens rather than as text.
#include "package/db/PlainSelect.h"

#include <gtest/gtest.h>

namespace {

// Parse answers true only for one SELECT from one table. Joins, several tables, GROUP BY, UNION,
// DISTINCT, function calls in the select list, subqueries in FROM, schema-qualified names, WITH
// and a second statement all make it false. Keywords inside strings, quoted names, comments or a
// WHERE subquery do not count, but an unclosed string or comment makes the statement not plain.
TEST(PlainSelect, TellsPlainSelectsFromTheRest)
{
    struct Case
    {
        const char* statement;
        bool plain;
    };
    const Case cases[] = {
        {"select * from info", true},
        {"SELECT key AS k, [bm] b FROM [info] i WHERE i.n > ? ORDER BY 2", true},
        {"select * from info where bm='C30(1)' and key<>'group' and note<>'a;b'", true},
        {"select * from \"info\" where bm not in ('(', ')') limit 10", true},
        {"select * from info -- join other, group by\n where n=1", true},
        {"select * from info /* union select */ order by n", true},
        {"select * from info where key in (select key from other group by key)", true},
        {"select * from info;", true},
        {"select all key from info", true},
        {"select * from info where x='a' union select * from info", false},
        {"select * from info group by key", false},
        {"select count(*) from info", false},
        {"select upper(key) as k from info", false},
        {"select distinct key from info", false},
        {"select * from info, other", false},
        {"select * from info join other on 1", false},
        {"select * from info i left join other o on 1", false},
        {"select * from (select * from info)", false},
        {"select * from main.info", false},
        {"select * from info; delete from info", false},
        {"select * from info where bm='never closed", false},
        {"select * from info /* never closed", false},
        {"select x.key from info i", false},
        {"with t as (select 1) select * from t", false},
        {"update info set n=1", false},
    };
    for (const Case& c : cases) {
        TPlainSelect plain;
        // The statement is streamed so that a failing case names itself.
        EXPECT_EQ(TPlainSelect::Parse(c.statement, plain), c.plain) << c.statement;
    }
}

TEST(PlainSelect, NamesEachItemsSourceAndKeepsTheStatementsOrder)
{
    TPlainSelect plain;
    ASSERT_TRUE(TPlainSelect::Parse("select i.*, key k, \"b\"\"m\" as [x], n+1 as m, 'a' from [info] i "
                                    "where n=? order by 1",
                                    plain));
    // The table name comes without its brackets.
    EXPECT_EQ(plain.Table(), "info");
    const QList<TPlainSelect::TItem>& items = plain.Items();
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0].kind, TPlainSelect::TItem::Star);
    EXPECT_EQ(items[1].kind, TPlainSelect::TItem::Column);
    EXPECT_EQ(items[1].column, "key");
    // A double-quoted name has its doubled quote undone; the alias [x] after AS is not taken as
    // the column.
    EXPECT_EQ(items[2].column, "b\"m");
    // An expression and a literal are both Computed.
    EXPECT_EQ(items[3].kind, TPlainSelect::TItem::Computed);
    EXPECT_EQ(items[4].kind, TPlainSelect::TItem::Computed);
    // WithRowId adds the rowid as the last item, qualified by the alias i and named as given;
    // SELECT and FROM come back in capitals and the rest of the text is kept as written.
    EXPECT_EQ(plain.WithRowId("r"), "SELECT i.*, key k, \"b\"\"m\" as [x], n+1 as m, 'a', i.rowid AS r FROM [info] i "
                                    "where n=? order by 1")
        << "the rowid goes last, so that ordering by position still holds";
    // RowById keeps the select list and table, and in place of the WHERE and ORDER BY it looks up
    // one row by a bound rowid.
    EXPECT_EQ(plain.RowById(), "SELECT i.*, key k, \"b\"\"m\" as [x], n+1 as m, 'a' FROM [info] i WHERE i.rowid=?");
}

} // namespace
