/*
 * Checks the text, number, code, variant and file helpers of SysFunction against tables of inputs
 * and expected results. Each test loops over its rows and streams the input after a failed check,
 * so the report names the row that failed. No state is shared between tests: each builds its own
 * lists, data sets or temporary folder. The conversion, hexadecimal and file-name checks also
 * compare the exact exception message, so a change to any wording breaks them.
 */
#include "package/files/SysFunction.h"
#include "package/db/DataSet.h"
#include "package/registry/SysException.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

namespace {

// GetParam with index -1 gives the head before the first '@', and index n gives the (n+1)th part
// after it. An index past the last part gives an empty text, and so does -1 on "@x", whose head is
// empty.
TEST(ParamStrings, GetParamAndCount)
{
    struct Case { const char* text; int index; const char* part; };
    const Case cases[] = {
        {"D1@A@B", -1, "D1"}, {"D1@A@B", 0, "A"}, {"D1@A@B", 1, "B"}, {"D1@A@B", 2, ""},
        {"D1", -1, "D1"}, {"D1", 0, ""}, {"", -1, ""}, {"a@", 0, ""}, {"@x", -1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetParam(QString::fromUtf8(c.text), c.index), QString::fromUtf8(c.part)) << c.text << " " << c.index;

    // In these rows ParamsCount equals the number of '@' signs, so a trailing empty part still
    // counts and an empty text has none.
    EXPECT_EQ(ParamsCount("a@b"), 1);
    EXPECT_EQ(ParamsCount("a@"), 1);
    EXPECT_EQ(ParamsCount(""), 0);
    // AddParam puts the part after an '@', which is how GetParam index 0 finds it again.
    EXPECT_EQ(AddParam("D1", "CH0"), "D1@CH0");
}

// IsInteger and IsFloat only check the shape of the text. A lone "-" passes both and a lone "."
// passes IsFloat, while StrToInt below refuses "-" yet takes "+3" and surrounding blanks.
TEST(TextChecks, IsIntegerAndIsFloat)
{
    struct Case { const char* text; bool integer; bool real; };
    const Case cases[] = {
        {"", false, false},   {"-", true, true},    {".", false, true},  {"12", true, true},
        {"-12", true, true},  {"+1", false, false}, {" 1", false, false}, {"1-", false, false},
        {"1.5", false, true}, {"1.2.3", false, false}, {"-.5", false, true}, {"1e5", false, false},
        {"１", false, false}, // a full-width digit is no ASCII digit
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsInteger(QString::fromUtf8(c.text)), c.integer) << c.text;
        EXPECT_EQ(IsFloat(QString::fromUtf8(c.text)), c.real) << c.text;
    }
}

// The strict conversions raise on anything but a well-formed number, with
// the text in the message; blanks around it are allowed.
TEST(TextChecks, StrictConversions)
{
    // An empty optional means that conversion must raise EConvertError for the text; "-0.0" and
    // "1.5" are floats but not integers, and any number but zero reads as true.
    struct Case { const char* text; std::optional<double> real; std::optional<int> integer; std::optional<bool> boolean; };
    const std::nullopt_t no = std::nullopt;
    // "-2147483647 - 1" keeps the lowest int an int, because the literal 2147483648 does not fit
    // one; "2147483648", one past the int range, must still convert as a float.
    const Case cases[] = {
        {"12", 12, 12, true},       {" -7 ", -7, -7, true},     {"+3", 3, 3, true},
        {"0", 0, 0, false},         {"-0.0", 0, no, false},     {"1.5", 1.5, no, true},
        {".5", 0.5, no, true},      {"5.", 5, no, true},        {"2e3", 2000, no, true},
        {"-1.5E-2", -0.015, no, true},
        {"2147483647", 2147483647, 2147483647, true}, {"-2147483648", -2147483648.0, -2147483647 - 1, true},
        {"2147483648", 2147483648.0, no, true},
        {"True", no, no, true},     {"false", no, no, false},   {" TRUE ", no, no, true},
        {"", no, no, no},           {"  ", no, no, no},         {"-", no, no, no},
        {".", no, no, no},          {"1,5", no, no, no},        {"1.2.3", no, no, no},
        {"1e", no, no, no},         {"e5", no, no, no},         {"0x10", no, no, no},
        {"inf", no, no, no},        {"nan", no, no, no},        {"1e999", no, no, no},
        {"12abc", no, no, no},      {"1 2", no, no, no},        {"--1", no, no, no},
        {"yes", no, no, no},        {"１", no, no, no},
    };
    // The lambda returns true only for EConvertError and checks its message with the kind filled
    // in; any other exception escapes and fails the test.
    auto raises = [](auto convert, const QString& text, const char* kind) {
        try {
            convert(text);
            return false;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "'" + text + "' is not a valid " + kind + " value");
            return true;
        }
    };
    // Every row checks all three conversions, so each text states what StrToFloat, StrToInt and
    // StrToBool each make of it.
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        if (c.real)
            EXPECT_DOUBLE_EQ(StrToFloat(text), *c.real) << c.text;
        else
            EXPECT_TRUE(raises(StrToFloat, text, "floating point")) << c.text;
        if (c.integer)
            EXPECT_EQ(StrToInt(text), *c.integer) << c.text;
        else
            EXPECT_TRUE(raises(StrToInt, text, "integer")) << c.text;
        if (c.boolean)
            EXPECT_EQ(StrToBool(text), *c.boolean) << c.text;
        else
            EXPECT_TRUE(raises(StrToBool, text, "boolean")) << c.text;
    }
}

