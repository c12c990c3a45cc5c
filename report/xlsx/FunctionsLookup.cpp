// Lookup and reference: VLOOKUP and its kin, INDEX, MATCH, OFFSET, INDIRECT and the
// functions that tell where a reference is.
#include "report/xlsx/FormulaEngine.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>

namespace xlsx::calc {

namespace {

// The cells of a range or an array, read in place; a whole column stops at the
// sheet's last row.
class Table {
public:
    Table(const Engine& en, const Operand& o) : en_(en), o_(o)
    {
        if (o.array) {
            rows_ = o.array->rows, cols_ = o.array->cols;
        } else if (o.area) {
            rows_ = o.area->r2 - o.area->r1 + 1, cols_ = o.area->c2 - o.area->c1 + 1;
            dataRows_ = std::clamp(en.lastRow(o.area->sheet) - o.area->r1 + 1, 0, rows_);
            dataCols_ = std::clamp(en.lastCol(o.area->sheet) - o.area->c1 + 1, 0, cols_);
            cache_ = en.rangeValues(*o.area);
            return;
        } else {
            rows_ = cols_ = 1;
        }
        dataRows_ = rows_, dataCols_ = cols_;
    }
    bool ok() const { return o_.area || o_.array || o_.v.kind != Value::Error; }
    Value error() const { return o_.v; }
    int rows() const { return rows_; }
    int cols() const { return cols_; }
    int dataRows() const { return dataRows_; }
    int dataCols() const { return dataCols_; }
    Value at(int r, int c) const
    {
        if (o_.array)
            return o_.array->at(r, c);
        if (cache_)
            return r < cache_->rows && c < cache_->cols ? cache_->at(r, c) : Value{};
        if (o_.area)
            return en_.cell(o_.area->sheet, o_.area->r1 + r, o_.area->c1 + c);
        return o_.v;
    }
    // One cell of a range as a reference, or of an array as a value.
    Operand pick(int r, int c) const
    {
        if (o_.area) {
            Area a = *o_.area;
            a.r1 = a.r2 = a.r1 + r;
            a.c1 = a.c2 = a.c1 + c;
            return {{}, a, {}};
        }
        return V(at(r, c));
    }
    // A row or column of it (−1: all of them), as a reference or an array.
    Operand part(int r, int c) const
    {
        if (o_.area) {
            Area a = *o_.area;
            if (r >= 0)
                a.r1 = a.r2 = a.r1 + r;
            if (c >= 0)
                a.c1 = a.c2 = a.c1 + c;
            return {{}, a, {}};
        }
        auto m = std::make_shared<Matrix>();
        m->rows = r >= 0 ? 1 : rows_;
        m->cols = c >= 0 ? 1 : cols_;
        for (int i = 0; i < m->rows; ++i)
            for (int j = 0; j < m->cols; ++j)
                m->cells.push_back(at(r >= 0 ? r : i, c >= 0 ? c : j));
        if (m->cells.size() == 1)
            return V(m->cells[0]);
        return {{}, {}, std::move(m)};
    }

    // Where `want` stands first along column `line` (down) or row `line`, found
    // through an index built once per kept range; −2 when there is no index to ask.
    int exact(const Value& want, int line, bool down) const
    {
        if (!cache_ || (want.kind != Value::Number && want.kind != Value::Text && want.kind != Value::Bool))
            return -2;
        using Index = QHash<QString, int>;
        auto& slot = en_.memo[{cache_, down ? line : -1 - line}];
        if (!slot) {
            auto index = std::make_shared<Index>();
            const int n = down ? cache_->rows : cache_->cols;
            if (line < (down ? cache_->cols : cache_->rows))
                for (int i = n - 1; i >= 0; --i) {
                    const Value& v = down ? cache_->at(i, line) : cache_->at(line, i);
                    if (v.kind != Value::Empty && v.kind != Value::Error)
                        index->insert(IndexKey(v), i);
                }
            slot = index;
        }
        const Index& index = *static_cast<const Index*>(slot.get());
        const auto it = index.constFind(IndexKey(want));
        return it == index.constEnd() ? -1 : it.value();
    }

private:
    const Engine& en_;
    const Operand& o_;

