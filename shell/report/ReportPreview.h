#pragma once

#include <functional>

class QAction;
class QPrintPreviewDialog;

// Sizes a print preview dialog to most of its screen, takes over its print
// command, so that printing from the preview goes through the report
// service's checks (onPrint runs instead of the dialog's own printing), and
// adds the command "导出PDF" (object name "actExportPdf") to its tool bar. Returns the print action, or
// nullptr when the dialog has none it could take over.
QAction* SetUpReportPreview(QPrintPreviewDialog& dialog, std::function<void()> onPrint,
                            std::function<void()> onExportPdf);
