#pragma once

#include <QString>

// The report service's files: its templates and the names it proposes for
// copies of a report.

// The template's text (UTF-8). Raises EFOpenError naming the file when it
// cannot be read, and EReportError, reading no more, when it is larger than
// a template can be (TTemplateLimits::kMaxTemplateChars characters).
QString ReadTemplateFile(const QString& fileName);

// Writes a template text (UTF-8) to a file, replacing it only by a complete
// one; raises EFCreateError naming the file when it cannot be written.
void WriteTemplateFile(const QString& fileName, const QString& text);

// A missing template comes into being as an empty one. Its folder must
// exist: a path into nowhere raises EFCreateError, an empty name
// EReportError, and nothing is made.
void CreateMissingTemplate(const QString& fileName);

// The file name (no folder, no extension) a copy of a job's report is
// proposed under: its document name with every character a file name cannot
// hold (folder separators, control characters, ...) made "_", leading dots
// dropped, at most 120 characters; the template's base name when that leaves nothing.
QString DocumentFileName(const QString& documentName, const QString& templateFile);

// Where a PDF copy of a report is proposed: the user's documents folder
// (else the home folder), named by DocumentFileName with ".pdf".
QString ProposedPdfFile(const QString& documentName, const QString& templateFile);
