#pragma once

#include <QString>

namespace TestMethod {

// The inputs of the elastic modulus of one block, all singles as the
// computation keeps them: E = (Fa - F0) / area × L / (Ea - E0) × XS, MPa.
struct TModulusInput
{
    float F0 = 0;   // N: lower load of the cycles
    float Fa = 0;   // N: upper load
    float Area = 0; // mm²
    float L = 0;    // gauge length ("P04")
    float E0 = 0;   // deformation at F0 ("P05"), in L's unit
    float Ea = 0;   // deformation at Fa ("P06")
    float XS = 1;   // coefficient ("XS")
};

// The modulus text of a block with an area above 0: "L/E0/Ea有误*" unless
// L, E0 and Ea are above 0 and Ea differs from E0; otherwise E in single
// precision rounded to a multiple of the step (halves to even), printed as
// the shortest text of that single. The step is "qd" as a number: 1 when it
// is not a number (a format pattern) or 0.
QString ModulusText(const TModulusInput& input, const QString& qd);

// The rounding step that "qd" stands for.
float ModulusStep(const QString& qd);

} // namespace TestMethod
