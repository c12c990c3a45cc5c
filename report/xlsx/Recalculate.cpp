// The workbook's formulas computed in dependency order: each read once, linked to the
// formulas it reads, ordered, computed, and the ones kept with the file's values told.
#include "report/xlsx/Formula.h"

#include "report/xlsx/FormulaEngine.h"

#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace xlsx {

using namespace calc;

namespace {

QString CellName(const Workbook& wb, int sheet, int row, int col)
{
    QString name = wb.sheets()[size_t(sheet)].name;
    static const QRegularExpression plain(QStringLiteral("^[\\w.]+$"), QRegularExpression::UseUnicodePropertiesOption);
    if (!plain.match(name).hasMatch())
        name = QLatin1Char('\'') + QString(name).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
    return name + QLatin1Char('!') + CellRef(row, col);
}

// "Лист1!A1, Лист1!B2 и ещё 3".
QString CellList(const QStringList& cells)
{
    constexpr int kShown = 10;
    QString out = cells.mid(0, kShown).join(QLatin1String(", "));
    if (cells.size() > kShown)
        out += QStringLiteral(" и ещё %1").arg(cells.size() - kShown);
    return out;
}

// Cells of a sheet by column, then row: what a range holds is found column by column.
using CellIndex = std::map<int, std::map<int, int>>;

// Calls f(value) for the cells of the index inside the area while it returns true.
template <class F>
void ForEachIn(const CellIndex& index, const Area& a, F f)
{
    for (auto col = index.lower_bound(a.c1); col != index.end() && col->first <= a.c2; ++col)
        for (auto row = col->second.lower_bound(a.r1); row != col->second.end() && row->first <= a.r2; ++row)
            if (!f(row->second))
                return;
}

// The formulas we compute, each parsed once per text (a shared group's cells share
// one), and those kept with the file's values, by reason.
struct Formulas {
    std::vector<std::unique_ptr<Expr>> exprs;
    std::vector<Frame> items;
    std::vector<bool> isArray;
    std::vector<std::map<std::pair<int, int>, int>> itemAt;  // per sheet: cell → item
    std::vector<CellIndex> itemsByColumn;
    QStringList reasons;                         // why formulas are kept
    std::vector<QStringList> kept, keptReaders;  // per reason: the cells
    std::vector<CellIndex> keptAt;               // per sheet: cell → reason

    void keep(const Workbook& wb, const QString& why, int s, int row, int col)
    {
        qsizetype k = reasons.indexOf(why);
        if (k < 0) {
            k = reasons.size();
            reasons << why;
            kept.emplace_back();
            keptReaders.emplace_back();
        }
        kept[size_t(k)] << CellName(wb, s, row, col);
        keptAt[size_t(s)][col][row] = int(k);
    }

