// Finance: annuities (PMT, IPMT, PPMT, PV, FV, NPER, RATE) and cash flows (NPV, IRR).
// Money paid out is negative, money received positive; payments at the end of each
// period unless the type says at the beginning (1).
#include "report/xlsx/FormulaEngine.h"

#include <cmath>

namespace xlsx::calc {

namespace {

// The annuity functions rearrange one balance, pv·g + pmt·(1 + r·begin)·(g - 1)/r + fv = 0 with g
// = (1 + r)^n, for the unknown asked for. A zero rate is handled apart, because the division by r
// would fail. Handlers read their arguments into a local array with Read, apply the formula and
// return through Result. The interest part builds on Pmt and Fv, while RATE and IRR have no closed
// form and search for a root with Solve. NPV and IRR work on a series of cash flows instead of
// equal payments.
double Fv(double r, double n, double pmt, double pv, bool begin)
{
    if (r == 0)
        return -(pv + pmt * n);
    const double g = std::pow(1 + r, n);
    return -(pv * g + pmt * (1 + r * begin) * (g - 1) / r);
}

double Pmt(double r, double n, double pv, double fv, bool begin)
{
    // At a zero rate g - 1 would be 0, so the sum is simply spread over the periods: 1200 over 12
    // gives -100. In both branches `n` must not be 0, which the callers check.
    if (r == 0)
        return -(pv + fv) / n;
    const double g = std::pow(1 + r, n);
    return -r * (fv + pv * g) / ((1 + r * begin) * (g - 1));
}

// The interest part of payment `per`.
double Ipmt(double r, double per, double n, double pv, double fv, bool begin)
{
    const double pmt = Pmt(r, n, pv, fv, begin);
    double i = 0;
    // Interest is due on the balance after the previous payment. The first payment bears none at
    // the beginning of a period, and otherwise that on the whole present value: 1000 at 1% gives
    // -10. Later on Fv supplies the balance; for payments at the beginning it stops just before
    // payment per - 1, which is why that payment is subtracted.
    if (per == 1)
        i = begin ? 0 : -pv;
    else
        i = begin ? Fv(r, per - 2, pmt, pv, true) - pmt : Fv(r, per - 1, pmt, pv, false);
    return i * r;
}

// Arguments from the first: the numbers asked for, then the optional ones with their
// defaults; the payment type read as at the beginning when not 0.
bool Read(Engine& en, const Frame& fr, const Args& args, std::initializer_list<double> defaults, double* out,
          Value& err)
{
    size_t i = 0;
    for (double d : defaults) {
        // `out` needs room for as many numbers as there are defaults. After a failure the
        // remaining slots are unset, so callers must return at once.
        if (!OptNumber(en, fr, args, i, d, out[i], err))
            return false;
        ++i;
    }
    return true;
}

Value Result(double v) { return Finite(v); }

Operand FnFv(Engine& en, const Frame& fr, const Args& args)
{
    double a[5];
    Value err;
    if (!Read(en, fr, args, {0, 0, 0, 0, 0}, a, err))
        return V(err);
    return V(Result(Fv(a[0], a[1], a[2], a[3], a[4] != 0)));
}

Operand FnPv(Engine& en, const Frame& fr, const Args& args)
{
    double a[5];
    Value err;
    if (!Read(en, fr, args, {0, 0, 0, 0, 0}, a, err))
        return V(err);
    const double r = a[0], n = a[1], pmt = a[2], fv = a[3];
    const bool begin = a[4] != 0;
    if (r == 0)
        return V(Result(-(fv + pmt * n)));
    // The future value and the grown payments are summed at the end of the term, then divided by g
    // to bring them back to its start.
    const double g = std::pow(1 + r, n);
    return V(Result(-(fv + pmt * (1 + r * begin) * (g - 1) / r) / g));
}

Operand FnPmt(Engine& en, const Frame& fr, const Args& args)
{
    double a[5];
    Value err;
    if (!Read(en, fr, args, {0, 0, 0, 0, 0}, a, err))
        return V(err);
    // Pmt would divide by zero here at any rate, since g - 1 is 0 as well.
    if (a[1] == 0)
        return V(Err(kNum));
    return V(Result(Pmt(a[0], a[1], a[2], a[3], a[4] != 0)));
}

// IPMT and PPMT: (rate, period, periods, present value[, future value][, type]).
template <bool Interest>
Operand FnPart(Engine& en, const Frame& fr, const Args& args)
{
    double a[6];
    Value err;
    if (!Read(en, fr, args, {0, 0, 0, 0, 0, 0}, a, err))
        return V(err);
    const double r = a[0], per = a[1], n = a[2], pv = a[3], fv = a[4];
    const bool begin = a[5] != 0;
    // The period must lie between 1 and `n`, which also keeps a zero `n` away from Pmt.
    if (per < 1 || per > n || n == 0)
        return V(Err(kNum));
    const double i = Ipmt(r, per, n, pv, fv, begin);
    // The principal is what the payment leaves after interest, so both parts add up to PMT: -88.85
    // with interest of -10 leaves -78.85.
    return V(Result(Interest ? i : Pmt(r, n, pv, fv, begin) - i));
}

Operand FnNper(Engine& en, const Frame& fr, const Args& args)
{
    double a[5];
    Value err;
    if (!Read(en, fr, args, {0, 0, 0, 0, 0}, a, err))
        return V(err);
    const double r = a[0], pmt = a[1], pv = a[2], fv = a[3];
    const bool begin = a[4] != 0;
    if (r == 0)
        return V(pmt == 0 ? Err(kNum) : Result(-(pv + fv) / pmt));
    const double p = pmt * (1 + r * begin);
    // x is (1 + r)^n from the balance solved for that power. A rate of 1%, payments of -100 and a
    // present value of 1000 give -100 / -90 = 1.111, and the logarithms about 10.59 periods.
    const double x = (p - fv * r) / (p + pv * r);
    // Neither logarithm exists otherwise. Payments of -5 against interest of 10 give x = -1: the
    // debt is never paid off.
    if (x <= 0 || r <= -1)
        return V(Err(kNum));
    return V(Result(std::log(x) / std::log(1 + r)));
}

// A root by Newton's method from `guess`; none when it does not settle.
template <class F>
std::optional<double> Solve(F f, double guess)
{
    double x = guess;
    for (int i = 0; i < 100; ++i) {
        const double y = f(x);
        if (!std::isfinite(y))
            return std::nullopt;
        // The slope is a forward difference, its step growing with x so that it is not lost in
        // rounding.
        const double h = std::max(1e-7, std::fabs(x) * 1e-7);
        const double slope = (f(x + h) - y) / h;
        if (slope == 0 || !std::isfinite(slope))
            return std::nullopt;
        const double next = x - y / slope;
        // The tolerance is absolute up to 1 and relative beyond it.
        if (std::fabs(next - x) < 1e-12 * std::max(1.0, std::fabs(x)))
            return next;
        x = next;
        // At -1 or below the discount factors break down, so the search resumes just above it.
        if (x <= -1)
            x = -1 + 1e-10;
    }
    return std::nullopt;
}

Operand FnRate(Engine& en, const Frame& fr, const Args& args)
{
    double a[6];
    Value err;
    // The sixth default is the starting guess for the search.
    if (!Read(en, fr, args, {0, 0, 0, 0, 0, 0.1}, a, err))
        return V(err);
    const double n = a[0], pmt = a[1], pv = a[2], fv = a[3];
    const bool begin = a[4] != 0;
    if (n <= 0)
        return V(Err(kNum));
    const auto r = Solve(
        [&](double r) {
            // The formula below divides by r; this is its limit as r goes to 0.
            if (std::fabs(r) < 1e-12)
                return pv + pmt * n + fv;
            const double growth = std::expm1(n * std::log1p(r));  // (1+r)^n − 1 without cancelling
            return pv * (growth + 1) + pmt * (1 + r * begin) * growth / r + fv;
        },
        a[5]);
    return V(r ? Result(*r) : Err(kNum));
}

Operand FnNpv(Engine& en, const Frame& fr, const Args& args)
{
    const Value r = AsNumber(en.scalar(fr, args[0]));
    if (r.kind == Value::Error)
        return V(r);
    if (r.n == -1)
        return V(Err(kDiv0));
    // The first flow is already discounted by one period, and the count runs on across all
    // arguments: NPV(0.1,110,121) is 100 + 100 = 200.
    double sum = 0, k = 1;
    if (auto e = EachNumber(en, fr, Args(args.begin() + 1, args.end()),
                            [&](double v) { sum += v / std::pow(1 + r.n, k++); }))
        return V(*e);
    return V(Result(sum));
}

Operand FnIrr(Engine& en, const Frame& fr, const Args& args)
{
    std::vector<double> flows;
    Value err;
    if (!CollectNumbers(en, fr, args[0], flows, err))
        return V(err);
    double guess = 0.1;
    if (!OptNumber(en, fr, args, 1, 0.1, guess, err))
        return V(err);
    // With flows of one sign the discounted sum cannot reach zero at any rate above -1.
    const bool in = std::any_of(flows.begin(), flows.end(), [](double v) { return v > 0; });
    const bool out = std::any_of(flows.begin(), flows.end(), [](double v) { return v < 0; });
    if (!in || !out)
        return V(Err(kNum));
    const auto r = Solve(
        [&](double r) {
            // Unlike in NPV, the first flow is not discounted: -100 and 110 give -100 + 110 / 1.1
            // = 0 at a rate of 0.1.
            double sum = 0, g = 1;
            for (double v : flows) {
                sum += v / g;
                g *= 1 + r;
            }
            return sum;
        },
        guess);
    return V(r ? Result(*r) : Err(kNum));
}

// Arguments between the minimum and the maximum are filled in by the defaults given to Read or
// OptNumber; for NPV they are further cash flows.
const FunctionInfo kTable[] = {
    {"FV", 3, 5, FnFv},
    {"PV", 3, 5, FnPv},
    {"PMT", 3, 5, FnPmt},
    {"IPMT", 4, 6, FnPart<true>},
    {"PPMT", 4, 6, FnPart<false>},
    {"NPER", 3, 5, FnNper},
    {"RATE", 3, 6, FnRate},
    {"NPV", 2, 255, FnNpv},
    {"IRR", 1, 2, FnIrr},
};

}  // namespace

const std::span<const FunctionInfo> kFinanceFunctions(kTable);

}  // namespace xlsx::calc
