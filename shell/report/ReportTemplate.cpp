/*
 * Parses a report template, a strict XHTML subset, into a TReportTemplate. TTemplateParser drives
 * a QXmlStreamReader token by token and accepts only <html> with an optional <head> (title, style,
 * meta) before one <body> holding exactly one <section>. The section's attributes set paper,
 * orientation and margins, and a TTemplateLimits is built from the printable area. The head's
 * style sheets, every content attribute and every curve size are then checked against those
 * limits. Content becomes a tree of TTemplateNode with text split into placeholder pieces. Any
 * fault throws EReportError naming the file, with a line and column worked out from the text
 * offset where the offending token starts.
 */
#include "shell/report/ReportTemplate.h"

#include "shell/report/PlaceholderParser.h"
#include "shell/report/TemplateLimits.h"

#include <QRectF>
#include <QRegularExpression>
#include <QSizeF>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

// Elements of the body that pass into the document as they stand.
const QSet<QString>& ContentElements()
{
    // Lookups use the lowercased names from Name(), so every entry here must stay lowercase.
    static const QSet<QString> names = {
        "div", "p", "span", "br", "hr", "h1", "h2", "h3", "h4", "h5", "h6",
        "b", "strong", "i", "em", "u", "s", "sub", "sup", "small", "big", "font", "center", "pre",
        "table", "thead", "tbody", "tfoot", "tr", "th", "td", "ul", "ol", "li", "img"};
    return names;
}

// Presentation attributes that pass into the document.
const QSet<QString>& ContentAttributes()
{
    // Compared against lowercased attribute names, so these entries must stay lowercase too.
    static const QSet<QString> names = {
        "style", "class", "align", "valign", "width", "height", "border", "cellpadding", "cellspacing",
        "bgcolor", "color", "size", "face", "colspan", "rowspan", "dir", "type", "start"};
    return names;
}

// Elements that may repeat per record.
const QSet<QString>& BandElements()
{
    // A subset of the content elements; ReadAttributes refuses data-band on anything else, such as
    // <span> or <td>.
    static const QSet<QString> names = {"tr", "p", "div", "li", "table", "h1", "h2", "h3", "h4", "h5", "h6"};
    return names;
}

class TTemplateParser
{
public:
    TTemplateParser(const QString& text, const QString& fileName)
        : m_text(text)
        , m_reader(text)
        , m_fileName(fileName)
    {
    }

    TReportTemplate Parse()
    {
        if (m_text.size() > TTemplateLimits::kMaxTemplateChars)
            FailAt(1, 1, QStringLiteral("模板过大(%1个字符, 最多%2个)").arg(m_text.size()).arg(TTemplateLimits::kMaxTemplateChars));
        const QXmlStreamReader::TokenType first = NextSignificant();
        // Declarations, comments and white space before the root are skipped by NextSignificant,
        // so the first real token must open <html>.
        if (first != QXmlStreamReader::StartElement || Name() != u"html")
            Fail(QStringLiteral("模板的根元素应为<html>"));
        ParseHtml();
        // Anything significant after </html> is refused, not ignored.
        if (NextSignificant() != QXmlStreamReader::EndDocument)
            Fail(QStringLiteral("</html>之后不应再有内容"));
        // ParseBody accepts a body with no section, so a missing page is caught only here.
        if (!m_hasSection)
            Fail(QStringLiteral("缺少页面<section>"));
        return std::move(m_result);
    }

private:
    QString Name() const { return m_reader.name().toString().toLower(); }

    [[noreturn]] void FailAt(qint64 line, qint64 column, const QString& reason) const
    {
        throw EReportError(QStringLiteral("报表模板[%1]无法解析: 第%2行第%3列: %4")
                               .arg(m_fileName)
                               .arg(line)
                               .arg(column)
                               .arg(reason));
    }
    // At an offset into the text: the line and column (both from 1) it falls on.
    [[noreturn]] void FailAtOffset(qint64 offset, const QString& reason) const
    {
        offset = std::clamp<qint64>(offset, 0, m_text.size());
        const qint64 lineStart = m_text.lastIndexOf(QLatin1Char('\n'), offset - 1) + 1;
        FailAt(QStringView(m_text).left(offset).count(QLatin1Char('\n')) + 1, offset - lineStart + 1, reason);
    }
    [[noreturn]] void Fail(const QString& reason) const { FailAtOffset(m_tokenStart, reason); }
    // The reader counts lines from 1 but columns from 0, hence the +1.
    [[noreturn]] void FailReader() const { FailAt(m_reader.lineNumber(), m_reader.columnNumber() + 1, m_reader.errorString()); }

