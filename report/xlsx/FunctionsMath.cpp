// Math: sums and products, rounding, powers and logarithms, trigonometry,
// divisibility and the Roman numerals.
#include "report/xlsx/FormulaEngine.h"

#include <cmath>
#include <numbers>
#include <numeric>

namespace xlsx::calc {

namespace {

Operand FnSum(Engine& en, const Frame& fr, const Args& args)
{
    double sum = 0;
    if (auto e = EachNumber(en, fr, args, [&](double v) { sum += v; }))
        return V(*e);
    return V(Finite(sum));
}

Operand FnProduct(Engine& en, const Frame& fr, const Args& args)
{
    double p = 1;
    bool any = false;
    if (auto e = EachNumber(en, fr, args, [&](double v) { p *= v, any = true; }))
        return V(*e);
    return V(Finite(any ? p : 0));
}

Operand FnSumSq(Engine& en, const Frame& fr, const Args& args)
{
    double sum = 0;
    if (auto e = EachNumber(en, fr, args, [&](double v) { sum += v * v; }))
        return V(*e);
    return V(Finite(sum));
}

// Arrays of one size multiplied cell by cell and summed; what is no number counts as 0.
Operand FnSumProduct(Engine& en, const Frame& fr, const Args& args)
{
    std::vector<Matrix> ms;
    ++en.arrayMode;
    for (int id : args) {
        const Operand o = en.eval(fr, id);
        if (!o.area && !o.array && o.v.kind == Value::Error) {
            --en.arrayMode;
            return V(o.v);
        }
        // A whole column reads no further than the sheet's data.
        Operand clipped = o;
        if (o.area && o.area->cells() > 1)
            clipped.area->r2 = std::max(o.area->r1, std::min(o.area->r2, en.lastRow(o.area->sheet)));
        ms.push_back(en.matrix(clipped));
        if (o.area && o.area->cells() > 1)
            ms.back().rows = o.area->r2 - o.area->r1 + 1;  // the size it stands for
    }
    --en.arrayMode;
    const int rows = ms[0].rows, cols = ms[0].cols;
    for (const Matrix& m : ms)
        if (m.rows != rows || m.cols != cols)
            return V(Err(kValueErr));
    double sum = 0;
    const size_t stored = std::min_element(ms.begin(), ms.end(), [](const Matrix& a, const Matrix& b) {
                              return a.cells.size() < b.cells.size();
                          })->cells.size();
    for (size_t i = 0; i < stored; ++i) {
        double p = 1;
        for (const Matrix& m : ms) {
            const Value& v = m.cells[i];
            if (v.kind == Value::Error)
                return V(v);
            p *= v.kind == Value::Number ? v.n : 0;
        }
        sum += p;
    }
    // Errors past the shortest stored part still count.
    for (const Matrix& m : ms)
        for (size_t i = stored; i < m.cells.size(); ++i)
            if (m.cells[i].kind == Value::Error)
                return V(m.cells[i]);
    return V(Finite(sum));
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

// One number in, one out; NaN and infinities are #NUM!.
template <double (*F)(double)>
Operand FnMath(Engine& en, const Frame& fr, const Args& args)
{
    double a = 0;
    Value err;
    if (!Numbers(en, fr, args, &a, err))
        return V(err);
    return V(Finite(F(a)));
}

// Two numbers in (the second may be optional), one value out.
template <Value (*F)(double, double), int Default = 0>
Operand FnMath2(Engine& en, const Frame& fr, const Args& args)
{
    double a = 0, b = 0;
    Value err;
    if (!OptNumber(en, fr, args, 0, 0, a, err) || !OptNumber(en, fr, args, 1, Default, b, err))
        return V(err);
    const Value v = F(a, b);
    return V(v.kind == Value::Number ? Finite(v.n) : v);
}

double Floor(double v) { return std::floor(v); }
double Abs(double v) { return std::fabs(v); }
double Sqrt(double v) { return v < 0 ? NAN : std::sqrt(v); }
double Ln(double v) { return v <= 0 ? NAN : std::log(v); }
double Log10(double v) { return v <= 0 ? NAN : std::log10(v); }
double Exp(double v) { return std::exp(v); }
double Sin(double v) { return std::fabs(v) >= 134217728 ? NAN : std::sin(v); }
double Cos(double v) { return std::fabs(v) >= 134217728 ? NAN : std::cos(v); }
double Tan(double v) { return std::fabs(v) >= 134217728 ? NAN : std::tan(v); }
double Asin(double v) { return std::asin(v); }
double Acos(double v) { return std::acos(v); }
double Atan(double v) { return std::atan(v); }
double Sinh(double v) { return std::sinh(v); }
double Cosh(double v) { return std::cosh(v); }
double Tanh(double v) { return std::tanh(v); }
double Asinh(double v) { return std::asinh(v); }
double Acosh(double v) { return std::acosh(v); }
double Atanh(double v) { return std::atanh(v); }
double Radians(double v) { return v * std::numbers::pi / 180; }
double Degrees(double v) { return v * 180 / std::numbers::pi; }
double Sign(double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }
// EVEN and ODD round away from zero.
double Even(double v)
{
    const double a = std::ceil(std::fabs(v) / 2 - 1e-12) * 2;
    return std::copysign(a, v);
}
double Odd(double v)
{
    double a = std::ceil(std::fabs(v) - 1e-12);
    if (std::fmod(a, 2) == 0)
        a += 1;
    return std::copysign(a, v);
}
double Fact(double v)
{
    v = std::trunc(v);
    if (v < 0 || v > 170)
        return NAN;
    double f = 1;
    for (int i = 2; i <= int(v); ++i)
        f *= i;
    return f;
}

Value Mod(double n, double d)
{
    if (d == 0)
        return Err(kDiv0);
    const double q = std::floor(n / d);
    if (std::fabs(q) > 1e15)
        return Err(kNum);
    return Num(n - d * q);
}
Value Quotient(double n, double d) { return d == 0 ? Err(kDiv0) : Num(std::trunc(n / d)); }
Value Power(double a, double b)
{
    if (a == 0 && b == 0)
        return Err(kNum);
    if (a == 0 && b < 0)
        return Err(kDiv0);
    return Num(std::pow(a, b));
}
Value Log(double x, double base)
{
    if (x <= 0 || base <= 0)
        return Err(kNum);
    if (base == 1)
        return Err(kDiv0);
    return Num(std::log(x) / std::log(base));
}
Value Atan2(double x, double y)
{
    if (x == 0 && y == 0)
        return Err(kDiv0);
    return Num(std::atan2(y, x));
}
// Multiples of a significance: CEILING up, FLOOR down; a negative significance only
// with a negative number.
Value Ceiling(double n, double sig)
{
    if (sig == 0)
        return Num(0);
    if (n > 0 && sig < 0)
        return Err(kNum);
    return Num(std::ceil(n / sig - 1e-12) * sig);
}
Value FloorSig(double n, double sig)
{
    if (sig == 0)
        return n == 0 ? Num(0) : Err(kDiv0);
    if (n > 0 && sig < 0)
        return Err(kNum);
    return Num(std::floor(n / sig + 1e-12) * sig);
}
Value MRound(double n, double m)
{
    if (m == 0)
        return Num(0);
    if ((n > 0 && m < 0) || (n < 0 && m > 0))
        return Err(kNum);
    return Num(RoundDecimal(n / m, 0, 0) * m);
}
Value Combin(double n, double k)
{
    n = std::trunc(n), k = std::trunc(k);
    if (n < 0 || k < 0 || k > n)
        return Err(kNum);
    k = std::min(k, n - k);
    double c = 1;
    for (double i = 1; i <= k; ++i) {
        c = c * (n - k + i) / i;
        if (!std::isfinite(c))
            return Err(kNum);
    }
    return Num(std::round(c));
}
Value Trunc(double n, double digits)
{
    if (std::fabs(digits) > 400)
        return Err(kNum);
    return Num(RoundDecimal(n, int(std::trunc(digits)), 2));
}

// CEILING.MATH and FLOOR.MATH: (number, significance 1, mode 0); a mode other than 0
// rounds negative numbers the other way (away from zero up, toward zero down).
template <bool Up>
Operand FnRoundMath(Engine& en, const Frame& fr, const Args& args)
{
    double n = 0, sig = 1, mode = 0;
    Value err;
    if (!OptNumber(en, fr, args, 0, 0, n, err) || !OptNumber(en, fr, args, 1, 1, sig, err) ||
        !OptNumber(en, fr, args, 2, 0, mode, err))
        return V(err);
    sig = std::fabs(sig);
    if (sig == 0)
        return V(Num(0));
    double q = n / sig;
    const bool flip = n < 0 && mode != 0;
    q = (Up != flip) ? std::ceil(q - 1e-12) : std::floor(q + 1e-12);
    return V(Finite(q * sig));
}

Operand FnPi(Engine&, const Frame&, const Args&) { return V(Num(std::numbers::pi)); }

// GCD and LCM over every number of the arguments, truncated; negatives are #NUM!.
template <bool Lcm>
Operand FnGcdLcm(Engine& en, const Frame& fr, const Args& args)
{
    double acc = Lcm ? 1 : 0;
    bool bad = false;
    if (auto e = EachNumber(en, fr, args, [&](double v) {
            v = std::trunc(v);
            if (v < 0 || v > 9007199254740992.0) {
                bad = true;
                return;
            }
            if (Lcm) {
                acc = (acc == 0 || v == 0) ? 0 : acc / double(std::gcd((long long)acc, (long long)v)) * v;
                if (acc > 9007199254740992.0)
                    bad = true;
            } else {
                acc = double(std::gcd((long long)acc, (long long)v));
            }
        }))
        return V(*e);
    return V(bad ? Err(kNum) : Num(acc));
}

// Roman numerals: the classic form (0), and the shorter ones (1 to 4) that subtract
// from further up the scale.
Operand FnRoman(Engine& en, const Frame& fr, const Args& args)
{
    double n = 0, form = 0;
    Value err;
    if (!OptNumber(en, fr, args, 0, 0, n, err))
        return V(err);
    if (args.size() > 1 && !en.isMissing(fr, args[1])) {
        const Value f = en.scalar(fr, args[1]);
        if (f.kind == Value::Bool)
            form = f.n != 0 ? 0 : 4;
        else if (!OptNumber(en, fr, args, 1, 0, form, err))
            return V(err);
    }
    n = std::trunc(n), form = std::trunc(form);
    if (n < 0 || n > 3999 || form < 0 || form > 4)
        return V(Err(kValueErr));
    static const char letters[] = "MDCLXVI";
    static const int values[] = {1000, 500, 100, 50, 10, 5, 1};
    QString out;
    int value = int(n);
    const int mode = int(form);
    for (int i = 0; i <= 3; ++i) {
        const int index = 2 * i;
        int digit = value / values[index];
        if (digit % 5 == 4) {
            const int index2 = digit == 4 ? index - 1 : index - 2;
            int k = index;
            for (int steps = 0; steps < mode && k < 6; ++steps) {
                if (values[index2] - values[k + 1] <= value)
                    ++k;
                else
                    break;
            }
            out += QLatin1Char(letters[k]);
            out += QLatin1Char(letters[index2]);
            value += values[k];
            value -= values[index2];
        } else {
            if (digit > 4) {
                out += QLatin1Char(letters[index - 1]);
                digit -= 5;
            }
            out += QString(digit, QLatin1Char(letters[index]));
            value %= values[index];
        }
    }
    return V(Str(out));
}

// SUBTOTAL and AGGREGATE: the numbers of references, leaving out the cells of other
// subtotals, and hidden rows or errors as asked.
struct Skips {
    bool hidden = false, errors = false, nested = true;
};

bool SubtotalNumbers(Engine& en, const Frame& fr, const Args& args, size_t from, size_t to, const Skips& skip,
                     std::vector<double>& xs, double& countA, Value& err)
{
    for (size_t i = from; i < to; ++i) {
        const Operand o = en.eval(fr, args[i]);
        if (!o.area) {
            if (o.array) {
                for (const Value& v : o.array->cells) {
                    if (v.kind == Value::Error && !skip.errors) {
                        err = v;
                        return false;
                    }
                    countA += v.kind != Value::Empty;
                    if (v.kind == Value::Number)
                        xs.push_back(v.n);
                }
                continue;
            }
            err = o.v.kind == Value::Error ? o.v : Err(kValueErr);
            return false;
        }
        bool failed = false;
        en.forEachCell(*o.area, [&](int r, int c, const Value& v) {
            if (failed || (skip.hidden && en.rowHidden(o.area->sheet, r)) ||
                (skip.nested && en.isSubtotal(o.area->sheet, r, c)))
                return;
            if (v.kind == Value::Error) {
                if (!skip.errors)
                    err = v, failed = true;
                return;
            }
            ++countA;
            if (v.kind == Value::Number)
                xs.push_back(v.n);
        });
        if (failed)
            return false;
    }
    return true;
}

Operand FnSubtotal(Engine& en, const Frame& fr, const Args& args)
{
    const Value f = AsNumber(en.scalar(fr, args[0]));
    if (f.kind == Value::Error)
        return V(f);
    int fn = ToInt(f.n);
    Skips skip;
    if (fn > 100) {
        skip.hidden = true;
        fn -= 100;
    }
    if (fn < 1 || fn > 11)
        return V(Err(kValueErr));
    std::vector<double> xs;
    double countA = 0;
    Value err;
    if (!SubtotalNumbers(en, fr, args, 1, args.size(), skip, xs, countA, err))
        return V(err);
    return V(Compute(Stat(fn), xs, 0, countA));
}

Operand FnAggregate(Engine& en, const Frame& fr, const Args& args)
{
    double f = 0, options = 0;
    Value err;
    if (!OptNumber(en, fr, args, 0, 0, f, err) || !OptNumber(en, fr, args, 1, 0, options, err))
        return V(err);
    const int fn = ToInt(f), opt = ToInt(options);
    if (fn < 1 || fn > 19 || opt < 0 || opt > 7)
        return V(Err(kValueErr));
    const Skips skip{opt == 1 || opt == 3 || opt == 5 || opt == 7, opt == 2 || opt == 3 || opt == 6 || opt == 7,
                     opt < 4};
    const bool withK = fn >= 14;
    if (withK && args.size() != 4)
        return V(Err(kValueErr));
    std::vector<double> xs;
    double countA = 0;
    if (!SubtotalNumbers(en, fr, args, 2, withK ? 3 : args.size(), skip, xs, countA, err))
        return V(err);
    double k = 0;
    if (withK && !OptNumber(en, fr, args, 3, 0, k, err))
        return V(err);
    return V(Compute(Stat(fn), xs, k, countA));
}

const FunctionInfo kTable[] = {
    {"SUM", 1, 255, FnSum},
    {"PRODUCT", 1, 255, FnProduct},
    {"SUMSQ", 1, 255, FnSumSq},
    {"SUMPRODUCT", 1, 255, FnSumProduct},
    {"SUBTOTAL", 2, 255, FnSubtotal},
    {"AGGREGATE", 3, 255, FnAggregate},
    {"ROUND", 1, 2, FnRound<0>},
    {"ROUNDUP", 1, 2, FnRound<1>},
    {"ROUNDDOWN", 1, 2, FnRound<2>},
    {"TRUNC", 1, 2, FnMath2<Trunc>},
    {"INT", 1, 1, FnMath<Floor>},
    {"ABS", 1, 1, FnMath<Abs>},
    {"SIGN", 1, 1, FnMath<Sign>},
    {"EVEN", 1, 1, FnMath<Even>},
    {"ODD", 1, 1, FnMath<Odd>},
    {"MOD", 2, 2, FnMath2<Mod>},
    {"QUOTIENT", 2, 2, FnMath2<Quotient>},
    {"POWER", 2, 2, FnMath2<Power>},
    {"SQRT", 1, 1, FnMath<Sqrt>},
    {"EXP", 1, 1, FnMath<Exp>},
    {"LN", 1, 1, FnMath<Ln>},
    {"LOG", 1, 2, FnMath2<Log, 10>},
    {"LOG10", 1, 1, FnMath<Log10>},
    {"PI", 0, 0, FnPi},
    {"SIN", 1, 1, FnMath<Sin>},
    {"COS", 1, 1, FnMath<Cos>},
    {"TAN", 1, 1, FnMath<Tan>},
    {"ASIN", 1, 1, FnMath<Asin>},
    {"ACOS", 1, 1, FnMath<Acos>},
    {"ATAN", 1, 1, FnMath<Atan>},
    {"ATAN2", 2, 2, FnMath2<Atan2>},
    {"SINH", 1, 1, FnMath<Sinh>},
    {"COSH", 1, 1, FnMath<Cosh>},
    {"TANH", 1, 1, FnMath<Tanh>},
    {"ASINH", 1, 1, FnMath<Asinh>},
    {"ACOSH", 1, 1, FnMath<Acosh>},
    {"ATANH", 1, 1, FnMath<Atanh>},
    {"RADIANS", 1, 1, FnMath<Radians>},
    {"DEGREES", 1, 1, FnMath<Degrees>},
    {"CEILING", 2, 2, FnMath2<Ceiling>},
    {"CEILING.MATH", 1, 3, FnRoundMath<true>},
    {"FLOOR", 2, 2, FnMath2<FloorSig>},
    {"FLOOR.MATH", 1, 3, FnRoundMath<false>},
    {"MROUND", 2, 2, FnMath2<MRound>},
    {"GCD", 1, 255, FnGcdLcm<false>},
    {"LCM", 1, 255, FnGcdLcm<true>},
    {"FACT", 1, 1, FnMath<Fact>},
    {"COMBIN", 2, 2, FnMath2<Combin>},
    {"ROMAN", 1, 2, FnRoman},
};

}  // namespace

const std::span<const FunctionInfo> kMathFunctions(kTable);

}  // namespace xlsx::calc
