// Math: sums and products, rounding, powers and logarithms, trigonometry,
// divisibility and the Roman numerals.
#include "FormulaEngine.h"

#include <cmath>

namespace xlsx::calc {

namespace {

Operand FnSum(Engine& en, const Frame& fr, const Args& args)
{
    double sum = 0;
    if (auto e = EachNumber(en, fr, args, [&](double v) { sum += v; }))
        return V(*e);
    return V(std::isfinite(sum) ? Num(sum) : Err(kNum));
}

template <int Mode>
Operand FnRound(Engine& en, const Frame& fr, const Args& args)
{
    double a[2] = {0, 0};
    Value err;
    if (!Numbers(en, fr, args, a, err))
        return V(err);
    const double digits = std::trunc(a[1]);
    if (std::fabs(digits) > 400)
        return V(Err(kNum));
    return V(Num(RoundDecimal(a[0], int(digits), Mode)));
}

template <double (*F)(double)>
Operand FnMath(Engine& en, const Frame& fr, const Args& args)
{
    double a = 0;
    Value err;
    if (!Numbers(en, fr, args, &a, err))
        return V(err);
    return V(Num(F(a)));
}

double Floor(double v) { return std::floor(v); }

double Abs(double v) { return std::fabs(v); }

const FunctionInfo kTable[] = {
    {"SUM", 1, 255, FnSum},
    {"ROUND", 1, 2, FnRound<0>},
    {"ROUNDUP", 1, 2, FnRound<1>},
    {"ROUNDDOWN", 1, 2, FnRound<2>},
    {"INT", 1, 1, FnMath<Floor>},
    {"ABS", 1, 1, FnMath<Abs>},
};

}  // namespace

const std::span<const FunctionInfo> kMathFunctions(kTable);

}  // namespace xlsx::calc
