#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QSize>
#include <QString>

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

// Draws the curve as a picture of size (document pixels) at scale device
// pixels per document pixel: white ground, grid, axes with tick labels and
// titles, the samples joined in record order. Without samples the picture
// says "无数据".
QImage DrawCurvePicture(const TCurveData& curve, QSize size, int scale);
