#pragma once

#include "package/registry/SysException.h"

#include <QString>

// Errors of a formula: its text cannot be read (the message names the
// position or the text) or its arithmetic fails.
QUENDA_DECLARE_EXCEPTION(EExpressionError, Exception)
QUENDA_DECLARE_EXCEPTION(EMathError, EExpressionError)
QUENDA_DECLARE_EXCEPTION(EZeroDivide, EMathError) // x / 0, 0 ^ negative
QUENDA_DECLARE_EXCEPTION(EInvalidOp, EMathError)  // 0 / 0, negative ^ fraction
QUENDA_DECLARE_EXCEPTION(EOverflow, EMathError)   // a result beyond the range of double

// The text of a number that the formula grammar reads back to the same
// value: shortest round-trip form, "." as decimal point whatever the locale,
// an exponent where that is shorter ("1e-06"). Used wherever a value is put
// into a formula in place of a name or a function call.
QUENDA_EXPORT QString ExpFloatToStr(double value);

// Reads and computes the arithmetic of a formula by recursive descent:
//   expression := term1 { ("+" | "-") term1 }
//   term1      := term2 { ("*" | "/") term2 }
//   term2      := signed { "^" signed }            (left to right: 2^3^2 = 64)
//   signed     := "+" signed | "-" signed | primary (binds tighter than "^")
//   primary    := "(" expression ")" | number
//   number     := digit { digit } [ "." { digit } ] [ ("e" | "E") [ "+" | "-" ] digit { digit } ]
// Blanks and tabs are skipped between tokens. Error positions count
// characters of the working text: one more than the 1-based position of the
// offending character, the length + 1 at the end of the text.
class QUENDA_EXPORT TExpressionEvaluator
{
public:
    TExpressionEvaluator();
    virtual ~TExpressionEvaluator();

    TExpressionEvaluator(const TExpressionEvaluator&) = delete;
    TExpressionEvaluator& operator=(const TExpressionEvaluator&) = delete;

    // Resets the reader to the start of the working text (the source without CR LF pairs).
    virtual void InitInfo();
    // Stores the formula as source and working text.
    virtual void SetSrcExpression(const QString& text);
    const QString& SrcExpression() const { return m_source; }

    // InitInfo, then computes the working text. Raises EExpressionError
    // (or one of its EMathError kinds) with the message of the fault.
    double Calculate();

protected:
    // The source text without its CR LF pairs.
    QString StrippedSource() const;

    QString m_working;
    QString m_source;

private:
    QChar Current() const;
    void SkipBlanks();
    // The position printed in messages for the character under the reader.
    int ErrorPosition() const;
    [[noreturn]] void RaiseAtPosition(const char* pattern) const;

    double Expression();
    double Term1();
    double Term2();
    double Signed();
    double Primary();
    double Number();

    int m_index = 0; // 0-based index of the current character; the length at the end
    int m_depth = 0; // brackets and signs open, bounded so a hostile formula cannot exhaust the stack
};
