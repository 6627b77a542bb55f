#include "plugins/testmethod/lumo/ModulusResult.h"

#include "plugins/testmethod/common/definition/NumberText.h"
#include "plugins/testmethod/common/TestText.h"

#include <cmath>

namespace TestMethod {

float ModulusStep(const QString& qd)
{
    const float step = float(TextToFloat(qd, 1));
    return step == 0 || !std::isfinite(step) ? 1.0f : step;
}

QString ModulusText(const TModulusInput& in, const QString& qd)
{
    // Ea equal to E0 has no modulus: the deformations are wrong, not the specimen.
    if (!(in.L > 0 && in.E0 > 0 && in.Ea > 0) || in.Ea == in.E0)
        return Utf8("L/E0/Ea有误*");
    float e = (in.Fa - in.F0) / in.Area * in.L / (in.Ea - in.E0) * in.XS;
    const float step = ModulusStep(qd);
    e = std::nearbyint(e / step) * step;
    return FloatToStr(e);
}

} // namespace TestMethod
