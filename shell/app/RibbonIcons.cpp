/*
 * Draws the quick-bar pictograms and the category symbol in code. Each symbol is a painting
 * function that works in 32-unit coordinates. Render runs it on a transparent 32 and a 64 pixel
 * pixmap, each scaled to that grid, and gathers both into one QIcon. Icon looks the command name
 * up in a table of painting functions and renders the match. CategoryIcon renders the one flask
 * shape with a fill chosen by index. The painter's pen and brush carry over from one drawing step
 * to the next, so helpers such as Document leave state that their callers draw on.
 */
#include "shell/app/RibbonIcons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <functional>

namespace {

using TPaint = std::function<void(QPainter&)>;

const QColor kInk(0x2b, 0x3a, 0x4f);

QIcon Render(const TPaint& paint)
{
    QIcon icon;
    // For 64 the scale is 64 / 32.0 = 2, so a point at (16, 16) lands on pixel (32, 32); the
    // symbol functions never see the pixel size.
    for (int size : {32, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 32.0, size / 32.0);
        paint(p);
        // The painter is ended before the pixmap is given to the icon, so all drawing on it is
        // finished by then.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QPen Pen(const QColor& colour, double width)
{
    // Round caps and joins keep short strokes and corners soft at both pixel sizes.
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The liquid is filled first and the glass stroked after it, so the outline lies over the liquid's
// edge. The two bubbles come last and are drawn without a pen.
void Flask(QPainter& p, const QColor& fill)
{
    QPainterPath glass;
    glass.moveTo(12, 3);
    glass.lineTo(20, 3);
    glass.moveTo(13, 3);
    glass.lineTo(13, 12);
    glass.lineTo(5, 26);
    glass.quadTo(4, 29, 7, 29);
    glass.lineTo(25, 29);
    glass.quadTo(28, 29, 27, 26);
    glass.lineTo(19, 12);
    glass.lineTo(19, 3);
    QPainterPath liquid;
    liquid.moveTo(9.5, 19);
    liquid.lineTo(22.5, 19);
    liquid.lineTo(26, 26);
    liquid.quadTo(26.5, 27.5, 25, 27.5);
    liquid.lineTo(7, 27.5);
    liquid.quadTo(5.5, 27.5, 6, 26);
    liquid.closeSubpath();
    p.fillPath(liquid, fill);
    p.setPen(Pen(kInk, 1.8));
    p.drawPath(glass);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(13, 24), 1.6, 1.6);
    p.drawEllipse(QPointF(18, 22), 1.1, 1.1);
}

// Draws a page with its top right corner cut off and the fold drawn as a polyline. It leaves an
// ink pen and a white brush set, and NewTest and Report draw their marks over the page afterwards.
void Document(QPainter& p)
{
    QPainterPath page;
    page.moveTo(7, 3);
    page.lineTo(19, 3);
    page.lineTo(25, 9);
    page.lineTo(25, 29);
    page.lineTo(7, 29);
    page.closeSubpath();
    p.setPen(Pen(kInk, 1.6));
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.drawPolyline(QPolygonF({QPointF(19, 3), QPointF(19, 9), QPointF(25, 9)}));
}

void NewTest(QPainter& p)
{
    Document(p);
    p.setPen(Pen(QColor(0x2e, 0x8b, 0x3a), 3));
    p.drawLine(QPointF(16, 14), QPointF(16, 24));
    p.drawLine(QPointF(11, 19), QPointF(21, 19));
}

void Up(QPainter& p)
{
    QPainterPath arrow;
    arrow.moveTo(16, 3);
    arrow.lineTo(28, 16);
    arrow.lineTo(21, 16);
    arrow.lineTo(21, 29);
    arrow.lineTo(11, 29);
    arrow.lineTo(11, 16);
    arrow.lineTo(4, 16);
    arrow.closeSubpath();
    // The gradient runs from the arrow tip (y 3) to its foot (y 29), in the same 32-unit
    // coordinates as the path.
    QLinearGradient fill(0, 3, 0, 29);
    fill.setColorAt(0, QColor(0x5c, 0xc4, 0x5c));
    fill.setColorAt(1, QColor(0x23, 0x8a, 0x2b));
    p.setPen(Pen(QColor(0x1b, 0x5e, 0x20), 1.2));
    p.setBrush(fill);
    p.drawPath(arrow);
}

void Position(QPainter& p)
{
    p.setPen(Pen(QColor(0x1f, 0x5f, 0xaf), 2.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(16, 16), 10, 10);
    p.drawEllipse(QPointF(16, 16), 4.5, 4.5);
    p.drawLine(QPointF(16, 2), QPointF(16, 9));
    p.drawLine(QPointF(16, 23), QPointF(16, 30));
    p.drawLine(QPointF(2, 16), QPointF(9, 16));
    p.drawLine(QPointF(23, 16), QPointF(30, 16));
    p.setBrush(QColor(0xd3, 0x2f, 0x2f));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(16, 16), 2, 2);
}

void Reset(QPainter& p)
{
    p.setPen(Pen(QColor(0xe0, 0x7b, 0x00), 3.2));
    p.setBrush(Qt::NoBrush);
    // Arc angles are in sixteenths of a degree. The arc starts at 60° and sweeps 290°
    // anticlockwise to 350°, leaving a 70° gap at upper right, where the arrowhead below sits.
    p.drawArc(QRectF(5, 5, 22, 22), 60 * 16, 290 * 16);
    QPainterPath head;
    head.moveTo(23, 1.5);
    head.lineTo(24.5, 11);
    head.lineTo(15, 8.5);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe0, 0x7b, 0x00));
    p.drawPath(head);
}

void Printer(QPainter& p)
{
    p.setPen(Pen(kInk, 1.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9, 3, 14, 9));
    QLinearGradient body(0, 11, 0, 24);
    body.setColorAt(0, QColor(0x9a, 0xa7, 0xb8));
    body.setColorAt(1, QColor(0x5d, 0x6b, 0x7e));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(3, 11, 26, 13), 2.5, 2.5);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9, 19, 14, 10));
    p.setPen(Pen(kInk, 1));
    p.drawLine(QPointF(11.5, 23), QPointF(20.5, 23));
    p.drawLine(QPointF(11.5, 26), QPointF(18, 26));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x7c, 0xe0, 0x7c));
    p.drawEllipse(QPointF(25, 15), 1.3, 1.3);
}

