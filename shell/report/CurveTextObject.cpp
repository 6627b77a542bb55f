/*
 * Turns a report document's curve images into drawn objects. Install finds image fragments whose
 * name matches a curve's name and gives them a custom object type plus the curve's index, then
 * registers a handler. The layout calls intrinsicSize for their space and drawObject to paint each
 * curve through DrawCurve, scaled by the paint device's DPI. The curve list is only referenced, so
 * it must outlive the document.
 */
#include "shell/report/CurveTextObject.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The index of a format's curve in the report's list.
constexpr int kCurveIndex = QTextFormat::UserProperty + 1;
// Document pixels per inch: HTML sizes are in 1/96 inch.
constexpr double kDocumentDpi = 96;

// Device pixels per document pixel of the document's paint device.
double DeviceScale(const QTextDocument* document)
{
    // Without a document, or with no paint device set on its layout, document pixels count as
    // device pixels.
    const QPaintDevice* device = document ? document->documentLayout()->paintDevice() : nullptr;
    // Example: a 600-dpi device gives 6.25, so a curve 400 document pixels wide takes 2500 device
    // pixels.
    return device ? device->logicalDpiY() / kDocumentDpi : 1.0;
}

} // namespace

TCurveTextObject::TCurveTextObject(const QList<TRenderedCurve>& curves, QObject* parent)
    : QObject(parent)
    , m_curves(curves)
{
}

void TCurveTextObject::Install(QTextDocument& document, const QList<TRenderedCurve>& curves)
{
    // Maps curve names to their index; with duplicate names the last curve wins.
    QHash<QString, int> index;
    for (int i = 0; i < curves.size(); ++i)
        index.insert(curves[i].name, i);
    // The images first, then their formats changed: changing a format splits fragments.
    QList<QPair<int, QTextCharFormat>> found;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const auto curve = index.constFind(format.toImageFormat().name());
            if (curve == index.constEnd())
                continue;
            // The copy keeps the image's width and height, which intrinsicSize later reads.
            QTextCharFormat object = format;
            object.setObjectType(kObjectType);
            object.setProperty(kCurveIndex, *curve);
            // One entry per character of the fragment, so each image in a run of adjacent images
            // gets the format.
            for (int i = 0; i < it.fragment().length(); ++i)
                found.append({it.fragment().position() + i, object});
        }
    }
    // Each character gets its own one-character selection; changing a format moves no positions,
    // so every recorded position stays valid.
    for (const auto& [position, format] : found) {
        QTextCursor cursor(&document);
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
    }
    // Registered last. The handler is owned by the document and refers to the caller's list.
    document.documentLayout()->registerHandler(kObjectType, new TCurveTextObject(curves, &document));
}

const TRenderedCurve* TCurveTextObject::CurveOf(const QTextFormat& format) const
{
    const int i = format.intProperty(kCurveIndex);
    // The range check turns an index the list does not have into nullptr.
    return i >= 0 && i < m_curves.size() ? &m_curves[i] : nullptr;
}

QSizeF TCurveTextObject::intrinsicSize(QTextDocument* document, int, const QTextFormat& format)
{
    const QTextImageFormat image = format.toImageFormat();
    // The img width and height are in document pixels; the layout works in device pixels.
    return QSizeF(image.width(), image.height()) * DeviceScale(document);
}

void TCurveTextObject::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int,
                                  const QTextFormat& format)
{
    // A format whose index is out of range draws nothing.
    if (const TRenderedCurve* curve = CurveOf(format))
        DrawCurve(*painter, rect, curve->data, DeviceScale(document));
}
