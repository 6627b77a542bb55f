/*
 * Works out rounded axis scales from a curve's finite points, then paints a white picture with a
 * grid, tick labels, axis titles and the curve as a polyline. Every length is in document pixels
 * multiplied by scale, so the same drawing fits a screen, an enlarged image or a high-resolution
 * device. TCurveScales::Of is the single source of the filtered points and both axis scales, which
 * DrawCurve and CurveLabels both use. CurveLabels therefore returns the same texts that DrawAxes
 * and DrawCurve paint.
 */
#include "shell/report/CurvePicture.h"

#include "package/files/Format.h"
#include "package/ui/BaseForm.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Room for the tick labels and titles, in document pixels.
constexpr int kLeft = 64;
constexpr int kBottom = 44;
constexpr int kTop = 14;
constexpr int kRight = 16;
constexpr int kTicks = 5;     // about this many intervals per axis
constexpr int kMaxTicks = 50; // never more, whatever rounding does to far-off values

const QColor kGrid(0xd8, 0xd8, 0xd8);
const QColor kCurve(0x1f, 0x5f, 0xbf);

double NiceStep(double range)
{
    // E.g. range 7: raw 1.4, power 1, fraction 1.4, so the step is 2; range 230: raw 46, power 10,
    // fraction 4.6, so the step is 50. The range must be positive, which For makes sure of.
    const double raw = range / kTicks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double fraction = raw / power;
    const double nice = fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 5 ? 5 : 10;
    return nice * power;
}

// The house font at a size in device pixels (fractions kept: a PDF device has
// hundreds of pixels per document pixel, a screen one).
QFont PictureFont(double pixelSize)
{
    QFont font = TfrmBaseForm::HouseFont();
    font.setPixelSize(std::max(1, qRound(pixelSize)));
    return ReportTextFont(font);
}

// The values at the ticks of an axis, from its minimum to its maximum.
QList<double> TickValues(const TAxisScale& s)
{
    QList<double> values;
    // Half a step of tolerance keeps the last tick despite floating error, and at most 51 values
    // are produced.
    for (int i = 0; i <= kMaxTicks && s.min + i * s.step <= s.max + s.step / 2; ++i)
        values.append(s.min + i * s.step);
    return values;
}

void DrawAxes(QPainter& p, const QRectF& plot, const TCurveScales& scales, const TCurveData& curve, double scale)
{
    const TAxisScale& xs = scales.x;
    const TAxisScale& ys = scales.y;
    p.setFont(PictureFont(11 * scale));
    const QFontMetricsF fm(p.font());
    const auto xAt = [&](double v) { return plot.left() + (v - xs.min) / (xs.max - xs.min) * plot.width(); };
    // Screen y grows downward, so values are measured up from the plot's bottom; For makes max
    // greater than min, so the division is never by zero.
    const auto yAt = [&](double v) { return plot.bottom() - (v - ys.min) / (ys.max - ys.min) * plot.height(); };
    for (const double v : TickValues(xs)) {
        const double x = xAt(v);
        p.setPen(QPen(kGrid, scale));
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        p.setPen(QPen(Qt::black, scale));
        const QString label = FormatStr(v, xs.decimals);
        p.drawText(QPointF(x - fm.horizontalAdvance(label) / 2, plot.bottom() + 4 * scale + fm.ascent()), label);
    }
    for (const double v : TickValues(ys)) {
        const double y = yAt(v);
        p.setPen(QPen(kGrid, scale));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(QPen(Qt::black, scale));
        const QString label = FormatStr(v, ys.decimals);
        // Right-aligned 6 px left of the plot and roughly centred on the grid line.
        p.drawText(QPointF(plot.left() - 6 * scale - fm.horizontalAdvance(label), y + fm.ascent() / 2 - scale), label);
    }
    p.setPen(QPen(Qt::black, scale));
    p.drawRect(plot);
    // Placed below the row of tick labels.
    p.drawText(QPointF(plot.center().x() - fm.horizontalAdvance(curve.xTitle) / 2, plot.bottom() + 8 * scale + 2 * fm.height()),
               curve.xTitle);
    p.save();
    // After the -90° turn the text runs upward from the origin, so the origin is moved down by
    // half its length to centre it on the plot.
    p.translate(plot.left() - kLeft * scale + fm.ascent() + 2 * scale,
                plot.center().y() + fm.horizontalAdvance(curve.yTitle) / 2);
    p.rotate(-90);
    p.drawText(QPointF(0, 0), curve.yTitle);
    p.restore();
}

} // namespace

QFont ReportTextFont(QFont font)
{
    // Adds the flag and keeps the strategy bits the font already had.
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    return font;
}

