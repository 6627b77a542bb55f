// The transport loader against fake transport libraries built beside the tests.
#include "package/modules/Communication.h"

#include "package/modules/SharedLibrary.h"
#include "package/registry/IntfObj.h"
#include "package/registry/Sys.h"
#include "tests/support/Raised.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>


namespace {

const QString kFakes = QStringLiteral(QUENDA_TEST_FAKES);
// The trailing slash lets file names be appended directly, which the message expected at the
// dropped-data test relies on.
const QString kTransport = kFakes + QStringLiteral("/transport/");

// One fake library seen from the test: its log of freed handles.
class FakeLibrary
{
public:
    explicit FakeLibrary(const QString& file)
    {
        EXPECT_TRUE(m_module.Open(file)) << m_module.ErrorText().toStdString();
        // FakeReset clears the freed-handle log before the test runs.
        m_module.Entry<void (*)()>("FakeReset")();
    }
    // Returns the library's own connection numbers freed so far, comma-separated in freeing order
    // (for example "2,1,3"), or empty when none were freed.
    QString Freed()
    {
        return QString::fromLatin1(m_module.Entry<const char* (*)()>("FakeFreedHandles")());
    }

private:
    TSharedLibrary m_module;
};

class Transport : public ::testing::Test
{
protected:
    // Members start in declaration order, so both fakes are open and reset before the loader
    // exists. The loader sits in a unique_ptr so a test can destroy it while the fakes can still
    // report.
    FakeLibrary com{kTransport + QStringLiteral("COMDLL.so")};
    FakeLibrary udp{kTransport + QStringLiteral("UDPDLL.so")};
    std::unique_ptr<TCommunication> loader = std::make_unique<TCommunication>(kTransport);

    // Every connection opened here must get a nonzero handle and accept TryConnect.
    quint32 Open(const QString& file)
    {
        const quint32 handle = loader->CreateConnect(file);
        EXPECT_NE(handle, 0u);
        EXPECT_TRUE(loader->TryConnect(handle, 1, QStringLiteral("9600,N,8,1")));
        return handle;
    }
    // Writes the bytes and reads them back through the loop-back library.
    bool Echoes(quint32 handle, const QByteArray& bytes)
    {
        // The byte count travels as a qint16, the type the loader takes.
        if (!loader->WriteData(handle, qint16(bytes.size()), reinterpret_cast<const quint8*>(bytes.constData())))
            return false;
        quint8 buffer[kTransportBufferSize];
        qint16 length = 0;
        // The echo counts only when the length read matches the bytes written.
        return loader->ReadData(handle, length, buffer, kTransportBufferSize)
            && QByteArray(reinterpret_cast<const char*>(buffer), length) == bytes;
    }
};

} // namespace

TEST_F(Transport, TwoHandlesShareOneLibraryAndOneFreedLeavesTheOtherWorking)
{
    const quint32 first = Open(QStringLiteral("COMDLL.so"));
    const quint32 second = Open(QStringLiteral("COMDLL.so"));
    EXPECT_NE(first, second);
    // Two connections to the same file load that library only once.
    EXPECT_EQ(loader->LibraryCount(), 1);

    loader->FreeConnect(first);
    // The log shows the library's number for the first connection, not the loader's handle.
    EXPECT_EQ(com.Freed(), QStringLiteral("1"));
    EXPECT_EQ(loader->LibraryCount(), 1) << "the library stays loaded";
    EXPECT_TRUE(Echoes(second, QByteArrayLiteral("\x01\x02\x03")));
    // A freed handle no longer reaches its library.
    EXPECT_FALSE(Echoes(first, QByteArrayLiteral("\x01")));
}

TEST_F(Transport, AnotherLetterCaseReusesTheLibrary)
{
    Open(QStringLiteral("COMDLL.so"));
    Open(QStringLiteral("comdll.SO"));
    Open(kTransport + QStringLiteral("ComDll.so"));
    // File names are matched without regard to letter case, and a full path inside the transport
    // folder names the same library.
    EXPECT_EQ(loader->LibraryCount(), 1);
    EXPECT_EQ(loader->ConnectionCount(), 3);
}

TEST_F(Transport, ConnectionsOfTwoLibrariesNeverMix)
{
    // Both libraries number their connections from 1.
    const quint32 onCom = Open(QStringLiteral("COMDLL.so"));
    const quint32 onUdp = Open(QStringLiteral("UDPDLL.so"));
    // The loader's handles stay distinct even where the libraries' numbers collide.
    EXPECT_NE(onCom, onUdp);
    loader->FreeConnect(onCom);
    EXPECT_EQ(com.Freed(), QStringLiteral("1"));
    // Freeing the COM connection frees nothing in the UDP library.
    EXPECT_EQ(udp.Freed(), QString());
    EXPECT_TRUE(Echoes(onUdp, QByteArrayLiteral("abc")));
}

TEST_F(Transport, AHandleNotHandedOutNeverReachesALibrary)
{
    const quint32 open = Open(QStringLiteral("COMDLL.so"));
    quint8 buffer[16] = {};
    qint16 length = 0;
    // Both 0 and a number never handed out are refused before any library is called, and freeing
    // them does nothing.
    for (const quint32 unknown : {0u, open + 100u}) {
        EXPECT_FALSE(loader->TryConnect(unknown, 1, QString()));
        EXPECT_FALSE(loader->ReadData(unknown, length, buffer, sizeof buffer));
        EXPECT_FALSE(loader->WriteData(unknown, 1, buffer));
        loader->FreeConnect(unknown);
    }
    EXPECT_EQ(com.Freed(), QString());
    EXPECT_EQ(loader->ConnectionCount(), 1);
}

