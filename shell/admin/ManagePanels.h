#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class IUI;
class QWidget;

// The data of one node of the test- and device-management trees: the
// entry's key, display text and value (its type), its definition file, and
// its settings panel once it was asked for.
struct TManageData
{
    QString key;
    QString display;
    QString value;
    QString fileName;
    IUI* panel = nullptr; // hosted while the dialog lives
    bool asked = false;   // the type was asked for the panel (it may offer none)
};

// The nodes' data of a management dialog in tree order, and their panels in
// one host widget: a panel is asked for when its node is first shown and
// only the shown node's panel is visible. Every panel is closed with the
// list (IUI::CloseUI).
class TManagePanels
{
public:
    // Makes the panel of a node (the caller's type lookup); may raise or give nullptr.
    using TPanelMaker = std::function<IUI*(const TManageData&)>;

    TManagePanels(QWidget* host, TPanelMaker maker);
    ~TManagePanels();
    TManagePanels(const TManagePanels&) = delete;
    TManagePanels& operator=(const TManagePanels&) = delete;

    int Count() const { return int(m_items.size()); }
    TManageData& At(int index) const { return *m_items.at(size_t(index)); }
    void Append(TManageData data);
    // Closes the node's panel and drops the node.
    void Remove(int index);
    // Shows the node's panel (asking for it the first time) and hides the one shown before.
    void Show(int index);
    // Closes the node's panel so that it is asked for again (its file
    // changed); a shown panel is replaced at once.
    void Reload(int index);

    // Asks every panel CheckData in order (the first refusal ends the save
    // with false, nothing saved), then SaveData of each; every failure is
    // reported as the node's display text followed by "  保存失败!".
    bool Save(const std::function<void(const QString& message)>& report);

private:
    QWidget* m_host;
    TPanelMaker m_maker;
    std::vector<std::unique_ptr<TManageData>> m_items;
    IUI* m_shown = nullptr;
};
