#pragma once

#include "shell/report/ReportTemplate.h"

// A syntax error in template text: the position (index into the text) and why.
struct TPlaceholderSyntaxError
{
    int index = 0;
    QString reason;
};

// Splits a run of template text into literal text and placeholders:
//   [数据集."字段"]      a field of a data set, by caption or field name
//   [名称]               a variable
//   [函数(参数, ...)]    a user function; arguments are 'quoted text' (a
//                        quote inside doubled), numbers, fields or variables
//   [[                   a literal "["
// Raises TPlaceholderSyntaxError at the first malformed placeholder.
QList<TTextPiece> ParseTextPieces(const QString& text);
