// Statistics: averages, counts, extremes, spreads, ranks and percentiles.
#include "report/xlsx/FormulaEngine.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace xlsx::calc {

namespace {

// (n−1)·k-th of the sorted numbers, between neighbours; the exclusive form uses (n+1)·k−1.
Value Percentile(std::vector<double>& xs, double k, bool exclusive)
{
    // Held as a double so that n − 1, n + 1 and the divisions below are not done in unsigned
    // integers.
    const double n = double(xs.size());
    if (xs.empty())
        return Err(kNum);
    double h = 0;
    if (exclusive) {
        // These bounds keep h between 0 and n − 1: with four numbers k has to lie from 0.2 to 0.8,
        // and anything outside would point past one of the ends.
        if (k <= 0 || k >= 1 || k < 1 / (n + 1) || k > n / (n + 1))
            return Err(kNum);
        h = (n + 1) * k - 1;
    } else {
        if (k < 0 || k > 1)
            return Err(kNum);
        h = (n - 1) * k;
    }
    // The caller's vector is sorted in place, so its argument order is gone afterwards. For 1, 2,
    // 3, 4 and k = 0.5 the inclusive h is 1.5, so lo is 1, frac is 0.5 and the result is 2.5.
    std::sort(xs.begin(), xs.end());
    const size_t lo = size_t(std::floor(h));
    const double frac = h - std::floor(h);
    // At the top (k = 1, or a single number) there is no right-hand neighbour to read, so the last
    // number is returned as it is.
    if (lo + 1 >= xs.size())
        return Num(xs[lo]);
    return Num(xs[lo] + frac * (xs[lo + 1] - xs[lo]));
}

// Two passes: the mean first, then the squared distances from it. A sample divides by n − 1 and so
// needs two numbers; a whole population divides by n and needs one. For 2, 4, 6 the squares add up
// to 8, giving 4 for the sample and 8/3 for the population.
Value Variance(const std::vector<double>& xs, bool sample)
{
    const double n = double(xs.size());
    if (n < (sample ? 2 : 1))
        return Err(kDiv0);
    const double mean = std::accumulate(xs.begin(), xs.end(), 0.0) / n;
    double sq = 0;
    for (double x : xs)
        sq += (x - mean) * (x - mean);
    return Finite(sq / (sample ? n - 1 : n));
}

}  // namespace

// May reorder `xs`: median, percentiles, quartiles, LARGE and SMALL sort it. `countA` matters to
// Stat::CountA alone. Each case settles what an empty `xs` means: kDiv0 for averages and spreads,
// 0 for extremes, product and sum.
Value Compute(Stat s, std::vector<double>& xs, double k, double countA)
{
    const double n = double(xs.size());
    switch (s) {
    case Stat::Average: return n ? Finite(std::accumulate(xs.begin(), xs.end(), 0.0) / n) : Err(kDiv0);
    case Stat::Count: return Num(n);
    case Stat::CountA: return Num(countA);
    case Stat::Max: return Num(n ? *std::max_element(xs.begin(), xs.end()) : 0);
    case Stat::Min: return Num(n ? *std::min_element(xs.begin(), xs.end()) : 0);
    case Stat::Product: {
        double p = n ? 1 : 0;
        for (double x : xs)
            p *= x;
        return Finite(p);
    }
    case Stat::Sum: return Finite(std::accumulate(xs.begin(), xs.end(), 0.0));
    case Stat::StdevS:
    case Stat::StdevP: {
        const Value v = Variance(xs, s == Stat::StdevS);
        return v.kind == Value::Error ? v : Num(std::sqrt(v.n));
    }
    case Stat::VarS: return Variance(xs, true);
    case Stat::VarP: return Variance(xs, false);
    case Stat::Median: return n ? Percentile(xs, 0.5, false) : Err(kNum);
    case Stat::Mode: {
        // The value seen most often; among equals the one seen first.
        std::vector<std::pair<double, size_t>> sorted;
        // The position travels as the second half of the pair, so after sorting each run of equal
        // values begins with its earliest position.
        for (size_t i = 0; i < xs.size(); ++i)
            sorted.push_back({xs[i], i});
        std::sort(sorted.begin(), sorted.end());
        // With bestCount starting at 1 a value has to occur twice to be taken; if all differ,
        // `best` stays empty and the result is kNA. For 5, 3, 3, 5 the run of 3 is taken first
        // with position 1, then the equally long run of 5 replaces it, having position 0.
        size_t bestCount = 1, bestFirst = 0;
        std::optional<double> best;
        for (size_t i = 0; i < sorted.size();) {
            size_t j = i;
            while (j < sorted.size() && sorted[j].first == sorted[i].first)
                ++j;
            if (j - i > bestCount || (j - i == bestCount && best && sorted[i].second < bestFirst)) {
                bestCount = j - i;
                bestFirst = sorted[i].second;
                best = sorted[i].first;
            }
            i = j;
        }
        return best ? Num(*best) : Err(kNA);
    }
    case Stat::Large:
    case Stat::Small: {
        // A k of 2.9 asks for the second number. With no numbers n is 0 and whatever passes r < 1
        // fails r > n, so the indexing below stays inside the vector.
        const double r = std::trunc(k);
        if (r < 1 || r > n)
            return Err(kNum);
        std::sort(xs.begin(), xs.end());
        return Num(s == Stat::Small ? xs[size_t(r) - 1] : xs[xs.size() - size_t(r)]);
    }
    case Stat::PercentileInc: return Percentile(xs, k, false);
    case Stat::PercentileExc: return Percentile(xs, k, true);
    case Stat::QuartileInc:
    case Stat::QuartileExc: {
        // Quartile q is the percentile q / 4. Percentile can still refuse short input in the
        // exclusive form: quartile 1 of two numbers is 0.25, below 1/3, hence kNum.
        const double q = std::trunc(k);
        if (s == Stat::QuartileInc ? (q < 0 || q > 4) : (q < 1 || q > 3))
            return Err(kNum);
        return Percentile(xs, q / 4, s == Stat::QuartileExc);
    }
    }
    return Err(kValueErr);
}

