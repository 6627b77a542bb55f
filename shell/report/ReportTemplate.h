#pragma once

#include "package/registry/SysException.h"

#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPair>
#include <QString>
#include <QVariant>

#include <vector>

// A report that cannot be parsed, rendered, printed or exported; the message
// names the template and, for a parse error, the line and column.
class EReportError : public Exception
{
public:
    using Exception::Exception;
};

// One argument of a user function call: a quoted text, a number, a field of
// a data set or a variable.
struct TReportArg
{
    enum class Kind { Literal, Field, Variable };
    Kind kind = Kind::Literal;
    QVariant literal;
    QString dataSet;
    QString name; // field caption or name, or the variable's name
};

// A placeholder of template text: [主信息表."试验日期"], [Operator] or [Round2(参数表."破坏强度", 2)].
struct TPlaceholder
{
    enum class Kind { Field, Variable, Function };
    Kind kind = Kind::Variable;
    QString dataSet; // Field only
    QString name;    // field caption or name, variable or function name
    QList<TReportArg> args;
    QString source;  // the text between the brackets, as written
};

// A run of template text: literal text and placeholders in order.
struct TTextPiece
{
    bool isPlaceholder = false;
    QString text;
    TPlaceholder placeholder;
};

// A curve picture: the samples of a data set drawn as x against y.
struct TCurveDef
{
    QString dataSet;
    QString xField;
    QString yField;
    int width = 600;  // document pixels (1/96 inch)
    int height = 300;
};

// One node of the template's body: an element of the subset or a text run.
struct TTemplateNode
{
    bool isText = false;
    QString element;                             // lower case
    QList<QPair<QString, QString>> attributes;   // those passed on to the document, in order
    QString band;                                // data-band: repeat once per record of this data set
    bool isCurve = false;                        // an <img data-curve=...>
    TCurveDef curve;
    std::vector<TTemplateNode> children;
    QList<TTextPiece> pieces;                    // text runs only
};

// Paper, orientation and margins of the page section.
struct TPageSetup
{
    QPageSize pageSize = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF marginsMm = QMarginsF(10, 10, 10, 10);

    QPageLayout Layout() const { return QPageLayout(pageSize, orientation, marginsMm, QPageLayout::Millimeter); }
};

// A parsed report template (an ".fr3" file of the report layer): the page
// setup, the style sheets of its head and the content of its page section.
// The format is described in README.md beside this file.
class TReportTemplate
{
public:
    // Parses the text; fileName only names the template in messages.
    // Raises EReportError "报表模板[file]无法解析: 第l行第c列: reason".
    static TReportTemplate Parse(const QString& text, const QString& fileName);

    // The text of a new, empty template (A4 portrait, 10 mm margins).
    static QString EmptyTemplateText();

    TPageSetup page;
    QString styleSheet;
    std::vector<TTemplateNode> content;
};