    // The tree of a formula text, owned here; null with the reason when it is none.
    const Expr* parse(const Workbook& wb, const QString& text, QString& why)
    {
        Result<Expr> e = ParseFormula(&wb, text);
        if (!e.ok()) {
            why = e.error().message;
            return nullptr;
        }
        exprs.push_back(std::make_unique<Expr>(std::move(*e)));
        return exprs.back().get();
    }
};

// The cells an array formula fills, from its "A1:B2".
Range Spill(const CellFormula& f, int row, int col)
{
    Range spill{row, col, row, col};
    if (f.kind == CellFormula::Array && !f.ref.isEmpty()) {
        const QStringList corners = f.ref.split(u':');
        int r1 = row, c1 = col, r2 = row, c2 = col;
        if (corners.size() == 2 && ParseCellRef(corners[0], r1, c1) && ParseCellRef(corners[1], r2, c2))
            spill = Range{r1, c1, r2, c2};
    }
    return spill;
}

// Whether `moved` is the formula `first` (read from `text`) moved down by dr rows.
bool FilledDown(const Expr* first, const QString& text, int dr, const QString& moved)
{
    return MovesTo(*first, text, dr, 0, moved);
}

void CollectSheet(const Workbook& wb, int s, Formulas& out)
{
    const Sheet& sheet = wb.sheets()[size_t(s)];
    std::map<int, std::pair<const Expr*, QString>> groups;  // shared index → tree or reason
    // A formula filled down reads as the first of its run moved: that one's tree
    // serves the run, as for a shared formula, and the texts are not read again.
    struct Run {
        const Expr* expr;
        const QString* text;
        int row;
    };
    std::map<int, Run> runs;  // column → its current run
    for (const auto& [pos, f] : sheet.formulas) {
        const auto [row, col] = pos;
        const Expr* expr = nullptr;
        QString why;
        int dr = 0, dc = 0;
        if (f.kind == CellFormula::Other) {
            why = QStringLiteral("таблицы данных не вычисляются");
        } else if (f.kind == CellFormula::Array && Spill(f, row, col) != Range{row, col, row, col}) {
            why = QStringLiteral("формулы массива на несколько ячеек не вычисляются");
        } else if (f.kind == CellFormula::Shared) {
            auto g = sheet.sharedFormulas.find(f.sharedIndex);
            if (g == sheet.sharedFormulas.end()) {
                why = QStringLiteral("нет текста общей формулы");
            } else {
                auto it = groups.find(f.sharedIndex);
                if (it == groups.end()) {
                    QString reason;
                    const Expr* e = out.parse(wb, g->second.text, reason);
                    it = groups.emplace(f.sharedIndex, std::make_pair(e, reason)).first;
                }
                expr = it->second.first;
                why = it->second.second;
                dr = row - g->second.row;
                dc = col - g->second.col;
            }
        } else if (auto run = runs.find(col);
                   run != runs.end() && f.kind == CellFormula::Normal &&
                   FilledDown(run->second.expr, *run->second.text, row - run->second.row, f.text)) {
            expr = run->second.expr;
            dr = row - run->second.row;
        } else {
            expr = out.parse(wb, f.text, why);
            if (expr && f.kind == CellFormula::Normal)
                runs[col] = Run{expr, &f.text, row};
        }
        if (!expr) {
            out.keep(wb, why, s, row, col);
            continue;
        }
        out.itemAt[size_t(s)][pos] = int(out.items.size());
        out.itemsByColumn[size_t(s)][col][row] = int(out.items.size());
        out.items.push_back(Frame{expr, s, row, col, dr, dc});
        out.isArray.push_back(f.kind == CellFormula::Array);
    }
}

Formulas Collect(const Workbook& wb)
{
    Formulas out;
    const size_t sheets = wb.sheets().size();
    out.itemAt.resize(sheets);
    out.itemsByColumn.resize(sheets);
    out.keptAt.resize(sheets);
    for (size_t s = 0; s < sheets; ++s)
        CollectSheet(wb, int(s), out);
    return out;
}

// Edges from each formula to the formulas that read it; the formulas that read a
// kept one, each with the first reason it meets.
struct Links {
    std::vector<std::vector<int>> readers;
    std::vector<int> waiting, keptReason;
};

Links Link(Engine& en, const Formulas& f)
{
    const size_t n = f.items.size();
    Links l{std::vector<std::vector<int>>(n), std::vector<int>(n, 0), std::vector<int>(n, -1)};
    for (size_t i = 0; i < n; ++i) {
        std::vector<Area> areas;
        en.areas(f.items[i], areas);
        std::set<int> deps;
        for (const Area& a : areas) {
            ForEachIn(f.itemsByColumn[size_t(a.sheet)], a, [&](int item) {
                deps.insert(item);
                return true;
            });
            ForEachIn(f.keptAt[size_t(a.sheet)], a, [&](int reason) {
                l.keptReason[i] = reason;
                return false;
            });
        }
        for (int d : deps) {
            l.readers[size_t(d)].push_back(int(i));
            ++l.waiting[i];
        }
    }
    return l;
}

// The order: what each formula reads comes first. What is left reads itself through
// a loop, or reads such a formula.
struct Schedule {
    std::vector<int> order;
    std::vector<bool> inLoop;
};

// Peels off the readers nothing else left reads; the rest are the loops. The readers
// of a loop come after what they read: the loop's cells keep the file's values.
void PlaceLoops(const Links& l, const std::vector<bool>& ordered, Schedule& o)
{
    const size_t n = ordered.size();
    std::vector<int> left;
    for (size_t i = 0; i < n; ++i)
        if (!ordered[i])
            left.push_back(int(i));
    if (left.empty())
        return;
    std::vector<int> readersLeft(n, 0), stack, peeled;
    std::vector<std::vector<int>> reads(n);
    for (int i : left)
        for (int r : l.readers[size_t(i)])
            if (!ordered[size_t(r)]) {
                ++readersLeft[size_t(i)];
                reads[size_t(r)].push_back(i);
            }
    for (int i : left)
        if (readersLeft[size_t(i)] == 0)
            stack.push_back(i);
    std::vector<bool> isPeeled(n, false);
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        isPeeled[size_t(i)] = true;
        peeled.push_back(i);
        for (int d : reads[size_t(i)])
            if (--readersLeft[size_t(d)] == 0)
                stack.push_back(d);
    }
    for (int i : left)
        o.inLoop[size_t(i)] = !isPeeled[size_t(i)];
    o.order.insert(o.order.end(), peeled.rbegin(), peeled.rend());
}

Schedule Sort(Links& l)
{
    const size_t n = l.readers.size();
    Schedule o{{}, std::vector<bool>(n, false)};
    std::vector<int> ready;
    for (size_t i = 0; i < n; ++i)
        if (l.waiting[i] == 0)
            ready.push_back(int(i));
    std::vector<bool> ordered(n, false);
    while (!ready.empty()) {
        const int i = ready.back();
        ready.pop_back();
        o.order.push_back(i);
        ordered[size_t(i)] = true;
        for (int r : l.readers[size_t(i)])
            if (--l.waiting[size_t(r)] == 0)
                ready.push_back(r);
    }
    PlaceLoops(l, ordered, o);
    // A formula computed from a kept one is kept too, and so on down its readers.
    for (int i : o.order)
        if (l.keptReason[size_t(i)] >= 0)
            for (int r : l.readers[size_t(i)])
                if (l.keptReason[size_t(r)] < 0)
                    l.keptReason[size_t(r)] = l.keptReason[size_t(i)];
    return o;
}

