#include "CondFormat.h"

#include "xlsx/Formula.h"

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

bool Truthy(const CellValue& v)
{
    return (v.kind == CellValue::Bool || v.kind == CellValue::Number) && v.number != 0;
}

}  // namespace

FormulaEvaluator RuleEvaluator(const QDate& today)
{
    return [today](const Workbook& wb, int sheet, const QString& formula, int anchorRow, int anchorCol, int row,
                   int col) {
        return EvaluateFormula(wb, sheet, row, col, MoveFormula(formula, row - anchorRow, col - anchorCol), today)
            .value;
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
