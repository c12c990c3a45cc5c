#pragma once
// What the colour scales, data bars and icon sets of a sheet draw in its cells, from
// the values of their ranges.

#include "report/xlsx/Formula.h"
#include "report/xlsx/Workbook.h"

#include <cairo.h>
#include <optional>
#include <vector>

namespace pdf {

class RuleLooks {
public:
    // `formula` gives the values of formula marks.
    RuleLooks(const xlsx::Sheet& sh, const xlsx::MarkFormula& formula);
    bool empty() const { return scales_.empty(); }
    // The fill a colour scale gives the cell, as 0xFFRRGGBB.
    std::optional<uint32_t> fill(int r, int c) const;
    // Whether a bar or an icon shows instead of the cell's value.
    bool hidesValue(int r, int c) const;
    // The cell's data bar and icon, in its box.
    void draw(cairo_t* cr, int r, int c, double x1, double y1, double x2, double y2) const;

private:
    struct Scale {
        const xlsx::RuleLook* look;
        std::vector<double> points;  // the marks on the values' scale
        double lowest = 0, highest = 0;
    };
    const Scale* first(xlsx::RuleLook::Type type, int r, int c, double& value) const;

    const xlsx::Sheet& sh_;
    std::vector<Scale> scales_;
};

}  // namespace pdf
