#include "Formula.h"

#include "Numbers.h"
#include "pdf/PdfRender.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace xlsx {

namespace {

constexpr int kMaxNesting = 100;   // brackets and calls inside one another
constexpr int kMaxTreeDepth = 1000;  // operators chained, e.g. A1+A2+…
constexpr int kMaxNameDepth = 16;  // names standing for names

// ---------------------------------------------------------------- values

struct Value {
    enum Kind { Empty, Number, Text, Bool, Error } kind = Empty;
    double n = 0;
    QString s;  // Text; Error: its code, "#DIV/0!"
};

Value Num(double v) { return {Value::Number, v, {}}; }
Value Str(QString s) { return {Value::Text, 0, std::move(s)}; }
Value Boolean(bool b) { return {Value::Bool, b ? 1.0 : 0.0, {}}; }
Value Err(const char* code) { return {Value::Error, 0, QString::fromLatin1(code)}; }

const char kDiv0[] = "#DIV/0!";
const char kValueErr[] = "#VALUE!";
const char kRef[] = "#REF!";
const char kNameErr[] = "#NAME?";
const char kNum[] = "#NUM!";
const char* const kErrorCodes[] = {"#NULL!", kDiv0, kValueErr, kRef, kNameErr, kNum, "#N/A", "#GETTING_DATA"};

Value FromCell(const CellValue& c)
{
    switch (c.kind) {
    case CellValue::Number: return Num(c.number);
    case CellValue::Text: return Str(c.text);
    case CellValue::Bool: return Boolean(c.number != 0);
    case CellValue::ErrorValue: return {Value::Error, 0, c.text};
    case CellValue::Empty: break;
    }
    return {};
}

CellValue ToCell(const Value& v)
{
    CellValue c;
    switch (v.kind) {
    case Value::Empty: c.kind = CellValue::Number; break;  // "=A1" of an empty A1 shows 0
    case Value::Number: c.kind = CellValue::Number; c.number = v.n; break;
    case Value::Text: c.kind = CellValue::Text; c.text = v.s; break;
    case Value::Bool: c.kind = CellValue::Bool; c.number = v.n; break;
    case Value::Error: c.kind = CellValue::ErrorValue; c.text = v.s; break;
    }
    return c;
}

double FromChars(const std::string& s, bool& ok)
{
    const std::optional<double> v = ReadNumber(s);
    ok = v.has_value();
    return v.value_or(0);
}

// Days since 30 December 1899, the serial number of a date.
const QDate kEpoch(1899, 12, 30);

// A text as arithmetic reads it: "490", " 7 ", "1,5", "1e3", "50%", "15.03.2023".
std::optional<double> ParseNumberText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    static const QRegularExpression number(
        QStringLiteral("^([+-]?)(\\d+(?:[.,]\\d*)?|[.,]\\d+)(?:[eE]([+-]?\\d{1,3}))?(%?)$"));
    if (const auto m = number.match(t); m.hasMatch()) {
        std::string s = (m.captured(1) + m.captured(2)).toStdString();
        std::replace(s.begin(), s.end(), ',', '.');
        if (!s.empty() && s[0] == '+')
            s.erase(0, 1);
        if (m.capturedLength(3))
            s += 'e' + m.captured(3).toStdString();
        bool ok = false;
        double v = FromChars(s, ok);
        if (!ok)
            return std::nullopt;
        return m.capturedLength(4) ? v / 100 : v;
    }
    // Dates as the short format writes them, and ISO dates.
    static const QRegularExpression dmy(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2}|\\d{4})$"));
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    QDate date;
    if (const auto m = dmy.match(t); m.hasMatch()) {
        int y = m.captured(3).toInt();
        if (m.capturedLength(3) == 2)
            y += y < 30 ? 2000 : 1900;
        date = QDate(y, m.captured(2).toInt(), m.captured(1).toInt());
    } else if (const auto m2 = iso.match(t); m2.hasMatch()) {
        date = QDate(m2.captured(1).toInt(), m2.captured(2).toInt(), m2.captured(3).toInt());
    }
    if (date.isValid() && date >= kEpoch)
        return double(kEpoch.daysTo(date));
    return std::nullopt;
}

// A number as a spreadsheet shows it in text: up to 15 significant digits, the
// locale's decimal sign.
QString NumberText(double v)
{
    char buf[64];
    std::to_chars_result r{};
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(v));
    else
        r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    QString s = QString::fromLatin1(buf, r.ptr - buf);
    s.replace(u'e', u'E');
    s.replace(u'.', QLocale().decimalPoint());
    return s;
}

QString BoolText(bool b) { return b ? QStringLiteral("ИСТИНА") : QStringLiteral("ЛОЖЬ"); }

Value AsNumber(const Value& v)
{
    switch (v.kind) {
    case Value::Empty: return Num(0);
    case Value::Number: return v;
    case Value::Bool: return Num(v.n);
    case Value::Error: return v;
    case Value::Text:
        if (auto n = ParseNumberText(v.s))
            return Num(*n);
        return Err(kValueErr);
    }
    return Err(kValueErr);
}

Value AsText(const Value& v)
{
    switch (v.kind) {
    case Value::Empty: return Str({});
    case Value::Number: return Str(NumberText(v.n));
    case Value::Bool: return Str(BoolText(v.n != 0));
    case Value::Text:
    case Value::Error: return v;
    }
    return v;
}

Value AsBool(const Value& v)
{
    switch (v.kind) {
    case Value::Empty: return Boolean(false);
    case Value::Number:
    case Value::Bool: return Boolean(v.n != 0);
    case Value::Error: return v;
    case Value::Text:
        if (v.s.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 || v.s.compare(BoolText(true), Qt::CaseInsensitive) == 0)
            return Boolean(true);
        if (v.s.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0 || v.s.compare(BoolText(false), Qt::CaseInsensitive) == 0)
            return Boolean(false);
        return Err(kValueErr);
    }
    return Err(kValueErr);
}

bool NearlyEqual(double a, double b)
{
    return a == b || std::fabs(a - b) <= std::max(std::fabs(a), std::fabs(b)) * 0x1p-48;
}

