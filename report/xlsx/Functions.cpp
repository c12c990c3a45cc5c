// The function library's index, and what its groups share: arguments read as
// numbers or texts, criteria, and arrays computed cell by cell.
#include "report/xlsx/FormulaEngine.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace xlsx::calc {

namespace {

struct Library {
    std::vector<const FunctionInfo*> all;
    QHash<QString, int> byName;

    Library()
    {
        for (std::span<const FunctionInfo> group :
             {kLookupFunctions, kConditionalFunctions, kMathFunctions, kStatisticsFunctions, kLogicFunctions,
              kTextFunctions, kDateFunctions, kFinanceFunctions})
            for (const FunctionInfo& f : group) {
                byName.insert(QString::fromLatin1(f.name), int(all.size()));
                all.push_back(&f);
            }
    }
};

const Library& TheLibrary()
{
    static const Library library;
    return library;
}

}  // namespace

int FindFunction(const QString& upper) { return TheLibrary().byName.value(upper, -1); }

const FunctionInfo& FunctionAt(int index) { return *TheLibrary().all[size_t(index)]; }

bool Numbers(Engine& en, const Frame& fr, const Args& args, double* out, Value& err)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const Value v = AsNumber(en.scalar(fr, args[i]));
        if (v.kind == Value::Error) {
            err = v;
            return false;
        }
        out[i] = v.n;
    }
    return true;
}

bool OptNumber(Engine& en, const Frame& fr, const Args& args, size_t i, double dflt, double& out, Value& err)
{
    if (i >= args.size() || en.isMissing(fr, args[i])) {
        out = dflt;
        return true;
    }
    const Value v = AsNumber(en.scalar(fr, args[i]));
    if (v.kind == Value::Error) {
        err = v;
        return false;
    }
    out = v.n;
    return true;
}

Value TextArg(Engine& en, const Frame& fr, int id) { return AsText(en.scalar(fr, id)); }

// ---------------------------------------------------------------- arrays

Matrix Engine::matrix(const Operand& o) const
{
    if (o.array)
        return *o.array;
    Matrix m;
    if (!o.area) {
        m.rows = m.cols = 1;
        m.cells.push_back(o.v);
        return m;
    }
    const Area& a = *o.area;
    if (a.cells() > kMaxArrayCells) {
        m.rows = m.cols = 1;
        m.cells.push_back(Err(kNum));
        return m;
    }
    m.rows = a.r2 - a.r1 + 1;
    m.cols = a.c2 - a.c1 + 1;
    m.cells.resize(size_t(a.cells()));
    forEachCell(
        a, [&](int r, int c, const Value& v) { m.cells[size_t(r - a.r1) * size_t(m.cols) + size_t(c - a.c1)] = v; });
    return m;
}

const Matrix* Engine::rangeValues(const Area& a) const
{
    constexpr long long kMinCached = 32;
    if (a.cells() < kMinCached)
        return nullptr;
    const std::array<int, 5> key{a.sheet, a.r1, a.c1, a.r2, a.c2};
    if (auto it = ranges_.find(key); it != ranges_.end())
        return it->second.get();
    const int rows = std::clamp(lastRow(a.sheet) - a.r1 + 1, 0, a.r2 - a.r1 + 1);
    const int cols = std::clamp(lastCol(a.sheet) - a.c1 + 1, 0, a.c2 - a.c1 + 1);
    if ((long long)rows * cols > kMaxArrayCells)
        return nullptr;
    auto m = std::make_unique<Matrix>();
    m->rows = rows;
    m->cols = cols;
    m->cells.resize(size_t(rows) * size_t(cols));
    forEachCell(Area{a.sheet, a.r1, a.c1, a.r1 + rows - 1, a.c1 + cols - 1}, [&](int r, int c, const Value& v) {
        m->cells[size_t(r - a.r1) * size_t(cols) + size_t(c - a.c1)] = v;
    });
    return ranges_.emplace(key, std::move(m)).first->second.get();
}