    // A token starts where the one before ended; a start tag at its "<"
    // (the reader may have looked ahead by then, and "<" cannot stand
    // inside a well-formed tag).
    QXmlStreamReader::TokenType Next()
    {
        m_tokenStart = m_reader.characterOffset();
        const QXmlStreamReader::TokenType type = m_reader.readNext();
        // A malformed document stops here with the reader's own message and position, so callers
        // never receive Invalid.
        if (type == QXmlStreamReader::Invalid)
            FailReader();
        if (type == QXmlStreamReader::StartElement)
            m_tokenStart = m_text.lastIndexOf(QLatin1Char('<'), m_reader.characterOffset() - 1);
        return type;
    }

    // The next token that is not a comment, a declaration or white space.
    QXmlStreamReader::TokenType NextSignificant()
    {
        for (;;) {
            const QXmlStreamReader::TokenType type = Next();
            switch (type) {
            case QXmlStreamReader::StartDocument:
            case QXmlStreamReader::DTD:
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
                continue;
            case QXmlStreamReader::Characters:
                // Outside the section, only white space may appear as text. Anything else fails,
                // and Fail does not return.
                if (m_reader.isWhitespace())
                    continue;
                Fail(QStringLiteral("此处不应有文字, 内容应写在页面<section>中"));
            default:
                return type;
            }
        }
    }

    void RefuseAttributes(const QString& element)
    {
        // Only the first attribute is named in the message.
        if (!m_reader.attributes().isEmpty())
            Fail(QStringLiteral("<%1>不支持属性%2").arg(element, m_reader.attributes().first().name().toString()));
    }

    void ParseHtml()
    {
        bool seenBody = false;
        // The loop ends at the first token that is not a start tag, which is </html>'s end. <head>
        // may come once, and only before <body>; <body> may come only once.
        while (NextSignificant() == QXmlStreamReader::StartElement) {
            const QString name = Name();
            if (name == u"head" && !seenBody && !m_seenHead) {
                m_seenHead = true;
                ParseHead();
            } else if (name == u"body" && !seenBody) {
                seenBody = true;
                ParseBody();
            } else {
                Fail(QStringLiteral("<html>中只能有<head>和<body>, 不能有<%1>").arg(name));
            }
        }
        if (!seenBody)
            Fail(QStringLiteral("缺少<body>"));
    }

    void ParseHead()
    {
        while (NextSignificant() == QXmlStreamReader::StartElement) {
            const QString name = Name();
            if (name == u"title" || name == u"style") {
                RefuseAttributes(name);
                // readElementText consumes through the end tag, so the next NextSignificant sees
                // the following sibling. A child element inside <title> or <style> sets a reader
                // error.
                const QString text = m_reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
                if (m_reader.hasError())
                    FailReader();
                if (name == u"style") {
                    m_result.styleSheet += text + QLatin1Char('\n');
                    m_styleSheets.append({m_tokenStart, text});
                }
            } else if (name == u"meta") {
                // Attributes of <meta> are ignored. Its next significant token must be its end, so
                // only white space or comments may sit inside it.
                if (NextSignificant() != QXmlStreamReader::EndElement)
                    Fail(QStringLiteral("<meta>应为空元素"));
            } else {
                Fail(QStringLiteral("<head>中不支持<%1>").arg(name));
            }
        }
    }

    void ParseBody()
    {
        RefuseAttributes(QStringLiteral("body"));
        while (NextSignificant() == QXmlStreamReader::StartElement) {
            // A second <section> fails even after the first one closed properly.
            if (Name() != u"section" || m_hasSection)
                Fail(QStringLiteral("<body>中只能有一个页面<section>"));
            m_hasSection = true;
            // Order matters here: the page attributes build m_limits, which the head's style
            // sheets and then all content are checked against.
            ParseSectionAttributes();
            CheckStyleSheets();
            ParseContent(m_result.content, false);
        }
    }