// FormatStr rounds to the given decimals, then drops trailing zeros and a bare point. Halves round
// away from zero on the decimal form: -1.25 at 1 gives "-1.3", 0.125 at 2 gives "0.13". A result
// that rounds to zero, as -0.0001 at 3, has no minus sign.
TEST(Numbers, FormatStrRemovesTrailingZeros)
{
    struct Case { double value; int decimals; const char* text; };
    const Case cases[] = {
        {100.50, 2, "100.5"}, {100.00, 2, "100"}, {0.0, 2, "0"}, {2.5, 3, "2.5"}, {3, 2, "3"},
        {100, 0, "100"},      {1234.5678, 3, "1234.568"}, {-1.25, 1, "-1.3"}, {-0.0001, 3, "0"},
        {2.675, 2, "2.68"},   // 2.675 is 2.67499999... in binary; shown as people round it
        {0.125, 2, "0.13"},   {9.9996, 3, "10"}, {1e-7, 3, "0"}, {123456789.125, 2, "123456789.13"},
        {10, 3, "10"},        // zeros of the integer part stay
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatStr(c.value, c.decimals), QString::fromLatin1(c.text)) << c.value << " " << c.decimals;
    // FormatFixed keeps every decimal; -0.0004 becomes "0.000" without a sign, and 0.0005 rounds
    // up to "0.001".
    EXPECT_EQ(FormatFixed(1.5, 3), "1.500");
    EXPECT_EQ(FormatFixed(-0.0004, 3), "0.000");
    EXPECT_EQ(FormatFixed(0.0005, 3), "0.001");
}

