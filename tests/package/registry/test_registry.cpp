// The interface registry: lifetimes, refused registrations and lookup errors.
#include "package/registry/IntfFactory.h"
#include "package/registry/IntfObj.h"
#include "tests/support/Raised.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QStringList>

#include <stdexcept>

namespace {

// A test interface with one method, so the class that was made can be told apart by its answer.
class IGreeter : public virtual IInterface
{
public:
    static constexpr const char* IID = "{11111111-2222-3333-4444-555555555555}";
    virtual QString Hello() = 0;
};

class IOther : public virtual IInterface
{
public:
    static constexpr const char* IID = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";
};

// Counts the live greeters and logs their destruction.
QStringList gLog;
// gAlive counts live TGreeter objects and gLog records the order of destruction. The fixture
// resets both before each test.
int gAlive = 0;

class TGreeter : public TIntfObj, public virtual IGreeter
{
public:
    using OwnIntfs = TIntfList<IGreeter>;
    TGreeter() { ++gAlive; }
    ~TGreeter() override { --gAlive; gLog << QStringLiteral("TGreeter gone"); }
    QString Hello() override { return QStringLiteral("greeter"); }
};

class TOtherGreeter : public TIntfObj, public virtual IGreeter
{
public:
    using OwnIntfs = TIntfList<IGreeter>;
    QString Hello() override { return QStringLiteral("other"); }
};

// Implements only IOther, so registering it as IGreeter must be refused.
class TOtherOnly : public TIntfObj, public virtual IOther
{
public:
    using OwnIntfs = TIntfList<IOther>;
    ~TOtherOnly() override { gLog << QStringLiteral("TOtherOnly gone"); }
};

// Declares two interfaces, which makes class-side registration ambiguous unless an identifier is
// given.
class TTwoIntfs : public TIntfObj, public virtual IGreeter, public virtual IOther
{
public:
    using OwnIntfs = TIntfList<IGreeter, IOther>;
    QString Hello() override { return {}; }
};

class TNoIntf : public TIntfObj
{
};

// Its constructor raises, which shows how a failing construction is reported by lookup.
class TThrowing : public TIntfObj, public virtual IGreeter
{
public:
    using OwnIntfs = TIntfList<IGreeter>;
    TThrowing() { throw std::runtime_error("boom"); }
    QString Hello() override { return {}; }
};

// Neither a TIntfObj nor a QObject: the registry may not make it.
class TPlainGreeter : public virtual IGreeter
{
public:
    using OwnIntfs = TIntfList<IGreeter>;
    QString Hello() override { return {}; }
};

// A QObject-based class. Hello tells whether it got a parent, which shows how the registry made
// it.
class TQObjectGreeter : public QObject, public virtual IGreeter
{
public:
    using OwnIntfs = TIntfList<IGreeter>;
    QString Hello() override { return QStringLiteral("qobject:") + (parent() ? "parent" : "none"); }
};

const TIntfId kGreeter = TIntfId::Of<IGreeter>();
const TIntfId kOther = TIntfId::Of<IOther>();
const QString kGreeterText = QString::fromLatin1(IGreeter::IID);

// Expects the lookup to fail and to hand back no object, then answers the error text.
QString LookupError(TIntfFactory& factory, const TIntfId& iid)
{
    std::shared_ptr<IInterface> object;
    QString error;
    EXPECT_FALSE(factory.GetSpecifyIntf(iid, object, error));
    EXPECT_FALSE(object);
    return error;
}

class Registry : public ::testing::Test
{
protected:
    // The counters are globals shared by all tests, so they are cleared before each one.
    void SetUp() override
    {
        gLog.clear();
        gAlive = 0;
    }
    // Each test gets its own registry, destroyed when the test ends.
    TIntfFactory factory;
};

} // namespace

