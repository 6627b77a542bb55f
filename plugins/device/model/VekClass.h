#pragma once

// Small routines of the device plug-in: its device-type key, the in-memory
// calibration points of a channel, their check and the conversion of a raw
// reading into a force through them.

#include "plugins/device/link/VekProtocol.h"

#include <QString>

#include <array>

// The calibration points of one channel as the software uses them: forces in
// the controller's base unit (N) and raw readings, packed from the first slot.
struct TCaliPoints
{
    quint8 Count = 0;                               // 0 .. 15
    std::array<float, Vek::kCaliPoints> Values{};   // force x unit factor, N (single precision)
    std::array<qint32, Vek::kCaliPoints> Codes{};   // raw readings
};

// The file name (without folder) of the module that holds this code: the
// key under which the plug-in registers its device type ("Vek.so"), and the
// value a device definition's root must carry. Computed once.
QString GetDeviceTypeKey();

// Empty when the table is usable; otherwise "校准点不能小于2点" (fewer than
// two points) or "校准点必须连续递增或递减!" (values or codes not strictly
// monotonic, each in its own direction).
QString CheckCaliPoints(const TCaliPoints& points);

// The force in base units for a raw reading, computed in single precision
// over the table with an implicit origin (0, 0): linear between points,
// extrapolated on the last segment beyond the table, mirrored for codes of
// the other sign. An empty table gives 0.
double CodeToValue(const TCaliPoints& points, qint32 code);

// The largest magnitude of a raw reading the channel can give: the code of
// the larger of its table's highest force and maxForce (N; 0: the table
// alone), scaled from the table's highest point, with room for as much
// again (an overload, a zero taken under load); room: that factor over
// the full-scale code instead of 2. 0 (no limit) for a table without a
// point of non-zero code and force, or a limit beyond 32 bits.
qint64 ChannelCodeLimit(const TCaliPoints& points, double maxForce, double room = 2);
