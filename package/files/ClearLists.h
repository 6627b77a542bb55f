#pragma once

#include "package/registry/QuendaGlobal.h"

#include <QList>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

class QTreeWidget;
class QWidget;

// Emptying lists that own what they hold.

// Frees the object attached to every name, last first, then empties the list.
template <class T>
void ClearList(std::vector<std::pair<QString, std::unique_ptr<T>>>& list)
{
    while (!list.empty()) {
        std::unique_ptr<T> gone = std::move(list.back().second);
        list.pop_back();
    }
}

// Frees every object, last first, then empties the list.
template <class T>
void ClearListO(std::vector<std::unique_ptr<T>>& list)
{
    while (!list.empty()) {
        std::unique_ptr<T> gone = std::move(list.back());
        list.pop_back();
    }
}

// Releases every memory block, in list order, each through its own deleter
// (std::free for a block of std::malloc), then empties the list.
template <class T, class D>
void ClearListP(std::vector<std::unique_ptr<T, D>>& list)
{
    for (auto& block : list)
        block.reset();
    list.clear();
}

// Empties the list without freeing anything.
template <class List>
void ClearListN(List& list)
{
    list.clear();
}

// Closes every window (through IUI::CloseUI when it answers IUI, otherwise as
// a window that is then deleted), then empties the list.
QUENDA_EXPORT void ClearListUI(QList<QWidget*>& list);

// What a node of a tree keeps: a pointer in the data of its first column
// under this role. The object or block it points at belongs to the node
// until one of the routines below frees it.
inline constexpr int kNodeDataRole = 0x0100; // Qt::UserRole

// Frees the object (a QObject* attached to a node) of every node of the tree,
// at every level, and detaches it. An object attached to several nodes is
// freed once.
QUENDA_EXPORT void ClearListTreeO(QTreeWidget& tree);
// Releases the memory block (a void* of std::malloc attached to a node) of
// every node of the tree, at every level, with std::free and detaches it. A
// block attached to several nodes is released once.
QUENDA_EXPORT void ClearListTreeP(QTreeWidget& tree);
