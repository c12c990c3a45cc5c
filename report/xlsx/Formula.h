#pragma once
// Formulas of a workbook computed as a spreadsheet computes them: the operators,
// references across sheets, defined names and the functions forms use. Errors are
// values (#DIV/0!, #VALUE!, #REF!, #NAME?, #N/A, #NUM!); a formula that cannot be
// computed here keeps the value the file holds.

#include "report/xlsx/Workbook.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace xlsx {

// Computes every formula of every sheet in dependency order and stores the values in
// the workbook (its cells and the parts it saves). Returns warnings in Russian: the
// formulas kept as they were, and why (a function not supported, a circular reference).
// `now` is the moment of the save: TODAY takes its date, NOW the date and time.
QStringList Recalculate(Workbook& wb, const QDateTime& now);
// At midnight of `today`.
inline QStringList Recalculate(Workbook& wb, const QDate& today)
{
    return Recalculate(wb, QDateTime(today, QTime(0, 0)));
}

// The value of one formula (with or without "=") as if it stood in `sheet` at
// (row, col); reads the workbook's values as they are. For tests and tools.
struct FormulaResult {
    std::optional<CellValue> value;  // none: not computable here
    QString reason;                  // why not
};
FormulaResult EvaluateFormula(const Workbook& wb, int sheet, int row, int col, const QString& formula,
                              const QDateTime& now);
inline FormulaResult EvaluateFormula(const Workbook& wb, int sheet, int row, int col, const QString& formula,
                                     const QDate& today)
{
    return EvaluateFormula(wb, sheet, row, col, formula, QDateTime(today, QTime(0, 0)));
}

// Where the marks of a colour scale, data bar or icon set fall on the numbers of its
// cells, as Excel places them: min and max the lowest and the highest, percent that
// share of the way between them, percentile PERCENTILE.INC of the numbers, num the
// number, formula its value (computed by `formula` for the top left cell of the
// rule's first range). None when the cells hold no number or a formula gives none.
struct RuleLookScale {
    std::vector<double> points;  // one per mark
    double lowest = 0, highest = 0;
};
using MarkFormula = std::function<std::optional<CellValue>(const QString& formula, int row, int col)>;
std::optional<RuleLookScale> RuleLookPoints(const Sheet& sh, const RuleLook& look, const MarkFormula& formula);

// A formula's text as it reads when moved by dr rows and dc columns: relative
// references move, those that fall off the sheet become #REF!. A text that is no
// formula we read comes back as it is.
QString MoveFormula(const QString& text, int dr, int dc);

// The cell a defined name stands for (the first cell of a range), if it names one.
struct CellAddress {
    int sheet = 0, row = 0, col = 0;
};
std::optional<CellAddress> NamedCell(const Workbook& wb, const QString& name);

}  // namespace xlsx
