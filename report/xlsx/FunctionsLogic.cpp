// Logic and information: IF and its kin, AND, OR, XOR, NOT, and the IS functions.
#include "FormulaEngine.h"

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

template <bool And>
Operand FnLogic(Engine& en, const Frame& fr, const Args& args)
{
    bool result = And, any = false;
    for (int id : args) {
        const Operand o = en.eval(fr, id);
        std::optional<Value> err;
        auto take = [&](const Value& b) {
            any = true;
            result = And ? result && b.n != 0 : result || b.n != 0;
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

const FunctionInfo kTable[] = {
    {"IF", 1, 3, FnIf},
    {"IFERROR", 2, 2, FnIfError},
    {"AND", 1, 255, FnLogic<true>},
    {"OR", 1, 255, FnLogic<false>},
    {"NOT", 1, 1, FnNot},
};

}  // namespace

const std::span<const FunctionInfo> kLogicFunctions(kTable);

}  // namespace xlsx::calc