// −1, 0, 1 as spreadsheets order values: numbers, then texts (without case), then booleans.
int Order(const Value& a, const Value& b)
{
    auto rank = [](const Value& v) { return v.kind == Value::Number ? 0 : v.kind == Value::Text ? 1 : 2; };
    if (rank(a) != rank(b))
        return rank(a) < rank(b) ? -1 : 1;
    if (a.kind == Value::Text) {
        const int c = a.s.toCaseFolded().compare(b.s.toCaseFolded());
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    if (NearlyEqual(a.n, b.n))
        return 0;
    return a.n < b.n ? -1 : 1;
}

// Rounds to `digits` decimals on the number's 15 significant digits, as a spreadsheet
// does (ROUND(1.005;2) is 1.01). Mode: 0 half away from zero, 1 away from zero, 2 toward zero.
double RoundDecimal(double x, int digits, int mode)
{
    if (!std::isfinite(x) || x == 0)
        return x;
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, 14);
    const std::string s(buf, r.ptr);  // d.ddddddddddddddde±x
    const size_t e = s.find('e');
    std::string d = s.substr(0, 1) + s.substr(2, e - 2);  // 15 digits
    const int exp10 = std::stoi(s.substr(e + 1));
    const long keep = long(exp10) + 1 + digits;  // digits kept from the first
    if (keep >= long(d.size()))
        return x;
    bool up = false;
    if (mode == 0)
        up = keep >= 0 && d[size_t(keep)] >= '5';
    else if (mode == 1)
        up = keep < 0 || d.find_first_not_of('0', size_t(keep)) != std::string::npos;
    long long k = 0;
    for (long i = 0; i < keep; ++i)
        k = k * 10 + (d[size_t(i)] - '0');
    if (up)
        ++k;
    bool ok = false;
    const double v = FromChars(std::to_string(k) + "e" + std::to_string(-digits), ok);
    return ok ? std::copysign(v, x) : x;
}

// ---------------------------------------------------------------- formulas as trees

enum class Op { Add, Sub, Mul, Div, Pow, Cat, Eq, Ne, Lt, Gt, Le, Ge, Neg, Plus, Percent };

struct Node {
    enum Kind { Number, String, Bool, ErrorLit, Ref, Name, Unary, Binary, Call, Missing } kind = Missing;
    double number = 0;
    QString text;   // String, ErrorLit, Name; Call: the function's name
    Op op = Op::Add;
    int fn = -1;    // Call: index into the function table
    // Ref: the sheet (−1 the formula's own, −2 one the workbook has not), the corners,
    // and which coordinates are absolute ($).
    int sheet = -1;
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    qsizetype from = 0, to = 0;  // Ref: where it stands in the text, the sheet left out
    bool absR1 = false, absC1 = false, absR2 = false, absC2 = false;
    std::vector<int> args;
};

struct Expr {
    std::vector<Node> nodes;
    int root = -1;
};

struct Area {
    int sheet = 0, r1 = 1, c1 = 1, r2 = 1, c2 = 1;
    long long cells() const { return (long long)(r2 - r1 + 1) * (c2 - c1 + 1); }
};

// A value, or a reference to cells that the function or operator reads as it needs.
struct Operand {
    Value v;
    std::optional<Area> area;
};

class Engine;
using Args = std::vector<int>;
struct Frame;
using Function = Operand (*)(Engine&, const Frame&, const Args&);

struct FunctionInfo {
    const char* name;
    int minArgs, maxArgs;
    Function fn;
};
extern const FunctionInfo kFunctions[];
extern const int kFunctionCount;

int FindFunction(const QString& upper)
{
    for (int i = 0; i < kFunctionCount; ++i)
        if (upper == QLatin1String(kFunctions[i].name))
            return i;
    return -1;
}

// ---------------------------------------------------------------- parsing

bool IsNameChar(QChar ch)
{
    return ch.isLetterOrNumber() || ch == u'_' || ch == u'.' || ch == u'\\' || ch == u'?';
}

class Parser {
public:
    // Without a workbook every sheet name is unknown, and with `anyFunction` every
    // function name goes: enough to move references, not to compute.
    Parser(const Workbook* wb, const QString& text, Expr& out, bool anyFunction = false)
        : wb_(wb), s_(text), e_(out), anyFunction_(anyFunction)
    {
        if (s_.startsWith(u'='))
            i_ = 1;
    }

    // The reason the text is no formula we compute; empty on success.
    QString run()
    {
        e_.root = compare();
        space();
        if (e_.root >= 0 && i_ < s_.size())
            fail(QStringLiteral("непонятный знак «%1»").arg(s_[i_]));
        return error_;
    }

private:
    const Workbook* wb_;
    QString s_;
    Expr& e_;
    bool anyFunction_;
    qsizetype i_ = 0;
    QString error_;
    int nesting_ = 0;
    std::vector<int> depth_;  // tree depth of each node

    int fail(const QString& why)
    {
        if (error_.isEmpty())
            error_ = why;
        return -1;
    }

    void space()
    {
        while (i_ < s_.size() && (s_[i_] == u' ' || s_[i_] == u'\n' || s_[i_] == u'\r' || s_[i_] == u'\t'))
            ++i_;
    }

    bool eat(QStringView what)
    {
        space();
        if (QStringView(s_).mid(i_).startsWith(what)) {
            i_ += what.size();
            return true;
        }
        return false;
    }

    int add(Node n)
    {
        int d = 1;
        for (int a : n.args)
            d = std::max(d, depth_[size_t(a)] + 1);
        if (d > kMaxTreeDepth)
            return fail(QStringLiteral("формула слишком длинная"));
        e_.nodes.push_back(std::move(n));
        depth_.push_back(d);
        return int(e_.nodes.size()) - 1;
    }

    int binary(Op op, int l, int r)
    {
        if (l < 0 || r < 0)
            return -1;
        Node n;
        n.kind = Node::Binary;
        n.op = op;
        n.args = {l, r};
        return add(std::move(n));
    }

    int unary(Op op, int a)
    {
        if (a < 0)
            return -1;
        Node n;
        n.kind = Node::Unary;
        n.op = op;
        n.args = {a};
        return add(std::move(n));
    }

    // Binary operators from the loosest to the tightest; each level left to right,
    // so 2^3^2 is 64. Longer signs first: "<=" before "<".
    using Level = std::vector<std::pair<const char16_t*, Op>>;
    static const std::vector<Level>& levels()
    {
        static const std::vector<Level> l = {
            {{u"<=", Op::Le}, {u">=", Op::Ge}, {u"<>", Op::Ne}, {u"=", Op::Eq}, {u"<", Op::Lt}, {u">", Op::Gt}},
            {{u"&", Op::Cat}},
            {{u"+", Op::Add}, {u"-", Op::Sub}},
            {{u"*", Op::Mul}, {u"/", Op::Div}},
            {{u"^", Op::Pow}},
        };
        return l;
    }

