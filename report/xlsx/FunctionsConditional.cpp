// Conditional aggregates: SUMIF(S), COUNTIF(S), AVERAGEIF(S), MAXIFS, MINIFS and
// COUNTBLANK, with criteria as Excel reads them.
#include "report/xlsx/FormulaEngine.h"

#include <QHash>

#include <cmath>
#include <functional>
#include <string>
#include <unordered_map>

namespace xlsx::calc {

namespace {

// Where each value stands in a kept range, in reading order: texts without case,
// numbers to 13 digits (a text that reads as a number under that number too, as an
// equality criterion takes it), built once per range.
const std::vector<int>& Positions(const Engine& en, const Matrix& m, const Value& want)
{
    using Index = QHash<QString, std::vector<int>>;
    auto& slot = en.memo[{&m, 1 << 30}];
    if (!slot) {
        auto index = std::make_shared<Index>();
        for (size_t p = 0; p < m.cells.size(); ++p) {
            const Value& v = m.cells[p];
            if (v.kind == Value::Empty || v.kind == Value::Error)
                continue;
            (*index)[IndexKey(v)].push_back(int(p));
            if (v.kind == Value::Text)
                if (auto n = ParseNumberText(v.s))
                    (*index)[IndexKey(Num(*n))].push_back(int(p));
        }
        slot = index;
    }
    static const std::vector<int> none;
    const Index& index = *static_cast<const Index*>(slot.get());
    const auto it = index.constFind(IndexKey(want));
    return it == index.constEnd() ? none : it.value();
}

// A range's values read once, or cell by cell when it is too large to hold.
struct RangeReader {
    const Engine& en;
    Area a;
    const Matrix* m;
    mutable Value read;  // a cell read when the range is not kept
    const Value& operator()(int i, int j) const
    {
        static const Value empty;
        if (m)
            return i < m->rows && j < m->cols ? m->at(i, j) : empty;
        read = en.cell(a.sheet, a.r1 + i, a.c1 + j);
        return read;
    }
};

// Ranges of one size, each with its criterion, and the range whose cells count.
struct Conditions {
    std::vector<std::pair<Area, Criterion>> tests;
    std::vector<Value> criteria;  // as the formula gave them, for the memo
    std::optional<Area> target;
    int rows = 0, cols = 0;
    Value error;  // set when the arguments are wrong
    mutable bool tooLarge = false;

