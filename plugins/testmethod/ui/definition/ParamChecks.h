#pragma once

// The checks of the values the operator types into the test's list editors,
// made before anything is saved: each answers the error naming the field,
// or an empty text when the values may be saved.

#include "plugins/testmethod/common/definition/TestParams.h"

#include "package/model/SettingsRows.h"

#include <QString>

#include <vector>

namespace TestMethod {

// "<name> 输入有误: 必须是数字!" unless the text reads as a number.
QString CheckNumber(const TParamRow& row);
// An integer from low to high, else the error naming the range.
QString CheckInteger(const TParamRow& row, int low, int high);

// SPEED: P00, P03, P06 are switches; P01 (ring entries) an integer from 1 to
// the speed channel's ring size, P02 (pair distance) one from 0 to below
// P01; every other value a number.
QString CheckSpeedRows(const std::vector<TParamRow>& rows);
// PROTECT: every limit a number not below 0 (the controller takes no negative limit).
QString CheckProtectRows(const std::vector<TParamRow>& rows);
// GROUP: "序号" empty or an integer.
QString CheckGroupIndex(const TParamRow& row);
// TESTPARAMLIST: the switches and the three group buttons as they are, every other value a number.
QString CheckTestParamRows(const std::vector<TParamRow>& rows);

// The run parameters shown as check boxes.
bool IsSwitchParam(const QString& key);
// The page of the test-parameter list a key lands on, compared as plain
// text: 0 "系统参数" (below TP10), 1 "报表参数", 2 "等待参数", 3 "破碎判断参数"
// (TP30 to below TP40); -1 from TP40 on.
int TestParamPage(const QString& key);

} // namespace TestMethod

class TParamAttrItem;

namespace TestMethod {

class TMethodTest;

// The text with "[UNIT]" replaced by the sign of the test's force unit (left
// as it is when the unit is not known).
QString WithUnitSign(TMethodTest& test, const QString& text);

} // namespace TestMethod
