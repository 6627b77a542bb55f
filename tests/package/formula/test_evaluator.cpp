/*
 * Checks the formula evaluator from outside: a formula goes in through SetSrcExpression, Calculate
 * returns its value, and every failure arrives as an EExpressionError whose Message text is
 * compared exactly. The tables fix precedence, grouping, number syntax, function calls and
 * comparison spellings, along with the error positions and texts. Later tests cover the parameter
 * list that SetSrcExpression builds, the bounds on repeated substitution, other parameter
 * delimiters, and number text that reads back exactly in any locale. The last test covers the
 * function list by itself.
 */
#include "package/formula/ExpEvaluator.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>

namespace {

// The value of a formula without parameters, or the message it raises.
struct Outcome
{
    // ok becomes true only after Calculate returns, so a failed formula keeps value 0 and carries
    // its text in message.
    bool ok = false;
    double value = 0;
    QString message;
};

// A single evaluator is reused for many formulas. Only EExpressionError is caught, so any other
// exception escapes and fails the test. FormulaErrors expects division by zero here as a message,
// so the EZeroDivide and EInvalidOp kinds must reach this handler too.
Outcome Evaluate(TExpEvaluator& evaluator, const QString& formula)
{
    Outcome outcome;
    try {
        // The set is inside the try because a malformed formula may raise while it is set as well
        // as while it is calculated.
        evaluator.SetSrcExpression(formula);
        outcome.value = evaluator.Calculate();
        outcome.ok = true;
    } catch (const EExpressionError& e) {
        outcome.message = e.Message();
    }
    return outcome;
}

TEST(Evaluator, FormulaValues)
{
    struct Case { const char* formula; double value; };
    // The rows fix grouping and precedence. 2^3^2 is (2^3)^2 = 64, so ^ groups from the left, and
    // -2^2 = 4, so the sign binds tighter than ^. 1e-400 falls to 0 without an error, and
    // IfThen(1,5,1/0) gives 5, so the branch that is not chosen raises nothing. Spellings other
    // than <, <=, <>, =, > and >= (such as =<, ==, ><) compare as false instead of failing.
    const Case cases[] = {
        {"1+2*3", 7}, {"(1+2)*3", 9}, {"2^3^2", 64}, {"-3+5", 2}, {"2*-3", -6},
        {"10-2-3", 5}, {"8/2/2", 2}, {"2^-1", 0.5}, {"+-+1", -1}, {" 1 +\t2 ", 3},
        {"1.", 1}, {"2.25*4", 9}, {"1+\r\n2", 3},
        // pow with a domain check: a zero or negative base works where the result is real
        {"0^2", 0}, {"-2^2", 4}, {"(-2)^2", 4}, {"(-2)^3", -8}, {"0^0", 1},
        // numbers with an exponent, as ExpFloatToStr writes small and large values
        {"1.5e3", 1500}, {"1E-6*1e6", 1}, {"2e+2", 200}, {"1e-400", 0},
        // functions, names without regard to case, innermost call first
        {"Add(1,2)", 3}, {"Add(Sin(0),2)", 2}, {"sin(0)", 0}, {"ADD( 1 , 2 )", 3},
        {"Add(Add(1,2),Add(3,4))", 10}, {"2*Sin(0)+1", 1}, {"Sin (0)+1", 1},
        {"Add((1+1)*2,1)", 5}, {"Add(1e-06,1)", 1.000001},
        {"IfThen(1,5,6)", 5}, {"IfThen(0,5,6)", 6}, {"IfThen(1,5,1/0)", 5},
        {"IfThen(2<3,1,0)", 1}, {"IfThen(3<=3,1,0)", 1}, {"IfThen(1<>1,1,0)", 0},
        {"IfThen(1=1,1,0)", 1}, {"IfThen(2>1,1,0)", 1}, {"IfThen(2>=3,1,0)", 0},
        {"IfThen(1=<2,1,0)", 0}, {"IfThen(1==1,1,0)", 0}, {"IfThen(2><1,1,0)", 0},
        // both sides of a comparison are rounded to single precision
        {"IfThen(0.1+0.2=0.3,1,0)", 1},
    };
    // One evaluator serves every row, so each new formula must not inherit anything from the one
    // before.
    TExpEvaluator evaluator;
    for (const Case& c : cases) {
        const Outcome outcome = Evaluate(evaluator, QString::fromLatin1(c.formula));
        // ASSERT stops at the first failure, because the value of a failed formula means nothing.
        ASSERT_TRUE(outcome.ok) << c.formula << ": " << outcome.message.toStdString();
        // DOUBLE_EQ allows a few units in the last place, which rows such as Add(1e-06,1) =
        // 1.000001 need.
        EXPECT_DOUBLE_EQ(outcome.value, c.value) << c.formula;
    }
}

TEST(Evaluator, FormulaErrors)
{
    // Three hundred parentheses around 1 go past the evaluator's nesting bound; the expected
    // message gives the position where it stops.
    const QString deep = QString(300, QLatin1Char('(')) + QLatin1Char('1') + QString(300, QLatin1Char(')'));
    struct Case { QString formula; const char* message; };
    // Positions count from 1, and a formula that ends early points one past its end: "1+" reports
    // 3. A leading point is refused, so ".5" fails at 2. An unclosed "[" is a syntax error at the
    // bracket itself, at 1 in "[a" and 3 in "1+[a". A bare name such as abc gives "Function Error"
    // with no name attached.
    const Case cases[] = {
        {".5", "Syntax Error In Expression At Position 2"},
        {"(1+2", "Mismatched Parentheses At Position 5"},
        {"1+2)", "Unexpected End Of Expression At Position 5"},
        {"", "Syntax Error In Expression At Position 1"},
        {"1+", "Syntax Error In Expression At Position 3"},
        {"2e", "Unexpected End Of Expression At Position 3"},
        {"1 2", "Unexpected End Of Expression At Position 4"},
        {"1/0", "Floating point division by zero"},
        {"0/0", "Invalid floating point operation"},
        {"0^-1", "Floating point division by zero"},
        {"(-8)^0.5", "Invalid floating point operation"},
        {"10^400", "Floating point overflow"},
        {"1e308*10", "Floating point overflow"},
        {"1e400", "Floating point overflow"},
        {"Foo(1)", "Function Error At Foo"},
        {"abc+1", "Function Error"},
        {"Add(1)", "Function Error At Add"},
        {"IfThen(1,2)", "Function Error At IfThen"},
        {"Sin(1/0)", "Floating point division by zero"},
        {"[a", "Syntax Error In Expression At Position 1"},
        {"1+[a", "Syntax Error In Expression At Position 3"},
        {deep, "Expression Nested Too Deep At Position 258"},
    };
    TExpEvaluator evaluator;
    for (const Case& c : cases) {
        const Outcome outcome = Evaluate(evaluator, c.formula);
        // Only the first 40 characters are printed, so the 601-character nested formula stays
        // readable.
        EXPECT_FALSE(outcome.ok) << c.formula.left(40).toStdString();
        EXPECT_EQ(outcome.message, QString::fromLatin1(c.message)) << c.formula.left(40).toStdString();
    }
}

TEST(Evaluator, MathErrorsHaveTheirKinds)
{
    TExpEvaluator evaluator;
    evaluator.SetSrcExpression("1/0");
    // Math failures keep distinct exception kinds, so callers can tell division by zero from an
    // invalid operation.
    EXPECT_THROW(evaluator.Calculate(), EZeroDivide);
    evaluator.SetSrcExpression("(-1)^0.5");
    EXPECT_THROW(evaluator.Calculate(), EInvalidOp);
}

TEST(Evaluator, ParametersAreListedOnceInOrderAndReplacedEverywhere)
{
    TExpEvaluator evaluator;
    evaluator.SetSrcExpression("[b]+[a]*[B]");
    // Names are listed in order of first appearance, and [B] repeats [b] because names ignore
    // case.
    ASSERT_EQ(evaluator.Params().Count(), 2);
    EXPECT_EQ(evaluator.Params().GetParamName(0), "b");
    EXPECT_EQ(evaluator.Params().GetParamName(1), "a");
    // An index past the end gives an empty name, not an error.
    EXPECT_EQ(evaluator.Params().GetParamName(2), "");
    EXPECT_TRUE(evaluator.Params().SetValue("B", "2"));
    EXPECT_TRUE(evaluator.Params().SetValue("a", "1.5"));
    // SetValue returns false for a name the formula lacks.
    EXPECT_FALSE(evaluator.Params().SetValue("c", "1"));
    // With b = 2 and a = 1.5, 2 + 1.5*2 = 5.
    EXPECT_DOUBLE_EQ(evaluator.Calculate(), 5);

    // values change between calculations
    evaluator.Params().Add("a", "-3");
    // Add on a listed name replaces its value: 2 + (-3)*2 = -4.
    EXPECT_DOUBLE_EQ(evaluator.Calculate(), -4);

    // a new formula starts a new list
    evaluator.SetSrcExpression("[a]*2");
    // SetSrcExpression rebuilds the list, so b from the old formula is gone.
    ASSERT_EQ(evaluator.Params().Count(), 1);
    evaluator.Params().Add("a", "1.5");
    EXPECT_DOUBLE_EQ(evaluator.Calculate(), 3);
}

TEST(Evaluator, ParameterFaults)
{
    TExpEvaluator evaluator;
    evaluator.SetSrcExpression("[a]+1");
    // an empty value leaves "()" in the text
    Outcome outcome = Evaluate(evaluator, "[a]+1");
    EXPECT_EQ(outcome.message, "Syntax Error In Expression At Position 3");

    // a name that the list lacks
    evaluator.SetSrcExpression("[a]+1");
    // Once the list is cleared, [a] has no entry, and the message names the parameter.
    evaluator.Params().Clear();
    try {
        evaluator.Calculate();
        ADD_FAILURE() << "no error";
    } catch (const EExpressionError& e) {
        EXPECT_EQ(e.Message(), "Syntax Error In Expression At [a]");
    }

    // a value that brings its own name back ends at the bound
    evaluator.SetSrcExpression("[a]");
    // The value brings [a] back on every replacement, so the search stops at its bound of 1000
    // finds.
    evaluator.Params().Add("a", "[a]");
    try {
        evaluator.Calculate();
        ADD_FAILURE() << "no error";
    } catch (const EExpressionError& e) {
        EXPECT_EQ(e.Message(), "Params Find Count > 1000");
    }
}

// Every occurrence of a call is replaced by its result at once, so equal
// calls count once against the bound; different calls count one each.
TEST(Evaluator, EqualCallsAreComputedOnceAndDifferentCallsAreBounded)
{
    // Builds n Sin calls joined by '+', all Sin(0) when equal is true and Sin(0)…Sin(n-1)
    // otherwise.
    auto calls = [](int n, bool equal) {
        QStringList parts;
        for (int i = 0; i < n; ++i)
            parts << QStringLiteral("Sin(%1)").arg(equal ? 0 : i);
        return parts.join(QLatin1Char('+'));
    };
    TExpEvaluator evaluator;
    // All 1001 equal calls are replaced in one find, so the bound is not reached.
    const Outcome same = Evaluate(evaluator, calls(1001, true));
    EXPECT_TRUE(same.ok) << same.message.toStdString();
    EXPECT_EQ(same.value, 0);
    // Names ignore case, so all three calls are one: 3*3 + 3 = 12.
    EXPECT_EQ(Evaluate(evaluator, QStringLiteral("Add(1,2)*Add(1,2)+aDD(1,2)")).value, 12);
    EXPECT_TRUE(Evaluate(evaluator, calls(1000, false)).ok);
    // One distinct call more than the 1000 that passed crosses the bound.
    EXPECT_EQ(Evaluate(evaluator, calls(1001, false)).message, "Function Find Count > 1000");
}

TEST(Evaluator, OtherParameterSigns)
{
    TExpEvaluator evaluator;
    // The signs are set before the formula, since names are listed when the formula is set.
    evaluator.SetParamSign("{", "}");
    evaluator.SetSrcExpression("{SP0}*{SP1}");
    ASSERT_EQ(evaluator.Params().Count(), 2);
    evaluator.Params().Add("SP0", "150");
    evaluator.Params().Add("SP1", "100");
    // 150 * 100 = 15000.
    EXPECT_DOUBLE_EQ(evaluator.Calculate(), 15000);
}

// Values put into a formula in place of a name read back exactly, however
// small or large, and whatever the locale.
TEST(Evaluator, NumberTextReadsBack)
{
    // The default locale is saved here and restored at the end. Only EXPECT checks come in
    // between, so the restore always runs.
    const QLocale saved;
    // German writes a decimal comma, so this checks that ExpFloatToStr and the parser do not
    // follow the locale.
    QLocale::setDefault(QLocale(QLocale::German));
    // Very small, very large and non-terminating values test whether the exponent form and full
    // precision survive.
    const double values[] = {0, 0.5, -3.25, 1e-5, 4.2e-6, -1e-300, 0.1, 1e15, 1e20, 123456789012.345, 1.0 / 3};
    TExpEvaluator evaluator;
    evaluator.SetSrcExpression("[v]");
    for (double v : values) {
        const QString text = ExpFloatToStr(v);
        EXPECT_FALSE(text.contains(QLatin1Char(','))) << text.toStdString();
        evaluator.Params().Add("v", text);
        // The comparison is exact, not DOUBLE_EQ: the text must carry every bit of the value.
        EXPECT_EQ(evaluator.Calculate(), v) << text.toStdString();
    }
    QLocale::setDefault(saved);
}

} // namespace