    // Calls f(value of the target) for each position where every criterion holds;
    // the positions past every sheet's data are empty, tested once.
    template <class F>
    void each(const Engine& en, F f) const
    {
        auto limit = [&](const Area& a, bool row) {
            return row ? std::clamp(en.lastRow(a.sheet) - a.r1 + 1, 0, rows)
                       : std::clamp(en.lastCol(a.sheet) - a.c1 + 1, 0, cols);
        };
        int dataRows = 0, dataCols = 0;
        for (const auto& [a, c] : tests)
            dataRows = std::max(dataRows, limit(a, true)), dataCols = std::max(dataCols, limit(a, false));
        if (target)
            dataRows = std::max(dataRows, limit(*target, true)), dataCols = std::max(dataCols, limit(*target, false));
        if (double(dataRows) * dataCols > double(kMaxArrayCells) * 4) {
            tooLarge = true;  // a whole sheet with a cell in its far corner
            return;
        }
        std::vector<RangeReader> readers;
        for (const auto& t : tests)
            readers.push_back(RangeReader{en, t.first, en.rangeValues(t.first), {}});
        const std::optional<RangeReader> value =
            target ? std::optional<RangeReader>(RangeReader{en, *target, en.rangeValues(*target), {}}) : std::nullopt;
        // An equality over a kept range: only the cells holding that value are visited.
        for (size_t k = 0; k < tests.size(); ++k) {
            const auto want = tests[k].second.equalTo();
            const Matrix* m = readers[k].m;
            if (!want || !m)
                continue;
            for (int p : Positions(en, *m, *want)) {
                const int i = p / std::max(1, m->cols), j = p % std::max(1, m->cols);
                if (i >= dataRows || j >= dataCols)
                    continue;
                bool all = true;
                for (size_t t = 0; t < tests.size() && all; ++t)
                    all = t == k || tests[t].second.matches(readers[t](i, j));
                if (all)
                    f(value ? (*value)(i, j) : Value{}, 1.0);
            }
            return;  // an equality never holds for an empty cell: nothing lies beyond
        }
        for (int i = 0; i < dataRows; ++i)
            for (int j = 0; j < dataCols; ++j) {
                bool all = true;
                for (size_t k = 0; k < tests.size() && all; ++k)
                    all = tests[k].second.matches(readers[k](i, j));
                if (all)
                    f(value ? (*value)(i, j) : Value{}, 1.0);
            }
        const double beyond = double(rows) * cols - double(dataRows) * dataCols;
        if (beyond > 0 &&
            std::all_of(tests.begin(), tests.end(), [](const auto& t) { return t.second.matches(Value{}); }))
            f(Value{}, beyond);
    }
};

std::optional<Area> RangeArg(Engine& en, const Frame& fr, int id, Value& err)
{
    const Operand o = en.eval(fr, id);
    if (o.area)
        return o.area;
    err = o.v.kind == Value::Error ? o.v : Err(kValueErr);
    return std::nullopt;
}

// SUMIF, COUNTIF, AVERAGEIF: (range, criterion[, range of values]); the values'
// range takes the first one's size from its own first cell.
Conditions Single(Engine& en, const Frame& fr, const Args& args, bool withTarget)
{
    Conditions c;
    const auto range = RangeArg(en, fr, args[0], c.error);
    if (!range)
        return c;
    const Value crit = en.scalar(fr, args[1]);
    c.rows = range->r2 - range->r1 + 1;
    c.cols = range->c2 - range->c1 + 1;
    c.tests.emplace_back(*range, Criterion(crit));
    c.criteria.push_back(crit);
    if (withTarget) {
        Area t = *range;
        if (args.size() > 2 && !en.isMissing(fr, args[2])) {
            const auto s = RangeArg(en, fr, args[2], c.error);
            if (!s)
                return c;
            t = Area{s->sheet, s->r1, s->c1, s->r1 + c.rows - 1, s->c1 + c.cols - 1};
            if (t.r2 > kMaxRow || t.c2 > kMaxCol) {
                c.error = Err(kRef);
                return c;
            }
        }
        c.target = t;
    }
    return c;
}

// SUMIFS and the like: ([range of values,] range, criterion, range, criterion, …),
// every range of one size.
Conditions Multiple(Engine& en, const Frame& fr, const Args& args, bool withTarget)
{
    Conditions c;
    size_t k = 0;
    if (withTarget) {
        c.target = RangeArg(en, fr, args[0], c.error);
        if (!c.target)
            return c;
        c.rows = c.target->r2 - c.target->r1 + 1;
        c.cols = c.target->c2 - c.target->c1 + 1;
        k = 1;
    }
    if ((args.size() - k) % 2 != 0) {
        c.error = Err(kValueErr);
        return c;
    }
    for (; k + 1 < args.size(); k += 2) {
        const auto range = RangeArg(en, fr, args[k], c.error);
        if (!range)
            return c;
        const int rows = range->r2 - range->r1 + 1, cols = range->c2 - range->c1 + 1;
        if (c.rows == 0)
            c.rows = rows, c.cols = cols;
        if (rows != c.rows || cols != c.cols) {
            c.error = Err(kValueErr);
            return c;
        }
        c.criteria.push_back(en.scalar(fr, args[k + 1]));
        c.tests.emplace_back(*range, Criterion(c.criteria.back()));
    }
    return c;
}

// The aggregate and its ranges and criteria as a key; none when a range is not kept,
// since only a kept range is known not to change while the formulas are computed.
std::optional<std::string> MemoKey(const Engine& en, int what, const Conditions& c)
{
    std::string key;
    auto put = [&](const void* p, size_t n) { key.append(static_cast<const char*>(p), n); };
    auto putArea = [&](const Area& a) {
        const int corners[] = {a.sheet, a.r1, a.c1, a.r2, a.c2};
        put(corners, sizeof corners);
        return en.rangeValues(a) != nullptr;
    };
    const int head[] = {what, c.target ? 1 : 0};
    put(head, sizeof head);
    if (c.target && !putArea(*c.target))
        return std::nullopt;
    for (size_t k = 0; k < c.tests.size(); ++k) {
        if (!putArea(c.tests[k].first))
            return std::nullopt;
        const Value& v = c.criteria[k];
        const int kind[] = {int(v.kind), int(v.s.size())};
        put(kind, sizeof kind);
        put(&v.n, sizeof v.n);
        put(v.s.constData(), size_t(v.s.size()) * sizeof(QChar));
    }
    return key;
}

// 0 SUM, 1 COUNT, 2 AVERAGE, 3 MAX, 4 MIN.
template <int What>
Value Compute(const Engine& en, const Conditions& c)
{
    double sum = 0, count = 0;
    std::optional<double> best;
    std::optional<Value> err;
    c.each(en, [&](const Value& v, double times) {
        if (What == 1) {
            count += times;
            return;
        }
        if (err)
            return;
        if (v.kind == Value::Error) {
            err = v;
        } else if (v.kind == Value::Number) {
            sum += v.n * times;
            count += times;
            best = !best ? v.n : What == 3 ? std::max(*best, v.n) : std::min(*best, v.n);
        }
    });
    if (c.tooLarge)
        return Err(kNum);
    if (err)
        return *err;
    switch (What) {
    case 0: return Finite(sum);
    case 1: return Num(count);
    case 2: return count ? Finite(sum / count) : Err(kDiv0);
    default: return Num(best.value_or(0));
    }
}

// A column of SUMIFS over the same ranges repeats its keys: each is summed once.
template <int What>
Operand Aggregate(const Engine& en, const Conditions& c)
{
    if (c.error.kind == Value::Error)
        return V(c.error);
    const auto key = MemoKey(en, What, c);
    if (!key)
        return V(Compute<What>(en, c));
    using Results = std::unordered_map<std::string, Value>;
    auto& slot = en.memo[{nullptr, (1 << 30) + 2}];
    if (!slot)
        slot = std::make_shared<Results>();
    Results& results = *static_cast<Results*>(slot.get());
    if (const auto it = results.find(*key); it != results.end())
        return V(it->second);
    return V(results.emplace(*key, Compute<What>(en, c)).first->second);
}

// COUNTIF(range, ">5") over a kept range: the range's numbers sorted once, each
// count two binary searches; none when the criterion or the range is of another kind.
std::optional<double> CountBySorting(const Engine& en, const Conditions& c)
{
    if (c.tests.size() != 1 || c.target || c.error.kind == Value::Error)
        return std::nullopt;
    const auto cmp = c.tests[0].second.numberComparison();
    const Area& a = c.tests[0].first;
    const Matrix* m = cmp ? en.rangeValues(a) : nullptr;
    if (!m)
        return std::nullopt;
    auto& slot = en.memo[{m, (1 << 30) + 1}];
    if (!slot) {
        auto sorted = std::make_shared<std::vector<double>>();
        for (const Value& v : m->cells)
            if (v.kind == Value::Number)
                sorted->push_back(v.n);
        std::sort(sorted->begin(), sorted->end());
        slot = sorted;
    }
    const auto& s = *static_cast<const std::vector<double>*>(slot.get());
    const auto [op, x] = *cmp;
    // Values this near to x count as equal to it, as comparisons take them.
    const double tol = std::fabs(x) * 0x1p-48;
    const double below = double(std::lower_bound(s.begin(), s.end(), x - tol) - s.begin());
    const double upTo = double(std::upper_bound(s.begin(), s.end(), x + tol) - s.begin());
    const double n = double(s.size());
    switch (op) {
    case Op::Gt: return n - upTo;
    case Op::Ge: return n - below;
    case Op::Lt: return below;
    default: return upTo;  // Op::Le
    }
}

template <int What>
Operand FnIf(Engine& en, const Frame& fr, const Args& args)
{
    const Conditions c = Single(en, fr, args, What != 1);
    if (What == 1)
        if (const auto n = CountBySorting(en, c))
            return V(Num(*n));
    return Aggregate<What>(en, c);
}

template <int What>
Operand FnIfs(Engine& en, const Frame& fr, const Args& args)
{
    return Aggregate<What>(en, Multiple(en, fr, args, What != 1));
}

Operand FnCountBlank(Engine& en, const Frame& fr, const Args& args)
{
    Value err;
    const auto range = RangeArg(en, fr, args[0], err);
    if (!range)
        return V(err);
    double filled = 0;
    en.forEachCell(*range, [&](int, int, const Value& v) { filled += !(v.kind == Value::Text && v.s.isEmpty()); });
    return V(Num(double(range->cells()) - filled));
}

const FunctionInfo kTable[] = {
    {"SUMIF", 2, 3, FnIf<0>},     {"COUNTIF", 2, 2, FnIf<1>},     {"AVERAGEIF", 2, 3, FnIf<2>},
    {"SUMIFS", 3, 255, FnIfs<0>}, {"COUNTIFS", 2, 254, FnIfs<1>}, {"AVERAGEIFS", 3, 255, FnIfs<2>},
    {"MAXIFS", 3, 255, FnIfs<3>}, {"MINIFS", 3, 255, FnIfs<4>},   {"COUNTBLANK", 1, 1, FnCountBlank},
};

}  // namespace

const std::span<const FunctionInfo> kConditionalFunctions(kTable);

}  // namespace xlsx::calc