void Report(QPainter& p)
{
    Document(p);
    p.setPen(Pen(QColor(0x55, 0x6b, 0x88), 1.2));
    for (int y : {12, 16, 20})
        p.drawLine(QPointF(10, y), QPointF(21, y));
    p.setPen(Pen(QColor(0x1f, 0x5f, 0xaf), 2.4));
    p.setBrush(QColor(0xd8, 0xe8, 0xfb));
    p.drawEllipse(QPointF(19, 21), 5, 5);
    p.drawLine(QPointF(22.5, 24.5), QPointF(29, 31));
}

void Gauge(QPainter& p)
{
    p.setPen(Pen(kInk, 1.8));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(16, 17), 13, 13);
    p.setPen(Pen(QColor(0x2e, 0x8b, 0x3a), 3));
    // The three arcs share one rectangle, and negative spans run clockwise: 150° to 80°, 80° to
    // 30°, then 30° to -30°. Together they form one unbroken 180° scale of three bands.
    p.drawArc(QRectF(6, 7, 20, 20), 150 * 16, -70 * 16);
    p.setPen(Pen(QColor(0xe0, 0x7b, 0x00), 3));
    p.drawArc(QRectF(6, 7, 20, 20), 80 * 16, -50 * 16);
    p.setPen(Pen(QColor(0xd3, 0x2f, 0x2f), 3));
    p.drawArc(QRectF(6, 7, 20, 20), 30 * 16, -60 * 16);
    p.setPen(Pen(kInk, 2.2));
    p.drawLine(QPointF(16, 17), QPointF(22, 10));
    p.setBrush(kInk);
    p.drawEllipse(QPointF(16, 17), 2, 2);
    p.setPen(Pen(kInk, 1.2));
    p.drawText(QRectF(9, 20, 14, 9), Qt::AlignCenter, QStringLiteral("kN"));
}

void Gear(QPainter& p)
{
    QPainterPath gear;
    const int teeth = 8;
    // Sixteen points, one every π/8 (22.5°), alternate between the tip radius 13.5 and the root
    // radius 10.5. Each adds two corners about 0.18 rad (π/8/2.2) to either side of its angle, so
    // the outline has 32 corners and flat-topped teeth.
    for (int i = 0; i < teeth * 2; ++i) {
        const double angle = i * M_PI / teeth;
        const double radius = (i % 2 == 0) ? 13.5 : 10.5;
        const double spread = M_PI / teeth / 2.2;
        const QPointF a(16 + radius * std::cos(angle - spread), 16 + radius * std::sin(angle - spread));
        const QPointF b(16 + radius * std::cos(angle + spread), 16 + radius * std::sin(angle + spread));
        if (i == 0)
            gear.moveTo(a);
        else
            gear.lineTo(a);
        gear.lineTo(b);
    }
    gear.closeSubpath();
    gear.addEllipse(QPointF(16, 16), 4.5, 4.5);
    // Under the odd-even rule the added inner circle stays unfilled, which leaves a hole in the
    // hub.
    gear.setFillRule(Qt::OddEvenFill);
    QLinearGradient fill(0, 3, 0, 29);
    fill.setColorAt(0, QColor(0x9a, 0xa7, 0xb8));
    fill.setColorAt(1, QColor(0x4f, 0x5d, 0x70));
    p.setPen(Pen(kInk, 1.2));
    p.setBrush(fill);
    p.drawPath(gear);
}

