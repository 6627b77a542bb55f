#pragma once

// Numbers read from and written as parameter texts. Every number of a test
// definition is a text; the rules of the test say, for each one, whether a
// text that is not a number falls back to a default or raises.

#include <QString>

namespace TestMethod {

// The text of a double as the result texts show it: at most 15 significant
// digits, the shortest that reads back (33.3, never 33.300000000000004),
// "." as decimal point whatever the locale, an exponent ("1E-6", "1E15")
// only below 0.00001 or from 1E15 on.
QString FloatToStr(double value);
// The text of a single: the shortest text that reads back to that single
// (31234.1, not the double expansion 31234.099609375), laid out as above.
QString FloatToStr(float value);

// The library's strict readings (StrToFloat, StrToInt, StrToBool of
// files/SysFunction.h) with a default for a text they refuse: where the
// rules of the test say "0 when not a number".
double TextToFloat(const QString& text, double def);
int TextToInt(const QString& text, int def);
bool TextToBool(const QString& text, bool def);

// The library's strict readings of a definition's value; a text they refuse
// raises EConvertError with where the value stands before the library's
// message ("/p/test/xml/LUMO01.xml: PARAM/KS: 'abc' is not a valid integer
// value"), so that the operator knows which value of which file to mend.
double StrToFloatAt(const QString& where, const QString& text);
int StrToIntAt(const QString& where, const QString& text);
bool StrToBoolAt(const QString& where, const QString& text);

} // namespace TestMethod
