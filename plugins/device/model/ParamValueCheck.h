#pragma once

#include "plugins/device/model/VekClass.h"

#include <QString>
#include <QStringList>

#include <vector>

// The checks of values typed into the channel parameter editors, before
// anything reaches the parameter tree, the definition file or the
// controller. A value must be a number, and a value that goes to the
// controller must fit the field its write carries it in, after conversion
// to the controller's integer code; otherwise the group send would stop
// half-way with some values of the group sent and others not.

// Why the value typed for key of the group (CTRL, MASTER, PID) cannot be
// saved; empty when it can. name: the row's caption, which the message
// names ("<name>输入有误!"). unitFactor: the channel's unit factor (value in
// its unit x factor = base units), used for the keys sent in base units.
QString CheckGroupValue(const QString& groupKey, const QString& key, const QString& text, const QString& name,
                        double unitFactor);

// True when the key of the group is sent to the controller by the group's writes.
bool IsWireKey(const QString& groupKey, const QString& key);

// One row of the calibration grid: its caption ("第1点"), force and code as typed.
struct TCaliGridRow
{
    QString Name;
    QString Value;
    QString Code;
};

// The result of checking a calibration grid: the message (empty when the
// table may be saved), the row it names (-1 for the table as a whole) and,
// when the rows are sound, the table built from them (forces as entered).
struct TCaliCheck
{
    QString Message;
    int Row = -1;
    TCaliPoints Points;
};

// Each row's force and code must be numbers ("<name>输入有误!"), the code a
// whole 32-bit number, the force in base units within a controller field; at
// most 15 rows ("校准点不能多于15点"); then CheckCaliPoints on the table
// ("校准点不能小于2点", "校准点必须连续递增或递减!").
TCaliCheck CheckCaliRows(const std::vector<TCaliGridRow>& rows, double unitFactor);

// The text as a number when it is one as a whole (sign, digits, point,
// exponent); false otherwise.
bool ReadNumber(const QString& text, double& value);