void Info(QPainter& p)
{
    p.setPen(Pen(kInk, 1.5));
    p.setBrush(QColor(0xf4, 0xe2, 0xb8));
    p.drawRoundedRect(QRectF(6, 5, 20, 25), 2, 2);
    p.setBrush(QColor(0x8d, 0x99, 0xa8));
    p.drawRoundedRect(QRectF(11, 2.5, 10, 5), 1.5, 1.5);
    p.setPen(Pen(kInk, 1.3));
    for (int y : {13, 18, 23})
        p.drawLine(QPointF(10, y), QPointF(22, y));
}

void Sliders(QPainter& p)
{
    p.setPen(Pen(kInk, 2));
    for (int x : {8, 16, 24})
        p.drawLine(QPointF(x, 4), QPointF(x, 28));
    p.setPen(Pen(kInk, 1.2));
    p.setBrush(QColor(0x3d, 0x6f, 0xb5));
    p.drawRoundedRect(QRectF(4.5, 17, 7, 5), 1.5, 1.5);
    p.drawRoundedRect(QRectF(12.5, 8, 7, 5), 1.5, 1.5);
    p.drawRoundedRect(QRectF(20.5, 20, 7, 5), 1.5, 1.5);
}

void Break(QPainter& p)
{
    p.setPen(Pen(kInk, 1.4));
    QLinearGradient stone(0, 0, 32, 32);
    stone.setColorAt(0, QColor(0xc9, 0xc4, 0xba));
    stone.setColorAt(1, QColor(0x8f, 0x89, 0x7e));
    p.setBrush(stone);
    p.drawPolygon(QPolygonF({QPointF(5, 8), QPointF(15, 8), QPointF(13, 15), QPointF(16, 19), QPointF(13, 27),
                             QPointF(5, 27)}));
    p.drawPolygon(QPolygonF({QPointF(18, 6), QPointF(27, 6), QPointF(27, 25), QPointF(19, 25), QPointF(21, 18),
                             QPointF(17, 13)}));
    p.setPen(Pen(QColor(0xd3, 0x2f, 0x2f), 1.8));
    p.drawLine(QPointF(16, 2), QPointF(14, 5));
    p.drawLine(QPointF(28, 28), QPointF(30, 30));
    p.drawLine(QPointF(3, 29), QPointF(1.5, 31));
}

void EndGroup(QPainter& p)
{
    p.setPen(Pen(kInk, 1.3));
    for (int i = 0; i < 3; ++i) {
        // darker(100) leaves the colour unchanged, and the factors 112 and 124 shade the two upper
        // blocks more. Each block sits 2 units further right and 6 units higher, at y 19, 13 and
        // 7.
        p.setBrush(QColor(0xc9, 0xc4, 0xba).darker(100 + i * 12));
        p.drawRect(QRectF(3 + i * 2, 19 - i * 6, 14, 6));
    }
    p.setPen(Pen(QColor(0x2e, 0x8b, 0x3a), 3.2));
    p.drawPolyline(QPolygonF({QPointF(17, 18), QPointF(22, 24), QPointF(30, 10)}));
}

void Exit(QPainter& p)
{
    p.setPen(Pen(QColor(0xc6, 0x28, 0x28), 3.2));
    p.setBrush(Qt::NoBrush);
    // The arc runs from 125° through 290° to 55°, leaving a 70° gap centred at the top, where the
    // vertical stroke stands.
    p.drawArc(QRectF(5, 6, 22, 22), 125 * 16, 290 * 16);
    p.drawLine(QPointF(16, 3), QPointF(16, 15));
}

QIcon Named(const QString& name)
{
    // The table is built once, on the first call. Every call still renders the symbol again, so
    // nothing is cached here.
    static const QHash<QString, TPaint> painters{
        {QStringLiteral("actNewTest"), NewTest}, {QStringLiteral("actUp"), Up},
        {QStringLiteral("actPosi"), Position},   {QStringLiteral("actReset"), Reset},
        {QStringLiteral("actPrint"), Printer},   {QStringLiteral("actReport"), Report},
        {QStringLiteral("actChannelJZ"), Gauge}, {QStringLiteral("actDevParam"), Gear},
        {QStringLiteral("actCustomParam"), Info}, {QStringLiteral("actTestParam"), Sliders},
        {QStringLiteral("actEnd"), Break},       {QStringLiteral("actEndGroup"), EndGroup},
        {QStringLiteral("actExit"), Exit},
    };
    auto it = painters.constFind(name);
    return it == painters.constEnd() ? QIcon() : Render(*it);
}

} // namespace

namespace RibbonIcons {

QIcon Icon(const QString& name)
{
    return Named(name);
}

QIcon CategoryIcon(int index)
{
    static const QColor fills[] = {QColor(0x3d, 0x8f, 0xd6), QColor(0xe0, 0x8a, 0x1e), QColor(0x8e, 0x4f, 0xc2)};
    // The double modulo keeps negative indices in range: index -1 gives (-1 % 3 + 3) % 3 = 2, and
    // index 4 gives 1.
    const QColor fill = fills[(index % 3 + 3) % 3];
    return Render([fill](QPainter& p) { Flask(p, fill); });
}

} // namespace RibbonIcons
