// One formula computed, the cell a name stands for, a formula moved; the engine's
// references and names found while computing.
#include "Formula.h"

#include "FormulaEngine.h"

#include <algorithm>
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

QString calc::MovedText(const Expr& e, const QString& text, int dr, int dc, bool* fellOff)
{
    std::vector<const Node*> refs;
    for (const Node& n : e.nodes)
        if (n.kind == Node::Ref)
            refs.push_back(&n);
    std::sort(refs.begin(), refs.end(), [](const Node* a, const Node* b) { return a->from < b->from; });
    auto has = [](QStringView s, auto pred) { return std::any_of(s.begin(), s.end(), pred); };
    auto digit = [](QChar ch) { return ch >= u'0' && ch <= u'9'; };
    auto letter = [](QChar ch) { return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z'); };
    QString out;
    out.reserve(text.size() + 8);
    qsizetype at = 0;
    for (const Node* n : refs) {
        out += QStringView(text).mid(at, n->from - at);
        at = n->to;
        const int r1 = n->absR1 ? n->r1 : n->r1 + dr, r2 = n->absR2 ? n->r2 : n->r2 + dr;
        const int c1 = n->absC1 ? n->c1 : n->c1 + dc, c2 = n->absC2 ? n->c2 : n->c2 + dc;
        if (std::min(r1, r2) < 1 || std::max(r1, r2) > kMaxRow || std::min(c1, c2) < 1 || std::max(c1, c2) > kMaxCol) {
            if (fellOff)
                *fellOff = true;
            out += QLatin1String(kRef);
            continue;
        }
        auto col = [&](bool abs, int c) {
            if (abs)
                out += u'$';
            out += ColumnName(c);
        };
        auto row = [&](bool abs, int r) {
            if (abs)
                out += u'$';
            out += QString::number(r);
        };
        const QStringView written = QStringView(text).mid(n->from, n->to - n->from);
        const bool range = written.contains(u':');
        if (n->r1 == 1 && n->r2 == kMaxRow && n->absR1 && n->absR2 && !has(written, digit)) {
            col(n->absC1, c1);  // whole columns
            out += u':';
            col(n->absC2, c2);
        } else if (n->c1 == 1 && n->c2 == kMaxCol && n->absC1 && n->absC2 && !has(written, letter)) {
            row(n->absR1, r1);  // whole rows
            out += u':';
            row(n->absR2, r2);
        } else {
            col(n->absC1, c1);
            row(n->absR1, r1);
            if (range) {
                out += u':';
                col(n->absC2, c2);
                row(n->absR2, r2);
            }
        }
    }
    out += QStringView(text).mid(at);
    return out;
}

QString MoveFormula(const QString& text, int dr, int dc)
{
    const Result<Expr> e = ParseFormula(nullptr, text, true);
    return e.ok() ? MovedText(e.value(), text, dr, dc) : text;
}

}  // namespace xlsx
