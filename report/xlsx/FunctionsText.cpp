// Text: parts of texts, search and replace, case, codes, and numbers as text.
#include "FormulaEngine.h"

#include "pdf/PdfRender.h"

#include <cmath>

namespace xlsx::calc {

namespace {

Operand FnValue(Engine& en, const Frame& fr, const Args& args)
{
    const Value v = en.scalar(fr, args[0]);
    if (v.kind == Value::Bool)
        return V(Err(kValueErr));
    return V(AsNumber(v));
}

Operand FnText(Engine& en, const Frame& fr, const Args& args)
{
    const Value v = en.scalar(fr, args[0]);
    const Value format = AsText(en.scalar(fr, args[1]));
    if (v.kind == Value::Error)
        return V(v);
    if (format.kind == Value::Error)
        return V(format);
    const Value n = AsNumber(v);
    if (n.kind == Value::Error || v.kind == Value::Bool)
        return V(AsText(v));
    return V(Str(pdf::FormatNumber(n.n, format.s)));
}

// CONCAT reads every cell of a range; CONCATENATE one value per argument.
template <bool Ranges>
Operand FnConcat(Engine& en, const Frame& fr, const Args& args)
{
    QString out;
    for (int id : args) {
        const Operand o = en.eval(fr, id);
        std::optional<Value> err;
        const bool many = Ranges && en.forEachValue(o, [&](const Value& v) {
            if (v.kind == Value::Error && !err)
                err = v;
            out += AsText(v).s;
        });
        if (!many) {
            const Value t = AsText(en.scalar(o, fr));
            if (t.kind == Value::Error)
                err = t;
            out += t.s;
        }
        if (err)
            return V(*err);
    }
    return V(Str(out));
}

// LEFT, RIGHT, MID: 0, 1, 2.
template <int Which>
Operand FnPart(Engine& en, const Frame& fr, const Args& args)
{
    const Value t = AsText(en.scalar(fr, args[0]));
    if (t.kind == Value::Error)
        return V(t);
    double a[2] = {1, 1};
    Value err;
    if (!Numbers(en, fr, Args(args.begin() + 1, args.end()), a, err))
        return V(err);
    if (Which == 2) {
        const double start = std::trunc(a[0]), count = std::trunc(a[1]);
        if (start < 1 || count < 0)
            return V(Err(kValueErr));
        return V(Str(start > t.s.size() ? QString() : t.s.mid(qsizetype(start) - 1, qsizetype(std::min(count, 1e9)))));
    }
    const double count = std::trunc(a[0]);
    if (count < 0)
        return V(Err(kValueErr));
    const qsizetype n = qsizetype(std::min(count, 1e9));
    return V(Str(Which == 0 ? t.s.left(n) : t.s.right(n)));
}

// LEN, TRIM, UPPER, LOWER: 0 … 3.
template <int Which>
Operand FnTextOne(Engine& en, const Frame& fr, const Args& args)
{
    const Value t = AsText(en.scalar(fr, args[0]));
    if (t.kind == Value::Error)
        return V(t);
    switch (Which) {
    case 0: return V(Num(double(t.s.size())));
    case 1: return V(Str(t.s.split(u' ', Qt::SkipEmptyParts).join(u' ')));
    case 2: return V(Str(t.s.toUpper()));
    default: return V(Str(t.s.toLower()));
    }
}

const FunctionInfo kTable[] = {
    {"VALUE", 1, 1, FnValue},
    {"TEXT", 2, 2, FnText},
    {"CONCATENATE", 1, 255, FnConcat<false>},
    {"CONCAT", 1, 255, FnConcat<true>},
    {"LEFT", 1, 2, FnPart<0>},
    {"RIGHT", 1, 2, FnPart<1>},
    {"MID", 3, 3, FnPart<2>},
    {"LEN", 1, 1, FnTextOne<0>},
    {"TRIM", 1, 1, FnTextOne<1>},
    {"UPPER", 1, 1, FnTextOne<2>},
    {"LOWER", 1, 1, FnTextOne<3>},
};

}  // namespace

const std::span<const FunctionInfo> kTextFunctions(kTable);

}  // namespace xlsx::calc
