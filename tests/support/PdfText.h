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

// The text of every page of the PDF (pdftotext -layout), as a reader
// extracts it: no normalization, so a Kangxi radical (U+2F12) read in place
// of its ideograph (力 U+529B) shows. Empty with a test failure when
// pdftotext cannot be run or finds the file damaged.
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
    // Poppler reads a damaged file as well as it can, saying so here.
    const QByteArray complaints = run.readAllStandardError();
    EXPECT_TRUE(complaints.isEmpty()) << complaints.toStdString();
    return QString::fromUtf8(run.readAllStandardOutput());
}

// The characters of the CJK radical blocks (U+2E80-U+2FDF) in text, each once, in order.
inline QString Radicals(const QString& text)
{
    QString radicals;
    for (const QChar c : text) {
        if (c.unicode() >= 0x2E80 && c.unicode() <= 0x2FDF && !radicals.contains(c))
            radicals += c;
    }
    return radicals;
}

// The words a reader searching the PDF's text would not find.
inline QStringList MissingWords(const QString& pdfText, const QStringList& words)
{
    QStringList missing;
    for (const QString& word : words) {
        if (!pdfText.contains(word))
            missing.append(word);
    }
    return missing;
}

// Every number the report's pages show: in its text as laid out and in the
// tick labels of its curves, each once, in order.
inline QStringList PrintedNumbers(const TRenderedReport& report)
{
    const QString shown = TReportDocument(report).ShownText();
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
