#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class IUI;
class QTabWidget;
class QWidget;
class TSampleParam;

// The group editors of one channel on the tabs of a page control, as the
// parameter containers host them: one tab per child group of the channel
// that has an editor (FindChildUI with the group's key), in child order,
// captioned with the group's display text. Each editor's form sits on its
// page; Clear frees the pages and the editors with them.
class TGroupTabs
{
public:
    // channel: borrowed; pages: the page control (borrowed, outlives this).
    TGroupTabs(TSampleParam& channel, QTabWidget* pages);
    ~TGroupTabs();
    TGroupTabs(const TGroupTabs&) = delete;
    TGroupTabs& operator=(const TGroupTabs&) = delete;

    // Clears, then makes the tabs.
    void Build();
    void Clear();

    int Count() const { return int(m_hosted.size()); }
    TSampleParam& Channel() const { return m_channel; }
    QTabWidget* Pages() const { return m_pages; }
    IUI* Editor(int index) const { return m_hosted.at(size_t(index)).UI; }
    // The keys of the groups that have editors, in tab order.
    QStringList GroupKeys() const;

    // Every editor's LoadData; true only when each answered true.
    bool LoadData();
    // The editors' CheckData in order: the position of the first that
    // refuses, whose tab becomes the active one; -1 when all agree.
    int CheckData();
    // The editors' SaveData in order; false at the first that fails.
    bool SaveData();

private:
    struct THosted
    {
        IUI* UI = nullptr;
        QString Group;
        QWidget* Page = nullptr;
    };

    TSampleParam& m_channel;
    QTabWidget* m_pages;
    std::vector<THosted> m_hosted;
};