    int rows_ = 0, cols_ = 0, dataRows_ = 0, dataCols_ = 0;
    const Matrix* cache_ = nullptr;
};

// How a lookup compares: exact (texts may hold wildcards), or the nearest below or above.
enum class Match { Exact, Below, Above, Wildcard };

bool SameKind(const Value& a, const Value& b) { return a.kind == b.kind; }

bool Equal(const Value& want, const Value& v, bool wildcards)
{
    if (want.kind != v.kind)
        return false;
    if (want.kind == Value::Text && wildcards)
        return WildcardMatch(want.s.toCaseFolded(), v.s.toCaseFolded());
    return Order(want, v) == 0;
}

// The position of `want` among n values; −1 when there is none. Sorted searches
// (Below for ascending data, Above for descending) take the last value before the
// first that passes `want`, as a binary search over sorted data finds it.
template <class At>
int Find(const Value& want, int n, const At& at, Match how, bool reverse = false, bool sorted = false)
{
    const bool wild = how == Match::Wildcard;
    if (how == Match::Exact || how == Match::Wildcard) {
        for (int k = 0; k < n; ++k) {
            const int i = reverse ? n - 1 - k : k;
            if (Equal(want, at(i), wild))
                return i;
        }
        return -1;
    }
    if (sorted) {
        int found = -1;
        for (int i = 0; i < n; ++i) {
            const Value v = at(i);
            if (!SameKind(want, v) || v.kind == Value::Empty)
                continue;
            const int c = Order(v, want);
            if (how == Match::Below ? c <= 0 : c >= 0)
                found = i;
            else
                break;
        }
        return found;
    }
    // Unsorted: an exact match, else the nearest below or above.
    int best = -1;
    Value bestValue;
    for (int k = 0; k < n; ++k) {
        const int i = reverse ? n - 1 - k : k;
        const Value v = at(i);
        if (!SameKind(want, v) || v.kind == Value::Empty)
            continue;
        const int c = Order(v, want);
        if (c == 0)
            return i;
        if ((how == Match::Below && c < 0) || (how == Match::Above && c > 0))
            if (best < 0 || (how == Match::Below ? Order(v, bestValue) > 0 : Order(v, bestValue) < 0))
                best = i, bestValue = v;
    }
    return best;
}

// An exact match through the table's index when it has one, confirmed; else by reading.
template <class At>
int FindExact(const Table& t, const Value& want, int line, bool down, int n, const At& at)
{
    const int hit = t.exact(want, line, down);
    if (hit >= 0 && hit < n && Equal(want, at(hit), false))
        return hit;
    if (hit == -1)
        return -1;
    return Find(want, n, at, Match::Exact);
}

bool HasWildcards(const Value& v)
{
    return v.kind == Value::Text && v.s.size() <= 255 &&
           std::any_of(v.s.cbegin(), v.s.cend(), [](QChar c) { return c == u'*' || c == u'?' || c == u'~'; });
}

// VLOOKUP (Rows) and HLOOKUP.
template <bool Rows>
Operand FnVHLookup(Engine& en, const Frame& fr, const Args& args)
{
    const Value want = en.scalar(fr, args[0]);
    if (want.kind == Value::Error)
        return V(want);
    const Operand src = en.eval(fr, args[1]);
    const Table t(en, src);
    if (!src.area && !src.array)
        return V(src.v.kind == Value::Error ? src.v : Err(kNA));
    double index = 0, approx = 1;
    Value err;
    if (!OptNumber(en, fr, args, 2, 0, index, err))
        return V(err);
    if (args.size() > 3 && !en.isMissing(fr, args[3])) {
        const Value b = AsBool(en.scalar(fr, args[3]));
        if (b.kind == Value::Error)
            return V(b);
        approx = b.n;
    } else if (args.size() > 3) {
        approx = 0;  // left empty: FALSE
    }
    index = std::trunc(index);
    if (index < 1)
        return V(Err(kValueErr));
    if (index > (Rows ? t.cols() : t.rows()))
        return V(Err(kRef));
    if (want.kind == Value::Empty)
        return V(Err(kNA));
    const int n = Rows ? t.dataRows() : t.dataCols();
    auto key = [&](int i) { return Rows ? t.at(i, 0) : t.at(0, i); };
    const int found = approx != 0          ? Find(want, n, key, Match::Below, false, true)
                      : HasWildcards(want) ? Find(want, n, key, Match::Wildcard)
                                           : FindExact(t, want, 0, Rows, n, key);
    if (found < 0)
        return V(Err(kNA));
    return Rows ? t.pick(found, int(index) - 1) : t.pick(int(index) - 1, found);
}

Operand FnLookup(Engine& en, const Frame& fr, const Args& args)
{
    const Value want = en.scalar(fr, args[0]);
    if (want.kind == Value::Error)
        return V(want);
    const Operand src = en.eval(fr, args[1]);
    if (!src.area && !src.array)
        return V(src.v.kind == Value::Error ? src.v : Err(kNA));
    const Table t(en, src);
    // The array form searches the longer side's first line and gives its last.
    const bool down = t.rows() >= t.cols();
    const int n = down ? t.dataRows() : t.dataCols();
    auto key = [&](int i) { return down ? t.at(i, 0) : t.at(0, i); };
    const int found = Find(want, n, key, Match::Below, false, true);
    if (found < 0)
        return V(Err(kNA));
    if (args.size() < 3)
        return down ? t.pick(found, t.cols() - 1) : t.pick(t.rows() - 1, found);
    const Operand res = en.eval(fr, args[2]);
    if (!res.area && !res.array)
        return V(res.v.kind == Value::Error ? res.v : Err(kNA));
    const Table r(en, res);
    if (r.rows() == 1)
        return found < r.cols() || res.area ? r.pick(0, found) : V(Err(kNA));
    return found < r.rows() || res.area ? r.pick(found, 0) : V(Err(kNA));
}

// The match and search modes of XLOOKUP and XMATCH: −1, 0, 1, 2 and 1, −1, 2, −2.
bool Modes(Engine& en, const Frame& fr, const Args& args, size_t first, Match& how, bool& reverse, bool& sorted,
           Value& err)
{
    double match = 0, search = 1;
    if (!OptNumber(en, fr, args, first, 0, match, err) || !OptNumber(en, fr, args, first + 1, 1, search, err))
        return false;
    match = std::trunc(match);
    search = std::trunc(search);
    if ((match != -1 && match != 0 && match != 1 && match != 2) ||
        (search != 1 && search != -1 && search != 2 && search != -2)) {
        err = Err(kValueErr);
        return false;
    }
    how = match == 0 ? Match::Exact : match == -1 ? Match::Below : match == 1 ? Match::Above : Match::Wildcard;
    reverse = search == -1;
    sorted = false;  // a binary search over sorted data finds what a full one finds
    return true;
}

// An array of values sought, or a range of them inside an array formula.
bool ManySought(const Engine& en, const Operand& sought)
{
    return sought.array || (en.arrayMode > 0 && sought.area && sought.area->cells() > 1);
}

// One answer for each of many values sought, in their array's shape; none for a
// single value.
template <class F>
std::optional<Operand> EachSought(const Engine& en, const Operand& sought, F answer)
{
    if (!ManySought(en, sought))
        return std::nullopt;
    const Matrix m = en.matrix(sought);
    auto out = std::make_shared<Matrix>();
    out->rows = m.rows;
    out->cols = m.cols;
    out->cells.reserve(m.cells.size());
    for (const Value& v : m.cells)
        out->cells.push_back(v.kind == Value::Error ? v : answer(v));
    return Operand{{}, {}, std::move(out)};
}

Operand FnXLookup(Engine& en, const Frame& fr, const Args& args)
{
    const Operand sought = en.eval(fr, args[0]);
    const Value want = ManySought(en, sought) ? Value{} : en.scalar(sought, fr);
    if (want.kind == Value::Error)
        return V(want);
    const Operand keys = en.eval(fr, args[1]), results = en.eval(fr, args[2]);
    for (const Operand* o : {&keys, &results})
        if (!o->area && !o->array && o->v.kind == Value::Error)
            return V(o->v);
    const Table k(en, keys), r(en, results);
    if (k.rows() != 1 && k.cols() != 1)
        return V(Err(kValueErr));
    const bool down = k.cols() == 1 && k.rows() > 1;
    if ((down && r.rows() != k.rows()) || (!down && r.cols() != k.cols()))
        return V(Err(kValueErr));
    Match how = Match::Exact;
    bool reverse = false, sorted = false;
    Value err;
    if (!Modes(en, fr, args, 4, how, reverse, sorted, err))
        return V(err);
    const int n = down ? k.dataRows() : k.dataCols();
    auto find = [&](const Value& v) {
        return Find(
            v, n, [&](int i) { return down ? k.at(i, 0) : k.at(0, i); }, how, reverse, sorted);
    };
    const bool fallback = args.size() > 3 && !en.isMissing(fr, args[3]);
    if (auto each = EachSought(en, sought, [&](const Value& v) {
            const int found = find(v);
            if (found >= 0)
                return down ? r.at(found, 0) : r.at(0, found);
            return fallback ? en.scalar(fr, args[3]) : Err(kNA);
        }))
        return *each;
    const int found = find(want);
    if (found < 0)
        return fallback ? en.eval(fr, args[3]) : V(Err(kNA));
    return down ? r.part(found, -1) : r.part(-1, found);
}

Operand FnXMatch(Engine& en, const Frame& fr, const Args& args)
{
    const Operand sought = en.eval(fr, args[0]);
    const Value want = ManySought(en, sought) ? Value{} : en.scalar(sought, fr);
    if (want.kind == Value::Error)
        return V(want);
    const Operand keys = en.eval(fr, args[1]);
    if (!keys.area && !keys.array && keys.v.kind == Value::Error)
        return V(keys.v);
    const Table k(en, keys);
    if (k.rows() != 1 && k.cols() != 1)
        return V(Err(kNA));
    Match how = Match::Exact;
    bool reverse = false, sorted = false;
    Value err;
    if (!Modes(en, fr, args, 2, how, reverse, sorted, err))
        return V(err);
    const bool down = k.cols() == 1;
    const int n = down ? k.dataRows() : k.dataCols();
    auto position = [&](const Value& v) {
        const int found = Find(
            v, n, [&](int i) { return down ? k.at(i, 0) : k.at(0, i); }, how, reverse, sorted);
        return found < 0 ? Err(kNA) : Num(found + 1);
    };
    if (auto each = EachSought(en, sought, position))
        return *each;
    return V(position(want));
}

Operand FnMatch(Engine& en, const Frame& fr, const Args& args)
{
    const Value want = en.scalar(fr, args[0]);
    if (want.kind == Value::Error)
        return V(want);
    const Operand keys = en.eval(fr, args[1]);
    if (!keys.area && !keys.array && keys.v.kind == Value::Error)
        return V(keys.v);
    const Table k(en, keys);
    if (k.rows() != 1 && k.cols() != 1)
        return V(Err(kNA));
    double type = 1;
    Value err;
    if (!OptNumber(en, fr, args, 2, 1, type, err))
        return V(err);
    if (want.kind == Value::Empty)
        return V(Err(kNA));
    const bool down = k.cols() == 1;
    const int n = down ? k.dataRows() : k.dataCols();
    auto at = [&](int i) { return down ? k.at(i, 0) : k.at(0, i); };
    const Match how = type > 0             ? Match::Below
                      : type < 0           ? Match::Above
                      : HasWildcards(want) ? Match::Wildcard
                                           : Match::Exact;
    const int found = how == Match::Exact ? FindExact(k, want, 0, down, n, at) : Find(want, n, at, how, false, true);
    return V(found < 0 ? Err(kNA) : Num(found + 1));
}

Operand FnIndex(Engine& en, const Frame& fr, const Args& args)
{
    const Operand src = en.eval(fr, args[0]);
    if (!src.area && !src.array)
        return args.size() <= 3 ? V(src.v) : V(Err(kRef));
    const Table t(en, src);
    double row = 0, col = 0, area = 1;
    Value err;
    if (!OptNumber(en, fr, args, 1, 0, row, err) || !OptNumber(en, fr, args, 2, 0, col, err) ||
        !OptNumber(en, fr, args, 3, 1, area, err))
        return V(err);
    row = std::trunc(row), col = std::trunc(col);
    if (row < 0 || col < 0 || std::trunc(area) != 1)
        return V(Err(row < 0 || col < 0 ? kValueErr : kRef));
    // A single row or column takes one index as the position along it.
    if (args.size() == 2 && t.rows() == 1) {
        col = row;
        row = 0;
    }
    if (row > t.rows() || col > t.cols())
        return V(Err(kRef));
    if (row == 0 && col == 0)
        return src;
    if (row == 0)
        return t.part(-1, int(col) - 1);
    if (col == 0)
        return t.cols() == 1 ? t.pick(int(row) - 1, 0) : t.part(int(row) - 1, -1);
    return t.pick(int(row) - 1, int(col) - 1);
}

Operand FnChoose(Engine& en, const Frame& fr, const Args& args)
{
    const Value i = AsNumber(en.scalar(fr, args[0]));
    if (i.kind == Value::Error)
        return V(i);
    const double k = std::trunc(i.n);
    if (k < 1 || k >= double(args.size()))
        return V(Err(kValueErr));
    if (en.isMissing(fr, args[size_t(k)]))
        return V(Num(0));
    return en.eval(fr, args[size_t(k)]);
}

Operand FnOffset(Engine& en, const Frame& fr, const Args& args)
{
    const Operand base = en.eval(fr, args[0]);
    if (!base.area)
        return V(base.v.kind == Value::Error ? base.v : Err(kValueErr));
    const Area& a = *base.area;
    double dr = 0, dc = 0, h = 0, w = 0;
    Value err;
    if (!OptNumber(en, fr, args, 1, 0, dr, err) || !OptNumber(en, fr, args, 2, 0, dc, err) ||
        !OptNumber(en, fr, args, 3, a.r2 - a.r1 + 1, h, err) || !OptNumber(en, fr, args, 4, a.c2 - a.c1 + 1, w, err))
        return V(err);
    dr = std::trunc(dr), dc = std::trunc(dc), h = std::trunc(h), w = std::trunc(w);
    if (h == 0 || w == 0)
        return V(Err(kRef));
    // A negative height or width reaches up or to the left, as LibreOffice and today's Excel read it.
    double r1 = a.r1 + dr, c1 = a.c1 + dc;
    double r2 = h > 0 ? r1 + h - 1 : r1, c2 = w > 0 ? c1 + w - 1 : c1;
    if (h < 0)
        r1 = r1 + h + 1;
    if (w < 0)
        c1 = c1 + w + 1;
    if (r1 < 1 || c1 < 1 || r2 > kMaxRow || c2 > kMaxCol)
        return V(Err(kRef));
    return {{}, Area{a.sheet, int(r1), int(c1), int(r2), int(c2)}, {}};
}

// "R2C3", "R[-1]C", "R1C1:R2C2" from the cell (row, col) into A1 terms.
std::optional<QString> FromR1C1(const QString& text, int row, int col)
{
    static const QRegularExpression end(QStringLiteral("^R(\\[-?\\d+\\]|\\d+)?C(\\[-?\\d+\\]|\\d+)?$"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString sheet, refs = text;
    if (const qsizetype bang = text.lastIndexOf(u'!'); bang >= 0) {
        sheet = text.left(bang + 1);
        refs = text.mid(bang + 1);
    }
    QStringList out;
    for (const QString& part : refs.split(u':')) {
        const auto m = end.match(part);
        if (!m.hasMatch())
            return std::nullopt;
        auto coord = [](const QString& s, int here, bool& abs) -> long long {
            abs = !s.startsWith(u'[');
            if (s.isEmpty())
                return here;
            return abs ? s.toLongLong() : here + s.mid(1, s.size() - 2).toLongLong();
        };
        bool absR = false, absC = false;
        const long long r = coord(m.captured(1), row, absR), c = coord(m.captured(2), col, absC);
        if (r < 1 || r > kMaxRow || c < 1 || c > kMaxCol)
            return std::nullopt;
        out << QStringLiteral("$%1$%2").arg(ColumnName(int(c))).arg(r);
    }
    if (out.size() > 2)
        return std::nullopt;
    return sheet + out.join(u':');
}

Operand FnIndirect(Engine& en, const Frame& fr, const Args& args)
{
    const Value t = TextArg(en, fr, args[0]);
    if (t.kind == Value::Error)
        return V(t);
    bool a1 = true;
    if (args.size() > 1 && !en.isMissing(fr, args[1])) {
        const Value b = AsBool(en.scalar(fr, args[1]));
        if (b.kind == Value::Error)
            return V(b);
        a1 = b.n != 0;
    }
    QString text = t.s.trimmed();
    if (!a1) {
        auto converted = FromR1C1(text, fr.row, fr.col);
        if (!converted)
            return V(Err(kRef));
        text = *converted;
    }
    return en.reference(text, fr);
}

// ROW and COLUMN: of the formula's cell, or of a reference (each row of it inside an array).
template <bool Row>
Operand FnRowColumn(Engine& en, const Frame& fr, const Args& args)
{
    if (args.empty() || en.isMissing(fr, args[0]))
        return V(Num(Row ? fr.row : fr.col));
    const Operand o = en.eval(fr, args[0]);
    if (!o.area)
        return V(o.v.kind == Value::Error ? o.v : Err(kValueErr));
    const int first = Row ? o.area->r1 : o.area->c1, last = Row ? o.area->r2 : o.area->c2;
    if (en.arrayMode > 0 && last > first && last - first < kMaxArrayCells) {
        auto m = std::make_shared<Matrix>();
        m->rows = Row ? last - first + 1 : 1;
        m->cols = Row ? 1 : last - first + 1;
        for (int i = first; i <= last; ++i)
            m->cells.push_back(Num(i));
        return {{}, {}, std::move(m)};
    }
    return V(Num(first));
}

// ROWS and COLUMNS.
template <bool Row>
Operand FnRowsColumns(Engine& en, const Frame& fr, const Args& args)
{
    const Operand o = en.eval(fr, args[0]);
    if (o.area)
        return V(Num(Row ? o.area->r2 - o.area->r1 + 1 : o.area->c2 - o.area->c1 + 1));
    if (o.array)
        return V(Num(Row ? o.array->rows : o.array->cols));
    return V(o.v.kind == Value::Error ? o.v : Num(1));
}

Operand FnAddress(Engine& en, const Frame& fr, const Args& args)
{
    double row = 0, col = 0, abs = 1;
    Value err;
    if (!OptNumber(en, fr, args, 0, 0, row, err) || !OptNumber(en, fr, args, 1, 0, col, err) ||
        !OptNumber(en, fr, args, 2, 1, abs, err))
        return V(err);
    row = std::trunc(row), col = std::trunc(col), abs = std::trunc(abs);
    bool a1 = true;
    if (args.size() > 3 && !en.isMissing(fr, args[3])) {
        const Value b = AsBool(en.scalar(fr, args[3]));
        if (b.kind == Value::Error)
            return V(b);
        a1 = b.n != 0;
    }
    if (abs < 1 || abs > 4 || row < 1 || col < 1 || row > kMaxRow || col > kMaxCol)
        return V(Err(kValueErr));
    const bool absRow = abs == 1 || abs == 2, absCol = abs == 1 || abs == 3;
    QString out;
    if (a1)
        out = (absCol ? QStringLiteral("$") : QString()) + ColumnName(int(col)) +
              (absRow ? QStringLiteral("$") : QString()) + QString::number(qint64(row));
    else
        out = (absRow ? QStringLiteral("R%1").arg(qint64(row)) : QStringLiteral("R[%1]").arg(qint64(row))) +
              (absCol ? QStringLiteral("C%1").arg(qint64(col)) : QStringLiteral("C[%1]").arg(qint64(col)));
    if (args.size() > 4 && !en.isMissing(fr, args[4])) {
        const Value sheet = TextArg(en, fr, args[4]);
        if (sheet.kind == Value::Error)
            return V(sheet);
        static const QRegularExpression plain(QStringLiteral("^[\\w.]+$"),
                                              QRegularExpression::UseUnicodePropertiesOption);
        QString name = sheet.s;
        if (!plain.match(name).hasMatch() || name.front().isDigit())
            name = u'\'' + name.replace(u'\'', QLatin1String("''")) + u'\'';
        out = name + u'!' + out;
    }
    return V(Str(out));
}

Operand FnTranspose(Engine& en, const Frame& fr, const Args& args)
{
    const Operand o = en.eval(fr, args[0]);
    if (!o.area && !o.array)
        return V(o.v);
    const Matrix m = en.matrix(o);
    auto t = std::make_shared<Matrix>();
    t->rows = m.cols;
    t->cols = m.rows;
    t->cells.reserve(m.cells.size());
    for (int i = 0; i < t->rows; ++i)
        for (int j = 0; j < t->cols; ++j)
            t->cells.push_back(m.at(j, i));
    return {{}, {}, std::move(t)};
}

const FunctionInfo kTable[] = {
    {"VLOOKUP", 3, 4, FnVHLookup<true>},
    {"HLOOKUP", 3, 4, FnVHLookup<false>},
    {"LOOKUP", 2, 3, FnLookup},
    {"XLOOKUP", 3, 6, FnXLookup},
    {"INDEX", 2, 4, FnIndex},
    {"MATCH", 2, 3, FnMatch},
    {"XMATCH", 2, 4, FnXMatch},
    {"CHOOSE", 2, 255, FnChoose},
    {"OFFSET", 3, 5, FnOffset},
    {"INDIRECT", 1, 2, FnIndirect},
    {"ROW", 0, 1, FnRowColumn<true>},
    {"COLUMN", 0, 1, FnRowColumn<false>},
    {"ROWS", 1, 1, FnRowsColumns<true>},
    {"COLUMNS", 1, 1, FnRowsColumns<false>},
    {"ADDRESS", 2, 5, FnAddress},
    {"TRANSPOSE", 1, 1, FnTranspose},
};

}  // namespace

const std::span<const FunctionInfo> kLookupFunctions(kTable);

}  // namespace xlsx::calc
