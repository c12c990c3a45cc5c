#include "report/pdf/CondFormat.h"

#include "report/xlsx/Formula.h"

#include <algorithm>
#include <cmath>

using namespace xlsx;

namespace pdf {

namespace {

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

bool Truthy(const CellValue& v) { return (v.kind == CellValue::Bool || v.kind == CellValue::Number) && v.number != 0; }

}  // namespace

FormulaEvaluator RuleEvaluator(const QDateTime& now)
{
    return [now](const Workbook& wb, int sheet, const QString& formula, int anchorRow, int anchorCol, int row,
                 int col) {
        return EvaluateFormula(wb, sheet, row, col, MoveFormula(formula, row - anchorRow, col - anchorCol), now).value;
    };
}

// ------------------------------------------------------------ rules

Conditions::Conditions(const Workbook& wb, int sheet, const FormulaEvaluator& evaluate)
    : wb_(wb), sheet_(sheet), evaluate_(evaluate ? evaluate : RuleEvaluator(QDate::currentDate()))
{
    for (const CondRule& r : wb.sheets()[sheet].condRules)
        if (r.dxf >= 0 && r.dxf < int(wb.styles().dxfs.size()))
            rules_.push_back(&r);
}

// A value as the duplicate rules count it: texts without case, numbers as they are.
QString CountKey(const CellValue& v)
{
    switch (v.kind) {
    case CellValue::Text: return u't' + v.text.toCaseFolded();
    case CellValue::Number: return u'n' + QString::number(v.number, 'g', 15);
    case CellValue::Bool: return v.number ? QStringLiteral("b1") : QStringLiteral("b0");
    case CellValue::ErrorValue: return u'e' + v.text;
    default: return {};
    }
}

const Conditions::RangeFacts& Conditions::facts(const CondRule& rule) const
{
    auto it = facts_.find(&rule);
    if (it != facts_.end())
        return it->second;
    RangeFacts f;
    const Sheet& sh = wb_.sheets()[sheet_];
    for (const Range& r : rule.ranges)
        for (auto row = sh.rows.lower_bound(r.r1); row != sh.rows.end() && row->first <= r.r2; ++row)
            for (auto c = row->second.lower_bound(r.c1); c != row->second.end() && c->first <= r.c2; ++c) {
                const CellValue& v = c->second.value;
                if (v.kind == CellValue::Number)
                    f.numbers.push_back(v.number);
                if (v.kind != CellValue::Empty && !(v.kind == CellValue::Text && v.text.isEmpty()))
                    ++f.counts[CountKey(v)];
            }
    const double n = double(f.numbers.size());
    if (n > 0) {
        for (double x : f.numbers)
            f.mean += x / n;
        double sq = 0;
        for (double x : f.numbers)
            sq += (x - f.mean) * (x - f.mean);
        f.stdDev = n > 1 ? std::sqrt(sq / (n - 1)) : 0;
        // The last value inside the top (or bottom) rank: a whole number of cells, at least one.
        int k = rule.percent ? int(std::floor(n * std::clamp(rule.rank, 0, 100) / 100.0)) : rule.rank;
        k = std::clamp(k, 1, int(n));
        std::vector<double> sorted = f.numbers;
        std::sort(sorted.begin(), sorted.end());
        f.threshold = rule.bottom ? sorted[size_t(k) - 1] : sorted[sorted.size() - size_t(k)];
    }
    return facts_.emplace(&rule, std::move(f)).first->second;
}

// The day the rules of dates count from: the one formulas take for TODAY().
double Conditions::today() const
{
    if (!today_) {
        const auto v = evaluate_(wb_, sheet_, QStringLiteral("TODAY()"), 1, 1, 1, 1);
        today_ = v && v->kind == CellValue::Number ? v->number : 0;
    }
    return *today_;
}

// Whether the day `d` lies in a period named as OOXML names them, counted from `today`.
bool InPeriod(const QString& period, const QDate& d, const QDate& today)
{
    const qint64 diff = today.daysTo(d);
    // Weeks as Excel counts them here: Sunday to Saturday.
    auto sunday = [](const QDate& x) { return x.addDays(-(x.dayOfWeek() % 7)); };
    if (period == QLatin1String("today"))
        return diff == 0;
    if (period == QLatin1String("yesterday"))
        return diff == -1;
    if (period == QLatin1String("tomorrow"))
        return diff == 1;
    if (period == QLatin1String("last7Days"))
        return diff <= 0 && diff > -7;
    const qint64 weeks = sunday(today).daysTo(sunday(d)) / 7;
    if (period == QLatin1String("thisWeek"))
        return weeks == 0;
    if (period == QLatin1String("lastWeek"))
        return weeks == -1;
    if (period == QLatin1String("nextWeek"))
        return weeks == 1;
    const int months = (d.year() - today.year()) * 12 + d.month() - today.month();
    if (period == QLatin1String("thisMonth"))
        return months == 0;
    if (period == QLatin1String("lastMonth"))
        return months == -1;
    if (period == QLatin1String("nextMonth"))
        return months == 1;
    return false;
}

namespace {

// "Cell value is …": `a` the first operand, `second` the other of "between".
template <class Second>
bool CellIsHolds(CondRule::Op op, const CellValue& value, const CellValue& a, Second second)
{
    const int c = Compare(value, a);
    switch (op) {
    case CondRule::Equal: return c == 0;
    case CondRule::NotEqual: return c != 0;
    case CondRule::Greater: return c > 0;
    case CondRule::Less: return c < 0;
    case CondRule::GreaterOrEqual: return c >= 0;
    case CondRule::LessOrEqual: return c <= 0;
    case CondRule::Between:
    case CondRule::NotBetween: {
        const auto b = second();
        if (!b || b->kind == CellValue::ErrorValue)
            return false;
        // The bounds may come in either order.
        const bool low = Compare(a, *b) <= 0;
        const bool inside = Compare(value, low ? a : *b) >= 0 && Compare(value, low ? *b : a) <= 0;
        return op == CondRule::Between ? inside : !inside;
    }
    }
    return false;
}

// The text rules look at the text the cell shows, without case.
bool TextHolds(const CondRule& rule, const QString& shown)
{
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
    switch (rule.type) {
    case CondRule::ContainsText: return shown.contains(rule.text, cs);
    case CondRule::NotContainsText: return !shown.contains(rule.text, cs);
    case CondRule::BeginsWith: return shown.startsWith(rule.text, cs);
    default: return shown.endsWith(rule.text, cs);
    }
}

}  // namespace

QString Conditions::shownText(const Cell* cell, const CellValue& value) const
{
    if (value.kind == CellValue::Text || value.kind == CellValue::ErrorValue)
        return value.text;
    if (value.kind == CellValue::Number)
        return FormatNumber(value.number, wb_.styles().formatCode(wb_.styles().cellStyle(cell->style).numFmt));
    if (value.kind == CellValue::Bool)
        return value.number ? QStringLiteral("ИСТИНА") : QStringLiteral("ЛОЖЬ");
    return {};
}

// A top or bottom, or above or below the average, of the rule's ranges.
bool Conditions::rankHolds(const CondRule& rule, const CellValue& value) const
{
    if (value.kind != CellValue::Number)
        return false;
    const RangeFacts& f = facts(rule);
    if (f.numbers.empty())
        return false;
    if (rule.type == CondRule::Top10)
        return rule.bottom ? value.number <= f.threshold : value.number >= f.threshold;
    const double edge = f.mean + (rule.aboveAverage ? 1 : -1) * rule.stdDev * f.stdDev;
    if (rule.aboveAverage)
        return rule.equalAverage ? value.number >= edge : value.number > edge;
    return rule.equalAverage ? value.number <= edge : value.number < edge;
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
        return CellIsHolds(rule.op, value, *a, [&] { return eval(1); });
    }
    case CondRule::Expression: {
        const auto a = eval(0);
        return a && Truthy(*a);
    }
    case CondRule::ContainsText:
    case CondRule::NotContainsText:
    case CondRule::BeginsWith:
    case CondRule::EndsWith: return TextHolds(rule, shownText(cell, value));
    case CondRule::Top10:
    case CondRule::AboveAverage: return rankHolds(rule, value);
    case CondRule::DuplicateValues:
    case CondRule::UniqueValues: {
        if (value.kind == CellValue::Empty || (value.kind == CellValue::Text && value.text.isEmpty()))
            return false;
        const auto& counts = facts(rule).counts;
        const auto c = counts.find(CountKey(value));
        const int n = c == counts.end() ? 0 : c->second;
        return rule.type == CondRule::DuplicateValues ? n > 1 : n == 1;
    }
    case CondRule::ContainsBlanks:
    case CondRule::NotContainsBlanks: {
        const bool blank = value.kind == CellValue::Empty ||
                           (value.kind == CellValue::Text && value.text.trimmed().isEmpty());
        return blank == (rule.type == CondRule::ContainsBlanks);
    }
    case CondRule::ContainsErrors:
    case CondRule::NotContainsErrors:
        return (value.kind == CellValue::ErrorValue) == (rule.type == CondRule::ContainsErrors);
    case CondRule::TimePeriod: {
        if (value.kind != CellValue::Number || value.number < 0 || value.number > 2958465)
            return false;
        const QDate epoch(1899, 12, 30);
        return InPeriod(rule.timePeriod, epoch.addDays(qint64(std::floor(value.number))),
                        epoch.addDays(qint64(std::floor(today()))));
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
        if (!look.fontColor)
            look.fontColor = d.fontColor;
        if (!look.fill)
            look.fill = d.fill;
        if (!look.bold)
            look.bold = d.bold;
        if (!look.italic)
            look.italic = d.italic;
        if (rule->stopIfTrue)
            break;
    }
    return look;
}

}  // namespace pdf