// 123456789012345678 keeps fifteen significant digits and zeros after them. A negative decimal
// count acts as zero, so 12.5 at -3 gives "13". 0.1 at 20 decimals shows zeros, not the binary
// tail. NaN and infinities are spelled in capitals, and a carry such as 999.9996 adds a digit in
// front.
TEST(Numbers, FormatFixedKeepsFifteenDigitsAndCarriesIntoANewOne)
{
    struct Case { double value; int decimals; const char* text; };
    const Case cases[] = {
        {999.9996, 3, "1000.000"},  {-999.9996, 3, "-1000.000"}, {0.95, 1, "1.0"},     {9.5, 0, "10"},
        {0.0, 0, "0"},              {-0.0, 2, "0.00"},           {0.004, 1, "0.0"},    {12.5, -3, "13"},
        {1e20, 1, "100000000000000000000.0"},                    {123456789012345678.0, 0, "123456789012346000"},
        {0.1, 20, "0.10000000000000000000"},                     {5e-324, 2, "0.00"},
        {std::nan(""), 2, "NAN"},   {-INFINITY, 2, "-INF"},      {INFINITY, 0, "INF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFixed(c.value, c.decimals), QString::fromLatin1(c.text)) << c.value << " " << c.decimals;
}

// The unsigned overload pads on the left with the fill character up to the width and never cuts a
// wider number.
TEST(Numbers, FormatStrPadsCardinals)
{
    EXPECT_EQ(FormatStr(7u, 3, QLatin1Char('0')), "007");
    EXPECT_EQ(FormatStr(12345u, 3, QLatin1Char('0')), "12345");
    EXPECT_EQ(FormatStr(1u, 30, QLatin1Char(' ')).size(), 21); // at most 20 fill characters
}

// Format fills a printf-style pattern from a QVariantList. "%%" gives "%", and a lone trailing "%"
// stays. An unknown specifier such as "%q" stays as text and takes no argument, so "a" still
// reaches "%s". "%d" with a non-number keeps the specifier. "%n" groups thousands with two
// decimals, "%x" gives capital hex, and a width with "-" pads on the right.
TEST(Numbers, FormatFillsPatternsWithoutPrintf)
{
    struct Case { const char* pattern; QVariantList args; const char* text; };
    const Case cases[] = {
        {"未找到接口%s!", {QStringLiteral("{ABC}")}, "未找到接口{ABC}!"},
        {"%d of %d", {3, 10}, "3 of 10"},
        {"%.2f N", {2.675}, "2.68 N"},
        {"%5d|%-5s|", {42, QStringLiteral("ab")}, "   42|ab   |"},
        {"100%%", {}, "100%"},
        {"%s and %s", {QStringLiteral("one")}, "one and %s"}, // a missing argument stays as text
        {"%n", {1234567.5}, "1,234,567.50"},
        {"%x", {255}, "FF"},
        {"%q %s", {QStringLiteral("a")}, "%q a"},
        {"%d", {QStringLiteral("abc")}, "%d"},
        {"trailing %", {}, "trailing %"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(QString::fromUtf8(c.pattern), c.args), QString::fromUtf8(c.text)) << c.pattern;
}

// StrToList replaces what the list held, keeps empty pieces between and after separators, and
// makes an empty text into no pieces at all rather than one empty piece.
TEST(TextLists, StrToListKeepsEmptyPieces)
{
    QStringList list{"old"};
    StrToList("a//b", "/", list);
    EXPECT_EQ(list, (QStringList{"a", "", "b"}));
    StrToList("a/", "/", list);
    EXPECT_EQ(list, (QStringList{"a", ""}));
    StrToList("", "/", list);
    EXPECT_TRUE(list.isEmpty());
}

// Joining, hexadecimal codes, trimming and filling, each in both directions
// where there are two.
TEST(TextLists, ListToStrJoinsWhatStrToListSplits)
{
    struct Case { QStringList list; const char* separator; const char* text; };
    const Case cases[] = {
        {{}, ",", ""},           {{"a"}, ",", "a"},        {{"a", "b", "c"}, ",", "a,b,c"},
        {{"a", "", "b"}, "/", "a//b"}, {{"a", ""}, "/", "a/"}, {{"D1", "CH0"}, "@", "D1@CH0"},
        {{"x", "y"}, "", "xy"},  {{"一", "二"}, "；", "一；二"},
    };
    // Each row joins with ListToStr and, except for the empty separator, splits the text back to
    // the same list. The empty list survives this only because an empty text splits to no pieces;
    // a list holding one empty string would not come back.
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(ListToStr(c.list, QString::fromUtf8(c.separator)), text) << c.text;
        // A text joined without a separator cannot be split back, so only the join is checked.
        if (*c.separator == 0)
            continue;
        QStringList back;
        StrToList(text, QString::fromUtf8(c.separator), back);
        EXPECT_EQ(back, c.list) << c.text;
    }
}

// StrToCode writes two capital hex digits per byte, zero bytes included; CodeToStr reverses it and
// also takes lowercase. The length argument keeps the leading zero byte from ending the literal.
TEST(TextLists, StrToCodeAndCodeToStr)
{
    struct Case { QByteArray bytes; const char* code; };
    const Case cases[] = {
        {QByteArray(), ""},
        {"A1", "4131"},
        {QByteArray("\x00\x0f\xff", 3), "000FFF"},
        {QByteArray("\xb2\xe2\xca\xd4"), "B2E2CAD4"}, // 测试 in GBK
        {"key=value", "6B65793D76616C7565"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StrToCode(c.bytes), QString::fromLatin1(c.code)) << c.code;
        EXPECT_EQ(CodeToStr(QString::fromLatin1(c.code)), c.bytes) << c.code;
        EXPECT_EQ(CodeToStr(QString::fromLatin1(c.code).toLower()), c.bytes) << c.code;
    }
    // Odd lengths, non-hex letters, blanks, a "0x" prefix, a sign and full-width digits are each
    // refused with the text quoted in the message.
    for (const char* bad : {"4", "413", "4G", "GG", " 41", "41 ", "0x41", "-1", "４１"}) {
        try {
            CodeToStr(QString::fromUtf8(bad));
            ADD_FAILURE() << "taken: " << bad;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "'" + QString::fromUtf8(bad) + "' is not a valid hexadecimal code");
        }
    }
}

// TrimChr strips the given character from both ends only; inner ones stay, as in "00102000" to
// "102".
TEST(TextLists, TrimChrAndFillStr)
{
    struct Trim { const char* text; char c; const char* trimmed; };
    const Trim trims[] = {
        {"", '0', ""},          {"000", '0', ""},         {"0120", '0', "12"}, {"1200", '0', "12"},
        {"00102000", '0', "102"}, {"12", '0', "12"},      {" a ", ' ', "a"},   {"/a/b/", '/', "a/b"},
        {"xx", 'y', "xx"},
    };
    for (const Trim& t : trims)
        EXPECT_EQ(TrimChr(QString::fromUtf8(t.text), QLatin1Char(t.c)), QString::fromUtf8(t.trimmed)) << t.text;

    // FillStr pads on the right up to the length and never shortens; a length of zero or below
    // leaves the text as it is. The length counts QChars, so "试" gets two fill characters.
    struct Fill { const char* text; int length; char c; const char* filled; };
    const Fill fills[] = {
        {"", 3, '0', "000"}, {"7", 3, '0', "700"}, {"abc", 3, '-', "abc"}, {"abcd", 3, '-', "abcd"},
        {"ab", 0, '-', "ab"}, {"ab", -5, '-', "ab"}, {"试", 3, '*', "试**"},
    };
    for (const Fill& f : fills)
        EXPECT_EQ(FillStr(QString::fromUtf8(f.text), f.length, QLatin1Char(f.c)), QString::fromUtf8(f.filled))
            << f.text << " " << f.length;
}

// NextStr counts up like an odometer: digits wrap 9 to 0, capitals Z to A, small letters z to a,
// each carrying to the left. The carry stops at any other character, so "X-9" gives "X-00". When
// the carry runs out of characters, the code grows: "9" to "00", "Z9" to "A0A". A text ending in
// another character gets "1" appended, but an empty text gives "0".
TEST(Codes, NextStr)
{
    struct Case { const char* text; const char* next; };
    const Case cases[] = {
        {"", "0"},     {"0", "1"},     {"A", "B"},   {"A9", "B0"},   {"9", "00"},    {"Z", "AA"},
        {"z", "aa"},   {"99", "000"},  {"Z9", "A0A"}, {"2024001", "2024002"}, {"ab9", "ac0"},
        {"X-9", "X-00"}, {"X-1", "X-2"}, {"A-", "A-1"}, {"-", "-1"}, {"试9", "试00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextStr(QString::fromUtf8(c.text)), QString::fromUtf8(c.next)) << c.text;
}

// The next code of the same length: the carry wraps round instead of growing.
TEST(Codes, NextString)
{
    struct Case { const char* text; const char* next; };
    const Case cases[] = {
        {"0", "1"},     {"8", "9"},     {"9", "0"},     {"A", "B"},       {"Z", "A"},       {"z", "a"},
        {"Zz", "Aa"},   {"A9", "B0"},   {"Z9", "A0"},   {"99", "00"},     {"ab9", "ac0"},   {"2024001", "2024002"},
        {"A-9", "B-0"}, {"9-", "0-"},   {"-9-", "-0-"}, {"X-Y", "X-Z"},   {"试9", "试0"},   {"a9z", "b0a"},
        {"", "1"},      {"-", "-1"},    {"--", "--1"},  {"试验", "试验1"},
    };
    // Unlike NextStr, the carry here skips other characters: "A-9" gives "B-0", and "9-" keeps its
    // trailing '-'. A text with no digit or letter gets "1" appended, including the empty text.
    for (const Case& c : cases) {
        const QString next = NextString(QString::fromUtf8(c.text));
        EXPECT_EQ(next, QString::fromUtf8(c.next)) << c.text;
        // Only texts that hold a digit or letter must keep their length; the others grow by the
        // appended "1".
        const bool hasCodeChar = QString::fromUtf8(c.text).contains(QRegularExpression("[0-9A-Za-z]"));
        if (hasCodeChar) {
            EXPECT_EQ(next.size(), QString::fromUtf8(c.text).size()) << c.text << ": the length never grows";
        }
    }
}

// NewGuid gives the 36-character hyphenated form in capitals without braces, and two calls differ.
TEST(Codes, NewGuidShape)
{
    const QString a = NewGuid();
    EXPECT_EQ(a.size(), 36);
    EXPECT_EQ(a, a.toUpper());
    EXPECT_EQ(a.count('-'), 4);
    EXPECT_FALSE(a.startsWith('{'));
    EXPECT_NE(a, NewGuid());
}

// SortFloat sorts the vector in place in ascending order and keeps duplicates.
TEST(Numbers, SortFloatIsStableAscending)
{
    std::vector<double> v{3, -1, 2.5, 0, 2.5, -7};
    SortFloat(v);
    EXPECT_EQ(v, (std::vector<double>{-7, -1, 0, 2.5, 2.5, 3}));
}

// The Ole readers give a default instead of raising: an empty text, 0 or false for null, bad text
// or out-of-range values. Text is trimmed first, as " 42 " gives 42. 1e300 cannot fit an int and
// gives 0, and -1 counts as true.
TEST(Variants, OleConversionsNeverRaise)
{
    EXPECT_EQ(OleToStr(QVariant()), "");
    EXPECT_EQ(OleToStr(12.5), "12.5");
    EXPECT_EQ(OleToInt(QVariant()), 0);
    EXPECT_EQ(OleToInt(QStringLiteral("abc")), 0);
    EXPECT_EQ(OleToInt(QStringLiteral(" 42 ")), 42);
    EXPECT_EQ(OleToInt(2.5), 2); // halves to even
    EXPECT_EQ(OleToInt(1e300), 0);
    EXPECT_DOUBLE_EQ(OleToFloat(QStringLiteral("1.25")), 1.25);
    EXPECT_DOUBLE_EQ(OleToFloat(QStringLiteral("x")), 0);
    EXPECT_TRUE(OleToBool(QStringLiteral("True")));
    EXPECT_TRUE(OleToBool(-1));
    EXPECT_FALSE(OleToBool(QStringLiteral("0")));
}

// Field names are matched without regard to case. A missing field gives the default, but a present
// null field gives an empty text, not the default.
TEST(Variants, DataSetReadersFallBackOnMissingFields)
{
    TDataSet ds;
    ds.SetFields({"Name", "k", "IsOn", "Empty"});
    ds.AppendRow({QStringLiteral("kN"), 1000.0, 1, QVariant()});
    EXPECT_EQ(GetStr(ds, "name", "def"), "kN");
    EXPECT_EQ(GetStr(ds, "missing", "def"), "def");
    EXPECT_EQ(GetStr(ds, "Empty", "def"), "");
    EXPECT_DOUBLE_EQ(GetFloat(ds, "K", -1), 1000.0);
    EXPECT_DOUBLE_EQ(GetFloat(ds, "missing", -1), -1);
    EXPECT_TRUE(GetBoolean(ds, "ISON", false));
    EXPECT_TRUE(GetBoolean(ds, "missing", true));
}

// A date field as it is, a date and time text as the records keep it; a
// missing field gives the default, a null or a text of anything else no date.
TEST(Variants, GetDateTimeReadsDatesAndTheirTexts)
{
    // The default differs from every expected value, so a wrong fallback shows. Text with a "T" or
    // a blank, with or without milliseconds, and a day alone at midnight, all read as dates.
    const QDateTime def(QDate(2000, 1, 1), QTime(12, 0));
    const QDateTime at(QDate(2026, 3, 14), QTime(9, 26, 53));
    struct Case { const char* what; QVariant value; QDateTime expected; };
    const Case cases[] = {
        {"date-time", at, at},
        {"date", QDate(2026, 3, 14), QDateTime(QDate(2026, 3, 14), QTime(0, 0))},
        {"ISO text", QStringLiteral("2026-03-14T09:26:53"), at},
        {"ISO text, ms", QStringLiteral("2026-03-14T09:26:53.250"), at.addMSecs(250)},
        {"text with blank", QStringLiteral("2026-03-14 09:26:53"), at},
        {"text, ms", QStringLiteral("2026-03-14 09:26:53.007"), at.addMSecs(7)},
        {"day text", QStringLiteral("2026-03-14"), QDateTime(QDate(2026, 3, 14), QTime(0, 0))},
        {"null", QVariant(), QDateTime()},
        {"empty text", QStringLiteral(""), QDateTime()},
        {"other text", QStringLiteral("yesterday"), QDateTime()},
        {"no such day", QStringLiteral("2026-02-30T00:00:00"), QDateTime()},
        {"number", 46095.5, QDateTime()},
    };
    // A fresh data set per row keeps earlier rows out of the read. A number field, an impossible
    // day or other text gives an invalid QDateTime, not the default.
    for (const Case& c : cases) {
        TDataSet ds;
        ds.SetFields({"TestDate"});
        ds.AppendRow({c.value});
        EXPECT_EQ(GetDateTime(ds, "testdate", def), c.expected) << c.what;
        EXPECT_EQ(GetDateTime(ds, "missing", def), def) << c.what;
    }
}

// FindFiles replaces the list with the regular files whose names end in the extension, matched
// without case and sorted without case. Hidden files count, while "a.so.bak" and the folder
// "sub.so" do not.
TEST(Files, FindFilesFiltersAndSortsWithoutCase)
{
    QTemporaryDir dir;
    for (const char* name : {"b.SO", "A.so", "c.txt", "a.so.bak", ".hidden.so", "C.so"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QDir(dir.path()).mkdir("sub.so");
    QStringList list{"stale"};
    FindFiles(dir.path(), ".so", list);
    EXPECT_EQ(list, (QStringList{".hidden.so", "A.so", "b.SO", "C.so"}));
    // An empty extension lists all six files but still not the folder; a missing folder gives an
    // empty list.
    FindFiles(dir.path(), "", list);
    EXPECT_EQ(list.size(), 6);
    FindFiles(dir.filePath("missing"), ".so", list);
    EXPECT_TRUE(list.isEmpty());
}

// A key of a definition becomes a file name; one that would leave its
// folder, or that a file system refuses, is no plain file name.
TEST(Files, OnlyAPlainFileNameStaysInItsFolder)
{
    for (const QString& plain : {QStringLiteral("LUMO01"), QStringLiteral("VEK01@SP00.fr3"), QStringLiteral("试验 1"),
                                 QStringLiteral(".hidden"), QStringLiteral("a.b")})
        EXPECT_TRUE(IsPlainFileName(plain)) << plain.toStdString();
    // Refused are the empty name, dot names, either slash, "..", a trailing dot, edge blanks,
    // reserved characters, control characters and names over 251 characters.
    for (const QString& refused :
         {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../../../../../../tmp/x"),
          QStringLiteral("/tmp/x"), QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral("a..b"),
          QStringLiteral("x."), QStringLiteral(" x"), QStringLiteral("x "), QStringLiteral("a:b"), QStringLiteral("a*"),
          QStringLiteral("a?"), QStringLiteral("a\"b"), QStringLiteral("<a>"), QStringLiteral("a|b"),
          QStringLiteral("a\tb"), QString(QChar(0x7f)), QString(252, QLatin1Char('x'))})
        EXPECT_FALSE(IsPlainFileName(refused)) << refused.toStdString();
    // 251 characters is the longest name accepted.
    EXPECT_TRUE(IsPlainFileName(QString(251, QLatin1Char('x'))));

    // FileInFolder joins with one slash whether or not the folder ends in one.
    EXPECT_EQ(FileInFolder("/p/test/prt", "T1.fr3"), "/p/test/prt/T1.fr3");
    EXPECT_EQ(FileInFolder("/p/test/prt/", "T1.fr3"), "/p/test/prt/T1.fr3");
    // A refused name raises an Exception whose message names both the name and the folder.
    try {
        FileInFolder("/p/test/prt", "../../../../../../tmp/x.fr3");
        ADD_FAILURE() << "a name leaving the folder was taken";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "file name refused: \"../../../../../../tmp/x.fr3\" is no plain file name in /p/test/prt");
    }
}

} // namespace
