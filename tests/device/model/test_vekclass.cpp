// Calibration points: raw readings to forces, the table check, and the device-type key.
#include "plugins/device/model/VekClass.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// One calibration point: a raw code and its force in single precision.
struct Point
{
    qint32 code;
    float value;
};

// Copies the points into a TCaliPoints in the given order, raising Count once per point.
TCaliPoints Points(const std::vector<Point>& points)
{
    TCaliPoints p;
    for (const Point& x : points) {
        p.Codes[p.Count] = x.code;
        p.Values[p.Count] = x.value;
        ++p.Count;
    }
    return p;
}

struct CodeCase
{
    const char* what;
    std::vector<Point> table;
    qint32 code;
    double force;
};

// Slope 0.02 per code between its points, and 0.01 from the origin to the first point.
const std::vector<Point> kRising{{1000, 10}, {2000, 30}};

// Worked cases for kRising. 500 lies on the line from the origin, 500 * 0.01 = 5. 1500 gives 10 +
// 500 * 0.02 = 20. 3000 extends the last segment, 30 + 1000 * 0.02 = 50. The falling table's 500
// gives 500 * 30 / 1000 = 15. A flat last segment gives its end force, 20.
const CodeCase kCodeCases[] = {
    {"empty table", {}, 1000, 0},
    {"code 0", kRising, 0, 0},
    {"below the first point, from the origin", kRising, 500, 5},
    {"on the first point", kRising, 1000, 10},
    {"between points", kRising, 1500, 20},
    {"on the last point", kRising, 2000, 30},
    {"beyond the last point, extrapolated", kRising, 3000, 50},
    {"negative code mirrors", kRising, -1500, -20},
    {"negative code beyond the table", kRising, -3000, -50},
    {"single point scales", {{1000, 10}}, 250, 2.5},
    {"single point, negative code", {{1000, 10}}, -250, -2.5},
    {"single point with force 0", {{1000, 0}}, 1234, 0},
    {"single point with code 0", {{0, 10}}, 1234, 0},
    {"table of negative codes", {{-1000, 10}, {-2000, 30}}, -1500, 20},
    {"table of negative codes, positive code", {{-1000, 10}, {-2000, 30}}, 1500, -20},
    {"falling table between points", {{1000, 30}, {2000, 10}}, 1500, 20},
    {"falling table below the first point", {{1000, 30}, {2000, 10}}, 500, 15},
    {"falling table extrapolated", {{1000, 30}, {2000, 10}}, 3000, -10},
    {"single precision", {{3, 1}, {6, 2}}, 1, double(1.0f / 3.0f)},
    {"last segment without slope gives its force", {{1000, 10}, {1000, 20}}, 1500, 20},
    {"five points of the 300 kN channel", {{600000, 60000}, {1200000, 120000}, {1800000, 180000},
                                            {2400000, 240000}, {3000000, 300000}}, 2100000, 210000},
};

}  // namespace

// Exact equality holds because every expected force is exactly representable, or computed in float
// like the code under test.
TEST(CodeToValue, Table)
{
    for (const CodeCase& c : kCodeCases)
        EXPECT_EQ(CodeToValue(Points(c.table), c.code), c.force) << c.what;
}

TEST(CodeToValue, ComputesInSinglePrecision)
{
    // Code 1 on a table through (3, 1) gives one third, computed in float.
    const double third = CodeToValue(Points({{3, 1}, {6, 2}}), 1);
    EXPECT_NE(third, 1.0 / 3.0) << "the result is a single widened to double";
    // Narrowing to float and widening again leaves the value unchanged, which holds only for a
    // value that started as a float.
    EXPECT_EQ(third, double(float(third)));
}