    void ParseSectionAttributes()
    {
        for (const QXmlStreamAttribute& a : m_reader.attributes()) {
            const QString name = a.name().toString().toLower();
            const QString value = a.value().toString().trimmed();
            // Attribute names match without letter case and values are trimmed. class is accepted
            // but not stored.
            if (name == u"data-paper")
                m_result.page.pageSize = ParsePaper(value);
            else if (name == u"data-orientation")
                m_result.page.orientation = ParseOrientation(value);
            else if (name == u"data-margins")
                m_result.page.marginsMm = ParseMargins(value);
            else if (name != u"class")
                Fail(QStringLiteral("<section>不支持属性%1").arg(name));
        }
        // Every size of the content is bounded by the sheet inside its margins.
        const QRectF printable = m_result.page.Layout().paintRect(QPageLayout::Millimeter);
        if (printable.width() < TTemplateLimits::kMinPrintableMm || printable.height() < TTemplateLimits::kMinPrintableMm)
            Fail(QStringLiteral("页边距过大: 纸张去掉页边距后只剩%1x%2毫米, 至少应为%3毫米见方")
                     .arg(printable.width(), 0, 'f', 0)
                     .arg(printable.height(), 0, 'f', 0)
                     .arg(TTemplateLimits::kMinPrintableMm));
        m_limits = TTemplateLimits(TTemplateLimits::PrintableOf(printable.width(), printable.height()));
    }

    // The style sheets of the head, against the page's bounds.
    void CheckStyleSheets()
    {
        // A fault in a style sheet is placed at its <style> tag, since positions inside the
        // sheet's text are not tracked.
        for (const auto& [offset, text] : m_styleSheets) {
            if (const QString reason = m_limits.CheckStyleSheet(text); !reason.isEmpty())
                FailAtOffset(offset, QStringLiteral("<style>中%1").arg(reason));
        }
    }

