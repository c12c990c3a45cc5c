/*
 * Works out, cell by cell, which fill, bar or icon a sheet's rules give. The constructor turns
 * each rule's marks into numbers once and leaves out rules for which it gets no points. After that
 * fill, hidesValue and draw look up the cell's rule through first and compare the cell's number
 * with those points. Each Scale points into the sheet's own ruleLooks, so the sheet must outlive
 * this object and that list must not change meanwhile.
 */
#include "report/pdf/RuleLooks.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace xlsx;

namespace pdf {

namespace {

void SetRgb(cairo_t* cr, uint32_t rgb)
{
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

// Blends each channel by itself: t = 0 gives a, t = 1 gives b, and the result is opaque whatever
// alpha came in. Halfway between 0xF8 and 0x63 is 173.5, which rounds to 0xAE.
uint32_t Mix(uint32_t a, uint32_t b, double t)
{
    uint32_t out = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        const double v = ((a >> shift) & 0xFF) * (1 - t) + ((b >> shift) & 0xFF) * t;
        out |= uint32_t(std::clamp(std::lround(v), 0L, 255L)) << shift;
    }
    return out;
}

// The icons of a set, worst first: arrows or round marks, in these colours.
constexpr uint32_t kRed = 0xF8696B, kYellow = 0xFFEB84, kGreen = 0x63BE7B, kAmber = 0xFFB628, kGrey = 0x9C9C9C;

std::vector<uint32_t> IconColours(int count)
{
    switch (count) {
    case 4: return {kRed, kAmber, kYellow, kGreen};
    case 5: return {kRed, kAmber, kYellow, 0xB1D580, kGreen};
    default: return {kRed, kYellow, kGreen};
    }
}

void DrawIcon(cairo_t* cr, const QString& set, int index, int count, double x, double cy, double size)
{
    const uint32_t colour = IconColours(count)[size_t(std::clamp(index, 0, count - 1))];
    const bool arrows = set.contains(QLatin1String("Arrows"));
    const bool grey = set.contains(QLatin1String("Gray"));
    SetRgb(cr, grey ? kGrey : colour);
    if (!arrows) {
        cairo_arc(cr, x + size / 2, cy, size / 2, 0, 2 * std::numbers::pi);
        cairo_fill(cr);
        return;
    }
    // From pointing down (worst) to up (best), through the sides between.
    const double turn = count <= 1 ? 0 : std::numbers::pi * (1 - double(index) / (count - 1));
    cairo_save(cr);
    cairo_translate(cr, x + size / 2, cy);
    // With y growing down the page a positive angle turns clockwise. Of three icons, index 0 has a
    // turn of pi and ends at pi/2, down; index 1 ends at 0, right; index 2 at -pi/2, up.
    cairo_rotate(cr, -std::numbers::pi / 2 + turn);  // 0 points right
    const double s = size / 2;
    cairo_move_to(cr, s, 0);
    cairo_line_to(cr, 0, -s);
    cairo_line_to(cr, 0, -s / 2.5);
    cairo_line_to(cr, -s, -s / 2.5);
    cairo_line_to(cr, -s, s / 2.5);
    cairo_line_to(cr, 0, s / 2.5);
    cairo_line_to(cr, 0, s);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_restore(cr);
}

}  // namespace

RuleLooks::RuleLooks(const Sheet& sh, const MarkFormula& formula) : sh_(sh)
{
    for (const RuleLook& look : sh.ruleLooks)
        if (std::optional<RuleLookScale> points = RuleLookPoints(sh, look, formula))
            scales_.push_back(Scale{&look, std::move(points->points), points->lowest, points->highest});
}

// The first rule of the type whose ranges hold the cell wins, in the order of the sheet's
// ruleLooks. Text, empty cells and numbers that are not finite have no rule. `value` is set before
// the search, so it may be written even when null comes back.
const RuleLooks::Scale* RuleLooks::first(RuleLook::Type type, int r, int c, double& value) const
{
    const Cell* cell = sh_.cell(r, c);
    if (!cell || cell->value.kind != CellValue::Number || !std::isfinite(cell->value.number))
        return nullptr;
    value = cell->value.number;
    for (const Scale& s : scales_)
        if (s.look->type == type)
            for (const Range& range : s.look->ranges)
                if (range.contains(r, c))
                    return &s;
    return nullptr;
}

std::optional<uint32_t> RuleLooks::fill(int r, int c) const
{
    double v = 0;
    const Scale* s = first(RuleLook::ColorScale, r, c, v);
    if (!s)
        return std::nullopt;
    // The two lists run in parallel: colours[i] belongs to p[i], and the points are taken to rise.
    const std::vector<double>& p = s->points;
    const std::vector<uint32_t>& colours = s->look->colors;
    if (v <= p.front())
        return colours.front();
    // On reaching p[i] the value is already above p[i - 1], so the fraction lies between 0 and 1.
    // With points 0, 50 and 100, a value of 75 stops at i = 2 and mixes the last two colours by
    // half.
    for (size_t i = 1; i < p.size(); ++i)
        if (v <= p[i])
            return Mix(colours[i - 1], colours[i], p[i] > p[i - 1] ? (v - p[i - 1]) / (p[i] - p[i - 1]) : 1);
    return colours.back();
}

bool RuleLooks::hidesValue(int r, int c) const
{
    double v = 0;
    // Only the first bar rule and the first icon rule of the cell are asked; either one is enough
    // to hide the value.
    for (RuleLook::Type t : {RuleLook::DataBar, RuleLook::IconSet})
        if (const Scale* s = first(t, r, c, v); s && !s->look->showValue)
            return true;
    return false;
}

void RuleLooks::draw(cairo_t* cr, int r, int c, double x1, double y1, double x2, double y2) const
{
    double v = 0;
    const double w = x2 - x1, h = y2 - y1;
    if (w <= 2 || h <= 2)
        return;
    if (const Scale* s = first(RuleLook::DataBar, r, c, v)) {
        // A bar of a tenth of the cell at the lowest point to nine tenths at the highest;
        // below zero it runs left of an axis.
        const double lo = s->points[0], hi = std::max(s->points[1], lo);
        // When all points fall together there is no span to divide by, and the bar is drawn at its
        // longest. With points 0 and 200, a value of 50 gives t = 0.25 and a bar of 0.1 + 0.2 =
        // 0.3 of the inner width.
        const double t = hi > lo ? std::clamp((v - lo) / (hi - lo), 0.0, 1.0) : 1;
        double from = x1 + 1, to = x1 + 1 + (w - 2) * (0.1 + 0.8 * t);
        uint32_t colour = s->look->colors.front();
        if (lo < 0 && hi > 0) {
            // The axis is where zero falls. With points -50 and 150 it lies at a quarter of the
            // inner width; 50 runs right to the half, and -25 runs left to an eighth, in red.
            const double axis = x1 + 1 + (w - 2) * (-lo / (hi - lo));
            from = axis;
            to = x1 + 1 + (w - 2) * ((v - lo) / (hi - lo));
            if (v < 0)
                colour = 0xFFFF0000u;
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_set_line_width(cr, 0.5);
            const double dash[] = {1, 1};
            cairo_set_dash(cr, dash, 2, 0);
            cairo_move_to(cr, axis, y1 + 1);
            cairo_line_to(cr, axis, y2 - 1);
            cairo_stroke(cr);
            cairo_set_dash(cr, nullptr, 0, 0);
        }
        // A negative value has `to` left of `from`. The rectangle takes them sorted, while the
        // gradient keeps their direction, so the full colour is at the axis and the pale one at
        // the tip.
        const double left = std::min(from, to), right = std::max(from, to);
        cairo_pattern_t* g = cairo_pattern_create_linear(from, 0, to, 0);
        cairo_pattern_add_color_stop_rgb(g, 0, ((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                                         (colour & 0xFF) / 255.0);
        const uint32_t pale = Mix(colour, 0xFFFFFFFFu, 0.85);
        cairo_pattern_add_color_stop_rgb(g, 1, ((pale >> 16) & 0xFF) / 255.0, ((pale >> 8) & 0xFF) / 255.0,
                                         (pale & 0xFF) / 255.0);
        cairo_set_source(cr, g);
        cairo_rectangle(cr, left, y1 + 1.5, right - left, h - 3);
        cairo_fill(cr);
        // The context holds its own reference to the gradient; this gives up ours.
        cairo_pattern_destroy(g);
    }
    if (const Scale* s = first(RuleLook::IconSet, r, c, v)) {
        const int count = int(s->points.size());
        int index = 0;
        // The last mark passed decides. With points 0, 33 and 67, a value of 50 gets index 1, and
        // 67 gets index 2 only if that mark has orEqual. The first point is never compared, so
        // values below it get index 0 too.
        for (int i = 1; i < count; ++i)
            if (v > s->points[i] || (s->look->marks[i].orEqual && v == s->points[i]))
                index = i;
        if (s->look->reverse)
            index = count - 1 - index;
        const double size = std::min(h - 2, 11.0);
        DrawIcon(cr, s->look->iconSet, index, count, x1 + 1.5, (y1 + y2) / 2, size);
    }
}

}  // namespace pdf
