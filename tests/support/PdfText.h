#pragma once
// What a PDF reader finds in a report: the text pdftotext (poppler-utils,
// installed by scripts/setup) extracts from a PDF file, and the numbers a
// report shows on its pages, in its text and in its curves' axis labels.

#include "shell/report/CurvePicture.h"
#include "shell/report/ReportOutput.h"
#include "shell/report/ReportRenderer.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace pdftext {

// The text of every page of the PDF (pdftotext -layout) in normalization
// form KC, empty with a test failure when pdftotext cannot be run. A CJK
// font draws an ideograph and its Kangxi radical (力 U+529B, ⼒ U+2F12) with
// one glyph, and Qt's PDF writer tells the reader the lower code; readers
// search with the same normalization.
inline QString PdfText(const QString& pdf)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) {
        ADD_FAILURE() << "pdftotext is missing (poppler-utils, scripts/setup installs it)";
        return {};
    }
    QProcess run;
    run.start(tool, {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!run.waitForFinished(60000) || run.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed: " << run.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(run.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

// Every number the report's pages show: in its text as laid out and in the
// tick labels of its curves, each once, in order.
inline QStringList PrintedNumbers(const TRenderedReport& report)
{
    QString shown = TReportDocument(report).toPlainText();
    for (const TRenderedCurve& curve : report.curves)
        shown += QLatin1Char('\n') + CurveLabels(curve.data).join(QLatin1Char('\n'));
    static const QRegularExpression number(QStringLiteral("\\d+(?:\\.\\d+)?"));
    QStringList numbers;
    for (const QRegularExpressionMatch& m : number.globalMatch(shown)) {
        if (!numbers.contains(m.captured(0)))
            numbers.append(m.captured(0));
    }
    return numbers;
}

// The printed numbers that the PDF's text lacks, each as a whole number
// (a "5" inside "15" does not count).
inline QStringList MissingNumbers(const TRenderedReport& report, const QString& pdfText)
{
    QStringList missing;
    for (const QString& n : PrintedNumbers(report)) {
        const QRegularExpression whole(QStringLiteral("(?<![\\d.])%1(?![\\d]|\\.\\d)").arg(QRegularExpression::escape(n)));
        if (!whole.match(pdfText).hasMatch())
            missing.append(n);
    }
    return missing;
}

} // namespace pdftext
