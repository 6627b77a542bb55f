#pragma once

#include "shell/report/CurvePicture.h"
#include "shell/report/ReportTemplate.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TReportSource;
class TReportDataSet;

// A curve of a filled report: the name its pictures carry in the HTML
// ("curve:<n>") and its samples. Its pictures are drawn on the page itself,
// lines and text, so a PDF keeps the axis labels as text.
struct TRenderedCurve
{
    QString name;
    TCurveData data;
};

// A report filled from its job, ready for a QTextDocument: the HTML of the
// page content, the curves its pictures show (each <img src="curve:<n>">
// with its size in document pixels) and every name the template used that
// the job does not have. Those show in the content as marked text; printing
// and exporting refuse the report while there are any.
struct TRenderedReport
{
    QString templateName;
    TPageSetup page;
    QString html;
    QList<TRenderedCurve> curves;
    QStringList unknownNames; // as written in the template, each once, in order of appearance

    // Raises EReportError naming the template and its unknown names, when there are any.
    void CheckComplete() const;
};

// Fills a template with the data of one job. Data sets are read from their
// first record: a band walks every record of its data set; a field outside a
// band reads the first record. User functions are called with the values of
// their arguments; a function that raises makes the whole rendering raise
// EReportError naming it. A report that grows beyond
// TTemplateLimits::kMaxRenderedChars raises EReportError too.
class TReportRenderer
{
public:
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
    void CheckSize() const;
    // The curve of the data set's fields x and y, read once per report.
    const TRenderedCurve& Curve(TReportDataSet& ds, int x, int y);

    const TReportSource& m_source;
    TRenderedReport m_out;
    QHash<QString, int> m_curveIndex;         // data set and fields -> index into m_out.curves
    TReportDataSet* m_bandDataSet = nullptr; // the data set of the band being filled
    int m_bandRecord = 0;                     // its current record
};
