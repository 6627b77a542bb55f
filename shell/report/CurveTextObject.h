#pragma once

#include "shell/report/ReportRenderer.h"

#include <QObject>
#include <QTextObjectInterface>

class QTextDocument;

// The curves of a report drawn where the document shows them: the layout
// asks for their size and has them painted on the page with lines and text,
// so a printer or a PDF gets vector lines and axis labels a reader can find,
// and no curve costs more memory than its samples.
class TCurveTextObject : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    // The object type of a curve in a document's character formats.
    static constexpr int kObjectType = QTextFormat::UserObject + 1;

    // curves: the report's, borrowed; they outlive the document.
    TCurveTextObject(const QList<TRenderedCurve>& curves, QObject* parent);

    // Turns the document's <img src="curve:<n>"> into curve objects and
    // registers the handler with its layout.
    static void Install(QTextDocument& document, const QList<TRenderedCurve>& curves);

    QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
                    const QTextFormat& format) override;

private:
    const TRenderedCurve* CurveOf(const QTextFormat& format) const;

    const QList<TRenderedCurve>& m_curves;
};
