// Statistics: averages, counts, extremes, spreads, ranks and percentiles.
#include "FormulaEngine.h"

#include <cmath>

namespace xlsx::calc {

namespace {

Operand FnAverage(Engine& en, const Frame& fr, const Args& args)
{
    double sum = 0;
    int n = 0;
    if (auto e = EachNumber(en, fr, args, [&](double v) { sum += v, ++n; }))
        return V(*e);
    return V(n ? Num(sum / n) : Err(kDiv0));
}

template <bool Max>
Operand FnMinMax(Engine& en, const Frame& fr, const Args& args)
{
    std::optional<double> best;
    if (auto e = EachNumber(en, fr, args, [&](double v) { best = !best ? v : Max ? std::max(*best, v) : std::min(*best, v); }))
        return V(*e);
    return V(Num(best.value_or(0)));
}

template <bool All>
Operand FnCount(Engine& en, const Frame& fr, const Args& args)
{
    double n = 0;
    for (int id : args) {
        const Operand o = en.eval(fr, id);
        if (en.forEachValue(o, [&](const Value& v) { n += All || v.kind == Value::Number; }))
            continue;
        if (All)
            n += o.v.kind != Value::Empty || !en.isMissing(fr, id);
        else
            n += o.v.kind == Value::Number || o.v.kind == Value::Bool ||
                 (o.v.kind == Value::Text && ParseNumberText(o.v.s));
    }
    return V(Num(n));
}

const FunctionInfo kTable[] = {
    {"COUNT", 1, 255, FnCount<false>},
    {"COUNTA", 1, 255, FnCount<true>},
    {"AVERAGE", 1, 255, FnAverage},
    {"MIN", 1, 255, FnMinMax<false>},
    {"MAX", 1, 255, FnMinMax<true>},
};

}  // namespace

const std::span<const FunctionInfo> kStatisticsFunctions(kTable);

}  // namespace xlsx::calc
