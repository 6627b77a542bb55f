#include "package/files/ClearLists.h"

#include "package/intf/BaseIntf.h"

#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cstdlib>

static_assert(kNodeDataRole == Qt::UserRole);

namespace {
template <class T>
bool Holds(const QVariant& data);

// A pointer to an object of any QObject class.
template <>
bool Holds<QObject>(const QVariant& data)
{
    return data.metaType().flags().testFlag(QMetaType::PointerToQObject);
}

// A plain pointer.
template <>
bool Holds<void>(const QVariant& data)
{
    return data.metaType() == QMetaType::fromType<void*>();
}

// Detaches what every node of the tree keeps and answers each pointer once,
// in tree order.
template <class T>
QList<T*> DetachAll(QTreeWidget& tree)
{
    QList<T*> attached;
    QSet<T*> seen;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        QTreeWidgetItem* node = *it;
        const QVariant data = node->data(0, kNodeDataRole);
        if (!Holds<T>(data))
            continue; // something else is kept there: not this routine's
        T* pointer = data.value<T*>();
        node->setData(0, kNodeDataRole, QVariant());
        if (pointer && !seen.contains(pointer)) {
            seen.insert(pointer);
            attached.append(pointer);
        }
    }
    return attached;
}
} // namespace

void ClearListUI(QList<QWidget*>& list)
{
    const QList<QWidget*> windows = std::exchange(list, {});
    for (QWidget* window : windows) {
        if (!window)
            continue;
        if (IUI* ui = dynamic_cast<IUI*>(window)) {
            ui->CloseUI();
        } else {
            window->close();
            if (!window->testAttribute(Qt::WA_DeleteOnClose))
                delete window;
        }
    }
}

void ClearListTreeO(QTreeWidget& tree)
{
    // Detached first: an object's destructor may look at the tree.
    for (QObject* object : DetachAll<QObject>(tree))
        delete object;
}

void ClearListTreeP(QTreeWidget& tree)
{
    for (void* block : DetachAll<void>(tree))
        std::free(block);
}