    int compare() { return level(0); }

    int level(size_t k)
    {
        if (k == levels().size())
            return signedTerm();
        int l = level(k + 1);
        for (bool more = true; l >= 0 && more;) {
            more = false;
            for (const auto& [text, op] : levels()[k])
                if (eat(text)) {
                    l = binary(op, l, level(k + 1));
                    more = true;
                    break;
                }
        }
        return l;
    }

    // A sign binds closer than any binary operator: -2^2 is 4. The signs are
    // counted, not recursed into, so that a run of them cannot exhaust the stack.
    int signedTerm()
    {
        std::vector<Op> signs;
        for (;;) {
            if (eat(u"-"))
                signs.push_back(Op::Neg);
            else if (eat(u"+"))
                signs.push_back(Op::Plus);
            else
                break;
            if (signs.size() >= size_t(kMaxTreeDepth))
                return fail(QStringLiteral("формула слишком длинная"));
        }
        int n = primary();
        while (n >= 0 && eat(u"%"))
            n = unary(Op::Percent, n);
        for (auto op = signs.rbegin(); op != signs.rend() && n >= 0; ++op)
            n = unary(*op, n);
        return n;
    }

    int primary()
    {
        if (++nesting_ > kMaxNesting)
            return fail(QStringLiteral("слишком много вложенных скобок"));
        const int n = primaryInner();
        --nesting_;
        return n;
    }

    int primaryInner()
    {
        space();
        if (i_ >= s_.size())
            return fail(QStringLiteral("формула оборвана"));
        const QChar ch = s_[i_];
        if (ch == u'(') {
            ++i_;
            const int n = compare();
            if (n >= 0 && !eat(u")"))
                return fail(QStringLiteral("нет закрывающей скобки"));
            return n;
        }
        if (ch == u'"')
            return string();
        if (ch == u'#')
            return errorLiteral();
        if (ch == u'{')
            return fail(QStringLiteral("массивы констант не поддерживаются"));
        if (ch == u'[')
            return fail(QStringLiteral("ссылки на другие книги не поддерживаются"));
        if (ch == u'\'') {
            const int sheet = quotedSheet();
            if (!error_.isEmpty())
                return -1;
            return afterSheet(sheet);
        }
        if (int n = reference(-1); n >= 0 || !error_.isEmpty())
            return n;
        if (ch.isDigit() || ch == u'.')
            return number();
        if (ch.isLetter() || ch == u'_' || ch == u'\\' || ch == u'$')
            return identifier();
        return fail(QStringLiteral("непонятный знак «%1»").arg(ch));
    }

    // A run between quotes, a doubled quote standing for one; i_ is on the opening quote.
    std::optional<QString> quoted(QChar quote)
    {
        QString text;
        for (++i_; i_ < s_.size(); ++i_) {
            if (s_[i_] == quote) {
                if (i_ + 1 < s_.size() && s_[i_ + 1] == quote) {
                    text += quote;
                    ++i_;
                    continue;
                }
                ++i_;
                return text;
            }
            text += s_[i_];
        }
        return std::nullopt;
    }

    int string()
    {
        std::optional<QString> text = quoted(u'"');
        if (!text)
            return fail(QStringLiteral("нет закрывающей кавычки"));
        Node n;
        n.kind = Node::String;
        n.text = *text;
        return add(std::move(n));
    }

    int errorLiteral()
    {
        for (const char* code : kErrorCodes) {
            const QString c = QString::fromLatin1(code);
            if (QStringView(s_).mid(i_).startsWith(c, Qt::CaseInsensitive)) {
                i_ += c.size();
                Node n;
                n.kind = Node::ErrorLit;
                n.text = c;
                return add(std::move(n));
            }
        }
        return fail(QStringLiteral("неизвестное значение ошибки"));
    }

    int number()
    {
        const qsizetype start = i_;
        while (i_ < s_.size() && s_[i_].isDigit())
            ++i_;
        if (i_ < s_.size() && s_[i_] == u'.')
            for (++i_; i_ < s_.size() && s_[i_].isDigit();)
                ++i_;
        if (i_ < s_.size() && (s_[i_] == u'e' || s_[i_] == u'E')) {
            qsizetype j = i_ + 1;
            if (j < s_.size() && (s_[j] == u'+' || s_[j] == u'-'))
                ++j;
            if (j < s_.size() && s_[j].isDigit()) {
                while (j < s_.size() && s_[j].isDigit())
                    ++j;
                i_ = j;
            }
        }
        bool ok = false;
        const double v = FromChars(s_.mid(start, i_ - start).toStdString(), ok);
        if (!ok)
            return fail(QStringLiteral("неверное число"));
        Node n;
        n.kind = Node::Number;
        n.number = v;
        return add(std::move(n));
    }

    int findSheet(const QString& name) const
    {
        if (!wb_)
            return -2;
        const auto& sheets = wb_->sheets();
        for (size_t k = 0; k < sheets.size(); ++k)
            if (sheets[k].name.compare(name, Qt::CaseInsensitive) == 0)
                return int(k);
        return -2;
    }

    // 'Лист 1'! → the sheet's index.
    int quotedSheet()
    {
        const std::optional<QString> name = quoted(u'\'');
        if (!name)
            return fail(QStringLiteral("нет закрывающей кавычки имени листа"));
        if (i_ >= s_.size() || s_[i_] != u'!')
            return fail(QStringLiteral("после имени листа нет «!»"));
        ++i_;
        if (name->contains(u':'))
            return fail(QStringLiteral("ссылки на несколько листов сразу не поддерживаются"));
        if (name->startsWith(u'['))
            return fail(QStringLiteral("ссылки на другие книги не поддерживаются"));
        return findSheet(*name);
    }

