#include "report/CurvePicture.h"

#include "files/Format.h"
#include "ui/BaseForm.h"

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
constexpr int kTicks = 5; // about this many intervals per axis

const QColor kGrid(0xd8, 0xd8, 0xd8);
const QColor kCurve(0x1f, 0x5f, 0xbf);

double NiceStep(double range)
{
    const double raw = range / kTicks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double fraction = raw / power;
    const double nice = fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 5 ? 5 : 10;
    return nice * power;
}

QFont PictureFont(int pixelSize)
{
    QFont font = TfrmBaseForm::HouseFont();
    font.setPixelSize(pixelSize);
    return font;
}

void DrawAxes(QPainter& p, const QRectF& plot, const TAxisScale& xs, const TAxisScale& ys, const TCurveData& curve,
              int scale)
{
    p.setFont(PictureFont(11 * scale));
    const QFontMetricsF fm(p.font());
    const auto xAt = [&](double v) { return plot.left() + (v - xs.min) / (xs.max - xs.min) * plot.width(); };
    const auto yAt = [&](double v) { return plot.bottom() - (v - ys.min) / (ys.max - ys.min) * plot.height(); };
    for (int i = 0; xs.min + i * xs.step <= xs.max + xs.step / 2; ++i) {
        const double v = xs.min + i * xs.step;
        const double x = xAt(v);
        p.setPen(QPen(kGrid, scale));
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        p.setPen(QPen(Qt::black, scale));
        const QString label = FormatStr(v, xs.decimals);
        p.drawText(QPointF(x - fm.horizontalAdvance(label) / 2, plot.bottom() + 4 * scale + fm.ascent()), label);
    }
    for (int i = 0; ys.min + i * ys.step <= ys.max + ys.step / 2; ++i) {
        const double v = ys.min + i * ys.step;
        const double y = yAt(v);
        p.setPen(QPen(kGrid, scale));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(QPen(Qt::black, scale));
        const QString label = FormatStr(v, ys.decimals);
        p.drawText(QPointF(plot.left() - 6 * scale - fm.horizontalAdvance(label), y + fm.ascent() / 2 - scale), label);
    }
    p.setPen(QPen(Qt::black, scale));
    p.drawRect(plot);
    p.drawText(QPointF(plot.center().x() - fm.horizontalAdvance(curve.xTitle) / 2, plot.bottom() + 8 * scale + 2 * fm.height()),
               curve.xTitle);
    p.save();
    p.translate(fm.ascent() + 2 * scale, plot.center().y() + fm.horizontalAdvance(curve.yTitle) / 2);
    p.rotate(-90);
    p.drawText(QPointF(0, 0), curve.yTitle);
    p.restore();
}

} // namespace

TAxisScale TAxisScale::For(double low, double high)
{
    if (!std::isfinite(low) || !std::isfinite(high)) {
        low = 0;
        high = 1;
    }
    if (high < low)
        std::swap(low, high);
    if (high - low < 1e-12) {
        const double pad = std::max(std::fabs(low) * 0.1, 1.0);
        low -= pad;
        high += pad;
    }
    TAxisScale s;
    s.step = NiceStep(high - low);
    s.min = std::floor(low / s.step + 1e-9) * s.step;
    s.max = std::ceil(high / s.step - 1e-9) * s.step;
    s.decimals = std::max(0, int(-std::floor(std::log10(s.step) + 1e-9)));
    return s;
}

QImage DrawCurvePicture(const TCurveData& curve, QSize size, int scale)
{
    scale = std::max(scale, 1);
    QImage image(size * scale, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF plot(kLeft * scale, kTop * scale, (size.width() - kLeft - kRight) * scale,
                      (size.height() - kTop - kBottom) * scale);

    QList<QPointF> points;
    for (const QPointF& pt : curve.points) {
        if (std::isfinite(pt.x()) && std::isfinite(pt.y()))
            points.append(pt);
    }
    double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
    if (!points.isEmpty()) {
        const auto [xl, xh] = std::minmax_element(points.begin(), points.end(),
                                                  [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
        const auto [yl, yh] = std::minmax_element(points.begin(), points.end(),
                                                  [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
        x0 = xl->x();
        x1 = xh->x();
        y0 = std::min(0.0, yl->y());
        y1 = yh->y();
    }
    const TAxisScale xs = TAxisScale::For(x0, x1);
    const TAxisScale ys = TAxisScale::For(y0, y1);
    DrawAxes(p, plot, xs, ys, curve, scale);

    if (points.isEmpty()) {
        p.setFont(PictureFont(14 * scale));
        p.drawText(plot, Qt::AlignCenter, QStringLiteral("无数据"));
        return image;
    }
    QPainterPath path;
    for (int i = 0; i < points.size(); ++i) {
        const QPointF at(plot.left() + (points[i].x() - xs.min) / (xs.max - xs.min) * plot.width(),
                         plot.bottom() - (points[i].y() - ys.min) / (ys.max - ys.min) * plot.height());
        if (i == 0)
            path.moveTo(at);
        else
            path.lineTo(at);
    }
    p.setClipRect(plot);
    p.setPen(QPen(kCurve, 1.5 * scale));
    p.drawPath(path);
    return image;
}
