#pragma once

#include "report/ReportTemplate.h"

#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TReportSource;
class TReportDataSet;

// A report filled from its job, ready for a QTextDocument: the HTML of the
// page content, the curve pictures it refers to ("curve:<n>") and every name
// the template used that the job does not have. Those show in the content as
// marked text; printing and exporting refuse the report while there are any.
struct TRenderedReport
{
    QString templateName;
    TPageSetup page;
    QString html;
    QList<QPair<QString, QImage>> pictures;
    QStringList unknownNames; // as written in the template, each once, in order of appearance

    // Raises EReportError naming the template and its unknown names, when there are any.
    void CheckComplete() const;
};

// Fills a template with the data of one job. Data sets are read from their
// first record: a band walks every record of its data set; a field outside a
// band reads the first record. User functions are called with the values of
// their arguments; a function that raises makes the whole rendering raise
// EReportError naming it.
class TReportRenderer
{
public:
    // Curve pictures are drawn at this many device pixels per document pixel.
    static constexpr int kPictureScale = 4;

    explicit TReportRenderer(const TReportSource& source);

    TRenderedReport Render(const TReportTemplate& report, const QString& templateName);

    // The text shown in place of an unknown name.
    static QString MarkUnknown(const QString& name);

private:
    void RenderNodes(const std::vector<TTemplateNode>& nodes);
    void RenderElement(const TTemplateNode& node);
    void RenderBand(const TTemplateNode& node);
    void OpenTag(const TTemplateNode& node);
    void RenderText(const TTemplateNode& node);
    void RenderCurve(const TCurveDef& curve);
    // The value of a placeholder; false (and the name noted) when it names what the job lacks.
    bool Evaluate(const TPlaceholder& placeholder, QString& text);
    bool FieldValue(const QString& dataSet, const QString& field, QVariant& value);
    // The job's user function (the report's r1UserFunction).
    bool CallFunction(const TPlaceholder& placeholder, QVariant& value);
    void NoteUnknown(const QString& name);
    void RewindAll();

    const TReportSource& m_source;
    TRenderedReport m_out;
};