TEST_F(Registry, SysLifecycleHandsOutOneObjectAndFreesItAtTheEnd)
{
    // ilSys: every lookup answers the same object, and the registry owns it. The shared_ptr handed
    // out has use_count 0, so it does not own the object, and the object is not reference counted.
    factory.RegIntf(kGreeter, TIntfClass::Of<TGreeter>(), ilSys);
    auto first = factory.GetIntf<IGreeter>();
    auto second = factory.GetIntf<IGreeter>();
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(first.use_count(), 0) << "the registry owns an ilSys object";
    EXPECT_FALSE(dynamic_cast<TIntfObj*>(first.get())->RefCounted());
    EXPECT_EQ(gAlive, 1);

    // HandleIntfLifecycle frees the ilSys object and drops its registration, so a later lookup
    // fails with the not-found text.
    factory.HandleIntfLifecycle();
    EXPECT_EQ(gAlive, 0);
    EXPECT_FALSE(factory.IsRegistered(kGreeterText));
    EXPECT_EQ(LookupError(factory, kGreeter), QStringLiteral("未找到接口%1!").arg(kGreeterText));
}

TEST_F(Registry, AutoLifecycleMakesNewObjectsFreedWithTheirLastUser)
{
    // ilAuto: each lookup makes a new, reference-counted object. The registration's Instance
    // points at the latest one made and turns null once that object is freed.
    factory.RegIntf(kGreeter, TIntfClass::Of<TGreeter>(), ilAuto);
    auto first = factory.GetIntf<IGreeter>();
    auto second = factory.GetIntf<IGreeter>();
    EXPECT_NE(first.get(), second.get());
    EXPECT_TRUE(dynamic_cast<TIntfObj*>(first.get())->RefCounted());
    EXPECT_EQ(gAlive, 2);
    EXPECT_EQ(factory.Item(kGreeterText)->Instance(), second.get());

    // copy keeps the first object alive after first is reset. gAlive goes 2, 2, 1, 0 over the four
    // steps.
    auto copy = first;
    first.reset();
    EXPECT_EQ(gAlive, 2);
    copy.reset();
    EXPECT_EQ(gAlive, 1);
    second.reset();
    EXPECT_EQ(gAlive, 0);
    EXPECT_EQ(factory.Item(kGreeterText)->Instance(), nullptr);

    factory.HandleIntfLifecycle();
    EXPECT_TRUE(factory.IsRegistered(kGreeterText)) << "ilAuto registrations stay";
}

TEST_F(Registry, UserObjectIsNeverFreed)
{
    // The object belongs to the test. The registry frees it neither in HandleIntfLifecycle nor in
    // its own destruction, so gAlive is still 1 after the block.
    auto mine = std::make_unique<TGreeter>();
    {
        TIntfFactory own;
        own.RegIntf(kGreeter, mine.get());
        EXPECT_EQ(own.GetIntf<IGreeter>().get(), mine.get());
        own.HandleIntfLifecycle();
        EXPECT_TRUE(own.IsRegistered(kGreeterText)) << "ilUser registrations stay";
        // BorrowIntf answers the raw pointer of the caller's object.
        EXPECT_EQ(own.BorrowIntf<IGreeter>(), mine.get());
    }
    EXPECT_EQ(gAlive, 1);
}

TEST_F(Registry, UserRegistrationHandleUnregistersWhenItGoes)
{
    TGreeter mine;
    {
        // RegUser answers a handle whose destruction unregisters the entry, as the closing brace
        // shows.
        TRegistration reg = RegUser(factory, kGreeter, &mine);
        EXPECT_TRUE(factory.IsRegistered(kGreeterText));
    }
    EXPECT_FALSE(factory.IsRegistered(kGreeterText));
}

TEST_F(Registry, DuplicateRegistrationIsRefusedAndTheFirstKept)
{
    // A second class and a caller's object under the same identifier both raise, with the same
    // text naming the identifier.
    factory.RegIntf(kGreeter, TIntfClass::Of<TGreeter>(), ilAuto);
    const QString duplicate = QStringLiteral("接口[%1]重复注册！").arg(kGreeterText);
    EXPECT_EQ(RaisedText<ERegistryIntfException>([&] { factory.RegIntf(kGreeter, TIntfClass::Of<TOtherGreeter>(), ilAuto); }),
              duplicate);
    TOtherGreeter object;
    EXPECT_EQ(RaisedText<ERegistryIntfException>([&] { factory.RegIntf(kGreeter, &object); }), duplicate);
    // Keys do not depend on letter case.
    EXPECT_EQ(RaisedText<ERegistryIntfException>(
                  [&] { factory.RegIntf(kGreeterText.toLower(), kGreeter, TIntfClass::Of<TOtherGreeter>(), ilAuto); }),
              QStringLiteral("接口[%1]重复注册！").arg(kGreeterText.toLower()));
    // The first registration is kept: there is one entry, and lookups still make TGreeter.
    EXPECT_EQ(factory.Count(), 1);
    EXPECT_EQ(factory.GetIntf<IGreeter>()->Hello(), QStringLiteral("greeter"));
}

