#pragma once
// The inside of the formula engine, shared by the parser, the evaluator and the
// function library: values, trees, references and the engine that reads cells.

#include "report/xlsx/Formula.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <algorithm>
#include <array>
#include <functional>

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace xlsx::calc {

constexpr int kMaxNesting = 100;               // brackets and calls inside one another
constexpr int kMaxTreeDepth = 1000;            // operators chained, e.g. A1+A2+…
constexpr int kMaxNameDepth = 16;              // names standing for names
constexpr long long kMaxArrayCells = 1 << 20;  // an array a formula makes

// ---------------------------------------------------------------- values

struct Value {
    enum Kind { Empty, Number, Text, Bool, Error } kind = Empty;
    double n = 0;
    QString s;  // Text; Error: its code, "#DIV/0!"
};

inline Value Num(double v) { return {Value::Number, v, {}}; }
inline Value Str(QString s) { return {Value::Text, 0, std::move(s)}; }
inline Value Boolean(bool b) { return {Value::Bool, b ? 1.0 : 0.0, {}}; }
inline Value Err(const char* code) { return {Value::Error, 0, QString::fromLatin1(code)}; }
// A number, or #NUM! for what is no finite number.
inline Value Finite(double v) { return v == v && v - v == 0 ? Num(v) : Err("#NUM!"); }

inline constexpr char kNull[] = "#NULL!";
inline constexpr char kDiv0[] = "#DIV/0!";
inline constexpr char kValueErr[] = "#VALUE!";
inline constexpr char kRef[] = "#REF!";
inline constexpr char kNameErr[] = "#NAME?";
inline constexpr char kNum[] = "#NUM!";
inline constexpr char kNA[] = "#N/A";
inline constexpr const char* kErrorCodes[] = {kNull, kDiv0, kValueErr, kRef, kNameErr, kNum, kNA, "#GETTING_DATA"};

// Days since 30 December 1899, the serial number of a date.
inline const QDate kEpoch(1899, 12, 30);

Value FromCell(const CellValue& c);
CellValue ToCell(const Value& v);
double FromChars(const std::string& s, bool& ok);
// A text as arithmetic reads it: "490", " 7 ", "1,5", "1e3", "50%", "15.03.2023".
std::optional<double> ParseNumberText(const QString& text);
// A date, a time or both written as text, as a serial number.
std::optional<double> ParseDateTimeText(const QString& text);
// A number as a spreadsheet shows it in text: up to 15 significant digits, the
// locale's decimal sign.
QString NumberText(double v);
QString BoolText(bool b);
Value AsNumber(const Value& v);
Value AsText(const Value& v);
Value AsBool(const Value& v);
bool NearlyEqual(double a, double b);
// One key for values a lookup takes as equal, for an index: texts without case,
// numbers to 13 significant digits.
QString IndexKey(const Value& v);
// −1, 0, 1 as spreadsheets order values: numbers, then texts (without case), then booleans.
int Order(const Value& a, const Value& b);
// Rounds to `digits` decimals on the number's 15 significant digits, as a spreadsheet
// does (ROUND(1.005;2) is 1.01). Mode: 0 half away from zero, 1 away from zero, 2 toward zero.
double RoundDecimal(double x, int digits, int mode);

// ---------------------------------------------------------------- formulas as trees

enum class Op { Add, Sub, Mul, Div, Pow, Cat, Eq, Ne, Lt, Gt, Le, Ge, Neg, Plus, Percent, Intersect };

struct Node {
    enum Kind { Number, String, Bool, ErrorLit, Ref, Name, Unary, Binary, Call, Missing, Array } kind = Missing;
    double number = 0;
    QString text;  // String, ErrorLit, Name; Call: the function's name
    Op op = Op::Add;
    int fn = -1;  // Call: index into the function table
    // Ref: the sheet (−1 the formula's own, −2 one the workbook has not), the corners,
    // and which coordinates are absolute ($).
    int sheet = -1;
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    qsizetype from = 0, to = 0;  // Ref: where it stands in the text, the sheet left out
    bool absR1 = false, absC1 = false, absR2 = false, absC2 = false;
    std::vector<int> args;
    std::shared_ptr<const struct Matrix> array;  // Array: the constant
};

struct Expr {
    std::vector<Node> nodes;
    int root = -1;
};

struct Area {
    int sheet = 0, r1 = 1, c1 = 1, r2 = 1, c2 = 1;
    long long cells() const { return (long long)(r2 - r1 + 1) * (c2 - c1 + 1); }
};

// A formula's text (with or without "=") read into a tree, or why it is no formula
// we compute. Without a workbook every sheet name is unknown, and with `anyFunction`
// every function name goes: enough to move references, not to compute.
Result<Expr> ParseFormula(const Workbook* wb, const QString& text, bool anyFunction = false);
// The text of `e` (read from `text`) moved by dr rows and dc columns: relative
// references move, those that fall off the sheet become #REF! and set `fellOff`.
QString MovedText(const Expr& e, const QString& text, int dr, int dc, bool* fellOff = nullptr);
// Whether that moved text is `moved`, none of its references falling off: found
// without writing it.
bool MovesTo(const Expr& e, const QString& text, int dr, int dc, const QString& moved);

// A grid of values a formula made: an array constant, TRANSPOSE, A1:A3*2.
struct Matrix {
    int rows = 0, cols = 0;
    std::vector<Value> cells;  // row by row
    const Value& at(int r, int c) const { return cells[size_t(r) * size_t(cols) + size_t(c)]; }
};

// A value, a reference to cells that the function or operator reads as it needs,
// or an array.
struct Operand {
    Value v;
    std::optional<Area> area;
    std::shared_ptr<const Matrix> array;
};

inline Operand V(Value v) { return {std::move(v), {}, {}}; }

class Engine;
using Args = std::vector<int>;
struct Frame;
using Function = Operand (*)(Engine&, const Frame&, const Args&);

struct FunctionInfo {
    const char* name;
    int minArgs, maxArgs;
    Function fn;
};

// The library, group by group; each group's file declares its table.
extern const std::span<const FunctionInfo> kLookupFunctions, kConditionalFunctions, kMathFunctions,
    kStatisticsFunctions, kLogicFunctions, kTextFunctions, kDateFunctions, kFinanceFunctions;

// The index of a function by its name in capitals, −1 for one we do not know.
int FindFunction(const QString& upper);
const FunctionInfo& FunctionAt(int index);

// Where a formula is computed: the tree, the cell it stands in and, for the cells of
// a shared formula, how far that cell is from the one holding the text.
struct Frame {
    const Expr* expr;
    int sheet, row, col;
    int dr = 0, dc = 0;
};

class Engine {
public:
    Engine(const Workbook& wb, const QDateTime& now)
        : wb(wb), today(now.date()), now(now.time()), computed(wb.sheets().size())
    {
        for (const Sheet& sh : wb.sheets()) {
            int lastCol = 0;
            for (const auto& [r, cells] : sh.rows)
                if (!cells.empty())
                    lastCol = std::max(lastCol, std::prev(cells.end())->first);
            extent_.push_back({sh.rows.empty() ? 0 : std::prev(sh.rows.end())->first, lastCol});
        }
    }

    const Workbook& wb;
    QDate today;
    QTime now;  // the time of day of the save, for NOW
    // Per sheet, by CellKey: a hash, since every reference of every formula asks it.
    std::vector<std::unordered_map<uint64_t, Value>> computed;
    // Computes a formula cell not computed yet when a reference found only while
    // computing (INDIRECT, OFFSET) reads it; false when it cannot be.
    std::function<bool(int sheet, int row, int col)> demand;

    static uint64_t CellKey(int r, int c) { return uint64_t(uint32_t(r)) << 32 | uint32_t(c); }

    Value cell(int sheet, int r, int c) const
    {
        const Cell* cl = wb.sheets()[size_t(sheet)].cell(r, c);
        return cl ? cellValue(sheet, r, c, *cl) : computedOnly(sheet, r, c);
    }

    // The value of a cell the sheet holds, `cl`: computed when it is a formula.
    Value cellValue(int sheet, int r, int c, const Cell& cl) const
    {
        if (const Value* v = computedAt(sheet, r, c))
            return *v;
        return FromCell(cl.value);
    }

    // The computed value of a formula cell, computed now when it is not yet and it can
    // be; none for a cell that is no formula we compute.
    const Value* computedAt(int sheet, int r, int c) const
    {
        const auto& done = computed[size_t(sheet)];
        const auto it = done.find(CellKey(r, c));
        if (it == done.end())
            return nullptr;
        if (it->second.kind != Value::Empty)
            return &it->second;
        // A formula not computed yet (computed values are never empty).
        if (demand && demand(sheet, r, c))
            if (auto again = done.find(CellKey(r, c)); again != done.end() && again->second.kind != Value::Empty)
                return &again->second;
        return nullptr;
    }

    Value computedOnly(int sheet, int r, int c) const
    {
        const Value* v = computedAt(sheet, r, c);
        return v ? *v : Value{};
    }

    // A cell whose formula holds a SUBTOTAL or an AGGREGATE: those do not count twice.
    bool isSubtotal(int sheet, int r, int c) const
    {
        const Sheet& sh = wb.sheets()[size_t(sheet)];
        const auto it = sh.formulas.find({r, c});
        if (it == sh.formulas.end())
            return false;
        const QString* text = &it->second.text;
        if (it->second.kind == CellFormula::Shared)
            if (auto g = sh.sharedFormulas.find(it->second.sharedIndex); g != sh.sharedFormulas.end())
                text = &g->second.text;
        return text->contains(QLatin1String("SUBTOTAL("), Qt::CaseInsensitive) ||
               text->contains(QLatin1String("AGGREGATE("), Qt::CaseInsensitive);
    }
    bool rowHidden(int sheet, int r) const { return wb.sheets()[size_t(sheet)].row(r).hidden; }

    // The last row and column of a sheet that hold a cell: a whole column is read no further.
    int lastRow(int sheet) const { return extent_[size_t(sheet)].first; }
    int lastCol(int sheet) const { return extent_[size_t(sheet)].second; }

    // Calls f(row, col, value) for each cell of the area that has a value.
    template <class F>
    void forEachCell(const Area& a, F f) const
    {
        const Sheet& sh = wb.sheets()[size_t(a.sheet)];
        for (auto row = sh.rows.lower_bound(a.r1); row != sh.rows.end() && row->first <= a.r2; ++row)
            for (auto c = row->second.lower_bound(a.c1); c != row->second.end() && c->first <= a.c2; ++c) {
                const Value v = cellValue(a.sheet, row->first, c->first, c->second);
                if (v.kind != Value::Empty)
                    f(row->first, c->first, v);
            }
    }

    // Calls f(value) for the values of a range's cells or an array's, the empty ones
    // left out; false for an operand that is a single value.
    template <class F>
    bool forEachValue(const Operand& o, F f) const
    {
        if (o.area) {
            forEachCell(*o.area, [&](int, int, const Value& v) { f(v); });
            return true;
        }
        if (o.array) {
            for (const Value& v : o.array->cells)
                if (v.kind != Value::Empty)
                    f(v);
            return true;
        }
        return false;
    }

    // The area of a reference node in a frame; none (and #REF!) when it falls off the sheet.
    std::optional<Area> area(const Node& n, const Frame& fr) const
    {
        if (n.sheet == -2)
            return std::nullopt;
        Area a;
        a.sheet = n.sheet >= 0 ? n.sheet : fr.sheet;
        a.r1 = n.absR1 ? n.r1 : n.r1 + fr.dr;
        a.r2 = n.absR2 ? n.r2 : n.r2 + fr.dr;
        a.c1 = n.absC1 ? n.c1 : n.c1 + fr.dc;
        a.c2 = n.absC2 ? n.c2 : n.c2 + fr.dc;
        if (a.r1 > a.r2)
            std::swap(a.r1, a.r2);
        if (a.c1 > a.c2)
            std::swap(a.c1, a.c2);
        if (a.r1 < 1 || a.c1 < 1 || a.r2 > kMaxRow || a.c2 > kMaxCol)
            return std::nullopt;
        return a;
    }

    // The defined name a formula in `sheet` means by `name`; the sheet's own first.
    const DefinedName* findName(const QString& name, int sheet) const
    {
        const DefinedName* global = nullptr;
        for (const DefinedName& d : wb.definedNames()) {
            if (d.name.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            if (d.sheet == sheet && sheet >= 0)
                return &d;
            if (d.sheet < 0)
                global = &d;
        }
        return global;
    }

    // The tree of a defined name, parsed once; none when it is no formula we compute.
    const Expr* nameExpr(const DefinedName* d);

    // A reference written as text ("Лист1!B2", "A1:C3", a name), for INDIRECT; #REF!
    // when the text is no reference.
    Operand reference(const QString& text, const Frame& fr);

    // Trees are at most kMaxTreeDepth deep, but names stand for trees of their own:
    // the depth of the whole evaluation is bounded too, so that it fits a small stack.
    Operand eval(const Frame& fr, int id)
    {
        if (evalDepth_ >= kMaxTreeDepth)
            return V(Err(kNum));
        ++evalDepth_;
        Operand out = evalNode(fr, id);
        --evalDepth_;
        return out;
    }

    Operand evalNode(const Frame& fr, int id)
    {
        const Node& n = fr.expr->nodes[size_t(id)];
        switch (n.kind) {
        case Node::Number: return V(Num(n.number));
        case Node::String: return V(Str(n.text));
        case Node::Bool: return V(Boolean(n.number != 0));
        case Node::ErrorLit: return V({Value::Error, 0, n.text});
        case Node::Missing: return {};
        case Node::Array: return {{}, {}, n.array};
        case Node::Ref: {
            auto a = area(n, fr);
            if (!a)
                return V(Err(kRef));
            return {{}, a, {}};
        }
        case Node::Name: return name(n, fr);
        case Node::Unary: {
            if (arrayMode > 0) {
                const Operand a = eval(fr, n.args[0]);
                if (a.array || (a.area && a.area->cells() > 1))
                    return elementwise(n.op, a, {}, true);
                return V(unaryOp(n.op, scalar(a, fr)));
            }
            return V(unaryOp(n.op, scalar(fr, n.args[0])));
        }
        case Node::Binary: {
            if (n.op == Op::Intersect)
                return intersect(eval(fr, n.args[0]), eval(fr, n.args[1]));
            if (arrayMode > 0) {
                const Operand l = eval(fr, n.args[0]), r = eval(fr, n.args[1]);
                if (l.array || r.array || (l.area && l.area->cells() > 1) || (r.area && r.area->cells() > 1))
                    return elementwise(n.op, l, r, false);
                return V(binaryOp(n.op, scalar(l, fr), scalar(r, fr)));
            }
            const Value l = scalar(fr, n.args[0]);
            const Value r = scalar(fr, n.args[1]);
            return V(binaryOp(n.op, l, r));
        }
        case Node::Call: return FunctionAt(n.fn).fn(*this, fr, n.args);
        }
        return V(Err(kValueErr));
    }

    Operand name(const Node& n, const Frame& fr)
    {
        const int scope = n.sheet >= 0 ? n.sheet : fr.sheet;
        const DefinedName* d = n.sheet == -2 ? nullptr : findName(n.text, scope);
        if (!d)
            return V(Err(kNameErr));
        const Expr* e = nameExpr(d);
        if (!e || nameDepth_ >= kMaxNameDepth)
            return V(Err(kNameErr));
        ++nameDepth_;
        const Operand out = eval(Frame{e, d->sheet >= 0 ? d->sheet : fr.sheet, fr.row, fr.col}, e->root);
        --nameDepth_;
        return out;
    }

    // A single value: a reference to one cell reads it; a column or row of cells reads
    // the one level with the formula's cell, as spreadsheets do.
    Value scalar(const Operand& o, const Frame& fr) const
    {
        if (o.array)
            return o.array->cells.empty() ? Err(kValueErr) : o.array->cells[0];
        if (!o.area)
            return o.v;
        const Area& a = *o.area;
        if (a.r1 == a.r2 && a.c1 == a.c2)
            return cell(a.sheet, a.r1, a.c1);
        if (a.c1 == a.c2 && fr.row >= a.r1 && fr.row <= a.r2)
            return cell(a.sheet, fr.row, a.c1);
        if (a.r1 == a.r2 && fr.col >= a.c1 && fr.col <= a.c2)
            return cell(a.sheet, a.r1, fr.col);
        return Err(kValueErr);
    }

    Value scalar(const Frame& fr, int id) { return scalar(eval(fr, id), fr); }

    bool isMissing(const Frame& fr, int id) const { return fr.expr->nodes[size_t(id)].kind == Node::Missing; }

    static Value unaryOp(Op op, const Value& v)
    {
        if (op == Op::Plus)
            return v;
        const Value x = AsNumber(v);
        if (x.kind == Value::Error)
            return x;
        return Num(op == Op::Neg ? -x.n : x.n / 100);
    }

    static Value binaryOp(Op op, Value l, Value r)
    {
        if (l.kind == Value::Error)
            return l;
        if (r.kind == Value::Error)
            return r;
        switch (op) {
        case Op::Cat: return Str(AsText(l).s + AsText(r).s);
        case Op::Eq:
        case Op::Ne:
        case Op::Lt:
        case Op::Gt:
        case Op::Le:
        case Op::Ge: {
            auto fillEmpty = [](Value& v, const Value& other) {
                if (v.kind == Value::Empty)
                    v = other.kind == Value::Text ? Str({}) : other.kind == Value::Bool ? Boolean(false) : Num(0);
            };
            fillEmpty(l, r);
            fillEmpty(r, l);
            const int c = Order(l, r);
            switch (op) {
            case Op::Eq: return Boolean(c == 0);
            case Op::Ne: return Boolean(c != 0);
            case Op::Lt: return Boolean(c < 0);
            case Op::Gt: return Boolean(c > 0);
            case Op::Le: return Boolean(c <= 0);
            default: return Boolean(c >= 0);
            }
        }
        default: break;
        }
        const Value a = AsNumber(l), b = AsNumber(r);
        if (a.kind == Value::Error)
            return a;
        if (b.kind == Value::Error)
            return b;
        double v = 0;
        switch (op) {
        case Op::Add: v = a.n + b.n; break;
        case Op::Sub: v = a.n - b.n; break;
        case Op::Mul: v = a.n * b.n; break;
        case Op::Div:
            if (b.n == 0)
                return Err(kDiv0);
            v = a.n / b.n;
            break;
        case Op::Pow:
            if (a.n == 0 && b.n == 0)
                return Err(kNum);
            if (a.n == 0 && b.n < 0)
                return Err(kDiv0);
            v = std::pow(a.n, b.n);
            break;
        default: break;
        }
        return std::isfinite(v) ? Num(v) : Err(kNum);
    }

    // Dependencies: the areas a formula reads, names followed.
    void areas(const Frame& fr, std::vector<Area>& out, int depth = 0)
    {
        for (const Node& n : fr.expr->nodes) {
            if (n.kind == Node::Ref) {
                if (auto a = area(n, fr))
                    out.push_back(*a);
            } else if (n.kind == Node::Name && depth < kMaxNameDepth && n.sheet != -2) {
                if (const DefinedName* d = findName(n.text, n.sheet >= 0 ? n.sheet : fr.sheet))
                    if (const Expr* e = nameExpr(d))
                        areas(Frame{e, d->sheet >= 0 ? d->sheet : fr.sheet, fr.row, fr.col}, out, depth + 1);
            }
        }
    }

    // "A1:C3 B2:D2": the cells both ranges hold, #NULL! when none.
    static Operand intersect(const Operand& l, const Operand& r)
    {
        if (!l.area || !r.area)
            return V(!l.area && l.v.kind == Value::Error   ? l.v
                     : !r.area && r.v.kind == Value::Error ? r.v
                                                           : Err(kValueErr));
        const Area& a = *l.area;
        const Area& b = *r.area;
        const Area x{a.sheet, std::max(a.r1, b.r1), std::max(a.c1, b.c1), std::min(a.r2, b.r2), std::min(a.c2, b.c2)};
        if (a.sheet != b.sheet || x.r1 > x.r2 || x.c1 > x.c2)
            return V(Err(kNull));
        return {{}, x, {}};
    }

    // Inside SUMPRODUCT and array formulas operators work cell by cell.
    int arrayMode = 0;

    // The cells of a range, an array, or one value as a grid of values.
    Matrix matrix(const Operand& o) const;
    // An operator over arrays and ranges cell by cell; a single row or column, or a
    // single value, stretches to the other's size.
    Operand elementwise(Op op, const Operand& l, const Operand& r, bool unary) const;

    // The values of a range of many cells, read once and kept for the next formula
    // that reads it; clipped to the sheet's data (what lies beyond is empty). None for
    // a small range, or one too large to hold.
    const Matrix* rangeValues(const Area& a) const;

    // What a function built once over a kept range (a lookup's index), by the range
    // and a number of the function's own.
    mutable std::map<std::pair<const void*, int>, std::shared_ptr<void>> memo;

private:
    mutable std::map<std::array<int, 5>, std::unique_ptr<Matrix>> ranges_;
    std::vector<std::pair<int, int>> extent_;
    std::map<const DefinedName*, std::unique_ptr<Expr>> names_;
    int nameDepth_ = 0;
    int evalDepth_ = 0;
};

// ---------------------------------------------------------------- for the functions

// The numbers of the arguments as SUM reads them: in cells only numbers count; typed
// in, texts that read as numbers and booleans count too. Stops at the first error.
template <class F>
std::optional<Value> EachNumber(Engine& en, const Frame& fr, const Args& args, F f)
{
    for (int id : args) {
        const Operand o = en.eval(fr, id);
        std::optional<Value> err;
        const bool many = en.forEachValue(o, [&](const Value& v) {
            if (err)
                return;
            if (v.kind == Value::Error)
                err = v;
            else if (v.kind == Value::Number)
                f(v.n);
        });
        if (err)
            return err;
        if (many || o.v.kind == Value::Empty)
            continue;
        const Value x = AsNumber(o.v);
        if (x.kind == Value::Error)
            return x;
        f(x.n);
    }
    return std::nullopt;
}

// Arguments as numbers, or the first error.
bool Numbers(Engine& en, const Frame& fr, const Args& args, double* out, Value& err);
// Argument i as a number; `dflt` when it is absent or left empty.
bool OptNumber(Engine& en, const Frame& fr, const Args& args, size_t i, double dflt, double& out, Value& err);
// A number cut to a whole one within int's range, for the kinds and modes functions
// take ("the 9th", "type 2"): what lies beyond is no kind at all either way.
inline int ToInt(double v) { return v != v ? 0 : int(std::clamp(std::trunc(v), -2147483647.0, 2147483647.0)); }

// Argument i as a text, or its error.
Value TextArg(Engine& en, const Frame& fr, int id);

// The condition of COUNTIF, SUMIFS and the like: 5, "да", ">5", "<>10", "д*", "",
// "=" (empty cells), "<>" (cells with anything).
class Criterion {
public:
    explicit Criterion(const Value& c);
    bool matches(const Value& v) const;
    // A comparison of numbers (">5", "<=0"): its sign and number, for an index; none
    // for any other criterion.
    std::optional<std::pair<Op, double>> numberComparison() const
    {
        if (tooLong_ || target_.kind != Value::Number || op_ == Op::Eq || op_ == Op::Ne)
            return std::nullopt;
        return std::make_pair(op_, target_.n);
    }

    // The value an equality without wildcards asks for ("да", 5), for an index; none
    // for any other criterion.
    std::optional<Value> equalTo() const
    {
        if (tooLong_ || op_ != Op::Eq || wildcards_ || target_.kind == Value::Error ||
            (target_.kind == Value::Text && target_.s.isEmpty()))
            return std::nullopt;
        return target_;
    }

private:
    Op op_ = Op::Eq;
    Value target_;
    QString folded_;  // a text target without case
    bool wildcards_ = false;
    bool tooLong_ = false;
    bool equal(const Value& v) const;
};

// "*" any run, "?" any one character, "~" takes the next literally; `text` and
// `pattern` without case. Time at most the product of their lengths.
bool WildcardMatch(QStringView pattern, QStringView text);

// What the aggregating functions compute from their numbers, in AGGREGATE's numbering
// (SUBTOTAL's are the first eleven).
enum class Stat {
    Average = 1,
    Count,
    CountA,
    Max,
    Min,
    Product,
    StdevS,
    StdevP,
    Sum,
    VarS,
    VarP,
    Median,
    Mode,
    Large,
    Small,
    PercentileInc,
    QuartileInc,
    PercentileExc,
    QuartileExc
};
// `xs` the numbers (reordered), `k` the rank or fraction of the last five, `countA` the
// cells with anything for CountA.
Value Compute(Stat s, std::vector<double>& xs, double k = 0, double countA = 0);
// The numbers of one argument as the statistics read them: a range's or an array's
// numbers, a single value typed in as a number. False with `err` on an error.
bool CollectNumbers(Engine& en, const Frame& fr, int id, std::vector<double>& out, Value& err);

}  // namespace xlsx::calc
