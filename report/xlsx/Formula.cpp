// One formula computed, the cell a name stands for, a formula moved; the engine's
// references and names found while computing.
#include "report/xlsx/Formula.h"

#include "report/xlsx/FormulaEngine.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace xlsx {

using namespace calc;

Operand calc::Engine::reference(const QString& text, const Frame& fr)
{
    const Result<Expr> e = ParseFormula(&wb, text);
    if (!e.ok() || e.value().root < 0)
        return V(Err(kRef));
    const Node& n = e.value().nodes[size_t(e.value().root)];
    if (n.kind != Node::Ref && n.kind != Node::Name)
        return V(Err(kRef));
    const Operand o = eval(Frame{&e.value(), fr.sheet, fr.row, fr.col}, e.value().root);
    return o.area ? o : V(Err(kRef));
}

const Expr* calc::Engine::nameExpr(const DefinedName* d)
{
    auto it = names_.find(d);
    if (it == names_.end()) {
        Result<Expr> e = ParseFormula(&wb, d->text);
        it = names_.emplace(d, e.ok() ? std::make_unique<Expr>(std::move(*e)) : nullptr).first;
    }
    return it->second.get();
}

FormulaResult EvaluateFormula(const Workbook& wb, int sheet, int row, int col, const QString& formula,
                              const QDateTime& now)
{
    const Result<Expr> e = ParseFormula(&wb, formula);
    if (!e.ok())
        return {std::nullopt, e.error().message};
    Engine en(wb, now);
    const Frame fr{&e.value(), sheet, row, col};
    return {ToCell(en.scalar(fr, e.value().root)), {}};
}

std::optional<CellAddress> NamedCell(const Workbook& wb, const QString& name)
{
    const DefinedName* found = nullptr;
    for (const DefinedName& d : wb.definedNames())
        if (d.name.compare(name, Qt::CaseInsensitive) == 0 && (d.sheet < 0 || d.sheet == wb.activeSheet()))
            if (!found || d.sheet >= 0)
                found = &d;
    if (!found)
        return std::nullopt;
    const Result<Expr> e = ParseFormula(&wb, found->text);
    if (!e.ok() || e.value().root < 0)
        return std::nullopt;
    const Node& n = e.value().nodes[size_t(e.value().root)];
    if (n.kind != Node::Ref || n.sheet == -2)
        return std::nullopt;
    const int sheet = n.sheet >= 0 ? n.sheet : found->sheet >= 0 ? found->sheet : wb.activeSheet();
    return CellAddress{sheet, std::min(n.r1, n.r2), std::min(n.c1, n.c2)};
}