    QPageSize ParsePaper(const QString& value)
    {
        // Names match without letter case. Otherwise a size "WxH" in millimetres is taken, with x,
        // X or × between the sides. "210 x 297" gives 210 by 297 mm; "10x300" fails because 10 <
        // 20. A value matching neither yields 0 by 0, which fails the range check.
        static const QList<QPair<QString, QPageSize::PageSizeId>> named = {
            {"A3", QPageSize::A3}, {"A4", QPageSize::A4}, {"A5", QPageSize::A5}, {"B5", QPageSize::B5},
            {"Letter", QPageSize::Letter}, {"Legal", QPageSize::Legal}};
        for (const auto& [name, id] : named) {
            if (value.compare(name, Qt::CaseInsensitive) == 0)
                return QPageSize(id);
        }
        static const QRegularExpression custom(QStringLiteral("^(\\d+(?:\\.\\d+)?)\\s*[xX×]\\s*(\\d+(?:\\.\\d+)?)$"));
        const QRegularExpressionMatch m = custom.match(value);
        const double w = m.hasMatch() ? m.captured(1).toDouble() : 0;
        const double h = m.hasMatch() ? m.captured(2).toDouble() : 0;
        if (w < 20 || h < 20 || w > 2000 || h > 2000)
            Fail(QStringLiteral("纸张\"%1\"无效, 应为A3、A4、A5、B5、Letter、Legal或宽x高(毫米)").arg(value));
        // ExactMatch keeps the given size instead of snapping it to a nearby standard paper.
        return QPageSize(QSizeF(w, h), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    }

    QPageLayout::Orientation ParseOrientation(const QString& value)
    {
        if (value.compare(QLatin1String("portrait"), Qt::CaseInsensitive) == 0)
            return QPageLayout::Portrait;
        if (value.compare(QLatin1String("landscape"), Qt::CaseInsensitive) == 0)
            return QPageLayout::Landscape;
        // Fail never returns, so no value is needed after it.
        Fail(QStringLiteral("方向\"%1\"无效, 应为portrait或landscape").arg(value));
    }

    // One, two or four lengths in mm, in the order top, right, bottom, left.
    QMarginsF ParseMargins(const QString& value)
    {
        // Lengths may be separated by spaces, commas or both.
        static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
        const QStringList parts = value.split(separators, Qt::SkipEmptyParts);
        QList<double> mm;
        for (const QString& part : parts) {
            bool ok = false;
            const double v = part.toDouble(&ok);
            if (!ok || v < 0 || v > 100)
                Fail(QStringLiteral("页边距\"%1\"无效").arg(value));
            mm.append(v);
        }
        // QMarginsF takes left, top, right, bottom. "5, 10" gives top and bottom 5 and left and
        // right 10. An empty value has no parts, so it reaches the final Fail, as do three values.
        if (mm.size() == 1)
            return QMarginsF(mm[0], mm[0], mm[0], mm[0]);
        if (mm.size() == 2)
            return QMarginsF(mm[1], mm[0], mm[1], mm[0]);
        if (mm.size() == 4)
            return QMarginsF(mm[3], mm[0], mm[1], mm[2]);
        Fail(QStringLiteral("页边距\"%1\"应为1、2或4个毫米数").arg(value));
    }

    // The children of the current element, up to its end.
    void ParseContent(std::vector<TTemplateNode>& into, bool inBand)
    {
        // Adjacent character tokens, whether split by references or by skipped comments, join into
        // one text node that keeps the offset of the first.
        QString text;
        qint64 textStart = 0;
        const auto flushText = [&] {
            if (!text.isEmpty())
                into.push_back(TextNode(text, textStart));
            text.clear();
        };
        for (;;) {
            const QXmlStreamReader::TokenType type = Next();
            if (type == QXmlStreamReader::Characters) {
                if (text.isEmpty())
                    textStart = m_tokenStart;
                text += m_reader.text();
                continue;
            }
            if (type == QXmlStreamReader::Comment)
                continue;
            flushText();
            // This end tag belongs to the element whose children are being read, since the reader
            // refuses mismatched tags.
            if (type == QXmlStreamReader::EndElement)
                return;
            // Processing instructions, entity references and any other token type are refused
            // inside content.
            if (type != QXmlStreamReader::StartElement)
                Fail(QStringLiteral("不支持的内容"));
            into.push_back(ElementNode(inBand));
        }
    }

    // A fault in text is placed by its index in the text (character
    // references count as one character there).
    TTemplateNode TextNode(const QString& text, qint64 start)
    {
        TTemplateNode node;
        node.isText = true;
        try {
            node.pieces = ParseTextPieces(text);
        } catch (const TPlaceholderSyntaxError& e) {
            // A placeholder syntax error becomes an EReportError placed inside the text.
            FailAtOffset(start + e.index, e.reason);
        }
        return node;
    }

    TTemplateNode ElementNode(bool inBand)
    {
        TTemplateNode node;
        node.element = Name();
        if (!ContentElements().contains(node.element))
            Fail(QStringLiteral("不支持的元素<%1>").arg(node.element));
        // m_depth counts open content elements, not counting the section, so at most kMaxDepth of
        // them can nest.
        if (m_depth >= TTemplateLimits::kMaxDepth)
            Fail(QStringLiteral("元素嵌套过深(最多%1层)").arg(TTemplateLimits::kMaxDepth));
        if (node.element == u"img")
            ReadCurve(node);
        else
            ReadAttributes(node, inBand);
        // The column count is saved and restored around the children. A table nested in a cell
        // therefore counts its own rows without touching the outer row, and each <tr> starts again
        // from zero.
        const int rowColumns = m_rowColumns;
        if (node.element == u"tr")
            m_rowColumns = 0;
        ++m_depth;
        ParseContent(node.children, inBand || !node.band.isEmpty());
        --m_depth;
        m_rowColumns = rowColumns;
        // Children are parsed first, so text or elements inside <img> fail only after its end is
        // reached.
        if (node.isCurve && !node.children.empty())
            Fail(QStringLiteral("<img>应为空元素"));
        return node;
    }

    void ReadAttributes(TTemplateNode& node, bool inBand)
    {
        for (const QXmlStreamAttribute& a : m_reader.attributes()) {
            const QString name = a.name().toString().toLower();
            // A band must sit on a band element, must not be inside another band, and must name a
            // data set.
            if (name == u"data-band") {
                if (!BandElements().contains(node.element))
                    Fail(QStringLiteral("<%1>不能作为数据带").arg(node.element));
                if (inBand)
                    Fail(QStringLiteral("数据带不能嵌套"));
                node.band = a.value().toString().trimmed();
                if (node.band.isEmpty())
                    Fail(QStringLiteral("data-band缺少数据集名"));
            } else if (ContentAttributes().contains(name)) {
                const QString value = a.value().toString();
                if (const QString reason = m_limits.CheckAttribute(name, value); !reason.isEmpty())
                    Fail(QStringLiteral("<%1>的%2").arg(node.element, reason));
                node.attributes.append({name, value});
            } else {
                Fail(QStringLiteral("<%1>不支持属性%2").arg(node.element, name));
            }
        }
        if (node.element == u"td" || node.element == u"th") {
            for (const auto& [name, value] : node.attributes) {
                // A colspan counts Span(value) - 1 extra columns beyond the cell itself, which is
                // added just below.
                if (name == u"colspan")
                    m_rowColumns += TTemplateLimits::Span(value) - 1;
            }
            // The limit is checked as each cell is added, so the cell that exceeds it is the one
            // reported.
            if (++m_rowColumns > TTemplateLimits::kMaxRowColumns)
                Fail(QStringLiteral("表格一行最多%1列").arg(TTemplateLimits::kMaxRowColumns));
        }
    }

    void ReadCurve(TTemplateNode& node)
    {
        // Without data-x or data-y, a curve plots the fields "time" and "load"; data-curve has no
        // default.
        node.isCurve = true;
        node.curve.xField = QStringLiteral("time");
        node.curve.yField = QStringLiteral("load");
        for (const QXmlStreamAttribute& a : m_reader.attributes()) {
            const QString name = a.name().toString().toLower();
            const QString value = a.value().toString().trimmed();
            if (name == u"data-curve")
                node.curve.dataSet = value;
            else if (name == u"data-x")
                node.curve.xField = value;
            else if (name == u"data-y")
                node.curve.yField = value;
            else if (name == u"width")
                node.curve.width = PictureLength(name, value, m_limits.MaxCurveWidth());
            else if (name == u"height")
                node.curve.height = PictureLength(name, value, m_limits.MaxCurveHeight());
            else
                Fail(QStringLiteral("<img>只能画曲线, 不支持属性%1(模板不引用文件)").arg(name));
        }
        // An empty data-x or data-y overrides its default and fails here.
        if (node.curve.dataSet.isEmpty() || node.curve.xField.isEmpty() || node.curve.yField.isEmpty())
            Fail(QStringLiteral("曲线<img>缺少data-curve、data-x或data-y"));
        // A default size larger than a small sheet shrinks to it.
        node.curve.width = std::min(node.curve.width, m_limits.MaxCurveWidth());
        node.curve.height = std::min(node.curve.height, m_limits.MaxCurveHeight());
    }

    // A side of a curve: from kMinCurveSide to what the sheet holds inside its margins.
    int PictureLength(const QString& name, const QString& value, int max)
    {
        bool ok = false;
        const int v = value.toInt(&ok);
        // The bounds are inclusive, and any text toInt rejects, such as "100px", fails.
        if (!ok || v < TTemplateLimits::kMinCurveSide || v > max)
            Fail(QStringLiteral("曲线尺寸%1\"%2\"无效, 应为%3到%4之间的像素数(页面去掉页边距后可容纳的大小)")
                     .arg(name, value)
                     .arg(TTemplateLimits::kMinCurveSide)
                     .arg(max));
        return v;
    }

    // Only a reference is held, so the text must outlive the parser; TReportTemplate::Parse keeps
    // it alive for the whole call.
    const QString& m_text;
    QXmlStreamReader m_reader;
    QString m_fileName;
    qint64 m_tokenStart = 0; // offset into the text
    TReportTemplate m_result;
    TTemplateLimits m_limits;
    QList<QPair<qint64, QString>> m_styleSheets; // the head's style sheets with their offsets
    int m_depth = 0;      // content elements open around the current one
    int m_rowColumns = 0; // columns of the table row being read
    bool m_seenHead = false;
    bool m_hasSection = false;
};

} // namespace

TReportTemplate TReportTemplate::Parse(const QString& text, const QString& fileName)
{
    // Each call uses a fresh parser. Any fault throws EReportError instead of returning a partial
    // template.
    return TTemplateParser(text, fileName).Parse();
}

QString TReportTemplate::EmptyTemplateText()
{
    // A template of the minimal required shape: a body with one section for A4 portrait with 10 mm
    // margins on every side, and no content.
    return QStringLiteral(
        "<html>\n"
        "<body>\n"
        "<section data-paper=\"A4\" data-orientation=\"portrait\" data-margins=\"10\">\n"
        "</section>\n"
        "</body>\n"
        "</html>\n");
}