TEST_F(Registry, RegistrationOfWhatDoesNotImplementTheIdentifierIsRefused)
{
    // The texts differ for a class and for an object. Both name the class and the interface.
    EXPECT_EQ(RaisedText<ERegistryIntfException>([&] { factory.RegIntf(kGreeter, TIntfClass::Of<TOtherOnly>(), ilSys); }),
              QStringLiteral("注册接口时，类[TOtherOnly]未实现接口[%1]!").arg(kGreeterText));
    TOtherOnly object;
    EXPECT_EQ(RaisedText<ERegistryIntfException>([&] { factory.RegIntf(kGreeter, &object); }),
              QStringLiteral("注册接口时，对象[TOtherOnly]未实现接口[%1]!").arg(kGreeterText));
    EXPECT_EQ(factory.Count(), 0);
}

TEST_F(Registry, EmptyClassAndNullObjectRegisterNothing)
{
    // A null class or a null object is ignored without raising.
    factory.RegIntf(kGreeter, TIntfClass(), ilSys);
    factory.RegIntf(kGreeter, nullptr);
    EXPECT_EQ(factory.Count(), 0);
}

TEST_F(Registry, LookupErrorTexts)
{
    // With nothing registered, lookup gives the not-found text.
    EXPECT_EQ(LookupError(factory, kGreeter), QStringLiteral("未找到接口%1!").arg(kGreeterText));

    // A class that claims the interface but makes an object without it.
    factory.RegIntf(kGreeter,
                    TIntfClass(QStringLiteral("TLiar"), {kGreeter}, [](bool) { return std::make_unique<TOtherOnly>(); }),
                    ilAuto);
    // TLiar claims IGreeter, but its maker returns a TOtherOnly. The check after construction
    // therefore fails with its own text, not the not-found one.
    EXPECT_EQ(LookupError(factory, kGreeter), QStringLiteral("接口类未实现指定接口！"));
    factory.UnRegIntf(kGreeter);

    // The exception's message is appended to the lookup error, after the identifier.
    factory.RegIntf(kGreeter, TIntfClass::Of<TThrowing>(), ilSys);
    EXPECT_EQ(LookupError(factory, kGreeter), QStringLiteral("获取接口[%1]出错：boom").arg(kGreeterText));
    factory.UnRegIntf(kGreeter);

    // TPlainGreeter derives from neither TIntfObj nor QObject. Lookup reports this in its error
    // text, and CreateIntfObj raises directly.
    factory.RegIntf(kGreeter, TIntfClass::Of<TPlainGreeter>(), ilAuto);
    EXPECT_EQ(LookupError(factory, kGreeter),
              QStringLiteral("获取接口[%1]出错：接口类[TPlainGreeter]从非法的祖先类继承！").arg(kGreeterText));
    EXPECT_THROW(factory.CreateIntfObj(*factory.Item(kGreeterText)), EIntfException);

    // GetIntf raises instead of answering false, with the same not-found text.
    EXPECT_EQ(RaisedText<EGetSpecifyIntfException>([&] { factory.GetIntf<IOther>(); }),
              QStringLiteral("未找到接口%1!").arg(QString::fromLatin1(IOther::IID)));
}

TEST_F(Registry, QObjectClassIsMadeWithoutParent)
{
    factory.RegIntf(kGreeter, TIntfClass::Of<TQObjectGreeter>(), ilAuto);
    EXPECT_EQ(factory.GetIntf<IGreeter>()->Hello(), QStringLiteral("qobject:none"));
}

