// The one shared-library class of the loaders.
#include "package/modules/SharedLibrary.h"

#include <gtest/gtest.h>

namespace {

// Path of the fake online module that exports GetZHList.
const QString kSample = QStringLiteral(QUENDA_TEST_FAKES "/online/Sample.so");

TEST(SharedLibrary, OpensLooksUpAndClosesALibrary)
{
    TSharedLibrary library;
    // ErrorText is streamed so that a failing open shows the loader's reason.
    ASSERT_TRUE(library.Open(kSample)) << library.ErrorText().toStdString();
    EXPECT_TRUE(library.IsOpen());
    EXPECT_EQ(library.FileName(), kSample);
    void* entry = library.Symbol("GetZHList");
    ASSERT_NE(entry, nullptr);
    // FileNameOf maps an address inside a loaded library to that library's file name, without its
    // folder.
    EXPECT_EQ(TSharedLibrary::FileNameOf(entry), QStringLiteral("Sample.so"));
    EXPECT_EQ(library.Symbol("NoSuchEntry"), nullptr);
    EXPECT_TRUE(library.ErrorText().contains(QStringLiteral("NoSuchEntry")));

    // Moving hands the open library over and leaves the source closed.
    TSharedLibrary moved = std::move(library);
    EXPECT_FALSE(library.IsOpen());
    EXPECT_TRUE(moved.IsOpen());
    moved.Close();
    // A second Close is harmless. A closed library answers null for any symbol and has an empty
    // file name.
    moved.Close();
    EXPECT_FALSE(moved.IsOpen());
    EXPECT_TRUE(moved.FileName().isEmpty());
    EXPECT_EQ(moved.Symbol("GetZHList"), nullptr);
}

TEST(SharedLibrary, AFileThatIsNoLibraryIsRefusedWithTheLoadersReason)
{
    TSharedLibrary library;
    EXPECT_FALSE(library.Open(QStringLiteral(QUENDA_TEST_FAKES "/online/Missing.so")));
    EXPECT_FALSE(library.IsOpen());
    EXPECT_TRUE(library.ErrorText().contains(QStringLiteral("Missing.so")));
    // The address of a global of the test program maps to the test executable's own name.
    EXPECT_EQ(TSharedLibrary::FileNameOf(&kSample), QStringLiteral("quenda_tests"));
}

} // namespace