// Appends to `out`, so a caller can gather several arguments into one vector. On false `err` holds
// the error and `out` may be partly filled. Texts and booleans met by forEachValue are passed
// over, while a single value given directly is converted.
bool CollectNumbers(Engine& en, const Frame& fr, int id, std::vector<double>& out, Value& err)
{
    const Operand o = en.eval(fr, id);
    bool failed = false;
    // The callback cannot stop the walk, so `failed` makes it ignore whatever follows the first
    // error.
    if (en.forEachValue(o, [&](const Value& v) {
            if (failed)
                return;
            if (v.kind == Value::Error)
                err = v, failed = true;
            else if (v.kind == Value::Number)
                out.push_back(v.n);
        }))
        return !failed;
    if (o.v.kind == Value::Empty)
        return true;
    const Value x = AsNumber(o.v);
    if (x.kind == Value::Error) {
        err = x;
        return false;
    }
    out.push_back(x.n);
    return true;
}

namespace {

// MEDIAN, MODE, STDEV and the others over all their arguments' numbers.
template <Stat S>
Operand FnStat(Engine& en, const Frame& fr, const Args& args)
{
    std::vector<double> xs;
    Value err;
    for (int id : args)
        if (!CollectNumbers(en, fr, id, xs, err))
            return V(err);
    return V(Compute(S, xs));
}

// LARGE, SMALL, PERCENTILE, QUARTILE: (numbers, k).
template <Stat S>
Operand FnStatK(Engine& en, const Frame& fr, const Args& args)
{
    std::vector<double> xs;
    Value err;
    if (!CollectNumbers(en, fr, args[0], xs, err))
        return V(err);
    // Read after the numbers, so an error among them wins over one in k.
    const Value k = AsNumber(en.scalar(fr, args[1]));
    if (k.kind == Value::Error)
        return V(k);
    return V(Compute(S, xs, k.n));
}

// AVERAGEA, MAXA, MINA: texts in cells count as 0, booleans as 1 and 0.
template <Stat S>
Operand FnStatA(Engine& en, const Frame& fr, const Args& args)
{
    std::vector<double> xs;
    // CollectNumbers would drop the texts and booleans that have to count here, hence a separate
    // walk. Empty cells still add nothing and so do not lower an average.
    for (int id : args) {
        const Operand o = en.eval(fr, id);
        std::optional<Value> err;
        const bool many = en.forEachValue(o, [&](const Value& v) {
            if (v.kind == Value::Error && !err)
                err = v;
            else if (v.kind == Value::Number || v.kind == Value::Bool)
                xs.push_back(v.n);
            else if (v.kind == Value::Text)
                xs.push_back(0);
        });
        if (err)
            return V(*err);
        if (many || o.v.kind == Value::Empty)
            continue;
        // A text given directly is not taken as 0 the way a cell's text is: if AsNumber yields an
        // error, that is the result.
        const Value x = AsNumber(o.v);
        if (x.kind == Value::Error)
            return V(x);
        xs.push_back(x.n);
    }
    return V(Compute(S, xs));
}

Operand FnAverage(Engine& en, const Frame& fr, const Args& args)
{
    double sum = 0;
    int n = 0;
    if (auto e = EachNumber(en, fr, args, [&](double v) { sum += v, ++n; }))
        return V(*e);
    return V(n ? Finite(sum / n) : Err(kDiv0));
}

// `best` is empty until the first number arrives, so MAX of −3 and −1 is −1 and not 0; 0 is the
// answer when there was no number.
template <bool Max>
Operand FnMinMax(Engine& en, const Frame& fr, const Args& args)
{
    std::optional<double> best;
    if (auto e = EachNumber(en, fr, args, [&](double v) {
            best = !best ? v : Max ? std::max(*best, v) : std::min(*best, v);
        }))
        return V(*e);
    return V(Num(best.value_or(0)));
}

// Error values do not end the count: COUNTA counts them, COUNT passes over them.
template <bool All>
Operand FnCount(Engine& en, const Frame& fr, const Args& args)
{
    double n = 0;
    for (int id : args) {
        const Operand o = en.eval(fr, id);
        if (en.forEachValue(o, [&](const Value& v) { n += All || v.kind == Value::Number; }))
            continue;
        // An argument that yields an empty value still counts, unless it was left blank in the
        // call.
        if (All)
            n += o.v.kind != Value::Empty || !en.isMissing(fr, id);
        else
            n += o.v.kind == Value::Number || o.v.kind == Value::Bool ||
                 (o.v.kind == Value::Text && ParseNumberText(o.v.s));
    }
    return V(Num(n));
}

// RANK (RANK.EQ) and RANK.AVG: the place of a number among the numbers of a range,
// from the largest unless the order says otherwise.
template <bool Average>
Operand FnRank(Engine& en, const Frame& fr, const Args& args)
{
    const Value x = AsNumber(en.scalar(fr, args[0]));
    if (x.kind == Value::Error)
        return V(x);
    const Operand o = en.eval(fr, args[1]);
    if (!o.area && !o.array)
        return V(o.v.kind == Value::Error ? o.v : Err(kValueErr));
    std::vector<double> xs;
    en.forEachValue(o, [&](const Value& v) {
        if (v.kind == Value::Number)
            xs.push_back(v.n);
    });
    double order = 0;
    Value err;
    if (!OptNumber(en, fr, args, 2, 0, order, err))
        return V(err);
    // For 7 among 9, 7, 7, 5 `before` is 1 and `same` is 2: RANK gives 2, and RANK.AVG gives 1 +
    // 3/2 = 2.5, the mean of places 2 and 3.
    double before = 0, same = 0;
    for (double v : xs) {
        // Tested ahead of the comparison, so a number that is nearly x counts as a tie and does
        // not push x down a place.
        if (NearlyEqual(v, x.n))
            ++same;
        else if (order == 0 ? v > x.n : v < x.n)
            ++before;
    }
    if (same == 0)
        return V(Err(kNA));
    return V(Num(Average ? before + (same + 1) / 2 : before + 1));
}

// FnStatK and FnRank read args[1] without checking the size and rely on the minimum of 2 in their
// rows.
const FunctionInfo kTable[] = {
    {"COUNT", 1, 255, FnCount<false>},
    {"COUNTA", 1, 255, FnCount<true>},
    {"AVERAGE", 1, 255, FnAverage},
    {"MIN", 1, 255, FnMinMax<false>},
    {"MAX", 1, 255, FnMinMax<true>},
    {"AVERAGEA", 1, 255, FnStatA<Stat::Average>},
    {"MAXA", 1, 255, FnStatA<Stat::Max>},
    {"MINA", 1, 255, FnStatA<Stat::Min>},
    {"MEDIAN", 1, 255, FnStat<Stat::Median>},
    {"MODE", 1, 255, FnStat<Stat::Mode>},
    {"MODE.SNGL", 1, 255, FnStat<Stat::Mode>},
    {"STDEV", 1, 255, FnStat<Stat::StdevS>},
    {"STDEV.S", 1, 255, FnStat<Stat::StdevS>},
    {"STDEVP", 1, 255, FnStat<Stat::StdevP>},
    {"STDEV.P", 1, 255, FnStat<Stat::StdevP>},
    {"VAR", 1, 255, FnStat<Stat::VarS>},
    {"VAR.S", 1, 255, FnStat<Stat::VarS>},
    {"VARP", 1, 255, FnStat<Stat::VarP>},
    {"VAR.P", 1, 255, FnStat<Stat::VarP>},
    {"LARGE", 2, 2, FnStatK<Stat::Large>},
    {"SMALL", 2, 2, FnStatK<Stat::Small>},
    {"PERCENTILE", 2, 2, FnStatK<Stat::PercentileInc>},
    {"PERCENTILE.INC", 2, 2, FnStatK<Stat::PercentileInc>},
    {"PERCENTILE.EXC", 2, 2, FnStatK<Stat::PercentileExc>},
    {"QUARTILE", 2, 2, FnStatK<Stat::QuartileInc>},
    {"QUARTILE.INC", 2, 2, FnStatK<Stat::QuartileInc>},
    {"QUARTILE.EXC", 2, 2, FnStatK<Stat::QuartileExc>},
    {"RANK", 2, 3, FnRank<false>},
    {"RANK.EQ", 2, 3, FnRank<false>},
    {"RANK.AVG", 2, 3, FnRank<true>},
};

}  // namespace

const std::span<const FunctionInfo> kStatisticsFunctions(kTable);

}  // namespace xlsx::calc