TEST_F(Registry, LookupByNameAsksForTheRegisteredIdentifier)
{
    // Registered under a name instead of the identifier. The name is matched without letter case,
    // and the identifier alone finds nothing.
    factory.RegIntf(QStringLiteral("Greeting"), kGreeter, TIntfClass::Of<TGreeter>(), ilSys);
    std::shared_ptr<IInterface> object;
    EXPECT_TRUE(factory.GetSpecifyIntf(QStringLiteral("GREETING"), object));
    EXPECT_NE(dynamic_cast<IGreeter*>(object.get()), nullptr);
    EXPECT_FALSE(factory.GetSpecifyIntf(QStringLiteral("nothing"), object));
    EXPECT_FALSE(object);
    EXPECT_FALSE(factory.GetSpecifyIntf(kGreeter, object)) << "registered under its name only";

    // Unregistering an ilSys entry frees its object. Unregistering an unknown name does nothing.
    factory.UnRegIntf(QStringLiteral("greeting"));
    EXPECT_EQ(gAlive, 0) << "unregistering frees the ilSys object";
    factory.UnRegIntf(QStringLiteral("greeting")); // unknown: nothing
}

TEST_F(Registry, HandleIntfLifecycleFreesSysServicesLastRegisteredFirst)
{
    TOtherGreeter user;
    // TGreeter is made before TOtherOnly, and both are ilSys, so they are freed in reverse order.
    // The ilAuto entry named "user" stays, which leaves Count at 1.
    factory.RegIntf(kGreeter, TIntfClass::Of<TGreeter>(), ilSys);
    factory.RegIntf(kOther, TIntfClass::Of<TOtherOnly>(), ilSys);
    factory.RegIntf(QStringLiteral("user"), kGreeter, TIntfClass::Of<TOtherGreeter>(), ilAuto);
    factory.GetIntf<IGreeter>();
    factory.GetIntf<IOther>();
    factory.HandleIntfLifecycle();
    EXPECT_EQ(gLog, QStringList({QStringLiteral("TOtherOnly gone"), QStringLiteral("TGreeter gone")}));
    EXPECT_EQ(factory.Count(), 1);
}

TEST_F(Registry, BorrowingAnAutoServiceIsRefused)
{
    // Borrowing an ilAuto service raises before any object is made, so gAlive stays 0.
    factory.RegIntf(kGreeter, TIntfClass::Of<TGreeter>(), ilAuto);
    EXPECT_THROW(factory.BorrowIntf<IGreeter>(), EGetSpecifyIntfException);
    EXPECT_EQ(gAlive, 0);
}

TEST_F(Registry, ClassSideRegistrationChecksTheDeclaredInterfaces)
{
    // RegistryOwnIntf needs exactly one declared interface, so none or two raise. RegistryIntfAs
    // checks the given identifier against the class's declared interfaces.
    EXPECT_EQ(RaisedText<Exception>([&] { TIntfObj::RegistryOwnIntf(factory, TIntfClass::Of<TNoIntf>(), ilAuto); }),
              QStringLiteral("注册接口时，类[TNoIntf]没有实现任何接口，不能注册进系统!"));
    EXPECT_EQ(RaisedText<Exception>([&] { TIntfObj::RegistryOwnIntf(factory, TIntfClass::Of<TTwoIntfs>(), ilAuto); }),
              QStringLiteral("注册接口时，类[TTwoIntfs]实现了多个接口，系统不知道要注册哪个，请指定参数注册！"));
    EXPECT_EQ(RaisedText<Exception>(
                  [&] { TIntfObj::RegistryIntfAs(factory, QString(), kGreeter, TIntfClass::Of<TOtherOnly>(), ilAuto); }),
              QStringLiteral("类[TOtherOnly]并没有实现[%1]接口，不能注册！").arg(kGreeterText));
    EXPECT_EQ(factory.Count(), 0);

    // The valid forms: TGreeter under its only interface, and TTwoIntfs under kOther with the name
    // "both".
    TIntfObj::RegistryOwnIntf(factory, TIntfClass::Of<TGreeter>(), ilAuto);
    TIntfObj::RegistryIntfAs(factory, QStringLiteral("both"), kOther, TIntfClass::Of<TTwoIntfs>(), ilSys);
    EXPECT_TRUE(factory.IsRegistered(kGreeterText));
    EXPECT_TRUE(factory.IsRegistered(QStringLiteral("both")));
}