Operand Engine::elementwise(Op op, const Operand& l, const Operand& r, bool unary) const
{
    const Matrix a = matrix(l);
    const Matrix b = unary ? a : matrix(r);
    // A single value, row or column stretches; elsewhere the smaller size wins and
    // what lies beyond one of them is #N/A.
    auto size = [](int x, int y) { return x == 1 ? y : y == 1 ? x : std::max(x, y); };
    const int rows = size(a.rows, b.rows), cols = size(a.cols, b.cols);
    if ((long long)rows * cols > kMaxArrayCells)
        return V(Err(kNum));
    auto out = std::make_shared<Matrix>();
    out->rows = rows;
    out->cols = cols;
    out->cells.reserve(size_t(rows) * size_t(cols));
    auto pick = [](const Matrix& m, int i, int j) -> Value {
        const int ii = m.rows == 1 ? 0 : i, jj = m.cols == 1 ? 0 : j;
        if (ii >= m.rows || jj >= m.cols)
            return Err(kNA);
        return m.at(ii, jj);
    };
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            out->cells.push_back(unary ? unaryOp(op, pick(a, i, j)) : binaryOp(op, pick(a, i, j), pick(b, i, j)));
    return {{}, {}, std::move(out)};
}

// ---------------------------------------------------------------- criteria

Criterion::Criterion(const Value& c)
{
    if (c.kind != Value::Text) {
        target_ = c.kind == Value::Empty ? Num(0) : c;
        return;
    }
    QString rest = c.s;
    tooLong_ = rest.size() > 255;  // a spreadsheet's limit for a criterion
    static const std::pair<const char*, Op> ops[] = {{"<=", Op::Le}, {">=", Op::Ge}, {"<>", Op::Ne},
                                                     {"=", Op::Eq},  {"<", Op::Lt},  {">", Op::Gt}};
    for (const auto& [text, op] : ops)
        if (rest.startsWith(QLatin1String(text))) {
            op_ = op;
            rest = rest.mid(qsizetype(std::strlen(text)));
            break;
        }
    if (auto n = ParseNumberText(rest)) {
        target_ = Num(*n);
    } else if (Value b = AsBool(Str(rest)); b.kind == Value::Bool && !rest.isEmpty()) {
        target_ = b;
    } else if (rest.startsWith(u'#') && std::any_of(std::begin(kErrorCodes), std::end(kErrorCodes), [&](const char* e) {
                   return rest.compare(QLatin1String(e), Qt::CaseInsensitive) == 0;
               })) {
        target_ = {Value::Error, 0, rest.toUpper()};
    } else {
        target_ = Str(rest);
        folded_ = rest.toCaseFolded();
        wildcards_ = (op_ == Op::Eq || op_ == Op::Ne) && std::any_of(rest.cbegin(), rest.cend(), [](QChar ch) {
                         return ch == u'*' || ch == u'?' || ch == u'~';
                     });
    }
}

bool Criterion::matches(const Value& v) const
{
    if (tooLong_)
        return false;
    if (op_ == Op::Eq || op_ == Op::Ne) {
        // "<>" alone: any cell that is not empty; "<>5": also the empty ones.
        return equal(v) == (op_ == Op::Eq);
    }
    if (v.kind != target_.kind || (v.kind != Value::Number && v.kind != Value::Text))
        return false;
    const int c = Order(v, target_);
    return op_ == Op::Lt ? c < 0 : op_ == Op::Gt ? c > 0 : op_ == Op::Le ? c <= 0 : c >= 0;
}

bool Criterion::equal(const Value& v) const
{
    switch (target_.kind) {
    case Value::Number:
        if (v.kind == Value::Number)
            return NearlyEqual(v.n, target_.n);
        if (v.kind == Value::Text)
            if (auto n = ParseNumberText(v.s))
                return NearlyEqual(*n, target_.n);
        return false;
    case Value::Bool: return v.kind == Value::Bool && v.n == target_.n;
    case Value::Error: return v.kind == Value::Error && v.s == target_.s;
    case Value::Text:
        if (target_.s.isEmpty())
            return v.kind == Value::Empty || (v.kind == Value::Text && v.s.isEmpty());
        if (v.kind != Value::Text)
            return false;
        return wildcards_ ? WildcardMatch(folded_, v.s.toCaseFolded())
                          : v.s.compare(target_.s, Qt::CaseInsensitive) == 0;
    default: return false;
    }
}

bool WildcardMatch(QStringView pattern, QStringView text)
{
    // Greedy, going back only to the last "*": no run of stars costs more than one pass each.
    qsizetype p = 0, t = 0, starP = -1, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size()) {
            const QChar pc = pattern[p];
            if (pc == u'*') {
                starP = ++p;
                starT = t;
                continue;
            }
            const bool escaped = pc == u'~' && p + 1 < pattern.size();
            const QChar want = escaped ? pattern[p + 1] : pc;
            if ((!escaped && pc == u'?') || want == text[t]) {
                p += escaped ? 2 : 1;
                ++t;
                continue;
            }
        }
        if (starP < 0)
            return false;
        p = starP;
        t = ++starT;
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

}  // namespace xlsx::calc