TEST(CodeToValue, ExtremeCodesStayFinite)
{
    const TCaliPoints p = Points(kRising);
    // 2147483647 on kRising gives 30 + (2147483647 - 2000) * 0.02, about 4.29e7, finite and beyond
    // 4.2e7; the lowest code mirrors this.
    const double lowest = CodeToValue(p, std::numeric_limits<qint32>::min());
    const double highest = CodeToValue(p, std::numeric_limits<qint32>::max());
    EXPECT_TRUE(std::isfinite(lowest) && lowest < -4.2e7) << lowest;
    EXPECT_TRUE(std::isfinite(highest) && highest > 4.2e7) << highest;
}

TEST(CheckCaliPoints, EveryMessage)
{
    const QString fewer = QStringLiteral("校准点不能小于2点");
    const QString monotonic = QStringLiteral("校准点必须连续递增或递减!");
    const struct
    {
        const char* what;
        std::vector<Point> table;
        QString message;
    } cases[] = {
        {"no point", {}, fewer},
        {"one point", {{1000, 10}}, fewer},
        {"rising", {{100, 10}, {200, 20}, {300, 30}}, QString()},
        {"forces falling, codes rising", {{100, 30}, {200, 20}, {300, 10}}, QString()},
        {"both falling, negative codes", {{-100, 30}, {-200, 20}, {-300, 10}}, QString()},
        {"equal forces", {{100, 10}, {200, 20}, {300, 20}}, monotonic},
        {"first two forces equal", {{100, 10}, {200, 10}}, monotonic},
        {"first two codes equal", {{100, 10}, {100, 20}}, monotonic},
        {"force turns back", {{100, 10}, {200, 20}, {300, 15}}, monotonic},
        {"code turns back", {{100, 10}, {200, 20}, {150, 30}}, monotonic},
        {"later codes equal", {{100, 10}, {200, 20}, {200, 30}}, monotonic},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckCaliPoints(Points(c.table)), c.message) << c.what;
}

// The largest reading a channel can give: twice the code of its full scale.
TEST(ChannelCodeLimit, TwiceTheFullScaleCodeOfTheTableOrTheMaximumForce)
{
    // The default installation's channels: 300 kN at 10 counts/N, 3000 kN at 1 count/N.
    const TCaliPoints small = Points({{600000, 60000}, {1200000, 120000}, {3000000, 300000}});
    // The 300 kN table has 10 counts per N, so its 300000 N full scale is code 3000000, and twice
    // that gives 6000000. This table's 1 count per N reaches the same limit. A maximum force of
    // 600000 N maps to code 6000000, giving 12000000. The negative table's 400 N maps to -4000,
    // giving 8000. The 2000000000 code doubled exceeds 32 bits, giving 0.
    const TCaliPoints large = Points({{600000, 600000}, {3000000, 3000000}});
    struct Case
    {
        const char* name;
        TCaliPoints points;
        double maxForce;
        qint64 limit;
    } cases[] = {
        {"300 kN channel", small, 300000, 6000000},
        {"3000 kN channel", large, 3000000, 6000000},
        {"the table alone", large, 0, 6000000},
        {"a maximum above the table", small, 600000, 12000000},
        {"a table falling to negative codes", Points({{-1000, 100}, {-2000, 200}}), 400, 8000},
        {"no table", Points({}), 300000, 0},
        {"codes all zero", Points({{0, 100}}), 300000, 0},
        {"beyond 32 bits", Points({{2000000000, 1000}}), 1000, 0},
        {"a maximum that is no number", small, std::numeric_limits<double>::quiet_NaN(), 6000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChannelCodeLimit(c.points, c.maxForce), c.limit) << c.name;
}

// The key is the file name of the module holding the code, so here it is the test program's own
// name.
TEST(DeviceTypeKey, IsTheFileNameOfTheModuleHoldingTheCode)
{
    // Linked into the test program here; in the plug-in it is "Vek.so".
    EXPECT_EQ(GetDeviceTypeKey(), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    // Repeated calls return the same key.
    EXPECT_EQ(GetDeviceTypeKey(), GetDeviceTypeKey());
}
