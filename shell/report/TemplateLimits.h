#pragma once

#include <QSizeF>
#include <QString>

// The sizes a report template may give, bounded by what its page can hold,
// so that no template can make the layout run for minutes or fill the
// memory (a cell spacing of 1e8 pixels, a curve larger than the sheet, a
// span of a million columns). Lengths are in document pixels (1/96 inch),
// the unit of QTextDocument's HTML and CSS.
//
// Each check answers an empty text when the value is within its bound, else
// the reason, naming the attribute or CSS property and the bound; the parser
// adds the element and the place in the file.
class TTemplateLimits
{
public:
    // A template's text, in characters.
    static constexpr int kMaxTemplateChars = 1 << 20;
    // Elements inside one another in the page section.
    static constexpr int kMaxDepth = 48;
    // Columns of one table row: the colspans of its cells added up.
    static constexpr int kMaxRowColumns = 100;
    // Rows one cell may span.
    static constexpr int kMaxRowSpan = 1000;
    // The least side of a curve picture, and the least printable side of a sheet.
    static constexpr int kMinCurveSide = 50;
    static constexpr double kMinPrintableMm = 20;
    // A filled report: its HTML (characters) and its pages.
    static constexpr int kMaxRenderedChars = 4 << 20;
    static constexpr int kMaxPages = 500;

    // printable: the sheet inside its margins, in document pixels.
    explicit TTemplateLimits(QSizeF printable = QSizeF(703, 1009));

    // The printable area of a sheet of widthMm x heightMm (margins taken off) in document pixels.
    static QSizeF PrintableOf(double widthMm, double heightMm);

    // A presentation attribute of a content element (width, cellspacing, colspan, style, ...).
    QString CheckAttribute(const QString& name, const QString& value) const;
    // The declarations of a style attribute ("padding: 4px; width: 50%").
    QString CheckDeclarations(const QString& css) const;
    // A style sheet of the head: the declarations of every rule.
    QString CheckStyleSheet(const QString& css) const;

    // The bounds of a curve picture: the printable area.
    int MaxCurveWidth() const;
    int MaxCurveHeight() const;
    // A cell's colspan as the parser counts it (1 for a missing or bad value).
    static int Span(const QString& value);

private:
    QString CheckDeclaration(const QString& property, const QString& value) const;
    QString CheckPixels(const QString& what, const QString& value, double maxPixels, double maxPercent) const;

    QSizeF m_printable;
};
