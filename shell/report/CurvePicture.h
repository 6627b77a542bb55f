#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QStringList>

// The samples of one curve and the titles of its axes.
struct TCurveData
{
    QString xTitle;
    QString yTitle;
    QList<QPointF> points; // in record order
};

// Axis bounds rounded outwards to a step of 1, 2 or 5 times a power of ten.
struct TAxisScale
{
    double min = 0;
    double max = 1;
    double step = 0.2;
    int decimals = 1; // decimals a tick label needs for that step

    static TAxisScale For(double low, double high);
};

// The axes of a curve's picture and the samples it draws (those with finite values).
struct TCurveScales
{
    TAxisScale x;
    TAxisScale y; // from 0 at least: a force curve starts at the axis
    QList<QPointF> points;

    static TCurveScales Of(const TCurveData& curve);
};

// The texts the picture of the curve shows: the tick labels of both axes,
// the axis titles and "无数据" without samples.
QStringList CurveLabels(const TCurveData& curve);

class QFont;
class QPainter;
class QRectF;

// The font as reports print it: glyphs taken straight from the font's
// character map, without OpenType substitutions. Noto Sans CJK gives the
// digits after Latin text (as in "(MPa/s): 0.5") alternate glyphs that no
// character maps to, and a PDF writer can only tell a reader which
// character a mapped glyph stands for: those numbers were lost to search and copy.
QFont ReportTextFont(QFont font);

// Draws the curve into the area (device pixels) with the painter, at scale
// device pixels per document pixel: white ground, grid, axes with tick
// labels and titles as text, the samples joined in record order. Without
// samples the picture says "无数据". The painter's state is kept.
void DrawCurve(QPainter& painter, const QRectF& area, const TCurveData& curve, double scale);

// The same as a picture of size (document pixels) at scale device pixels per document pixel.
QImage DrawCurvePicture(const TCurveData& curve, QSize size, int scale);