    int afterSheet(int sheet)
    {
        if (QStringView(s_).mid(i_).startsWith(QLatin1String("#REF!"), Qt::CaseInsensitive))
            return errorLiteral();
        if (int n = reference(sheet); n >= 0 || !error_.isEmpty())
            return n;
        // A name of that sheet.
        const qsizetype start = i_;
        while (i_ < s_.size() && IsNameChar(s_[i_]))
            ++i_;
        if (i_ == start)
            return fail(QStringLiteral("после имени листа нет ссылки"));
        Node n;
        n.kind = Node::Name;
        n.text = s_.mid(start, i_ - start);
        n.sheet = sheet;
        return add(std::move(n));
    }

    // One end of a reference: "$A$1", "A", "$12"; false when there is none at p.
    struct End {
        int row = 0, col = 0;
        bool absRow = false, absCol = false;
    };
    bool end(qsizetype& p, End& out) const
    {
        qsizetype q = p;
        End e;
        if (q < s_.size() && s_[q] == u'$') {
            e.absCol = true;
            ++q;
        }
        int letters = 0;
        while (q < s_.size() && letters < 4 && s_[q].unicode() < 128 && s_[q].isLetter()) {
            e.col = e.col * 26 + (s_[q].toUpper().unicode() - u'A' + 1);
            ++q;
            ++letters;
        }
        if (letters == 0 && e.absCol) {
            e.absRow = true;  // "$12": the $ was the row's
            e.absCol = false;
        }
        if (letters > 3 || e.col > kMaxCol)
            return false;
        if (q < s_.size() && s_[q] == u'$' && letters > 0) {
            e.absRow = true;
            ++q;
        }
        int digits = 0;
        long long row = 0;
        while (q < s_.size() && s_[q].isDigit() && digits < 8) {
            row = row * 10 + (s_[q].unicode() - u'0');
            ++q;
            ++digits;
        }
        if (row > kMaxRow || (digits > 0 && row == 0) || (letters == 0 && digits == 0))
            return false;
        if (letters == 0 && e.absCol)
            return false;
        e.row = int(row);
        p = q;
        out = e;
        return true;
    }

    // A1, A1:B3, A:C or 1:3 at the current place, or −1 with no error when there is none.
    int reference(int sheet)
    {
        qsizetype p = i_;
        End a, b;
        if (!end(p, a))
            return -1;
        bool range = false;
        if (p < s_.size() && s_[p] == u':') {
            qsizetype q = p + 1;
            if (end(q, b)) {
                p = q;
                range = true;
            }
        }
        if (p < s_.size() && (IsNameChar(s_[p]) || s_[p] == u'(' || s_[p] == u'!'))
            return -1;  // a name or a function such as LOG10(
        if (!range)
            b = a;
        const bool cellA = a.row > 0 && a.col > 0, cellB = b.row > 0 && b.col > 0;
        Node n;
        n.kind = Node::Ref;
        n.sheet = sheet;
        if (cellA && cellB) {
            n.r1 = a.row, n.c1 = a.col, n.r2 = b.row, n.c2 = b.col;
            n.absR1 = a.absRow, n.absC1 = a.absCol, n.absR2 = b.absRow, n.absC2 = b.absCol;
        } else if (range && a.row == 0 && b.row == 0) {  // whole columns
            n.r1 = 1, n.r2 = kMaxRow, n.c1 = a.col, n.c2 = b.col;
            n.absR1 = n.absR2 = true, n.absC1 = a.absCol, n.absC2 = b.absCol;
        } else if (range && a.col == 0 && b.col == 0) {  // whole rows
            n.c1 = 1, n.c2 = kMaxCol, n.r1 = a.row, n.r2 = b.row;
            n.absC1 = n.absC2 = true, n.absR1 = a.absRow, n.absR2 = b.absRow;
        } else {
            return -1;
        }
        n.from = i_;
        n.to = p;
        i_ = p;
        return add(std::move(n));
    }

    int identifier()
    {
        const qsizetype start = i_;
        while (i_ < s_.size() && (IsNameChar(s_[i_]) || s_[i_] == u'$'))
            ++i_;
        const QString word = s_.mid(start, i_ - start);
        if (i_ < s_.size() && s_[i_] == u'!') {
            ++i_;
            return afterSheet(findSheet(word));
        }
        if (i_ < s_.size() && s_[i_] == u':')
            return fail(QStringLiteral("ссылки на несколько листов сразу не поддерживаются"));
        space();
        if (i_ < s_.size() && s_[i_] == u'(') {
            ++i_;
            return call(word);
        }
        if (word.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 ||
            word.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
            Node n;
            n.kind = Node::Bool;
            n.number = word.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
            return add(std::move(n));
        }
        Node n;
        n.kind = Node::Name;
        n.text = word;
        return add(std::move(n));
    }

    int call(QString name)
    {
        name = name.toUpper();
        for (const char* prefix : {"_XLFN.", "_XLWS."})
            if (name.startsWith(QLatin1String(prefix)))
                name = name.mid(int(std::strlen(prefix)));
        Node n;
        n.kind = Node::Call;
        n.text = name;
        if (name == QLatin1String("TRUE") || name == QLatin1String("FALSE")) {
            if (!eat(u")"))
                return fail(QStringLiteral("у %1 нет аргументов").arg(name));
            n.kind = Node::Bool;
            n.number = name == QLatin1String("TRUE");
            return add(std::move(n));
        }
        n.fn = FindFunction(name);
        if (n.fn < 0 && !anyFunction_)
            return fail(QStringLiteral("функция %1 не поддерживается").arg(name));
        space();
        if (!eat(u")")) {
            for (;;) {
                space();
                int a;
                if (i_ < s_.size() && (s_[i_] == u',' || s_[i_] == u')')) {
                    Node m;
                    m.kind = Node::Missing;
                    a = add(std::move(m));
                } else {
                    a = compare();
                }
                if (a < 0)
                    return -1;
                n.args.push_back(a);
                if (eat(u","))
                    continue;
                if (eat(u")"))
                    break;
                return fail(QStringLiteral("нет закрывающей скобки после аргументов %1").arg(name));
            }
        }
        if (n.fn >= 0 && (int(n.args.size()) < kFunctions[n.fn].minArgs || int(n.args.size()) > kFunctions[n.fn].maxArgs))
            return fail(QStringLiteral("у функции %1 неверное число аргументов").arg(name));
        return add(std::move(n));
    }
};

// ---------------------------------------------------------------- evaluating

// Where a formula is computed: the tree, the cell it stands in and, for the cells of
// a shared formula, how far that cell is from the one holding the text.
struct Frame {
    const Expr* expr;
    int sheet, row, col;
    int dr = 0, dc = 0;
};

