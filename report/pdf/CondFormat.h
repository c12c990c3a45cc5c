#pragma once
// Conditional formats of a sheet: which cells they change and how.

#include "report/pdf/PdfRender.h"
#include "report/xlsx/Workbook.h"

#include <map>
#include <optional>
#include <vector>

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
    QString shownText(const xlsx::Cell* cell, const xlsx::CellValue& value) const;
    bool rankHolds(const xlsx::CondRule& rule, const xlsx::CellValue& value) const;
    // What the rules over a whole range need, found once per rule: the numbers, their
    // average and spread, the threshold of a top or bottom, how often each value stands.
    struct RangeFacts {
        std::vector<double> numbers;
        double mean = 0, stdDev = 0, threshold = 0;
        std::map<QString, int> counts;
    };
    const RangeFacts& facts(const xlsx::CondRule& rule) const;
    double today() const;

    mutable std::map<const xlsx::CondRule*, RangeFacts> facts_;
    mutable std::optional<double> today_;

    const xlsx::Workbook& wb_;
    int sheet_;
    FormulaEvaluator evaluate_;
    std::vector<const xlsx::CondRule*> rules_;
};

}  // namespace pdf
