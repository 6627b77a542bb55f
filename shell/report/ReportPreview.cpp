#include "report/ReportPreview.h"

#include <QAction>
#include <QCoreApplication>
#include <QPrintPreviewDialog>
#include <QToolBar>

namespace {

// The preview dialog's own print action: the action whose text is the
// dialog's (translated) "Print".
QAction* FindPrintAction(QPrintPreviewDialog& dialog)
{
    const QString text = QCoreApplication::translate("QPrintPreviewDialog", "Print");
    for (QAction* action : dialog.findChildren<QAction*>()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

QAction* SetUpReportPreview(QPrintPreviewDialog& dialog, std::function<void()> onPrint,
                            std::function<void()> onExportPdf)
{
    QAction* print = FindPrintAction(dialog);
    QToolBar* toolBar = dialog.findChild<QToolBar*>();
    if (print) {
        QObject::disconnect(print, nullptr, &dialog, nullptr);
        print->setText(QStringLiteral("打印"));
        QObject::connect(print, &QAction::triggered, &dialog, [onPrint = std::move(onPrint)] { onPrint(); });
    }
    if (toolBar) {
        auto* pdf = new QAction(QStringLiteral("导出PDF"), &dialog);
        pdf->setObjectName(QStringLiteral("actExportPdf"));
        QObject::connect(pdf, &QAction::triggered, &dialog, [onExportPdf = std::move(onExportPdf)] { onExportPdf(); });
        toolBar->addSeparator();
        toolBar->addAction(pdf);
    }
    return print;
}
