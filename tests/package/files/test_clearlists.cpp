// Emptying lists that own what they hold: everything is freed once, in the
// order each routine gives, and the list is empty afterwards.
#include "package/files/SysFunction.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTreeWidget>

#include <cstdlib>
#include <cstring>

namespace {

// Writes its name into the log when freed.
struct Logged
{
    Logged(QStringList& log, QString name) : log(log), name(std::move(name)) {}
    ~Logged() { log << name; }
    QStringList& log;
    QString name;
};

TEST(ClearLists, ObjectListsFreeTheirObjectsLastFirst)
{
    QStringList log;
    std::vector<std::pair<QString, std::unique_ptr<Logged>>> named;
    std::vector<std::unique_ptr<Logged>> objects;
    for (const char* name : {"a", "b", "c"}) {
        named.emplace_back(QString::fromLatin1(name), std::make_unique<Logged>(log, "named " + QString::fromLatin1(name)));
        objects.push_back(std::make_unique<Logged>(log, "object " + QString::fromLatin1(name)));
    }
    named.emplace_back(QStringLiteral("without object"), nullptr);

    ClearList(named);
    ClearListO(objects);
    EXPECT_EQ(log, QStringList({"named c", "named b", "named a", "object c", "object b", "object a"}));
    EXPECT_TRUE(named.empty());
    EXPECT_TRUE(objects.empty());
}

// Memory blocks go through their own deleter: std::free for std::malloc.
TEST(ClearLists, BlockListsReleaseEveryBlockOnce)
{
    static QList<void*> released;
    released.clear();
    struct Free
    {
        void operator()(void* block) const
        {
            released << block;
            std::free(block);
        }
    };
    std::vector<std::unique_ptr<void, Free>> blocks;
    QList<void*> made;
    for (size_t size : {16u, 1u, 4096u}) {
        made << std::malloc(size);
        blocks.emplace_back(made.back());
    }
    blocks.emplace_back(nullptr);
    ClearListP(blocks);
    EXPECT_EQ(released, made);
    EXPECT_TRUE(blocks.empty());

    std::vector<std::unique_ptr<char[]>> arrays;
    arrays.push_back(std::make_unique<char[]>(8));
    ClearListP(arrays); // the sanitizer's leak check sees it released
    EXPECT_TRUE(arrays.empty());
}

// A tree of three levels whose nodes keep objects (one of them twice),
// blocks, nothing and other data.
TEST(ClearLists, TreeNodesLoseWhatTheyKeepAtEveryLevel)
{
    QTreeWidget tree;
    auto* top = new QTreeWidgetItem(&tree, {"top"});
    auto* child = new QTreeWidgetItem(top, {"child"});
    auto* grandchild = new QTreeWidgetItem(child, {"grandchild"});
    auto* second = new QTreeWidgetItem(&tree, {"second"});
    auto* plain = new QTreeWidgetItem(&tree, {"plain"});
    auto* other = new QTreeWidgetItem(&tree, {"other data"});
    other->setData(0, kNodeDataRole, QStringLiteral("a text, not an object"));

    QList<QPointer<QObject>> objects;
    for (QTreeWidgetItem* node : {top, grandchild, second}) {
        objects << new QObject;
        node->setData(0, kNodeDataRole, QVariant::fromValue(objects.back().data()));
    }
    auto* shared = new QTreeWidget; // an object of a QObject class, kept by two nodes
    child->setData(0, kNodeDataRole, QVariant::fromValue(shared));
    plain->setData(0, kNodeDataRole, QVariant::fromValue(static_cast<QObject*>(shared)));
    objects << shared;

    ClearListTreeO(tree);
    for (const QPointer<QObject>& object : objects)
        EXPECT_TRUE(object.isNull()) << "freed";
    for (QTreeWidgetItem* node : {top, child, grandchild, second, plain})
        EXPECT_FALSE(node->data(0, kNodeDataRole).isValid()) << node->text(0).toStdString() << ": detached";
    EXPECT_EQ(other->data(0, kNodeDataRole).toString(), "a text, not an object") << "not an object: left";
    EXPECT_EQ(tree.topLevelItemCount(), 4) << "the nodes stay";

    // Blocks of std::malloc, one kept by two nodes; the leak check sees each
    // released, a double release would stop the sanitizer.
    void* block = std::malloc(32);
    std::memset(block, 0, 32);
    top->setData(0, kNodeDataRole, QVariant::fromValue(block));
    grandchild->setData(0, kNodeDataRole, QVariant::fromValue(block));
    second->setData(0, kNodeDataRole, QVariant::fromValue(std::malloc(1)));
    ClearListTreeP(tree);
    for (QTreeWidgetItem* node : {top, grandchild, second})
        EXPECT_FALSE(node->data(0, kNodeDataRole).isValid()) << node->text(0).toStdString() << ": detached";
    EXPECT_EQ(other->data(0, kNodeDataRole).toString(), "a text, not an object");
}

} // namespace
