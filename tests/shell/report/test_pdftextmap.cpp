// Mending the text maps of a PDF file: a file laid out otherwise than
// QPdfWriter writes it is left as it is, and the program's log says so.
#include "shell/report/FontFaces.h"
#include "shell/report/PdfTextMap.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The lines written to the program's log (Qt's message log) while it lives.
class LogLines
{
public:
    LogLines()
    {
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler(&Handle);
    }
    ~LogLines()
    {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;
    const QStringList& Lines() const { return m_lines; }

private:
    static void Handle(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        if (s_lines)
            s_lines->append(text);
    }
    static inline QStringList* s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

const QString kShown = QStringLiteral("力值(kN) 车辆 户外");

// A page with text whose glyphs CJK faces share with radicals, as Qt writes it.
QByteArray WrittenPdf()
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    painter.setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 12));
    painter.drawText(QPointF(200, 400), kShown);
    painter.end();
    return pdf;
}

QByteArray Tail(const QByteArray& pdf)
{
    return pdf.mid(pdf.lastIndexOf("startxref"));
}

TEST(PdfTextMap, AFileNotLaidOutAsWrittenIsLeftAloneAndTheLogSaysWhy)
{
    const QByteArray plain = WrittenPdf();
    ASSERT_TRUE(plain.startsWith("%PDF-"));
    {
        LogLines log;
        TFontFaces faces;
        const QByteArray mended = MendPdfTextMaps(plain, kShown, faces, QStringLiteral("plain.pdf"));
        ASSERT_NE(mended, plain) << "a map to mend";
        EXPECT_EQ(log.Lines(), QStringList()) << "a file as written: nothing to say";
    }

    // An update already appended (a file mended before), a cross-reference
    // elsewhere than startxref says, and a file cut short.
    QByteArray updated;
    {
        TFontFaces faces;
        updated = MendPdfTextMaps(plain, kShown, faces);
    }
    QByteArray elsewhere = plain;
    elsewhere.replace(plain.lastIndexOf("startxref"), Tail(plain).size(), "startxref\n0\n%%EOF\n");
    const QByteArray cut = plain.left(plain.lastIndexOf("startxref"));
    const struct
    {
        const char* name;
        QByteArray pdf;
        const char* why;
    } cases[] = {
        {"updated.pdf", updated, "the trailer has /Prev"},
        {"elsewhere.pdf", elsewhere, "no cross-reference table at startxref"},
        {"cut.pdf", cut, "no startxref"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogLines log;
        TFontFaces faces;
        EXPECT_EQ(MendPdfTextMaps(c.pdf, kShown, faces, QString::fromLatin1(c.name)), c.pdf);
        ASSERT_EQ(log.Lines().size(), 1) << log.Lines().join('\n').toStdString();
        EXPECT_TRUE(log.Lines()[0].contains(QLatin1String(c.name))) << log.Lines()[0].toStdString();
        EXPECT_TRUE(log.Lines()[0].contains(QLatin1String(c.why))) << log.Lines()[0].toStdString();
    }
}

// A text map that is not one of two-byte codes to UTF-16 text is not
// mended, and the log names it.
TEST(PdfTextMap, AMapThatCannotBeReadIsLeftAloneAndTheLogNamesIt)
{
    QByteArray pdf = WrittenPdf();
    // The second code of the first bfchar or bfrange entry written as a
    // literal string, the same length, so every offset of the file stays right.
    const qsizetype section = pdf.indexOf("beginbf");
    ASSERT_GE(section, 0);
    const QRegularExpression entry(QStringLiteral(R"(<[0-9A-Fa-f]{4}>\s*<([0-9A-Fa-f]+)>)"));
    const QRegularExpressionMatch m = entry.match(QString::fromLatin1(pdf), section);
    ASSERT_TRUE(m.hasMatch());
    pdf[m.capturedStart(1) - 1] = '(';
    pdf[m.capturedEnd(1)] = ')';

    LogLines log;
    TFontFaces faces;
    EXPECT_EQ(MendPdfTextMaps(pdf, kShown, faces, QStringLiteral("odd.pdf")), pdf);
    ASSERT_EQ(log.Lines().size(), 1) << log.Lines().join('\n').toStdString();
    EXPECT_TRUE(log.Lines()[0].contains(QLatin1String("odd.pdf")));
    EXPECT_TRUE(log.Lines()[0].contains(QLatin1String("not a map of two-byte codes"))) << log.Lines()[0].toStdString();
}

} // namespace