namespace {

// Where a moved text goes: written out, or held against the text it should be,
// stopping at the first difference.
struct WrittenText {
    QString out;
    template <class Part>
    bool add(Part part)
    {
        out += part;
        return true;
    }
};

struct ComparedText {
    QStringView want;
    qsizetype at = 0;
    template <class Part>
    bool add(Part part)
    {
        if (want.mid(at, part.size()) != part)
            return false;
        at += part.size();
        return true;
    }
};

// The text of `e` (read from `text`) moved by dr rows and dc columns, into `sink`;
// false when the sink stopped it.
template <class Sink>
bool WriteMoved(const Expr& e, QStringView text, int dr, int dc, bool* fellOff, Sink& sink)
{
    std::vector<const Node*> refs;
    for (const Node& n : e.nodes)
        if (n.kind == Node::Ref)
            refs.push_back(&n);
    std::sort(refs.begin(), refs.end(), [](const Node* a, const Node* b) { return a->from < b->from; });
    auto has = [](QStringView s, auto pred) { return std::any_of(s.begin(), s.end(), pred); };
    auto digit = [](QChar ch) { return ch >= u'0' && ch <= u'9'; };
    auto letter = [](QChar ch) { return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z'); };
    // Written digit by digit: a filled column moves thousands of references.
    auto col = [&](bool abs, int c) {
        char16_t letters[5];
        int k = 5;
        for (; c > 0 && k > 1; c = (c - 1) / 26)
            letters[--k] = char16_t(u'A' + (c - 1) % 26);
        if (abs)
            letters[--k] = u'$';
        return sink.add(QStringView(letters + k, 5 - k));
    };
    auto row = [&](bool abs, int r) {
        char16_t digits[13];
        int k = 13;
        do
            digits[--k] = char16_t(u'0' + r % 10);
        while ((r /= 10) > 0 && k > 1);
        if (abs)
            digits[--k] = u'$';
        return sink.add(QStringView(digits + k, 13 - k));
    };
    const char16_t colon[] = {u':'};
    const QStringView sep(colon, 1);
    qsizetype at = 0;
    for (const Node* n : refs) {
        if (!sink.add(text.mid(at, n->from - at)))
            return false;
        at = n->to;
        const int r1 = n->absR1 ? n->r1 : n->r1 + dr, r2 = n->absR2 ? n->r2 : n->r2 + dr;
        const int c1 = n->absC1 ? n->c1 : n->c1 + dc, c2 = n->absC2 ? n->c2 : n->c2 + dc;
        if (std::min(r1, r2) < 1 || std::max(r1, r2) > kMaxRow || std::min(c1, c2) < 1 || std::max(c1, c2) > kMaxCol) {
            if (fellOff)
                *fellOff = true;
            if (!sink.add(QLatin1String(kRef)))
                return false;
            continue;
        }
        const QStringView written = text.mid(n->from, n->to - n->from);
        const bool range = written.contains(u':');
        bool ok = true;
        if (n->r1 == 1 && n->r2 == kMaxRow && n->absR1 && n->absR2 && !has(written, digit))
            ok = col(n->absC1, c1) && sink.add(sep) && col(n->absC2, c2);  // whole columns
        else if (n->c1 == 1 && n->c2 == kMaxCol && n->absC1 && n->absC2 && !has(written, letter))
            ok = row(n->absR1, r1) && sink.add(sep) && row(n->absR2, r2);  // whole rows
        else
            ok = col(n->absC1, c1) && row(n->absR1, r1) &&
                 (!range || (sink.add(sep) && col(n->absC2, c2) && row(n->absR2, r2)));
        if (!ok)
            return false;
    }
    return sink.add(text.mid(at));
}

}  // namespace

QString calc::MovedText(const Expr& e, const QString& text, int dr, int dc, bool* fellOff)
{
    WrittenText sink;
    sink.out.reserve(text.size() + 8);
    WriteMoved(e, text, dr, dc, fellOff, sink);
    return sink.out;
}

bool calc::MovesTo(const Expr& e, const QString& text, int dr, int dc, const QString& moved)
{
    ComparedText sink{moved};
    bool fellOff = false;
    return WriteMoved(e, text, dr, dc, &fellOff, sink) && !fellOff && sink.at == moved.size();
}

namespace {

// PERCENTILE.INC of sorted numbers.
double Percentile(const std::vector<double>& sorted, double p)
{
    const double at = std::clamp(p, 0.0, 1.0) * double(sorted.size() - 1);
    const size_t i = size_t(std::floor(at));
    return i + 1 < sorted.size() ? sorted[i] + (sorted[i + 1] - sorted[i]) * (at - double(i)) : sorted[i];
}

}  // namespace

std::optional<RuleLookScale> RuleLookPoints(const Sheet& sh, const RuleLook& look, const MarkFormula& formula)
{
    std::vector<double> values;
    for (const Range& range : look.ranges)
        for (auto row = sh.rows.lower_bound(range.r1); row != sh.rows.end() && row->first <= range.r2; ++row)
            for (auto it = row->second.lower_bound(range.c1); it != row->second.end() && it->first <= range.c2; ++it)
                if (it->second.value.kind == CellValue::Number && std::isfinite(it->second.value.number))
                    values.push_back(it->second.value.number);
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    RuleLookScale s{{}, values.front(), values.back()};
    for (const ValueMark& m : look.marks) {
        switch (m.kind) {
        case ValueMark::Min: s.points.push_back(s.lowest); break;
        case ValueMark::Max: s.points.push_back(s.highest); break;
        case ValueMark::Number: s.points.push_back(m.value); break;
        case ValueMark::Percent: s.points.push_back(s.lowest + (s.highest - s.lowest) * m.value / 100); break;
        case ValueMark::Percentile: s.points.push_back(Percentile(values, m.value / 100)); break;
        case ValueMark::Formula: {
            const std::optional<CellValue> v = formula && !look.ranges.empty()
                                                   ? formula(m.formula, look.ranges.front().r1, look.ranges.front().c1)
                                                   : std::nullopt;
            if (!v || v->kind != CellValue::Number || !std::isfinite(v->number))
                return std::nullopt;
            s.points.push_back(v->number);
            break;
        }
        }
    }
    return s;
}

QString MoveFormula(const QString& text, int dr, int dc)
{
    const Result<Expr> e = ParseFormula(nullptr, text, true);
    return e.ok() ? MovedText(e.value(), text, dr, dc) : text;
}

}  // namespace xlsx