TEST_F(Transport, OnlyTheLibrariesOfTheKnownLinkKindsLoad)
{
    // Refused names: an unknown kind, no suffix, another folder, a relative path, a subfolder,
    // another suffix and the empty name. Only a fragment of the message is checked.
    for (const QString& file : {QStringLiteral("TCPDLL.so"), QStringLiteral("COM"), QStringLiteral("/tmp/COMDLL.so"),
                                QStringLiteral("../transport/COMDLL.so"), kTransport + QStringLiteral("x/COMDLL.so"),
                                QStringLiteral("COMDLL.dll"), QString()}) {
        EXPECT_TRUE(RaisedText([&] { loader->CreateConnect(file); }).contains(QStringLiteral("不是已知连接方式")))
            << file.toStdString();
    }
    EXPECT_EQ(loader->LibraryCount(), 0);
    // The kind is matched in any case and turned into the upper-case file name, with a separator
    // added after a folder that lacks one; an unknown kind gives an empty string.
    EXPECT_EQ(TCommunication::LibraryFileOfKind(QStringLiteral("/p"), QStringLiteral("udp")), QStringLiteral("/p/UDPDLL.so"));
    EXPECT_EQ(TCommunication::LibraryFileOfKind(QStringLiteral("/p/"), QStringLiteral("TCP")), QString());
}

TEST_F(Transport, ALibraryThatCannotServeMakesCreateConnectRaise)
{
    // This folder's UDPDLL.so lacks the WriteData entry. The message names the file and the entry,
    // and the library is not kept.
    TCommunication broken(kFakes + QStringLiteral("/broken"));
    EXPECT_EQ(RaisedText([&] { broken.CreateConnect(QStringLiteral("UDPDLL.so")); }),
              QStringLiteral("通信库[%1/broken/UDPDLL.so]缺少入口[WriteData]!").arg(kFakes));
    EXPECT_EQ(broken.LibraryCount(), 0);

    QTemporaryDir empty;
    // A folder without the library makes loading fail with a message that starts the same way
    // every time.
    TCommunication missing(empty.path());
    EXPECT_TRUE(RaisedText([&] { missing.CreateConnect(QStringLiteral("COMDLL.so")); })
                    .startsWith(QStringLiteral("加载通信库[")));
}

TEST_F(Transport, ACountBeyondTheBufferIsNotTakenAsRead)
{
    const quint32 handle = loader->CreateConnect(QStringLiteral("UDPDLL.so"));
    // With "oversize" the fake reports more bytes than the buffer holds. ReadData then returns
    // false and sets length to 0 instead of trusting the count.
    ASSERT_TRUE(loader->TryConnect(handle, 0, QStringLiteral("oversize")));
    const quint8 bytes[4] = {1, 2, 3, 4};
    ASSERT_TRUE(loader->WriteData(handle, 4, bytes));
    quint8 buffer[4] = {};
    qint16 length = 99;
    EXPECT_FALSE(loader->ReadData(handle, length, buffer, sizeof buffer));
    EXPECT_EQ(length, 0);
    // A negative byte count is refused.
    EXPECT_FALSE(loader->WriteData(handle, -1, bytes));
}

// UDPDLL.so drops a datagram larger than the buffer and says so with the
// length -1; the caller learns of the loss as an error, not as "nothing came".
TEST_F(Transport, DataTheLibraryDroppedIsReportedAsAnError)
{
    const quint32 handle = loader->CreateConnect(QStringLiteral("UDPDLL.so"));
    // With "dropping" the fake reports -1 for a datagram that was too large.
    ASSERT_TRUE(loader->TryConnect(handle, 0, QStringLiteral("dropping")));
    const quint8 bytes[4] = {1, 2, 3, 4};
    ASSERT_TRUE(loader->WriteData(handle, 4, bytes));
    quint8 buffer[4] = {};
    qint16 length = 99;
    EXPECT_EQ(RaisedText([&] { loader->ReadData(handle, length, buffer, sizeof buffer); }),
              QStringLiteral("通信库[%1UDPDLL.so]丢弃了超出接收缓冲区(4字节)的数据!").arg(kTransport));
    EXPECT_EQ(length, 0);
    // After the raise, the next read returns false without raising again.
    EXPECT_FALSE(loader->ReadData(handle, length, buffer, sizeof buffer)) << "the next read goes on";
}

TEST_F(Transport, OpenConnectionsAreFreedInOpeningOrderAtTheEnd)
{
    Open(QStringLiteral("COMDLL.so"));
    const quint32 second = Open(QStringLiteral("COMDLL.so"));
    Open(QStringLiteral("COMDLL.so"));
    Open(QStringLiteral("UDPDLL.so"));
    // Handle 2 is freed first; destroying the loader then frees 1 and 3 in opening order, which
    // gives "2,1,3".
    loader->FreeConnect(second);
    loader.reset();
    EXPECT_EQ(com.Freed(), QStringLiteral("2,1,3"));
    EXPECT_EQ(udp.Freed(), QStringLiteral("1"));
}

TEST_F(Transport, FreeSysClosesTheLinksOfTheSystemLoader)
{
    // A fresh global system is built first and again at the end, so later tests do not see the
    // freed one.
    RenewSys();
    TSysRootIntfObj::SetProgramFolder(kTransport);
    ASSERT_NE(sys().Communication()->CreateConnect(QStringLiteral("UDPDLL.so")), 0u);
    // FreeSys closes the UDP link that was opened through the system's loader.
    FreeSys();
    EXPECT_EQ(udp.Freed(), QStringLiteral("1"));
    RenewSys();
}
