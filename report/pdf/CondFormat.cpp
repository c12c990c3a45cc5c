#include "CondFormat.h"

#include "xlsx/Numbers.h"

#include <cmath>

using namespace xlsx;

namespace pdf {

namespace {

// ------------------------------------------------------------ the simple evaluator

struct Scanner {
    QStringView s;
    qsizetype i = 0;

    void skipSpaces()
    {
        while (i < s.size() && s[i].isSpace())
            ++i;
    }
    bool done()
    {
        skipSpaces();
        return i >= s.size();
    }
};

std::optional<double> ParseNumber(QStringView text)
{
    const QByteArray latin = text.toLatin1();
    return ReadNumber(std::string_view(latin.constData(), size_t(latin.size())));
}

// A number, a quoted text, TRUE/FALSE or a cell reference (optionally with its sheet).
std::optional<CellValue> Operand(Scanner& sc, const Workbook& wb, int sheet, int dRow, int dCol)
{
    sc.skipSpaces();
    if (sc.i >= sc.s.size())
        return std::nullopt;
    bool negate = false;
    while (sc.i < sc.s.size() && (sc.s[sc.i] == u'-' || sc.s[sc.i] == u'+')) {
        negate = negate != (sc.s[sc.i] == u'-');
        ++sc.i;
        sc.skipSpaces();
    }
    CellValue v;
    if (sc.i < sc.s.size() && sc.s[sc.i] == u'"') {
        QString text;
        ++sc.i;
        for (;;) {
            if (sc.i >= sc.s.size())
                return std::nullopt;
            if (sc.s[sc.i] == u'"') {
                if (sc.i + 1 < sc.s.size() && sc.s[sc.i + 1] == u'"') {
                    text += u'"';
                    sc.i += 2;
                    continue;
                }
                ++sc.i;
                break;
            }
            text += sc.s[sc.i++];
        }
        if (negate)
            return std::nullopt;
        v.kind = CellValue::Text;
        v.text = text;
        return v;
    }
    // A word: number, name or reference, up to an operator.
    const qsizetype start = sc.i;
    bool quoted = false;
    while (sc.i < sc.s.size()) {
        const QChar ch = sc.s[sc.i];
        if (ch == u'\'')
            quoted = !quoted;
        else if (!quoted && (ch == u'=' || ch == u'<' || ch == u'>' || ch.isSpace()))
            break;
        ++sc.i;
    }
    const QStringView word = sc.s.mid(start, sc.i - start);
    if (word.isEmpty())
        return std::nullopt;
    if (auto x = ParseNumber(word)) {
        v.kind = CellValue::Number;
        v.number = negate ? -*x : *x;
        return v;
    }
    if (word.compare(u"TRUE", Qt::CaseInsensitive) == 0 || word.compare(u"FALSE", Qt::CaseInsensitive) == 0) {
        v.kind = CellValue::Bool;
        v.number = word.compare(u"TRUE", Qt::CaseInsensitive) == 0;
        if (negate) {
            v.kind = CellValue::Number;
            v.number = -v.number;
        }
        return v;
    }
    int target = sheet;
    QStringView ref = word;
    if (const qsizetype bang = word.lastIndexOf(u'!'); bang >= 0) {
        QString name = word.left(bang).toString();
        if (name.size() >= 2 && name.startsWith(u'\'') && name.endsWith(u'\''))
            name = name.mid(1, name.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
        target = -1;
        for (int k = 0; k < int(wb.sheets().size()); ++k)
            if (wb.sheets()[k].name.compare(name, Qt::CaseInsensitive) == 0)
                target = k;
        if (target < 0)
            return std::nullopt;
        ref = word.mid(bang + 1);
    }
    // "$A$1" stays, "A1" moves with the cell.
    const qsizetype digits = [&] {
        qsizetype k = 0;
        while (k < ref.size() && !ref[k].isDigit())
            ++k;
        return k;
    }();
    const bool colFixed = ref.startsWith(u'$');
    const bool rowFixed = digits > 0 && ref[digits - 1] == u'$';
    int r = 0, c = 0;
    if (!ParseCellRef(ref, r, c))
        return std::nullopt;
    if (!rowFixed)
        r += dRow;
    if (!colFixed)
        c += dCol;
    if (r < 1 || c < 1 || r > 1048576 || c > 16384) {
        v.kind = CellValue::ErrorValue;
        v.text = QStringLiteral("#REF!");
        return v;
    }
    if (const Cell* cell = wb.sheets()[target].cell(r, c))
        v = cell->value;
    if (negate) {
        if (v.kind != CellValue::Number && v.kind != CellValue::Empty)
            return std::nullopt;
        v.kind = CellValue::Number;
        v.number = -v.number;
    }
    return v;
}

// Spreadsheet order: numbers, then texts (case ignored), then TRUE and FALSE; an
// empty cell is 0 beside a number and "" beside a text.
int Compare(const CellValue& a, const CellValue& b)
{
    auto rank = [](const CellValue& v, const CellValue& other) {
        switch (v.kind) {
        case CellValue::Number: return 0;
        case CellValue::Text: return 1;
        case CellValue::Bool: return 2;
        case CellValue::Empty: return other.kind == CellValue::Text ? 1 : other.kind == CellValue::Bool ? 2 : 0;
        default: return 3;
        }
    };
    const int ra = rank(a, b), rb = rank(b, a);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 1) {
        const int c = QString::compare(a.kind == CellValue::Text ? a.text : QString(),
                                       b.kind == CellValue::Text ? b.text : QString(), Qt::CaseInsensitive);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    const double x = a.kind == CellValue::Empty ? 0 : a.number, y = b.kind == CellValue::Empty ? 0 : b.number;
    return x < y ? -1 : x > y ? 1 : 0;
}

bool Truthy(const CellValue& v)
{
    return (v.kind == CellValue::Bool || v.kind == CellValue::Number) && v.number != 0;
}

}  // namespace

std::optional<CellValue> EvaluateSimple(const Workbook& wb, int sheet, const QString& formula, int anchorRow,
                                        int anchorCol, int row, int col)
{
    if (sheet < 0 || sheet >= int(wb.sheets().size()))
        return std::nullopt;
    QStringView f(formula);
    if (f.startsWith(u'='))
        f = f.mid(1);
    Scanner sc{f};
    auto left = Operand(sc, wb, sheet, row - anchorRow, col - anchorCol);
    if (!left)
        return std::nullopt;
    if (sc.done())
        return left;
    QString op;
    while (sc.i < f.size() && (f[sc.i] == u'=' || f[sc.i] == u'<' || f[sc.i] == u'>'))
        op += f[sc.i++];
    auto right = Operand(sc, wb, sheet, row - anchorRow, col - anchorCol);
    if (!right || !sc.done())
        return std::nullopt;
    if (left->kind == CellValue::ErrorValue)
        return left;
    if (right->kind == CellValue::ErrorValue)
        return right;
    const int c = Compare(*left, *right);
    bool result;
    if (op == u"=") result = c == 0;
    else if (op == u"<>") result = c != 0;
    else if (op == u"<") result = c < 0;
    else if (op == u">") result = c > 0;
    else if (op == u"<=") result = c <= 0;
    else if (op == u">=") result = c >= 0;
    else return std::nullopt;
    CellValue v;
    v.kind = CellValue::Bool;
    v.number = result;
    return v;
}

// ------------------------------------------------------------ rules

Conditions::Conditions(const Workbook& wb, int sheet, const FormulaEvaluator& evaluate)
    : wb_(wb), sheet_(sheet), evaluate_(evaluate ? evaluate : FormulaEvaluator(EvaluateSimple))
{
    for (const CondRule& r : wb.sheets()[sheet].condRules)
        if (r.dxf >= 0 && r.dxf < int(wb.styles().dxfs.size()))
            rules_.push_back(&r);
}

bool Conditions::holds(const CondRule& rule, int row, int col) const
{
    const Range& anchor = rule.ranges.front();
    const Cell* cell = wb_.sheets()[sheet_].cell(row, col);
    const CellValue value = cell ? cell->value : CellValue{};
    auto eval = [&](int i) -> std::optional<CellValue> {
        if (i >= rule.formulas.size())
            return std::nullopt;
        return evaluate_(wb_, sheet_, rule.formulas[i], anchor.r1, anchor.c1, row, col);
    };
    switch (rule.type) {
    case CondRule::CellIs: {
        const auto a = eval(0);
        if (!a || a->kind == CellValue::ErrorValue || value.kind == CellValue::ErrorValue)
            return false;
        const int c = Compare(value, *a);
        switch (rule.op) {
        case CondRule::Equal: return c == 0;
        case CondRule::NotEqual: return c != 0;
        case CondRule::Greater: return c > 0;
        case CondRule::Less: return c < 0;
        case CondRule::GreaterOrEqual: return c >= 0;
        case CondRule::LessOrEqual: return c <= 0;
        case CondRule::Between:
        case CondRule::NotBetween: {
            const auto b = eval(1);
            if (!b || b->kind == CellValue::ErrorValue)
                return false;
            // The bounds may come in either order.
            const bool low = Compare(*a, *b) <= 0;
            const bool inside = Compare(value, low ? *a : *b) >= 0 && Compare(value, low ? *b : *a) <= 0;
            return rule.op == CondRule::Between ? inside : !inside;
        }
        }
        return false;
    }
    case CondRule::Expression: {
        const auto a = eval(0);
        return a && Truthy(*a);
    }
    case CondRule::ContainsText:
    case CondRule::NotContainsText:
    case CondRule::BeginsWith:
    case CondRule::EndsWith: {
        QString shown;
        if (value.kind == CellValue::Text || value.kind == CellValue::ErrorValue)
            shown = value.text;
        else if (value.kind == CellValue::Number)
            shown = FormatNumber(value.number, wb_.styles().formatCode(wb_.styles().cellStyle(cell->style).numFmt));
        else if (value.kind == CellValue::Bool)
            shown = value.number ? QStringLiteral("ИСТИНА") : QStringLiteral("ЛОЖЬ");
        const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
        switch (rule.type) {
        case CondRule::ContainsText: return shown.contains(rule.text, cs);
        case CondRule::NotContainsText: return !shown.contains(rule.text, cs);
        case CondRule::BeginsWith: return shown.startsWith(rule.text, cs);
        default: return shown.endsWith(rule.text, cs);
        }
    }
    default: return false;
    }
}

CellLook Conditions::look(int row, int col) const
{
    CellLook look;
    for (const CondRule* rule : rules_) {
        bool inRange = false;
        for (const Range& r : rule->ranges)
            inRange = inRange || r.contains(row, col);
        if (!inRange || !holds(*rule, row, col))
            continue;
        // A rule of higher priority keeps what it set.
        const Dxf& d = wb_.styles().dxfs[rule->dxf];
        if (!look.fontColor) look.fontColor = d.fontColor;
        if (!look.fill) look.fill = d.fill;
        if (!look.bold) look.bold = d.bold;
        if (!look.italic) look.italic = d.italic;
        if (rule->stopIfTrue)
            break;
    }
    return look;
}

}  // namespace pdf