TAxisScale TAxisScale::For(double low, double high)
{
    // A non-finite end falls back to the range 0 to 1.
    if (!std::isfinite(low) || !std::isfinite(high)) {
        low = 0;
        high = 1;
    }
    if (high < low)
        std::swap(low, high);
    // A flat range is widened: 5..5 becomes 4..6 (pad 1), and 200..200 becomes 180..220 (pad 20).
    if (high - low < 1e-12) {
        const double pad = std::max(std::fabs(low) * 0.1, 1.0);
        low -= pad;
        high += pad;
    }
    TAxisScale s;
    s.step = NiceStep(high - low);
    // The small epsilons keep a value already on a step from being pushed out by one step through
    // rounding error.
    s.min = std::floor(low / s.step + 1e-9) * s.step;
    s.max = std::ceil(high / s.step - 1e-9) * s.step;
    // Step 0.05: log10 is -1.30, its floor -2, so 2 decimals; step 50 gives -1, raised to 0.
    s.decimals = std::max(0, int(-std::floor(std::log10(s.step) + 1e-9)));
    return s;
}

TCurveScales TCurveScales::Of(const TCurveData& curve)
{
    TCurveScales scales;
    for (const QPointF& pt : curve.points) {
        // Non-finite points are dropped, and this filtered list is what gets drawn.
        if (std::isfinite(pt.x()) && std::isfinite(pt.y()))
            scales.points.append(pt);
    }
    double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
    if (!scales.points.isEmpty()) {
        const auto& points = scales.points;
        const auto [xl, xh] = std::minmax_element(points.begin(), points.end(),
                                                  [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
        const auto [yl, yh] = std::minmax_element(points.begin(), points.end(),
                                                  [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
        x0 = xl->x();
        x1 = xh->x();
        // The y axis always reaches down to 0 or below.
        y0 = std::min(0.0, yl->y());
        y1 = yh->y();
    }
    scales.x = TAxisScale::For(x0, x1);
    scales.y = TAxisScale::For(y0, y1);
    return scales;
}

QStringList CurveLabels(const TCurveData& curve)
{
    const TCurveScales scales = TCurveScales::Of(curve);
    QStringList labels;
    for (const double v : TickValues(scales.x))
        labels.append(FormatStr(v, scales.x.decimals));
    for (const double v : TickValues(scales.y))
        labels.append(FormatStr(v, scales.y.decimals));
    labels << curve.xTitle << curve.yTitle;
    if (scales.points.isEmpty())
        labels.append(QStringLiteral("无数据"));
    return labels;
}

void DrawCurve(QPainter& p, const QRectF& area, const TCurveData& curve, double scale)
{
    // The scale is kept positive so that fonts, pens and margins never collapse.
    scale = std::max(scale, 1e-3);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The clip is intersected with any clip the caller set.
    p.setClipRect(area, Qt::IntersectClip);
    p.fillRect(area, Qt::white);
    // The plot stays at least 1×1 when the area is smaller than the margins.
    const QRectF plot(area.left() + kLeft * scale, area.top() + kTop * scale,
                      std::max(area.width() - (kLeft + kRight) * scale, 1.0),
                      std::max(area.height() - (kTop + kBottom) * scale, 1.0));

    const TCurveScales scales = TCurveScales::Of(curve);
    const TAxisScale& xs = scales.x;
    const TAxisScale& ys = scales.y;
    DrawAxes(p, plot, scales, curve, scale);
    const QList<QPointF>& points = scales.points;

    if (points.isEmpty()) {
        p.setFont(PictureFont(14 * scale));
        p.drawText(plot, Qt::AlignCenter, QStringLiteral("无数据"));
    } else {
        QPainterPath path;
        for (int i = 0; i < points.size(); ++i) {
            const QPointF at(plot.left() + (points[i].x() - xs.min) / (xs.max - xs.min) * plot.width(),
                             plot.bottom() - (points[i].y() - ys.min) / (ys.max - ys.min) * plot.height());
            if (i == 0)
                path.moveTo(at);
            else
                path.lineTo(at);
        }
        // Only the curve is clipped to the plot; labels and titles were drawn outside it earlier.
        p.setClipRect(plot, Qt::IntersectClip);
        p.setPen(QPen(kCurve, 1.5 * scale));
        p.drawPath(path);
    }
    p.restore();
}

QImage DrawCurvePicture(const TCurveData& curve, QSize size, int scale)
{
    scale = std::max(scale, 1);
    // E.g. 400×300 at scale 2 gives an 800×600 image with every margin and font doubled.
    QImage image(size * scale, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    DrawCurve(p, QRectF(QPointF(0, 0), QSizeF(size * scale)), curve, scale);
    return image;
}