// Computes the formulas in order into the engine's values. A reference found only
// while computing (INDIRECT, OFFSET) may read a formula not computed yet: it is
// computed then, and a loop through such references keeps the file's values. Returns
// the formulas of such loops.
std::set<int> ComputeInOrder(Engine& en, const Formulas& f, const Schedule& o, const Links& l)
{
    const size_t n = f.items.size();
    enum State { Pending, Running, Done, Skipped };
    std::vector<State> state(n, Pending);
    for (size_t i = 0; i < n; ++i)
        if (o.inLoop[i] || l.keptReason[i] >= 0)
            state[i] = Skipped;
    std::set<int> dynamicLoop;
    int demandDepth = 0;
    constexpr int kMaxDemandDepth = 64;
    std::function<void(int)> compute = [&](int i) {
        const Frame& fr = f.items[size_t(i)];
        state[size_t(i)] = Running;
        if (f.isArray[size_t(i)])
            ++en.arrayMode;
        Value v = en.scalar(fr, fr.expr->root);
        if (f.isArray[size_t(i)])
            --en.arrayMode;
        if (v.kind == Value::Empty)  // "=A1" of an empty A1 holds 0
            v = Num(0);
        state[size_t(i)] = Done;
        if (!dynamicLoop.contains(i))
            en.computed[size_t(fr.sheet)][Engine::CellKey(fr.row, fr.col)] = v;
    };
    en.demand = [&](int sheet, int row, int col) {
        const auto& at = f.itemAt[size_t(sheet)];
        const auto it = at.find({row, col});
        if (it == at.end())
            return false;
        const int i = it->second;
        if (state[size_t(i)] == Running)
            dynamicLoop.insert(i);
        if (state[size_t(i)] != Pending || demandDepth >= kMaxDemandDepth)
            return false;
        ++demandDepth;
        compute(i);
        --demandDepth;
        return true;
    };
    // Formula cells stand in the computed values as empty until computed, so that
    // only reading one of them asks for it to be computed.
    for (size_t i = 0; i < n; ++i)
        if (state[i] == Pending)
            en.computed[size_t(f.items[i].sheet)][Engine::CellKey(f.items[i].row, f.items[i].col)] = Value{};
    for (int i : o.order)
        if (state[size_t(i)] == Pending)
            compute(i);
    en.demand = nullptr;
    for (auto& sheet : en.computed)
        std::erase_if(sheet, [](const auto& kv) { return kv.second.kind == Value::Empty; });
    return dynamicLoop;
}

QStringList Warnings(const Workbook& wb, Formulas& f, const Schedule& o, const Links& l,
                     const std::set<int>& dynamicLoop)
{
    const size_t n = f.items.size();
    QStringList warnings;
    QStringList loop;
    for (size_t i = 0; i < n; ++i)
        if (o.inLoop[i] || dynamicLoop.contains(int(i)))
            loop << CellName(wb, f.items[i].sheet, f.items[i].row, f.items[i].col);
    if (!loop.isEmpty())
        warnings << QStringLiteral("Циклическая ссылка: %1 — эти формулы не вычислены, оставлены значения из файла")
                        .arg(CellList(loop));
    for (size_t i = 0; i < n; ++i)
        if (l.keptReason[i] >= 0)
            f.keptReaders[size_t(l.keptReason[i])] << CellName(wb, f.items[i].sheet, f.items[i].row, f.items[i].col);
    for (qsizetype k = 0; k < f.reasons.size(); ++k) {
        QString w = QStringLiteral("Формулы не вычислены (%1): %2").arg(f.reasons[k], CellList(f.kept[size_t(k)]));
        if (!f.keptReaders[size_t(k)].isEmpty())
            w += QStringLiteral("; и формулы, вычисляемые из них: %1").arg(CellList(f.keptReaders[size_t(k)]));
        warnings << w + QStringLiteral(" — оставлены значения из файла");
    }
    return warnings;
}

}  // namespace

QStringList Recalculate(Workbook& wb, const QDateTime& now)
{
    Engine en(wb, now);
    Formulas formulas = Collect(wb);
    Links links = Link(en, formulas);
    const Schedule order = Sort(links);
    const std::set<int> dynamicLoop = ComputeInOrder(en, formulas, order, links);
    const QStringList warnings = Warnings(wb, formulas, order, links, dynamicLoop);
    for (size_t s = 0; s < wb.sheets().size(); ++s) {
        std::vector<std::pair<uint64_t, const Value*>> sorted;
        sorted.reserve(en.computed[s].size());
        for (const auto& [key, v] : en.computed[s])
            sorted.emplace_back(key, &v);
        std::sort(sorted.begin(), sorted.end());
        std::map<std::pair<int, int>, CellValue> values;
        for (const auto& [key, v] : sorted)
            values.emplace_hint(values.end(), std::make_pair(int(key >> 32), int(uint32_t(key))), ToCell(*v));
        wb.setFormulaValues(int(s), std::move(values));
    }
    return warnings;
}

}  // namespace xlsx
