#pragma once

#include "plugins/testmethod/common/network/NetworkExchange.h"

#include <QStringList>

#include <map>
#include <vector>

namespace TestMethod {

class TMethodTest;

// The run panel's side of network mode, free of widgets: the samples
// fetched from testnum with the one chosen, what choosing it does to the
// test's parameters, and the hand-over of each finished block.
//
// The list is a local copy: the order numbers advanced by hand-overs are
// kept here only (the outside program owns testnum).
class TNetworkSamples
{
public:
    // programFolder: with its trailing "/". Connects to the exchange database.
    explicit TNetworkSamples(const QString& programFolder);

    TNetworkExchange& Exchange() { return m_exchange; }
    bool Connected() const { return m_exchange.Connected(); }

    // Getsynum.exe run to its end, then testnum read (Read): the rows
    // replace the list and the first is chosen (Choose; none when the table
    // is empty); the keys set. A group under way refuses it before the
    // program runs (CheckGroupFree). A failure raises and leaves the list, the choice and
    // the parameters as they were.
    QStringList Fetch(TMethodTest& test);
    // testnum read again without running Getsynum.exe, as Fetch goes on.
    QStringList Read(TMethodTest& test);
    // Chooses row index (-1: none) for the test's next group and fills its
    // values in (ApplyTo); the keys set. A group under way (blocks done, not
    // all) keeps its sample: CheckGroupFree raises and nothing changes. A
    // complete group is closed first (ResetGroup), so the blocks of the new
    // sample never join it.
    QStringList Choose(TMethodTest& test, int index);
    // Raises "该组试验未结束,不能修改组号!" while the test's group has some
    // of its blocks done but not all.
    static void CheckGroupFree(const TMethodTest& test);
    const std::vector<TSampleNumber>& Rows() const { return m_rows; }
    // The chosen row's position, -1 for none.
    int Selected() const { return m_selected; }
    // The chosen row; nullptr for none.
    const TSampleNumber* Current() const;

    // The chosen row's values as texts into the test's PARAM items (ZH
    // synum, P00 xmid, P01 Curorder, P02 testcount, P03 grou_table, P04
    // guige, P05 keynum; an item the definition lacks is skipped) and KS :=
    // testcount - Curorder (0 when negative). The keys set, in that order;
    // none without a chosen row or with an empty id.
    QStringList ApplyTo(TMethodTest& test) const;

    // The testdata row of a finished block (0-based) whose strength text is
    // given: the chosen row's identity, the user, the next order number, the
    // date, the load (the strength's number, 0 when none, x the unit's k x
    // 0.001), "#" or "!" for the group's last block, "sb_code" from P06.
    // Raises when no row is chosen, or the unit is unknown.
    TBlockHandOver HandOverRow(TMethodTest& test, int block, const QString& strength) const;
    // The block handed over: its row written, the local order number
    // advanced and P01 set to it, then SaveData.exe run. A block handed over
    // again (its result recomputed) keeps the order number it had. A failing
    // SaveData raises; the written row stays for the next delivery.
    void HandOverBlock(TMethodTest& test, int block, const QString& strength);
    // A new group: its blocks' order numbers are forgotten.
    void NewGroup() { m_sent.clear(); }

private:
    // Chooses a row (-1 or a position out of range: none).
    void Select(int index);

    TNetworkExchange m_exchange;
    std::vector<TSampleNumber> m_rows;
    int m_selected = -1;
    std::map<int, int> m_sent; // block -> order number it was handed over with
};

} // namespace TestMethod
