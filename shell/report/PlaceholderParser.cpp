/*
 * Turns template text into a list of pieces: runs of literal text and parsed placeholders.
 * ParseTextPieces walks the text and copies characters into the current literal, turning "[[" into
 * one "[". At a single "[" it flushes the literal and hands the index after it to a
 * TPlaceholderReader. The reader reads up to the closing "]" and reports where it stopped, so the
 * walk resumes there. The reader raises TPlaceholderSyntaxError with its current index, which ends
 * the whole parse at the first malformed placeholder.
 */
#include "shell/report/PlaceholderParser.h"

namespace {

// Characters that end a name inside a placeholder.
bool IsStop(QChar c)
{
    static const QString stops = QStringLiteral("[]().,\"'");
    return stops.contains(c);
}

// Reads one placeholder from the character after "[" up to its "]".
class TPlaceholderReader
{
public:
    // The reader keeps a reference to text, so the text must outlive it; start is the index just
    // after "[".
    TPlaceholderReader(const QString& text, int start)
        : m_text(text)
        , m_pos(start)
    {
    }

    TPlaceholder Read()
    {
        // The start is kept so that the source can be cut from the raw text once the closing "]"
        // is consumed.
        const int start = m_pos;
        TPlaceholder result;
        SkipSpace();
        const QString name = ReadName();
        SkipSpace();
        // A name followed by "." is a data set and one followed by "(" is a function; anything
        // else is a variable. Spaces may stand between the name and either sign.
        if (Peek() == u'.') {
            ++m_pos;
            result.kind = TPlaceholder::Kind::Field;
            result.dataSet = name;
            result.name = ReadQuotedField();
        } else if (Peek() == u'(') {
            ++m_pos;
            result.kind = TPlaceholder::Kind::Function;
            result.name = name;
            result.args = ReadArgs();
        } else {
            result.kind = TPlaceholder::Kind::Variable;
            result.name = name;
        }
        SkipSpace();
        Expect(u']', QStringLiteral("占位符缺少\"]\""));
        // m_pos is past the "]", so m_pos - 1 - start covers only the inside. Trimming makes "[ 总计
        // ]" give the source "总计".
        result.source = m_text.mid(start, m_pos - 1 - start).trimmed();
        return result;
    }

    int Position() const { return m_pos; }

private:
    QChar Peek() const { return m_pos < m_text.size() ? m_text[m_pos] : QChar(); }
    bool AtEnd() const { return m_pos >= m_text.size(); }

    // Fail never returns, so callers may use it where a return would otherwise be needed.
    [[noreturn]] void Fail(const QString& reason) const { throw TPlaceholderSyntaxError{m_pos, reason}; }

    void Expect(QChar c, const QString& reason)
    {
        if (Peek() != c)
            Fail(reason);
        ++m_pos;
    }

    void SkipSpace()
    {
        while (!AtEnd() && Peek().isSpace())
            ++m_pos;
    }

    QString ReadName()
    {
        const int start = m_pos;
        // Reading stops at any stop character or at the end. Inner spaces stay part of the name,
        // so "合 计" is kept as written.
        while (!AtEnd() && !IsStop(Peek()))
            ++m_pos;
        const QString name = m_text.mid(start, m_pos - start).trimmed();
        if (name.isEmpty())
            Fail(QStringLiteral("占位符缺少名称"));
        return name;
    }

    // "text" with "" standing for one quote.
    QString ReadQuoted(QChar quote, const QString& missing)
    {
        Expect(quote, missing);
        QString value;
        for (;;) {
            if (AtEnd())
                Fail(QStringLiteral("引号没有结束"));
            // A doubled quote stands for one quote, so 'it''s' reads as it's, and reading goes on
            // after the second quote.
            const QChar c = m_text[m_pos++];
            if (c != quote) {
                value += c;
            } else if (Peek() == quote) {
                value += c;
                ++m_pos;
            } else {
                return value;
            }
        }
    }

    QString ReadQuotedField()
    {
        SkipSpace();
        const QString field = ReadQuoted(u'"', QStringLiteral("字段名应写在双引号中"));
        // A field of only spaces counts as missing, but a field with spaces around its name is
        // kept as written.
        if (field.trimmed().isEmpty())
            Fail(QStringLiteral("占位符缺少字段名"));
        return field;
    }

    QList<TReportArg> ReadArgs()
    {
        QList<TReportArg> args;
        SkipSpace();
        // "()" gives no arguments; otherwise each argument must be followed by "," or ")".
        if (Peek() == u')') {
            ++m_pos;
            return args;
        }
        for (;;) {
            args.append(ReadArg());
            SkipSpace();
            if (Peek() == u')') {
                ++m_pos;
                return args;
            }
            Expect(u',', QStringLiteral("函数参数之间缺少\",\"或\")\""));
        }
    }

    TReportArg ReadArg()
    {
        SkipSpace();
        TReportArg arg;
        // Quoted text is tried first, then numbers, then names, so '12' stays text while 12
        // becomes a number.
        if (Peek() == u'\'') {
            arg.literal = ReadQuoted(u'\'', QString());
            return arg;
        }
        if (StartsNumber()) {
            arg.literal = ReadNumber();
            return arg;
        }
        const QString name = ReadName();
        SkipSpace();
        if (Peek() == u'.') {
            ++m_pos;
            arg.kind = TReportArg::Kind::Field;
            arg.dataSet = name;
            arg.name = ReadQuotedField();
        } else {
            arg.kind = TReportArg::Kind::Variable;
            arg.name = name;
        }
        return arg;
    }

    bool StartsNumber() const
    {
        QChar c = Peek();
        if ((c == u'-' || c == u'+') && m_pos + 1 < m_text.size())
            c = m_text[m_pos + 1];
        // QChar::isDigit also accepts other scripts' digits; the bound keeps to ASCII 0-9. A sign
        // counts only when a digit follows it.
        return c.isDigit() && c.unicode() < 128;
    }

    double ReadNumber()
    {
        const int start = m_pos;
        if (Peek() == u'-' || Peek() == u'+')
            ++m_pos;
        while (!AtEnd() && ((Peek().isDigit() && Peek().unicode() < 128) || Peek() == u'.'))
            ++m_pos;
        bool ok = false;
        const double value = m_text.mid(start, m_pos - start).toDouble(&ok);
        if (!ok) {
            // The error points at the number's start: "1.2.3" is consumed whole, fails to convert,
            // and is reported at its "1".
            m_pos = start;
            Fail(QStringLiteral("数字格式不正确"));
        }
        return value;
    }

    const QString& m_text;
    int m_pos;
};

} // namespace

QList<TTextPiece> ParseTextPieces(const QString& text)
{
    QList<TTextPiece> pieces;
    QString literal;
    const auto flush = [&] {
        if (!literal.isEmpty())
            pieces.append(TTextPiece{false, literal, {}});
        literal.clear();
    };
    int i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != u'[') {
            literal += c;
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == u'[') {
            literal += c;
            i += 2;
            continue;
        }
        flush();
        TPlaceholderReader reader(text, i + 1);
        TTextPiece piece;
        piece.isPlaceholder = true;
        piece.placeholder = reader.Read();
        // The piece's text is rebuilt from the trimmed source, so "[ x ]" is kept as "[x]".
        piece.text = QLatin1Char('[') + piece.placeholder.source + QLatin1Char(']');
        pieces.append(piece);
        // Parsing resumes after the placeholder's "]"; a "]" outside a placeholder stays plain
        // text.
        i = reader.Position();
    }
    flush();
    return pieces;
}
