/*
 * Fills a report template with data to make the HTML for TReportDocument. Render resets the
 * renderer's state, rewinds every data set and walks the template's node tree. Text nodes become
 * escaped text with placeholders replaced by values, and band nodes repeat once per record of
 * their data set. Curve nodes become images named after curves collected in the output, and other
 * elements are copied with their attributes. Names the source cannot resolve appear in the HTML as
 * marked text and are listed once each in unknownNames, which CheckComplete turns into an error.
 * The output's size is checked as it grows.
 */
#include "shell/report/ReportRenderer.h"

#include "shell/report/ReportSource.h"
#include "shell/report/TemplateLimits.h"

#include "package/files/SysFunction.h"

namespace {

bool IsVoidElement(const QString& name)
{
    return name == u"br" || name == u"hr";
}

QString FieldName(const QString& dataSet, const QString& field)
{
    // Data set 测点 and field 温度 give 测点."温度", the form a template uses for the placeholder.
    return dataSet + QStringLiteral(".\"") + field + QLatin1Char('"');
}

} // namespace

void TRenderedReport::CheckComplete() const
{
    // With no unknown names the report is complete.
    if (unknownNames.isEmpty())
        return;
    throw EReportError(QStringLiteral("报表模板[%1]用到报表任务中没有的名称(数据集、字段、变量或函数): %2")
                           .arg(templateName, unknownNames.join(QStringLiteral(", "))));
}

TReportRenderer::TReportRenderer(const TReportSource& source)
    : m_source(source)
{
}

QString TReportRenderer::MarkUnknown(const QString& name)
{
    // The name is escaped, so any "<" or "&" in it shows as text.
    return QStringLiteral("<span style=\"color:#c00000; background-color:#ffff66; font-weight:bold;\">[未知: %1]</span>")
        .arg(name.toHtmlEscaped());
}

TRenderedReport TReportRenderer::Render(const TReportTemplate& report, const QString& templateName)
{
    // The output and the curve cache are reset, so one renderer can render several templates in
    // turn.
    m_out = TRenderedReport();
    m_curveIndex.clear();
    m_bandDataSet = nullptr;
    m_out.templateName = templateName;
    m_out.page = report.page;
    // Data sets are rewound before and after rendering, so fields outside bands read the first
    // record and the source ends on its first record.
    RewindAll();
    // Style sheets need no "<"; without it they cannot end their element early.
    m_out.html = QStringLiteral("<html><head><style>") + QString(report.styleSheet).remove(QLatin1Char('<'))
                 + QStringLiteral("</style></head><body>");
    RenderNodes(report.content);
    m_out.html += QStringLiteral("</body></html>");
    RewindAll();
    return std::move(m_out);
}

void TReportRenderer::CheckSize() const
{
    // The size is checked after each text node and each band record, so a long band stops soon
    // after the limit is passed instead of after all its records.
    if (m_out.html.size() > TTemplateLimits::kMaxRenderedChars)
        throw EReportError(QStringLiteral("报表[%1]填充数据后超过%2个字符, 无法排版; 请减少模板中重复的内容或数据带的记录")
                               .arg(m_out.templateName)
                               .arg(TTemplateLimits::kMaxRenderedChars));
}

void TReportRenderer::RewindAll()
{
    for (const auto& ds : m_source.DataSets())
        ds->First();
}

void TReportRenderer::RenderNodes(const std::vector<TTemplateNode>& nodes)
{
    for (const TTemplateNode& node : nodes) {
        if (node.isText)
            RenderText(node);
        else if (node.isCurve)
            RenderCurve(node.curve);
        else if (!node.band.isEmpty())
            RenderBand(node);
        else
            RenderElement(node);
    }
}

void TReportRenderer::OpenTag(const TTemplateNode& node)
{
    m_out.html += QLatin1Char('<') + node.element;
    // Attribute values are escaped; element and attribute names are written as the template holds
    // them.
    for (const auto& [name, value] : node.attributes)
        m_out.html += QStringLiteral(" %1=\"%2\"").arg(name, value.toHtmlEscaped());
    // br and hr are closed inside the tag and get no children or end tag.
    m_out.html += IsVoidElement(node.element) ? QStringLiteral(" />") : QStringLiteral(">");
}

void TReportRenderer::RenderElement(const TTemplateNode& node)
{
    OpenTag(node);
    if (IsVoidElement(node.element))
        return;
    RenderNodes(node.children);
    m_out.html += QStringLiteral("</") + node.element + QLatin1Char('>');
}

// The element once per record of its data set, each time on that record.
// An unknown data set is noted and the element shown once, so that its
// placeholders show as unknown too.
void TReportRenderer::RenderBand(const TTemplateNode& node)
{
    TReportDataSet* ds = m_source.FindDataSet(node.band);
    if (!ds) {
        NoteUnknown(node.band);
        RenderElement(node);
        return;
    }
    m_bandDataSet = ds;
    // m_bandRecord counts the records already done, which lets Curve bring the data set back to
    // the current one.
    m_bandRecord = 0;
    for (ds->First(); !ds->Eof(); ds->Next(), ++m_bandRecord) {
        RenderElement(node);
        CheckSize();
    }
    m_bandDataSet = nullptr;
    // The data set is rewound after the band, so later fields outside the band read its first
    // record.
    ds->First();
}

void TReportRenderer::RenderText(const TTemplateNode& node)
{
    for (const TTextPiece& piece : node.pieces) {
        if (!piece.isPlaceholder) {
            // Literal text is escaped too, so template text cannot open markup.
            m_out.html += piece.text.toHtmlEscaped();
            continue;
        }
        QString text;
        if (Evaluate(piece.placeholder, text))
            m_out.html += text.toHtmlEscaped();
        else
            m_out.html += MarkUnknown(piece.placeholder.source);
    }
    CheckSize();
}

