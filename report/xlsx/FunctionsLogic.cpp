// Logic and information: IF and its kin, AND, OR, XOR, NOT, and the IS functions.
#include "report/xlsx/FormulaEngine.h"

#include <cmath>

namespace xlsx::calc {

namespace {

Operand FnIf(Engine& en, const Frame& fr, const Args& args)
{
    const Value c = AsBool(en.scalar(fr, args[0]));
    if (c.kind == Value::Error)
        return V(c);
    const size_t branch = c.n != 0 ? 1 : 2;
    if (branch >= args.size())
        return V(Boolean(false));
    if (en.isMissing(fr, args[branch]))
        return V(Num(0));
    return en.eval(fr, args[branch]);
}

Operand FnIfError(Engine& en, const Frame& fr, const Args& args)
{
    const Value v = en.scalar(fr, args[0]);
    if (v.kind != Value::Error)
        return V(v);
    return V(en.scalar(fr, args[1]));
}

// AND, OR, XOR: 0, 1, 2.
template <int Which>
Operand FnLogic(Engine& en, const Frame& fr, const Args& args)
{
    constexpr bool And = Which == 0;
    bool result = And, any = false;
    for (int id : args) {
        const Operand o = en.eval(fr, id);
        std::optional<Value> err;
        auto take = [&](const Value& b) {
            any = true;
            result = Which == 0 ? result && b.n != 0 : Which == 1 ? result || b.n != 0 : result != (b.n != 0);
        };
        const bool many = en.forEachValue(o, [&](const Value& v) {
            if (v.kind == Value::Error && !err)
                err = v;
            else if (v.kind == Value::Number || v.kind == Value::Bool)
                take(v);
        });
        if (!many && o.v.kind != Value::Empty) {
            const Value b = AsBool(o.v);
            if (b.kind == Value::Error)
                err = b;
            else
                take(b);
        }
        if (err)
            return V(*err);
    }
    return V(any ? Boolean(result) : Err(kValueErr));
}

Operand FnNot(Engine& en, const Frame& fr, const Args& args)
{
    const Value b = AsBool(en.scalar(fr, args[0]));
    return V(b.kind == Value::Error ? b : Boolean(b.n == 0));
}

Operand FnIfNa(Engine& en, const Frame& fr, const Args& args)
{
    const Value v = en.scalar(fr, args[0]);
    if (v.kind == Value::Error && v.s == QLatin1String(kNA))
        return V(en.scalar(fr, args[1]));
    return V(v);
}

// IFS(condition, value, …): the value of the first condition that holds.
Operand FnIfs(Engine& en, const Frame& fr, const Args& args)
{
    if (args.size() % 2 != 0)
        return V(Err(kNA));
    for (size_t i = 0; i + 1 < args.size(); i += 2) {
        const Value c = AsBool(en.scalar(fr, args[i]));
        if (c.kind == Value::Error)
            return V(c);
        if (c.n != 0)
            return en.isMissing(fr, args[i + 1]) ? V(Num(0)) : en.eval(fr, args[i + 1]);
    }
    return V(Err(kNA));
}

// SWITCH(expression, value, result, …[, default]).
Operand FnSwitch(Engine& en, const Frame& fr, const Args& args)
{
    const Value x = en.scalar(fr, args[0]);
    if (x.kind == Value::Error)
        return V(x);
    size_t i = 1;
    for (; i + 1 < args.size(); i += 2) {
        const Value v = en.scalar(fr, args[i]);
        if (v.kind == Value::Error)
            return V(v);
        if (v.kind == x.kind && Order(v, x) == 0)
            return en.eval(fr, args[i + 1]);
    }
    return i < args.size() ? en.eval(fr, args[i]) : V(Err(kNA));
}

Operand FnNa(Engine&, const Frame&, const Args&) { return V(Err(kNA)); }
Operand FnTrue(Engine&, const Frame&, const Args&) { return V(Boolean(true)); }
Operand FnFalse(Engine&, const Frame&, const Args&) { return V(Boolean(false)); }

// The IS functions of one value: what kind it is.
template <bool (*Test)(const Value&)>
Operand FnIs(Engine& en, const Frame& fr, const Args& args)
{
    return V(Boolean(Test(en.scalar(fr, args[0]))));
}

bool IsBlank(const Value& v) { return v.kind == Value::Empty; }
bool IsNumber(const Value& v) { return v.kind == Value::Number; }
bool IsText(const Value& v) { return v.kind == Value::Text; }
bool IsNonText(const Value& v) { return v.kind != Value::Text; }
bool IsLogical(const Value& v) { return v.kind == Value::Bool; }
bool IsError(const Value& v) { return v.kind == Value::Error; }
bool IsErr(const Value& v) { return v.kind == Value::Error && v.s != QLatin1String(kNA); }
bool IsNa(const Value& v) { return v.kind == Value::Error && v.s == QLatin1String(kNA); }

// ISEVEN and ISODD: of the number truncated; a text that is no number is #VALUE!.
template <bool Even>
Operand FnParity(Engine& en, const Frame& fr, const Args& args)
{
    const Value v = en.scalar(fr, args[0]);
    if (v.kind == Value::Bool)
        return V(Err(kValueErr));
    const Value x = AsNumber(v);
    if (x.kind == Value::Error)
        return V(x);
    const bool even = std::fmod(std::trunc(std::fabs(x.n)), 2) == 0;
    return V(Boolean(even == Even));
}

Operand FnIsRef(Engine& en, const Frame& fr, const Args& args)
{
    return V(Boolean(en.eval(fr, args[0]).area.has_value()));
}

Operand FnN(Engine& en, const Frame& fr, const Args& args)
{
    const Value v = en.scalar(fr, args[0]);
    switch (v.kind) {
    case Value::Number: return V(v);
    case Value::Bool: return V(Num(v.n));
    case Value::Error: return V(v);
    default: return V(Num(0));
    }
}

Operand FnT(Engine& en, const Frame& fr, const Args& args)
{
    const Value v = en.scalar(fr, args[0]);
    return V(v.kind == Value::Text || v.kind == Value::Error ? v : Str({}));
}

Operand FnType(Engine& en, const Frame& fr, const Args& args)
{
    const Operand o = en.eval(fr, args[0]);
    if (o.array || (o.area && o.area->cells() > 1))
        return V(Num(64));
    const Value v = en.scalar(o, fr);
    switch (v.kind) {
    case Value::Text: return V(Num(2));
    case Value::Bool: return V(Num(4));
    case Value::Error: return V(Num(16));
    default: return V(Num(1));
    }
}

const FunctionInfo kTable[] = {
    {"IF", 1, 3, FnIf},
    {"IFERROR", 2, 2, FnIfError},
    {"IFNA", 2, 2, FnIfNa},
    {"IFS", 2, 254, FnIfs},
    {"SWITCH", 3, 254, FnSwitch},
    {"AND", 1, 255, FnLogic<0>},
    {"OR", 1, 255, FnLogic<1>},
    {"XOR", 1, 255, FnLogic<2>},
    {"NOT", 1, 1, FnNot},
    {"TRUE", 0, 0, FnTrue},
    {"FALSE", 0, 0, FnFalse},
    {"NA", 0, 0, FnNa},
    {"ISBLANK", 1, 1, FnIs<IsBlank>},
    {"ISNUMBER", 1, 1, FnIs<IsNumber>},
    {"ISTEXT", 1, 1, FnIs<IsText>},
    {"ISNONTEXT", 1, 1, FnIs<IsNonText>},
    {"ISLOGICAL", 1, 1, FnIs<IsLogical>},
    {"ISERROR", 1, 1, FnIs<IsError>},
    {"ISERR", 1, 1, FnIs<IsErr>},
    {"ISNA", 1, 1, FnIs<IsNa>},
    {"ISEVEN", 1, 1, FnParity<true>},
    {"ISODD", 1, 1, FnParity<false>},
    {"ISREF", 1, 1, FnIsRef},
    {"N", 1, 1, FnN},
    {"T", 1, 1, FnT},
    {"TYPE", 1, 1, FnType},
};

}  // namespace

const std::span<const FunctionInfo> kLogicFunctions(kTable);

}  // namespace xlsx::calc
