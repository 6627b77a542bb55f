// Why a file could not be read or written, in the operator's words: the
// system's own text follows the cause in parentheses only where the system
// has a text of its own.
#include "package/files/FileFailure.h"

#include "tests/support/FullMedium.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTranslator>

#include <iostream>
#include <string>
#include <vector>

namespace {
std::string Std(const QString& text)
{
    return text.toStdString();
}
} // namespace

TEST(FileFailures, TheSystemsTextIsInParenthesesOnlyWhereItHasOneOfItsOwn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath("VEK01.xml");
    ASSERT_TRUE(QDir().mkdir(folder));
    fakes::FullMedium full(dir.filePath("full"));
    const QString onFullDisk = dir.filePath("full/x.xml");
    struct Case
    {
        const char* what;
        QString systemText;
        QString after; // what follows the cause
    };
    const std::vector<Case> cases = {
        {"the system's own text", QStringLiteral("No space left on device"), QStringLiteral(" (No space left on device)")},
        {"a text of an unknown error number", QStringLiteral("Unknown error 1234"), QStringLiteral(" (Unknown error 1234)")},
        {"no text", QString(), QString()},
        {"blanks", QStringLiteral("  \n"), QString()},
        {"Qt's text of a failure given none", QStringLiteral("Unknown error"), QString()},
        {"the same with a line end", QStringLiteral("Unknown error\n"), QString()},
        {"a device that never failed", QFile(onFullDisk).errorString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Std(FileReadFailure(folder, c.systemText)), Std(folder + QStringLiteral(": 是一个文件夹") + c.after));
        EXPECT_EQ(Std(FileWriteFailure(folder, c.systemText)), Std(folder + QStringLiteral(": 是一个文件夹") + c.after));
        if (full.Mounted()) {
            EXPECT_EQ(Std(FileWriteCause(onFullDisk, c.systemText, 4096)), Std(QStringLiteral("磁盘已满") + c.after));
            EXPECT_EQ(Std(FileWriteFailure(onFullDisk, c.systemText, 4096)),
                      Std(onFullDisk + QStringLiteral(": 磁盘已满") + c.after));
        }
    }
    if (!full.Mounted())
        std::cout << "[ NOTE     ] a full disk: this machine does not let the test mount" << std::endl;


    // The program reads Qt's texts in Chinese: a device's failure given no
    // text then reads as Qt's translation of "Unknown error".
    QTranslator qtTexts;
    if (!qtTexts.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(&qtTexts)) {
        std::cout << "[ NOTE     ] Qt's Chinese texts: not installed here" << std::endl;
        return;
    }
    SCOPED_TRACE("in Chinese");
    const QString none = QFile(folder).errorString();
    EXPECT_EQ(Std(FileReadFailure(folder, none)), Std(folder + QStringLiteral(": 是一个文件夹"))) << Std(none);
    if (full.Mounted()) {
        EXPECT_EQ(Std(FileWriteCause(onFullDisk, none, 4096)), "磁盘已满");
    }
    QCoreApplication::removeTranslator(&qtTexts);
}
