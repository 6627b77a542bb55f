#include "package/model/DelegateEvent.h"
#include "package/model/ParamAttrItem.h"
#include "package/registry/SysException.h"
#include "package/files/SysFunction.h"

#include <gtest/gtest.h>

#include <QObject>

namespace {

pugi::xml_node Parse(pugi::xml_document& doc, const char* xml)
{
    EXPECT_TRUE(doc.load_string(xml));
    return doc.document_element();
}

TEST(KeyDisplayValue, KeyWithParentAndSave)
{
    TKeyDisplayValue app("APP");
    TKeyDisplayValue time("TIME", "时间", "1");
    time.ToDup(&app);
    EXPECT_EQ(time.GetKey(), "APP.TIME");

    pugi::xml_document doc;
    pugi::xml_node e = doc.append_child("ITEM");
    time.SaveTo(e);
    EXPECT_STREQ(e.attribute("key").value(), "TIME"); // the stored key, without prefix

    TKeyDisplayValue copy;
    copy.AssignKDV(static_cast<const IKeyDisplayValue*>(&time));
    EXPECT_EQ(copy.GetKey(), "APP.TIME");
    EXPECT_EQ(copy.Parent(), nullptr);

    TKeyDisplayValue full;
    full.AssignKDV(&time);
    EXPECT_EQ(full.StoredKey(), "TIME");
    EXPECT_EQ(full.GetKey(), "APP.TIME");
}

TEST(KeyDisplayValue, SaveWritesEmptyFieldsOnlyWhereTheAttributeExists)
{
    TKeyDisplayValue kdv("K", "", "");
    pugi::xml_document doc;
    pugi::xml_node without = Parse(doc, "<A><B/><C chs='old' value='v'/></A>").child("B");
    kdv.SaveTo(without);
    EXPECT_TRUE(without.attribute("key"));
    EXPECT_FALSE(without.attribute("chs"));
    EXPECT_FALSE(without.attribute("value"));

    pugi::xml_node with = doc.document_element().child("C");
    kdv.SaveTo(with);
    ASSERT_TRUE(with.attribute("chs"));
    EXPECT_STREQ(with.attribute("chs").value(), "");
    EXPECT_STREQ(with.attribute("value").value(), "");

    TKeyDisplayValue empty;
    pugi::xml_node e = doc.append_child("D");
    empty.SaveTo(e);
    EXPECT_TRUE(e.attribute("key")); // written even when empty
    EXPECT_FALSE(empty.SaveTo(pugi::xml_node()));
    EXPECT_FALSE(empty.LoadFrom(pugi::xml_node()));
}

TEST(KeyDisplayValue, LoadKeepsFieldsWhoseAttributeIsAbsent)
{
    TKeyDisplayValue kdv("old", "旧", "1");
    pugi::xml_document doc;
    kdv.LoadFrom(Parse(doc, "<A KEY='upper' value='2'/>"));
    EXPECT_EQ(kdv.GetKey(), "old"); // attribute names are compared exactly
    EXPECT_EQ(kdv.GetDisplay(), QStringLiteral("旧"));
    EXPECT_EQ(kdv.GetValue(), "2");
}

TEST(ParamList, KeyedWithoutCaseFirstWinsAndOwns)
{
    TParamList list;
    list.Add(std::make_unique<TParam>("a", "", "1"));
    list.Add(std::make_unique<TParam>("A", "", "2"));
    list.Add(std::make_unique<TParam>("b"));
    EXPECT_EQ(list.IndexOf("a"), 0);
    EXPECT_EQ(list.GetParam("A")->GetValue(), "1");
    EXPECT_EQ(list.GetParam("none"), nullptr);
    EXPECT_EQ(list.IndexOf("none"), -1);
    EXPECT_THROW(list.GetParam(3), EListError);
    EXPECT_THROW(list.GetParam(-1), EListError);
    list.Delete(0);
    EXPECT_EQ(list.GetParam("a")->GetValue(), "2");
}

TEST(ParamTree, PlainItemReadsAttributesButNoChildren)
{
    pugi::xml_document doc;
    pugi::xml_node e = Parse(doc, "<E key='k' Value='x' unit='mm' KEY='skip'><C key='c'/></E>");
    TParamAttrItem item;
    item.LoadFrom(e);
    EXPECT_EQ(item.GetKey(), "k");
    EXPECT_EQ(item.AttrCount(), 1); // "Value" and "KEY" are the named fields, not attributes
    EXPECT_EQ(item.GetAttrValue("UNIT"), "mm");
    EXPECT_EQ(item.Count(), 0);
    item.LoadFrom(e);
    EXPECT_EQ(item.AttrCount(), 2); // loading twice appends twice
    EXPECT_THROW(item.GetChild(0), EListError);

    TParamAttrList tree;
    tree.LoadFrom(e);
    ASSERT_EQ(tree.Count(), 1);
    EXPECT_EQ(tree.GetChild(0)->GetKey(), "c");
    EXPECT_EQ(tree.FindChild("C"), tree.GetChild(0));
}

TEST(ParamTree, DuplicateKeysAndInPlaceSave)
{
    pugi::xml_document doc;
    pugi::xml_node e = Parse(doc, "<R key='r'><I key='a' value='1'/><I key='a' value='2'/><J key='keep' value='k'/></R>");
    TParamAttrList tree;
    tree.LoadFrom(e);
    ASSERT_EQ(tree.Count(), 3);
    EXPECT_EQ(tree.GetChildByKey("A")->GetValue(), "1");
    EXPECT_EQ(tree.GetChildByValue("K")->GetKey(), "keep");

    tree.GetChild(1)->SetValue("two");
    tree.GetChild(0)->SetValue("one");
    tree.Append("new")->SetValue("n"); // no element and no child tag: not written
    tree.SaveTo(e);
    // Both "a" items write into the first element, in list order; the second element stays as it was.
    pugi::xml_node first = e.child("I");
    EXPECT_STREQ(first.attribute("value").value(), "two");
    EXPECT_STREQ(first.next_sibling("I").attribute("value").value(), "2");
    EXPECT_FALSE(FindNodeByAttr(e, "key", "new"));
}

TEST(ParamTree, ChildTagRewritesChildren)
{
    pugi::xml_document doc;
    pugi::xml_node e = Parse(doc, "<R key='r'><OTHER key='x'/><I key='a'><S key='s'/></I>text</R>");
    TParamAttrList tree;
    tree.LoadFrom(e);
    tree.ReCreateChilds("ITEM");
    tree.Delete(0);  // OTHER
    tree.Delete(99); // nothing
    tree.Append("b")->SetValue("2");
    tree.SaveTo(e);
    std::vector<std::string> tags;
    for (pugi::xml_node n : e.children())
        tags.push_back(std::string(n.name()) + ":" + n.attribute("key").value());
    // the text node became an item with an empty key; it is written as an ITEM too
    EXPECT_EQ(tags, (std::vector<std::string>{"ITEM:a", "ITEM:", "ITEM:b"}));
    // The grandchild is not written: "a" has no child tag of its own.
    EXPECT_FALSE(e.child("ITEM").first_child());
}

TEST(ParamTree, ChildTagWritesEveryChildEvenWithEqualKeysOrValues)
{
    // Lists of values (check points, group numbers) have empty keys and may
    // repeat a value; lists may repeat a key. None of them may shrink on save.
    pugi::xml_document doc;
    pugi::xml_node e = Parse(doc, "<R key='r'/>");
    TParamAttrList tree;
    tree.ReCreateChilds("ITEM");
    for (const auto& [key, value] : std::vector<std::pair<QString, QString>>{
             {"", "100"}, {"", "100"}, {"", "200"}, {"a", "1"}, {"a", "2"}})
        tree.Append(key)->SetValue(value);
    tree.SaveTo(e);
    std::vector<std::string> items;
    for (pugi::xml_node n : e.children("ITEM"))
        items.push_back(std::string(n.attribute("key").value()) + "=" + n.attribute("value").value());
    EXPECT_EQ(items, (std::vector<std::string>{"=100", "=100", "=200", "a=1", "a=2"}));
}

// "<TEST><ITEM key='1'><ITEM key='2'>..." with the ITEMs nested levels deep below TEST.
std::string NestedItems(int levels)
{
    std::string text = "<TEST key='T'>";
    for (int i = 1; i <= levels; ++i)
        text += "<ITEM key='" + std::to_string(i) + "'>";
    for (int i = 0; i < levels; ++i)
        text += "</ITEM>";
    return text + "</TEST>";
}

// A tree read from a document nested far deeper than any definition is
// refused with a message instead of recursing until the stack runs out; as
// deep as the limit it reads and writes whole.
TEST(ParamTree, NestingDeeperThanTheLimitIsRefusedOnLoadAndSave)
{
    for (const int levels : {200000, kXmlNestingLimit}) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(NestedItems(levels).c_str()));
        TParamAttrList tree;
        try {
            tree.LoadFrom(doc.document_element());
            ADD_FAILURE() << levels << " levels: loaded";
        } catch (const EXmlError& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("nested deeper than %1 levels (TEST/ITEM/ITEM/ITEM/...)")
                                                 .arg(kXmlNestingLimit)))
                << e.Message().toStdString();
        }
    }
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(NestedItems(kXmlNestingLimit - 1).c_str()));
    TParamAttrList tree;
    ASSERT_TRUE(tree.LoadFrom(doc.document_element()));
    ASSERT_NE(tree.FindChild(QString::number(kXmlNestingLimit - 1)), nullptr);

    // Every level rewrites its children, so the whole chain is written.
    const auto rewriteEveryLevel = [&tree] {
        for (TParamAttrItem* level = &tree; level; level = level->Count() > 0 ? level->GetChild(0) : nullptr)
            level->ReCreateChilds("ITEM");
    };
    rewriteEveryLevel();
    pugi::xml_document copy;
    EXPECT_TRUE(tree.SaveTo(copy.append_child("TEST")));
    EXPECT_EQ(XmlNestingLevel(copy.select_node("//ITEM[@key='63']").node()), kXmlNestingLimit);

    // One item more below the deepest, appended in memory: writing it is refused too.
    tree.FindChild(QString::number(kXmlNestingLimit - 1))->Append("too deep");
    rewriteEveryLevel();
    pugi::xml_document refused;
    EXPECT_THROW(tree.SaveTo(refused.append_child("TEST")), EXmlError);
}

