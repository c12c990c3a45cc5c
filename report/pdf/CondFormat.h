#pragma once
// Conditional formats of a sheet: which cells they change and how.

#include "PdfRender.h"
#include "xlsx/Workbook.h"

#include <optional>

namespace pdf {

// What the rules that hold for a cell change in its look.
struct CellLook {
    std::optional<xlsx::Color> fontColor, fill;
    std::optional<bool> bold, italic;
};

class Conditions {
public:
    Conditions(const xlsx::Workbook& wb, int sheet, const FormulaEvaluator& evaluate);
    bool empty() const { return rules_.empty(); }
    CellLook look(int row, int col) const;

private:
    bool holds(const xlsx::CondRule& rule, int row, int col) const;

    const xlsx::Workbook& wb_;
    int sheet_;
    FormulaEvaluator evaluate_;
    std::vector<const xlsx::CondRule*> rules_;
};

}  // namespace pdf