namespace {

// The function list: its functions by name, each keeping its class name
// without the "Item" suffix; listing the functions fills nothing.
TEST(FunctionList, FunctionsKeepTheirClassNamesAndListingLeavesTheListAlone)
{
    TFuncList functions;
    struct Case { const char* name; const char* className; const char* call; const char* result; };
    const Case cases[] = {
        {"Add", "TAdd", "1,2", "3"},
        {"Sin", "TSin", "0", "0"},
        {"IfThen", "TIfThen", "1,5,6", "5"},
    };
    // The list holds three functions, in the order the table gives.
    ASSERT_EQ(functions.Count(), 3);
    for (int i = 0; i < functions.Count(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(functions.Name(i), QString::fromLatin1(c.name));
        EXPECT_EQ(functions.Item(i)->ClassName(), QString::fromLatin1(c.className));
        QString result;
        // GetValue takes the name in any case and the arguments as text, and returns the result as
        // text.
        EXPECT_TRUE(functions.GetValue(QString::fromLatin1(c.name).toUpper(), QString::fromLatin1(c.call), result));
        EXPECT_EQ(result, QString::fromLatin1(c.result));
    }
    // Item past the end returns nullptr instead of raising.
    EXPECT_EQ(functions.Item(3), nullptr);
    QString result = QStringLiteral("kept");
    // A class name is not a function name; GetValue returns false and leaves result as it was.
    EXPECT_FALSE(functions.GetValue(QStringLiteral("TAdd"), QStringLiteral("1,2"), result)) << "not a function name";
    EXPECT_EQ(result, "kept");

    QStringList list{"kept"};
    functions.GetFuncList(list);
    // GetFuncList leaves the list passed in unchanged.
    EXPECT_EQ(list, QStringList{"kept"});
}

} // namespace