TEST(ParamTree, IndexFollowsItemsThatGo)
{
    TParamAttrList tree;
    TParamAttrItem* a = tree.Append("a");
    a->Append("deep");
    tree.Append("b");
    EXPECT_NE(tree.FindChild("deep"), nullptr);
    tree.Delete(0); // frees a and its child; both leave the index
    EXPECT_EQ(tree.FindChild("deep"), nullptr);
    EXPECT_EQ(tree.FindChild("a"), nullptr);
    EXPECT_NE(tree.FindChild("b"), nullptr);
    EXPECT_EQ(tree.FindChild(""), nullptr);

    TParamAttrItem loose;
    EXPECT_EQ(loose.FindChild("b"), nullptr);
    EXPECT_EQ(loose.FindChildUI("x"), nullptr);
}

// An item owned elsewhere may be freed after the root of its tree.
TEST(ParamTree, AnItemFreedAfterItsRootLeavesTheRootAlone)
{
    auto root = std::make_unique<TParamAttrList>();
    auto loose = std::make_unique<TParamAttrItem>();
    loose->SetAncestryItem(root.get());
    root->Append("child")->Append("grandchild");
    EXPECT_EQ(root->FindChild("grandchild")->GetAncestryItem(), root.get());
    root.reset();
    EXPECT_EQ(loose->GetAncestryItem(), nullptr);
    EXPECT_EQ(loose->FindChild("child"), nullptr);
    loose.reset(); // must not reach the freed root (the sanitizer build checks)
}