void TReportRenderer::RenderCurve(const TCurveDef& curve)
{
    TReportDataSet* ds = m_source.FindDataSet(curve.dataSet);
    if (!ds) {
        NoteUnknown(curve.dataSet);
        m_out.html += MarkUnknown(curve.dataSet);
        return;
    }
    const int x = ds->FieldIndex(curve.xField);
    const int y = ds->FieldIndex(curve.yField);
    // Both fields are checked before returning, so a curve with two unknown fields notes and marks
    // both of them.
    for (const auto& [index, field] : {std::pair{x, curve.xField}, std::pair{y, curve.yField}}) {
        if (index < 0) {
            NoteUnknown(FieldName(curve.dataSet, field));
            m_out.html += MarkUnknown(FieldName(curve.dataSet, field));
        }
    }
    if (x < 0 || y < 0)
        return;
    m_out.html += QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%3\" />")
                      .arg(Curve(*ds, x, y).name)
                      .arg(curve.width)
                      .arg(curve.height);
}

// A curve inside a band shows the same samples on every record: they are read
// once, and the band's data set is put back on the band's record.
const TRenderedCurve& TReportRenderer::Curve(TReportDataSet& ds, int x, int y)
{
    // The key joins the data set's address with both column indexes, so one data set plotted with
    // other columns makes a separate curve.
    const QString key = QStringLiteral("%1/%2/%3").arg(quintptr(&ds)).arg(x).arg(y);
    if (const auto found = m_curveIndex.constFind(key); found != m_curveIndex.constEnd())
        return m_out.curves[*found];
    TRenderedCurve curve;
    // Curves are numbered from 1 in the order they are first met: the first is curve:1.
    curve.name = QStringLiteral("curve:%1").arg(m_out.curves.size() + 1);
    const auto title = [&](int i) {
        const TReportField& f = ds.Fields()[i];
        return f.caption.isEmpty() ? f.name : f.caption;
    };
    curve.data.xTitle = title(x);
    curve.data.yTitle = title(y);
    // Samples come from every record of the data set, whatever record the band is on.
    for (ds.First(); !ds.Eof(); ds.Next())
        curve.data.points.append(QPointF(OleToFloat(ds.Value(x)), OleToFloat(ds.Value(y))));
    ds.First();
    // Reading moved the data set. Stepping from the first record m_bandRecord times brings it
    // back: on the band's third record, that is two Next calls.
    if (&ds == m_bandDataSet) {
        for (int i = 0; i < m_bandRecord; ++i)
            ds.Next();
    }
    // The index is taken before appending, so it is the new curve's position in m_out.curves.
    m_curveIndex.insert(key, int(m_out.curves.size()));
    m_out.curves.append(std::move(curve));
    return m_out.curves.constLast();
}

bool TReportRenderer::Evaluate(const TPlaceholder& placeholder, QString& text)
{
    QVariant value;
    bool found = false;
    switch (placeholder.kind) {
    case TPlaceholder::Kind::Field:
        found = FieldValue(placeholder.dataSet, placeholder.name, value);
        break;
    case TPlaceholder::Kind::Variable:
        found = m_source.FindVariable(placeholder.name, value);
        // Fields and functions note their own unknown names; a variable is noted here by its
        // source.
        if (!found)
            NoteUnknown(placeholder.source);
        break;
    case TPlaceholder::Kind::Function:
        found = CallFunction(placeholder, value);
        break;
    }
    if (found)
        text = ReportText(value);
    return found;
}

bool TReportRenderer::FieldValue(const QString& dataSet, const QString& field, QVariant& value)
{
    const TReportDataSet* ds = m_source.FindDataSet(dataSet);
    const int index = ds ? ds->FieldIndex(field) : -1;
    if (index < 0) {
        NoteUnknown(FieldName(dataSet, field));
        return false;
    }
    value = ds->Value(index);
    return true;
}

bool TReportRenderer::CallFunction(const TPlaceholder& placeholder, QVariant& value)
{
    const TReportFunction* function = m_source.FindFunction(placeholder.name);
    if (!function || !function->handler) {
        NoteUnknown(placeholder.name + QStringLiteral("()"));
        return false;
    }
    QVariantList args;
    bool complete = true;
    for (const TReportArg& arg : placeholder.args) {
        QVariant v = arg.literal;
        if (arg.kind == TReportArg::Kind::Field) {
            // FieldValue stands before the &&, so it runs even after an earlier argument failed,
            // and every unknown name gets noted.
            complete = FieldValue(arg.dataSet, arg.name, v) && complete;
        } else if (arg.kind == TReportArg::Kind::Variable && !m_source.FindVariable(arg.name, v)) {
            NoteUnknown(arg.name);
            complete = false;
        }
        args.append(v);
    }
    // The function runs only when every argument is known; literal arguments keep the value parsed
    // from the template.
    if (!complete)
        return false;
    try {
        // A std::exception from the handler becomes an EReportError that names the function.
        value = function->handler(function->name, args);
    } catch (const std::exception& e) {
        throw EReportError(QStringLiteral("报表函数%1出错: %2").arg(function->name, ExceptionMessage(e)));
    }
    return true;
}

void TReportRenderer::NoteUnknown(const QString& name)
{
    // Names keep the order in which they were first met, each listed once.
    if (!m_out.unknownNames.contains(name))
        m_out.unknownNames.append(name);
}
