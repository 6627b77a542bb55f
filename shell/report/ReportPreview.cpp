#include "shell/report/ReportPreview.h"

#include <QAction>
#include <QCoreApplication>
#include <QPrintPreviewDialog>
#include <QScreen>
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
    // A page large enough to read: most of the screen the dialog opens on.
    if (const QScreen* screen = dialog.screen()) {
        const QRect room = screen->availableGeometry();
        dialog.resize(room.width() * 3 / 4, room.height() * 9 / 10);
    }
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