struct Receiver
{
    std::vector<int>* log;
    int id;
    void Handle(QObject*) { log->push_back(id); }
    void Raise(QObject*) { throw std::runtime_error("handler failed"); }
};

TEST(DelegateEvent, OrderRemovalAndFailingHandlers)
{
    std::vector<int> log;
    Receiver one{&log, 1}, two{&log, 2};
    TDelegateEvent event;
    event.Append(TNotifyEvent(&one, &Receiver::Handle));
    event.Append(TNotifyEvent(&two, &Receiver::Raise));
    event.Append(TNotifyEvent(&two, &Receiver::Handle));
    event.Append(TNotifyEvent(&one, &Receiver::Handle));
    EXPECT_NO_THROW(event.Exec(nullptr));
    EXPECT_EQ(log, (std::vector<int>{1, 2, 1}));

    // Removing one receiver's handler leaves another receiver's handler of the same method.
    event.Remove(TNotifyEvent(&two, &Receiver::Handle));
    log.clear();
    event.Exec(nullptr);
    EXPECT_EQ(log, (std::vector<int>{1, 1}));
    // Only the earliest entry of that receiver and method goes.
    event.Remove(TNotifyEvent(&one, &Receiver::Handle));
    EXPECT_EQ(event.Count(), 2);
    EXPECT_EQ(event.IndexOf(TNotifyEvent(&one, &Receiver::Handle)), 1);
}

TEST(DelegateEvent, HandlersChangingTheEventWhileItRuns)
{
    TDelegateEvent event;
    std::vector<int> log;
    int self = 0, other = 0, late = 0;
    event.Append(TNotifyEvent(&self, [&](QObject*) {
        log.push_back(1);
        event.Remove(TNotifyEvent(&other, nullptr));
        event.Append(TNotifyEvent(&late, [&](QObject*) { log.push_back(3); }));
    }));
    event.Append(TNotifyEvent(&other, [&](QObject*) { log.push_back(2); }));
    event.Exec(nullptr);
    EXPECT_EQ(log, (std::vector<int>{1})); // removed: not called; appended: not in this run
    log.clear();
    event.Exec(nullptr);
    EXPECT_EQ(log, (std::vector<int>{1, 3}));
}

TEST(DelegateEvent, ConnectionRemovesItsHandlerWhenItGoes)
{
    TDelegateEvent event;
    int calls = 0;
    {
        TRegistration c = AppendHandler(&event, TNotifyEvent(&calls, [&](QObject*) { ++calls; }));
        event.Exec(nullptr);
        TRegistration moved = std::move(c);
        EXPECT_FALSE(c.Active());
    }
    event.Exec(nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(event.Count(), 0);
}

} // namespace