class Engine {
public:
    Engine(const Workbook& wb, const QDate& today) : wb(wb), today(today), computed(wb.sheets().size()) {}

    const Workbook& wb;
    QDate today;
    std::vector<std::map<std::pair<int, int>, Value>> computed;  // per sheet

    Value cell(int sheet, int r, int c) const
    {
        const auto& done = computed[size_t(sheet)];
        if (auto it = done.find({r, c}); it != done.end())
            return it->second;
        if (const Cell* cl = wb.sheets()[size_t(sheet)].cell(r, c))
            return FromCell(cl->value);
        return {};
    }

    // Calls f(row, col, value) for each cell of the area that has a value.
    template <class F>
    void forEachCell(const Area& a, F f) const
    {
        const Sheet& sh = wb.sheets()[size_t(a.sheet)];
        for (auto row = sh.rows.lower_bound(a.r1); row != sh.rows.end() && row->first <= a.r2; ++row)
            for (auto c = row->second.lower_bound(a.c1); c != row->second.end() && c->first <= a.c2; ++c) {
                const Value v = cell(a.sheet, row->first, c->first);
                if (v.kind != Value::Empty)
                    f(row->first, c->first, v);
            }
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

    const Expr* nameExpr(const DefinedName* d)
    {
        auto it = names_.find(d);
        if (it == names_.end()) {
            auto e = std::make_unique<Expr>();
            if (!Parser(&wb, d->text, *e).run().isEmpty())
                e.reset();
            it = names_.emplace(d, std::move(e)).first;
        }
        return it->second.get();
    }

    // Trees are at most kMaxTreeDepth deep, but names stand for trees of their own:
    // the depth of the whole evaluation is bounded too, so that it fits a small stack.
    Operand eval(const Frame& fr, int id)
    {
        if (evalDepth_ >= kMaxTreeDepth)
            return {Err(kNum), {}};
        ++evalDepth_;
        Operand out = evalNode(fr, id);
        --evalDepth_;
        return out;
    }

    Operand evalNode(const Frame& fr, int id)
    {
        const Node& n = fr.expr->nodes[size_t(id)];
        switch (n.kind) {
        case Node::Number: return {Num(n.number), {}};
        case Node::String: return {Str(n.text), {}};
        case Node::Bool: return {Boolean(n.number != 0), {}};
        case Node::ErrorLit: return {{Value::Error, 0, n.text}, {}};
        case Node::Missing: return {};
        case Node::Ref: {
            auto a = area(n, fr);
            if (!a)
                return {Err(kRef), {}};
            return {{}, a};
        }
        case Node::Name: return name(n, fr);
        case Node::Unary: return {unaryOp(n.op, scalar(fr, n.args[0])), {}};
        case Node::Binary: {
            const Value l = scalar(fr, n.args[0]);
            const Value r = scalar(fr, n.args[1]);
            return {binaryOp(n.op, l, r), {}};
        }
        case Node::Call: return kFunctions[n.fn].fn(*this, fr, n.args);
        }
        return {Err(kValueErr), {}};
    }

    Operand name(const Node& n, const Frame& fr)
    {
        const int scope = n.sheet >= 0 ? n.sheet : fr.sheet;
        const DefinedName* d = n.sheet == -2 ? nullptr : findName(n.text, scope);
        if (!d)
            return {Err(kNameErr), {}};
        const Expr* e = nameExpr(d);
        if (!e || nameDepth_ >= kMaxNameDepth)
            return {Err(kNameErr), {}};
        ++nameDepth_;
        const Operand out = eval(Frame{e, d->sheet >= 0 ? d->sheet : fr.sheet, fr.row, fr.col}, e->root);
        --nameDepth_;
        return out;
    }

    // A single value: a reference to one cell reads it; a column or row of cells reads
    // the one level with the formula's cell, as spreadsheets do.
    Value scalar(const Operand& o, const Frame& fr) const
    {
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
        case Op::Eq: case Op::Ne: case Op::Lt: case Op::Gt: case Op::Le: case Op::Ge: {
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

private:
    std::map<const DefinedName*, std::unique_ptr<Expr>> names_;
    int nameDepth_ = 0;
    int evalDepth_ = 0;
};

// ---------------------------------------------------------------- functions

Operand V(Value v) { return {std::move(v), {}}; }

// The numbers of the arguments as SUM reads them: in cells only numbers count; typed
// in, texts that read as numbers and booleans count too. Stops at the first error.
template <class F>
std::optional<Value> EachNumber(Engine& en, const Frame& fr, const Args& args, F f)
{
    for (int id : args) {
        const Operand o = en.eval(fr, id);
        if (o.area) {
            std::optional<Value> err;
            en.forEachCell(*o.area, [&](int, int, const Value& v) {
                if (err)
                    return;
                if (v.kind == Value::Error)
                    err = v;
                else if (v.kind == Value::Number)
                    f(v.n);
            });
            if (err)
                return err;
            continue;
        }
        if (o.v.kind == Value::Empty)
            continue;
        const Value x = AsNumber(o.v);
        if (x.kind == Value::Error)
            return x;
        f(x.n);
    }
    return std::nullopt;
}

Operand FnSum(Engine& en, const Frame& fr, const Args& args)
{
    double sum = 0;
    if (auto e = EachNumber(en, fr, args, [&](double v) { sum += v; }))
        return V(*e);
    return V(std::isfinite(sum) ? Num(sum) : Err(kNum));
}

Operand FnAverage(Engine& en, const Frame& fr, const Args& args)
{
    double sum = 0;
    int n = 0;
    if (auto e = EachNumber(en, fr, args, [&](double v) { sum += v, ++n; }))
        return V(*e);
    return V(n ? Num(sum / n) : Err(kDiv0));
}

template <bool Max>
Operand FnMinMax(Engine& en, const Frame& fr, const Args& args)
{
    std::optional<double> best;
    if (auto e = EachNumber(en, fr, args, [&](double v) { best = !best ? v : Max ? std::max(*best, v) : std::min(*best, v); }))
        return V(*e);
    return V(Num(best.value_or(0)));
}

template <bool All>
Operand FnCount(Engine& en, const Frame& fr, const Args& args)
{
    double n = 0;
    for (int id : args) {
        const Operand o = en.eval(fr, id);
        if (o.area)
            en.forEachCell(*o.area, [&](int, int, const Value& v) { n += All || v.kind == Value::Number; });
        else if (All)
            n += o.v.kind != Value::Empty || !en.isMissing(fr, id);
        else
            n += o.v.kind == Value::Number || o.v.kind == Value::Bool ||
                 (o.v.kind == Value::Text && ParseNumberText(o.v.s));
    }
    return V(Num(n));
}

// The condition of COUNTIF and SUMIF: "да", ">5", "<>10", "д*", "".
class Criterion {
public:
    explicit Criterion(const Value& c)
    {
        if (c.kind != Value::Text) {
            target_ = c.kind == Value::Empty ? Num(0) : c;
            return;
        }
        QString rest = c.s;
        static const std::pair<const char*, Op> ops[] = {
            {"<=", Op::Le}, {">=", Op::Ge}, {"<>", Op::Ne}, {"=", Op::Eq}, {"<", Op::Lt}, {">", Op::Gt}};
        for (const auto& [text, op] : ops)
            if (rest.startsWith(QLatin1String(text))) {
                op_ = op;
                rest = rest.mid(int(std::strlen(text)));
                break;
            }
        if (auto n = ParseNumberText(rest)) {
            target_ = Num(*n);
        } else if (Value b = AsBool(Str(rest)); b.kind == Value::Bool && !rest.isEmpty()) {
            target_ = b;
        } else {
            target_ = Str(rest);
            if ((op_ == Op::Eq || op_ == Op::Ne) && rest.contains(QRegularExpression(QStringLiteral("[*?~]")))) {
                QString re;
                for (qsizetype i = 0; i < rest.size(); ++i) {
                    if (rest[i] == u'~' && i + 1 < rest.size())
                        re += QRegularExpression::escape(QString(rest[++i]));
                    else if (rest[i] == u'*')
                        re += QLatin1String(".*");
                    else if (rest[i] == u'?')
                        re += u'.';
                    else
                        re += QRegularExpression::escape(QString(rest[i]));
                }
                pattern_ = QRegularExpression(QRegularExpression::anchoredPattern(re),
                                              QRegularExpression::CaseInsensitiveOption |
                                                  QRegularExpression::DotMatchesEverythingOption);
            }
        }
    }

    bool matches(const Value& v) const
    {
        if (op_ == Op::Eq || op_ == Op::Ne)
            return equal(v) == (op_ == Op::Eq);
        if (v.kind != target_.kind || (v.kind != Value::Number && v.kind != Value::Text))
            return false;
        const int c = Order(v, target_);
        return op_ == Op::Lt ? c < 0 : op_ == Op::Gt ? c > 0 : op_ == Op::Le ? c <= 0 : c >= 0;
    }

private:
    Op op_ = Op::Eq;
    Value target_;
    std::optional<QRegularExpression> pattern_;

    bool equal(const Value& v) const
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
        case Value::Text:
            if (target_.s.isEmpty())
                return v.kind == Value::Empty || (v.kind == Value::Text && v.s.isEmpty());
            if (v.kind != Value::Text)
                return false;
            return pattern_ ? pattern_->match(v.s).hasMatch() : Order(v, target_) == 0;
        default: return false;
        }
    }
};

Operand FnCountIf(Engine& en, const Frame& fr, const Args& args)
{
    const Operand range = en.eval(fr, args[0]);
    if (!range.area)
        return V(range.v.kind == Value::Error ? range.v : Err(kValueErr));
    const Value cv = en.scalar(fr, args[1]);
    if (cv.kind == Value::Error)
        return V(cv);
    const Criterion crit(cv);
    double n = 0;
    long long filled = 0;
    en.forEachCell(*range.area, [&](int, int, const Value& v) {
        ++filled;
        n += crit.matches(v);
    });
    if (crit.matches(Value{}))  // the empty cells of the range
        n += double(range.area->cells() - filled);
    return V(Num(n));
}

Operand FnSumIf(Engine& en, const Frame& fr, const Args& args)
{
    const Operand range = en.eval(fr, args[0]);
    if (!range.area)
        return V(range.v.kind == Value::Error ? range.v : Err(kValueErr));
    const Value cv = en.scalar(fr, args[1]);
    if (cv.kind == Value::Error)
        return V(cv);
    const Criterion crit(cv);
    Area sum = *range.area;
    if (args.size() > 2 && !en.isMissing(fr, args[2])) {
        const Operand s = en.eval(fr, args[2]);
        if (!s.area)
            return V(s.v.kind == Value::Error ? s.v : Err(kValueErr));
        // The sum range has the criteria range's size, from its own first cell.
        sum = Area{s.area->sheet, s.area->r1, s.area->c1, s.area->r1 + (range.area->r2 - range.area->r1),
                   s.area->c1 + (range.area->c2 - range.area->c1)};
        if (sum.r2 > kMaxRow || sum.c2 > kMaxCol)
            return V(Err(kRef));
    }
    double total = 0;
    std::optional<Value> err;
    en.forEachCell(sum, [&](int r, int c, const Value& v) {
        const Value key = en.cell(range.area->sheet, range.area->r1 + (r - sum.r1), range.area->c1 + (c - sum.c1));
        if (err || !crit.matches(key))
            return;
        if (v.kind == Value::Error)
            err = v;
        else if (v.kind == Value::Number)
            total += v.n;
    });
    return V(err ? *err : Num(total));
}

// Arguments as numbers, or the first error.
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

template <int Mode>
Operand FnRound(Engine& en, const Frame& fr, const Args& args)
{
    double a[2] = {0, 0};
    Value err;
    if (!Numbers(en, fr, args, a, err))
        return V(err);
    const double digits = std::trunc(a[1]);
    if (std::fabs(digits) > 400)
        return V(Err(kNum));
    return V(Num(RoundDecimal(a[0], int(digits), Mode)));
}

template <double (*F)(double)>
Operand FnMath(Engine& en, const Frame& fr, const Args& args)
{
    double a = 0;
    Value err;
    if (!Numbers(en, fr, args, &a, err))
        return V(err);
    return V(Num(F(a)));
}

double Floor(double v) { return std::floor(v); }
double Abs(double v) { return std::fabs(v); }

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
        if (o.area) {
            en.forEachCell(*o.area, [&](int, int, const Value& v) {
                if (v.kind == Value::Error && !err)
                    err = v;
                else if (v.kind == Value::Number || v.kind == Value::Bool)
                    take(v);
            });
        } else if (o.v.kind != Value::Empty) {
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
        if (Ranges && o.area) {
            en.forEachCell(*o.area, [&](int, int, const Value& v) {
                if (v.kind == Value::Error && !err)
                    err = v;
                out += AsText(v).s;
            });
        } else {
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

Operand FnDate(Engine& en, const Frame& fr, const Args& args)
{
    double a[3] = {0, 0, 0};
    Value err;
    if (!Numbers(en, fr, args, a, err))
        return V(err);
    double y = std::trunc(a[0]);
    if (y >= 0 && y < 1900)
        y += 1900;
    const double months = y * 12 + std::trunc(a[1]) - 1, days = std::trunc(a[2]);
    if (y < 0 || y > 9999 || std::fabs(months) > 2e5 || std::fabs(days) > 4e6)
        return V(Err(kNum));
    const int yy = int(std::floor(months / 12)), mm = int(months - yy * 12.0) + 1;
    const QDate d = QDate(yy, mm, 1).addDays(qint64(days) - 1);
    const qint64 serial = kEpoch.daysTo(d);
    if (!d.isValid() || serial < 0 || d.year() > 9999)
        return V(Err(kNum));
    return V(Num(double(serial)));
}

// YEAR, MONTH, DAY: 0, 1, 2.
template <int Which>
Operand FnDatePart(Engine& en, const Frame& fr, const Args& args)
{
    double serial = 0;
    Value err;
    if (!Numbers(en, fr, args, &serial, err))
        return V(err);
    if (serial < 0 || serial > 2958465)
        return V(Err(kNum));
    const QDate d = kEpoch.addDays(qint64(std::floor(serial)));
    return V(Num(Which == 0 ? d.year() : Which == 1 ? d.month() : d.day()));
}

Operand FnToday(Engine& en, const Frame&, const Args&) { return V(Num(double(kEpoch.daysTo(en.today)))); }

const FunctionInfo kFunctions[] = {
    {"SUM", 1, 255, FnSum},
    {"SUMIF", 2, 3, FnSumIf},
    {"COUNT", 1, 255, FnCount<false>},
    {"COUNTA", 1, 255, FnCount<true>},
    {"COUNTIF", 2, 2, FnCountIf},
    {"AVERAGE", 1, 255, FnAverage},
    {"MIN", 1, 255, FnMinMax<false>},
    {"MAX", 1, 255, FnMinMax<true>},
    {"ROUND", 1, 2, FnRound<0>},
    {"ROUNDUP", 1, 2, FnRound<1>},
    {"ROUNDDOWN", 1, 2, FnRound<2>},
    {"INT", 1, 1, FnMath<Floor>},
    {"ABS", 1, 1, FnMath<Abs>},
    {"IF", 1, 3, FnIf},
    {"IFERROR", 2, 2, FnIfError},
    {"AND", 1, 255, FnLogic<true>},
    {"OR", 1, 255, FnLogic<false>},
    {"NOT", 1, 1, FnNot},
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
    {"DATE", 3, 3, FnDate},
    {"YEAR", 1, 1, FnDatePart<0>},
    {"MONTH", 1, 1, FnDatePart<1>},
    {"DAY", 1, 1, FnDatePart<2>},
    {"TODAY", 0, 0, FnToday},
};
const int kFunctionCount = int(std::size(kFunctions));

// ---------------------------------------------------------------- the workbook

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

}  // namespace

FormulaResult EvaluateFormula(const Workbook& wb, int sheet, int row, int col, const QString& formula,
                              const QDate& today)
{
    Expr e;
    if (QString why = Parser(&wb, formula, e).run(); !why.isEmpty())
        return {std::nullopt, why};
    Engine en(wb, today);
    const Frame fr{&e, sheet, row, col};
    return {ToCell(en.scalar(fr, e.root)), {}};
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
    Expr e;
    if (!Parser(&wb, found->text, e).run().isEmpty() || e.root < 0)
        return std::nullopt;
    const Node& n = e.nodes[size_t(e.root)];
    if (n.kind != Node::Ref || n.sheet == -2)
        return std::nullopt;
    const int sheet = n.sheet >= 0 ? n.sheet : found->sheet >= 0 ? found->sheet : wb.activeSheet();
    return CellAddress{sheet, std::min(n.r1, n.r2), std::min(n.c1, n.c2)};
}

QString MoveFormula(const QString& text, int dr, int dc)
{
    Expr e;
    if (!Parser(nullptr, text, e, true).run().isEmpty())
        return text;
    std::vector<const Node*> refs;
    for (const Node& n : e.nodes)
        if (n.kind == Node::Ref)
            refs.push_back(&n);
    std::sort(refs.begin(), refs.end(), [](const Node* a, const Node* b) { return a->from < b->from; });
    QString out;
    qsizetype at = 0;
    for (const Node* n : refs) {
        out += text.mid(at, n->from - at);
        at = n->to;
        const int r1 = n->absR1 ? n->r1 : n->r1 + dr, r2 = n->absR2 ? n->r2 : n->r2 + dr;
        const int c1 = n->absC1 ? n->c1 : n->c1 + dc, c2 = n->absC2 ? n->c2 : n->c2 + dc;
        if (std::min(r1, r2) < 1 || std::max(r1, r2) > kMaxRow || std::min(c1, c2) < 1 || std::max(c1, c2) > kMaxCol) {
            out += QLatin1String(kRef);
            continue;
        }
        auto col = [](bool abs, int c) { return (abs ? QStringLiteral("$") : QString()) + ColumnName(c); };
        auto row = [](bool abs, int r) { return (abs ? QStringLiteral("$") : QString()) + QString::number(r); };
        const QString written = text.mid(n->from, n->to - n->from);
        if (n->r1 == 1 && n->r2 == kMaxRow && n->absR1 && n->absR2 && !written.contains(QRegularExpression(QStringLiteral("\\d"))))
            out += col(n->absC1, c1) + u':' + col(n->absC2, c2);  // whole columns
        else if (n->c1 == 1 && n->c2 == kMaxCol && n->absC1 && n->absC2 && !written.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
            out += row(n->absR1, r1) + u':' + row(n->absR2, r2);  // whole rows
        else if (written.contains(u':'))
            out += col(n->absC1, c1) + row(n->absR1, r1) + u':' + col(n->absC2, c2) + row(n->absR2, r2);
        else
            out += col(n->absC1, c1) + row(n->absR1, r1);
    }
    return out + text.mid(at);
}

QStringList Recalculate(Workbook& wb, const QDate& today)
{
    Engine en(wb, today);
    const auto& sheets = wb.sheets();

    // Every formula we compute, parsed once per text (a shared group's cells share one).
    std::vector<std::unique_ptr<Expr>> exprs;
    std::vector<Frame> items;
    std::vector<std::map<std::pair<int, int>, int>> itemAt(sheets.size());
    std::map<QString, QStringList> kept;  // reason → cells left with the file's values
    for (size_t s = 0; s < sheets.size(); ++s) {
        std::map<int, std::pair<const Expr*, QString>> groups;  // shared index → tree or reason
        for (const auto& [pos, f] : sheets[s].formulas) {
            const auto [row, col] = pos;
            const Expr* expr = nullptr;
            QString why;
            int dr = 0, dc = 0;
            if (f.kind == CellFormula::Array || f.kind == CellFormula::Other) {
                why = f.kind == CellFormula::Array ? QStringLiteral("формулы массива не вычисляются")
                                                   : QStringLiteral("таблицы данных не вычисляются");
            } else if (f.kind == CellFormula::Shared) {
                auto g = sheets[s].sharedFormulas.find(f.sharedIndex);
                if (g == sheets[s].sharedFormulas.end()) {
                    why = QStringLiteral("нет текста общей формулы");
                } else {
                    auto it = groups.find(f.sharedIndex);
                    if (it == groups.end()) {
                        auto e = std::make_unique<Expr>();
                        QString reason = Parser(&wb, g->second.text, *e).run();
                        it = groups.emplace(f.sharedIndex, std::make_pair(reason.isEmpty() ? e.get() : nullptr, reason)).first;
                        exprs.push_back(std::move(e));
                    }
                    expr = it->second.first;
                    why = it->second.second;
                    dr = row - g->second.row;
                    dc = col - g->second.col;
                }
            } else {
                auto e = std::make_unique<Expr>();
                why = Parser(&wb, f.text, *e).run();
                if (why.isEmpty())
                    expr = e.get();
                exprs.push_back(std::move(e));
            }
            if (!expr) {
                kept[why] << CellName(wb, int(s), row, col);
                continue;
            }
            itemAt[s][pos] = int(items.size());
            items.push_back(Frame{expr, int(s), row, col, dr, dc});
        }
    }

    // Edges from each formula to the formulas that read it.
    const size_t n = items.size();
    std::vector<std::vector<int>> readers(n);
    std::vector<int> waiting(n, 0);
    for (size_t i = 0; i < n; ++i) {
        std::vector<Area> areas;
        en.areas(items[i], areas);
        std::set<int> deps;
        for (const Area& a : areas) {
            const auto& at = itemAt[size_t(a.sheet)];
            for (auto it = at.lower_bound({a.r1, a.c1}); it != at.end() && it->first.first <= a.r2; ++it)
                if (it->first.second >= a.c1 && it->first.second <= a.c2)
                    deps.insert(it->second);
        }
        for (int d : deps) {
            readers[size_t(d)].push_back(int(i));
            ++waiting[i];
        }
    }

    auto compute = [&](int i) {
        const Frame& fr = items[size_t(i)];
        Value v = en.scalar(fr, fr.expr->root);
        if (v.kind == Value::Empty)  // "=A1" of an empty A1 holds 0
            v = Num(0);
        en.computed[size_t(fr.sheet)][{fr.row, fr.col}] = v;
    };
    std::vector<int> ready;
    for (size_t i = 0; i < n; ++i)
        if (waiting[i] == 0)
            ready.push_back(int(i));
    std::vector<bool> done(n, false);
    while (!ready.empty()) {
        const int i = ready.back();
        ready.pop_back();
        compute(i);
        done[size_t(i)] = true;
        for (int r : readers[size_t(i)])
            if (--waiting[size_t(r)] == 0)
                ready.push_back(r);
    }

    // What is left reads itself through a loop, or reads such a formula. Peel off the
    // readers nothing else left reads; the rest are the loops.
    std::vector<int> left;
    for (size_t i = 0; i < n; ++i)
        if (!done[i])
            left.push_back(int(i));
    QStringList warnings;
    if (!left.empty()) {
        std::vector<int> readersLeft(n, 0);
        for (int i : left)
            for (int r : readers[size_t(i)])
                readersLeft[size_t(i)] += !done[size_t(r)];
        std::vector<int> peeled, stack;
        for (int i : left)
            if (readersLeft[size_t(i)] == 0)
                stack.push_back(i);
        std::vector<bool> isPeeled(n, false);
        // Each peeled formula frees the formulas it reads.
        std::vector<std::vector<int>> reads(n);
        for (int i : left)
            for (int r : readers[size_t(i)])
                if (!done[size_t(r)])
                    reads[size_t(r)].push_back(i);
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            isPeeled[size_t(i)] = true;
            peeled.push_back(i);
            for (int d : reads[size_t(i)])
                if (--readersLeft[size_t(d)] == 0)
                    stack.push_back(d);
        }
        QStringList loop;
        for (int i : left)
            if (!isPeeled[size_t(i)])
                loop << CellName(wb, items[size_t(i)].sheet, items[size_t(i)].row, items[size_t(i)].col);
        warnings << QStringLiteral("Циклическая ссылка: %1 — эти формулы не вычислены, оставлены значения из файла")
                        .arg(CellList(loop));
        // The readers of a loop, after what they read: the loop's cells keep the file's values.
        for (auto it = peeled.rbegin(); it != peeled.rend(); ++it)
            compute(*it);
    }
    for (const auto& [why, cells] : kept)
        warnings << QStringLiteral("Формулы не вычислены (%1): %2 — оставлены значения из файла").arg(why, CellList(cells));

    for (size_t s = 0; s < sheets.size(); ++s) {
        std::map<std::pair<int, int>, CellValue> values;
        for (const auto& [pos, v] : en.computed[s])
            values[pos] = ToCell(v);
        wb.setFormulaValues(int(s), values);
    }
    return warnings;
}

}  // namespace xlsx
