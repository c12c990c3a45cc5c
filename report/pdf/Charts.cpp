// Charts drawn as vectors in their frame: title, legend, value axis with automatic
// bounds and gridlines, categories, and the plots (columns, bars, lines, areas,
// pies, doughnuts, scatter points) over one another.
#include "report/pdf/PdfRenderPrivate.h"

#include <QDate>
#include <QLocale>
#include <cmath>
#include <numbers>
#include <set>

namespace pdf {

using namespace xlsx;

namespace {

void SetRgb(cairo_t* cr, uint32_t rgb)
{
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

uint32_t SeriesColor(const Chart& c, const ChartSeries& s, size_t index)
{
    return s.color ? *s.color : c.accents[index % c.accents.size()];
}

// The smallest step of 1, 2 or 5 times a power of ten that cuts the span into at most ten.
double NiceStep(double span)
{
    if (!(span > 0) || !std::isfinite(span))
        return 1;
    double step = std::pow(10, std::floor(std::log10(span / 10)));
    for (int i = 0; span / step > 10 + 1e-9 && i < 8; ++i)
        step *= i % 3 == 1 ? 2.5 : 2;  // 1, 2, 5, 10, 20, 50 …
    return step;
}

uint32_t PointColor(const Chart& c, const ChartSeries& s, size_t i)
{
    const auto it = s.pointColors.find(int(i));
    return it != s.pointColors.end() ? it->second : c.accents[i % c.accents.size()];
}

bool Round(ChartPlot::Kind k) { return k == ChartPlot::Pie || k == ChartPlot::Doughnut; }

// A line or scatter series: whether its points are joined, and whether they are marked.
bool Joined(const ChartPlot& p, const ChartSeries& s)
{
    return (p.kind == ChartPlot::Line || p.kind == ChartPlot::Scatter) && !s.noLine;
}

bool Marked(const ChartPlot& p, const ChartSeries& s)
{
    return (p.kind == ChartPlot::Line || p.kind == ChartPlot::Scatter) && s.marker != ChartSeries::NoMarker &&
           (p.markers || s.marker != ChartSeries::AutoMarker);
}

// The legend's entries: series, or a round plot's points. A line or scatter series
// shows its line and marker, as its points are drawn; others a square of their colour.
struct LegendEntry {
    QString name;
    uint32_t color;
    const ChartSeries* series = nullptr;  // of a line or scatter plot
    bool joined = false, marked = false;
};

std::vector<LegendEntry> LegendEntries(const Chart& c)
{
    std::vector<LegendEntry> entries;
    if (!c.plots.empty() && Round(c.plots.front().kind)) {
        if (!c.plots.front().series.empty()) {
            const ChartSeries& s = c.plots.front().series.front();
            for (size_t i = 0; i < s.values.size() && i < 200; ++i)
                entries.push_back({i < size_t(s.categories.size()) ? s.categories[int(i)] : QString::number(i + 1),
                                   PointColor(c, s, i)});
        }
        return entries;
    }
    size_t n = 0;
    for (const ChartPlot& p : c.plots)
        for (const ChartSeries& s : p.series) {
            LegendEntry e{s.name.isEmpty() ? QStringLiteral("Ряд%1").arg(n + 1) : s.name, SeriesColor(c, s, n++)};
            if (p.kind == ChartPlot::Line || p.kind == ChartPlot::Scatter)
                e = {e.name, e.color, &s, Joined(p, s), Marked(p, s)};
            entries.push_back(e);
        }
    // Horizontal bars list their series from the top, as they stand.
    if (std::all_of(c.plots.begin(), c.plots.end(), [](const ChartPlot& p) { return p.kind == ChartPlot::Bar; }))
        std::reverse(entries.begin(), entries.end());
    return entries;
}

// A smooth curve through the points: a natural cubic spline over the distance along
// them, as spreadsheets draw smoothed lines, drawn as one Bézier piece a stretch.
void SmoothPath(cairo_t* cr, const std::vector<std::pair<double, double>>& given)
{
    std::vector<std::pair<double, double>> pts;
    for (const auto& pt : given)
        if (pts.empty() || std::hypot(pt.first - pts.back().first, pt.second - pts.back().second) > 1e-6)
            pts.push_back(pt);
    const size_t n = pts.size();
    cairo_move_to(cr, pts[0].first, pts[0].second);
    if (n < 3) {
        cairo_line_to(cr, pts[n - 1].first, pts[n - 1].second);
        return;
    }
    std::vector<double> h(n - 1);
    for (size_t i = 0; i + 1 < n; ++i)
        h[i] = std::hypot(pts[i + 1].first - pts[i].first, pts[i + 1].second - pts[i].second);
    // Second derivatives, zero at both ends, by the tridiagonal system (Thomas' method).
    const auto second = [&](auto coord) {
        std::vector<double> m(n, 0), c(n, 0), r(n, 0);
        for (size_t i = 1; i + 1 < n; ++i) {
            const double rhs = 6 * ((coord(i + 1) - coord(i)) / h[i] - (coord(i) - coord(i - 1)) / h[i - 1]);
            const double diag = 2 * (h[i - 1] + h[i]) - h[i - 1] * c[i - 1];
            c[i] = h[i] / diag;
            r[i] = (rhs - h[i - 1] * r[i - 1]) / diag;
        }
        for (size_t i = n - 2; i >= 1; --i)
            m[i] = r[i] - c[i] * m[i + 1];
        return m;
    };
    const std::vector<double> mx = second([&](size_t i) { return pts[i].first; });
    const std::vector<double> my = second([&](size_t i) { return pts[i].second; });
    for (size_t i = 0; i + 1 < n; ++i) {
        const auto [x0, y0] = pts[i];
        const auto [x1, y1] = pts[i + 1];
        const double k = h[i] / 3;
        const double dx0 = (x1 - x0) / h[i] - h[i] * (2 * mx[i] + mx[i + 1]) / 6;
        const double dy0 = (y1 - y0) / h[i] - h[i] * (2 * my[i] + my[i + 1]) / 6;
        const double dx1 = (x1 - x0) / h[i] + h[i] * (mx[i] + 2 * mx[i + 1]) / 6;
        const double dy1 = (y1 - y0) / h[i] + h[i] * (my[i] + 2 * my[i + 1]) / 6;
        cairo_curve_to(cr, x0 + k * dx0, y0 + k * dy0, x1 - k * dx1, y1 - k * dy1, x1, y1);
    }
}

// LibreOffice's room around a chart's parts, points: the frame's margin, more above the
// title, under the title, between the axes and their numbers or names, and on either
// side of an axis' title (along the left: more inside).
constexpr double kChartMargin = 8, kTitleTop = 5, kTitleGap = 7, kLabelGap = 6.5, kAxisTitleGap = 5.5;

constexpr size_t kMaxPoints = 4000;       // per series, as read
constexpr int64_t kMaxRefCells = 100000;  // a reference over more keeps its cached values

// The cells a reference points at, in order, hidden ones left out when the chart says
// so; none when it points at no sheet of cells or at too many.
std::optional<std::vector<const Cell*>> RefCells(const Workbook& wb, const Chart& c, const std::optional<ChartRef>& ref)
{
    if (!ref)
        return std::nullopt;
    const Range& r = ref->cells;
    if (int64_t(r.r2 - r.r1 + 1) * int64_t(r.c2 - r.c1 + 1) > kMaxRefCells)
        return std::nullopt;
    const Sheet* sh = nullptr;
    for (const Sheet& s : wb.sheets())
        if (s.name.compare(ref->sheet, Qt::CaseInsensitive) == 0)
            sh = &s;
    if (!sh || sh->partName.isEmpty() || sh->rows.empty())
        return std::nullopt;
    std::vector<const Cell*> cells;
    for (int row = r.r1; row <= r.r2 && cells.size() <= kMaxPoints; ++row) {
        if (c.visibleOnly && sh->row(row).hidden)
            continue;
        for (int col = r.c1; col <= r.c2 && cells.size() <= kMaxPoints; ++col)
            if (!c.visibleOnly || !sh->col(col).hidden)
                cells.push_back(sh->cell(row, col));
    }
    if (cells.size() > kMaxPoints)
        return std::nullopt;
    return cells;
}

void CurrentNumbers(const Workbook& wb, const Chart& c, const std::optional<ChartRef>& ref, std::vector<double>& out)
{
    const auto cells = RefCells(wb, c, ref);
    if (!cells)
        return;
    out.assign(cells->size(), std::nan(""));
    for (size_t i = 0; i < cells->size(); ++i)
        if (const Cell* cell = (*cells)[i];
            cell && (cell->value.kind == CellValue::Number || cell->value.kind == CellValue::Bool))
            out[i] = cell->value.number;
}

// The chart with its values as the cells hold them now (after a recalculation the
// computed ones), where its references point at cells of this workbook.
Chart Current(const Workbook& wb, const Chart& chart)
{
    Chart c = chart;
    for (ChartPlot& p : c.plots)
        for (ChartSeries& s : p.series) {
            CurrentNumbers(wb, c, s.valuesRef, s.values);
            CurrentNumbers(wb, c, s.xValuesRef, s.xValues);
            const auto cells = RefCells(wb, c, s.categoriesRef);
            if (!cells)
                continue;
            s.categories.clear();
            s.categoryFormat.clear();
            for (const Cell* cell : *cells) {
                if (!cell || cell->value.kind == CellValue::Empty) {
                    s.categories << QString();
                } else if (cell->value.kind == CellValue::Number) {
                    s.categories << QString::number(cell->value.number, 'g', 17);
                    if (s.categoryFormat.isEmpty())
                        s.categoryFormat = wb.styles().formatCode(wb.styles().cellStyle(cell->style).numFmt);
                } else {
                    s.categories << cell->value.text;
                }
            }
        }
    return c;
}

// Months since year 0 of a date's serial number (1900 system).
int MonthOf(double serial)
{
    const QDate d = QDate(1899, 12, 30).addDays(int64_t(std::floor(serial)));
    return d.year() * 12 + d.month() - 1;
}

// A date axis turned into categories: one slot per day, month or year from the first
// date to the last, each point in its date's slot. Left as it is without dates, or
// with more slots than are drawn.
void DateSlots(Chart& c)
{
    if (c.dates == Chart::NoDates)
        return;
    if (c.dates == Chart::AnyUnit) {
        std::set<int64_t> days, months, years;
        for (const ChartPlot& p : c.plots)
            for (const ChartSeries& s : p.series)
                for (const QString& name : s.categories) {
                    const double v = name.toDouble();
                    if (!(v >= 1 && v < 2958466))
                        return;
                    days.insert(int64_t(v));
                    months.insert(MonthOf(v));
                    years.insert(MonthOf(v) / 12);
                }
        // Series share their dates: a unit keeps them apart when it has as many as days do.
        c.dates = years.size() == days.size()    ? Chart::Years
                  : months.size() == days.size() ? Chart::Months
                                                 : Chart::Days;
    }
    const auto unitOf = [&](double serial) -> int64_t {
        return c.dates == Chart::Days     ? int64_t(std::floor(serial))
               : c.dates == Chart::Months ? MonthOf(serial)
                                          : MonthOf(serial) / 12;
    };
    int64_t first = std::numeric_limits<int64_t>::max(), last = std::numeric_limits<int64_t>::min();
    QString format;
    for (const ChartPlot& p : c.plots)
        for (const ChartSeries& s : p.series)
            for (const QString& name : s.categories) {
                bool ok = false;
                const double v = name.toDouble(&ok);
                if (!ok || !(v >= 1 && v < 2958466))  // up to 9999-12-31
                    return;
                first = std::min(first, unitOf(v));
                last = std::max(last, unitOf(v));
                if (format.isEmpty())
                    format = s.categoryFormat;
            }
    if (first > last || last - first >= int64_t(kMaxPoints))
        return;
    if (!c.dateFormat.isEmpty() && c.dateFormat != QLatin1String("General"))
        format = c.dateFormat;
    if (format.isEmpty() || format == QLatin1String("General"))
        format = QStringLiteral("dd.mm.yyyy");
    const size_t slotCount = size_t(last - first + 1);
    QStringList names;
    const QDate epoch(1899, 12, 30);
    for (int64_t u = first; u <= last; ++u) {
        const QDate d = c.dates == Chart::Days     ? epoch.addDays(u)
                        : c.dates == Chart::Months ? QDate(int(u / 12), int(u % 12) + 1, 1)
                                                   : QDate(int(u), 1, 1);
        names << FormatNumber(double(epoch.daysTo(d)), format);
    }
    for (ChartPlot& p : c.plots)
        for (ChartSeries& s : p.series) {
            std::vector<double> values(slotCount, std::nan(""));
            for (int i = 0; i < s.categories.size() && size_t(i) < s.values.size(); ++i)
                values[size_t(unitOf(s.categories[i].toDouble()) - first)] = s.values[size_t(i)];
            s.values = std::move(values);
            s.categories = names;
            s.categoryFormat.clear();
        }
}

// A series' category names, numbers in their source's format.
QStringList CategoryNames(const ChartSeries& s)
{
    if (s.categoryFormat.isEmpty() || s.categoryFormat == QLatin1String("General"))
        return s.categories;
    QStringList names = s.categories;
    for (QString& name : names) {
        bool ok = false;
        const double v = name.toDouble(&ok);
        if (ok)
            name = FormatNumber(v, s.categoryFormat);
    }
    return names;
}

// The bounds of the values over every plot of the axis, stacked ones by their sums,
// zero included; of the x values; the categories and their names over all plots.
void GatherValues(const Chart& c, ChartAxes& ax)
{
    double& lo = ax.lo;
    double& hi = ax.hi;
    double& xLo = ax.xLo;
    double& xHi = ax.xHi;
    size_t& categories = ax.categories;
    // Scatter x values span only themselves, zero left out as spreadsheets leave it.
    xLo = std::numeric_limits<double>::infinity();
    xHi = -xLo;
    for (const ChartPlot& p : c.plots) {
        ax.percent = ax.percent || (p.grouping == ChartPlot::Percent && p.secondary == ax.secondary);
        ax.horizontal = ax.horizontal || p.kind == ChartPlot::Bar;
        ax.scatter = ax.scatter || p.kind == ChartPlot::Scatter;
        for (const ChartSeries& s : p.series) {
            categories = std::max(categories, s.values.size());
            if (ax.names.isEmpty())
                ax.names = CategoryNames(s);
        }
        if (p.secondary != ax.secondary)
            continue;
        for (const ChartSeries& s : p.series) {
            for (size_t i = 0; i < s.values.size(); ++i) {
                if (!std::isfinite(s.values[i]))
                    continue;
                if (p.grouping == ChartPlot::Clustered || p.kind == ChartPlot::Scatter) {
                    lo = std::min(lo, s.values[i]);
                    hi = std::max(hi, s.values[i]);
                }
                if (i < s.xValues.size() && std::isfinite(s.xValues[i])) {
                    xLo = std::min(xLo, s.xValues[i]);
                    xHi = std::max(xHi, s.xValues[i]);
                }
            }
        }
        if (p.grouping == ChartPlot::Stacked)
            for (size_t i = 0; i < categories; ++i) {
                double up = 0, down = 0;
                for (const ChartSeries& s : p.series)
                    if (i < s.values.size() && std::isfinite(s.values[i]))
                        (s.values[i] >= 0 ? up : down) += s.values[i];
                hi = std::max(hi, up);
                lo = std::min(lo, down);
            }
    }
    if (!(xLo <= xHi))
        xLo = xHi = 0;
}

// The value axis: its bounds and steps. None when the values are too far apart for
// their steps to add up.
std::optional<ChartAxes> ValueAxis(const Chart& c, bool secondary)
{
    ChartAxes ax;
    ax.secondary = secondary;
    GatherValues(c, ax);
    double& lo = ax.lo;
    double& hi = ax.hi;
    double& xLo = ax.xLo;
    double& xHi = ax.xHi;
    size_t& categories = ax.categories;
    if (ax.percent) {
        lo = std::min(lo, 0.0);
        hi = std::max(hi, 1.0);
        if (lo < 0)
            lo = -1;
    }
    // A twentieth of the span more room past the highest (and lowest) value, as spreadsheets leave.
    const double span = hi - lo;
    if (!ax.percent) {
        if (hi > 0)
            hi += span / 20;
        if (lo < 0)
            lo -= span / 20;
    }
    if (!(hi > lo) && std::isfinite(lo))
        hi = lo + 1;  // all values alike, as all zero: an axis of one in tenths
    const double step = ax.percent && span <= 2 ? 0.1 * (span > 1 ? 2 : 1) : NiceStep(hi - lo);
    ax.step = step;
    hi = std::ceil(hi / step - 1e-9) * step;
    lo = std::floor(lo / step + 1e-9) * step;
    if (hi <= lo)
        hi = lo + step;
    const double steps = std::round((hi - lo) / step);
    if (!std::isfinite(hi - lo) || !(steps >= 1 && steps <= 40) || lo + step == lo || hi - step == hi)
        return std::nullopt;
    ax.gridLines = int(steps);
    if (!std::isfinite(xHi - xLo))
        return std::nullopt;
    // Scatter x values in about half as many steps, their numbers standing side by side.
    const double xStep = NiceStep(2 * (xHi - xLo));
    xHi = std::ceil(xHi / xStep - 1e-9) * xStep;
    xLo = std::floor(xLo / xStep + 1e-9) * xStep;
    if (xHi <= xLo)
        xHi = xLo + xStep;
    ax.xStep = xStep;
    categories = std::min<size_t>(std::max<size_t>(categories, 1), 4000);
    // Lines and areas may stand on the ticks, from the plot's edge to its edge; bars never.
    ax.onTicks = !c.betweenCategories && categories > 1 && !ax.scatter &&
                 std::none_of(c.plots.begin(), c.plots.end(), [](const ChartPlot& p) {
                     return p.kind == ChartPlot::Column || p.kind == ChartPlot::Bar;
                 });
    return ax;
}

}  // namespace

// Where a series' value at a category stands from and to: from zero, or stacked on
// the series before it, as a share of the category's total for a percent plot.
struct Stacking {
    std::vector<double> upBase, downBase, totals;

    Stacking(const ChartPlot& p, size_t categories)
        : upBase(categories, 0), downBase(categories, 0), totals(categories, 0)
    {
        if (p.grouping == ChartPlot::Percent)
            for (const ChartSeries& s : p.series)
                for (size_t i = 0; i < categories && i < s.values.size(); ++i)
                    if (std::isfinite(s.values[i]))
                        totals[i] += std::fabs(s.values[i]);
    }

    bool shown(const ChartPlot& p, const ChartSeries& s, size_t i, double& from, double& to)
    {
        if (i >= s.values.size() || !std::isfinite(s.values[i]))
            return false;
        double v = s.values[i];
        if (p.grouping == ChartPlot::Percent)
            v = totals[i] > 0 ? v / totals[i] : 0;
        if (p.grouping == ChartPlot::Clustered) {
            from = 0;
            to = v;
        } else {
            double& base = v >= 0 ? upBase[i] : downBase[i];
            from = base;
            to = base + v;
            base = to;
        }
        return true;
    }
};

double Painter::chartText(const QString& s, double size, double x, double y, int align, bool bold, double* height)
{
    Font f = styles.font(0);
    f.name = QStringLiteral("Calibri");
    f.size = size;
    f.bold = bold;
    f.color = Color{true, chartInk};
    const QByteArray utf8 = s.toUtf8();
    const Owned<PangoLayout> layout(pango_layout_new(ctx));
    pango_layout_set_font_description(layout.get(), Owned<PangoFontDescription>(Describe(texts.fonts, f)).get());
    pango_layout_set_text(layout.get(), utf8.constData(), int(utf8.size()));
    const Owned<PangoAttrList> attrs(pango_attr_list_new());
    AddRunAttributes(texts.fonts, attrs.get(), f, f, 0, guint(utf8.size()));
    pango_layout_set_attributes(layout.get(), attrs.get());
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    const double w = double(logical.width) / PANGO_SCALE, h = double(logical.height) / PANGO_SCALE;
    if (height)
        *height = h;
    if (align != 9) {  // 9: measure only
        const double at = align < 0 ? x - w : align == 0 ? x - w / 2 : x;
        cairo_move_to(cr, at, y - h / 2);
        pango_cairo_show_layout(cr, layout.get());
    }
    return w;
}

namespace {

// A line from (a1, v1) to (a2, v2) in the plot's own terms: along the categories, across the values.
void AxisLine(cairo_t* cr, const ChartAxes& ax, double a1, double v1, double a2, double v2)
{
    if (ax.horizontal) {
        cairo_move_to(cr, v1, a1);
        cairo_line_to(cr, v2, a2);
    } else {
        cairo_move_to(cr, a1, v1);
        cairo_line_to(cr, a2, v2);
    }
}

}  // namespace

double ChartAxes::valueAt(double v) const
{
    const double t = (v - lo) / (hi - lo);
    return horizontal ? plot.x1 + t * (plot.x2 - plot.x1) : plot.y2 - t * (plot.y2 - plot.y1);
}

double ChartAxes::slot() const
{
    return (horizontal ? plot.y2 - plot.y1 : plot.x2 - plot.x1) / double(onTicks ? categories - 1 : categories);
}

// Bars run up from the first category at the bottom.
double ChartAxes::slotMid(size_t i) const
{
    const double at = double(i) + (onTicks ? 0 : 0.5);
    return horizontal ? plot.y2 - slot() * at : plot.x1 + slot() * at;
}

QString ChartAxes::label(const Chart& c, double v) const
{
    if (percent)
        return QLocale().toString(std::lround(v * 100)) + u'%';
    return FormatNumber(std::fabs(v) < 1e-12 ? 0 : v, secondary ? c.secondaryFormat : c.valueFormat);
}

void Painter::chart(const Chart& drawn, double x, double y, double w, double h)
{
    if (!(w > 20 && h > 20) || !std::isfinite(x + y + w + h))
        return;
    Chart c = Current(wb, drawn);
    DateSlots(c);
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip_preserve(cr);
    SetRgb(cr, c.chartFill);
    cairo_fill_preserve(cr);
    chartInk = c.ink;
    SetRgb(cr, 0xD9D9D9);
    cairo_set_line_width(cr, 0.75);
    cairo_stroke(cr);

    Box room{x + kChartMargin, y + kChartMargin, x + w - kChartMargin, y + h - kChartMargin};
    // A legend beside the plot stands in the middle of the frame's height, the title above it.
    const bool beside = c.legend == Chart::Left || c.legend == Chart::Right;
    if (beside)
        chartLegend(c, room);
    if (!c.title.isEmpty()) {
        double th = 0;
        room.y1 += kTitleTop;
        chartText(c.title, c.titleSize, x + w / 2, 0, 9, true, &th);
        chartText(c.title, c.titleSize, x + w / 2, room.y1 + th / 2, 0, true);
        room.y1 += th + kTitleGap;
    }
    if (!beside)
        chartLegend(c, room);
    if (!c.plots.empty() && Round(c.plots.front().kind)) {
        pie(c, room);
    } else if (std::optional<ChartAxes> ax = ValueAxis(c, false)) {
        ax->frameW = w;
        std::optional<ChartAxes> second;
        if (std::any_of(c.plots.begin(), c.plots.end(), [](const ChartPlot& p) { return p.secondary; }))
            second = ValueAxis(c, true);
        if (chartAxes(c, room, *ax, second ? &*second : nullptr))
            chartPlots(c, *ax, second ? &*second : nullptr);
    }
    cairo_restore(cr);
}

// The legend beside, above or under the plot, which keeps the room left.
void Painter::chartLegend(const Chart& c, Box& room)
{
    const std::vector<LegendEntry> entries = LegendEntries(c);
    if (c.legend == Chart::NoLegend || entries.empty())
        return;
    constexpr double kLegendFont = 10, kSwatch = 6, kLineSymbol = 22;
    double& top = room.y1;
    double& bottom = room.y2;
    double& left = room.x1;
    double& right = room.x2;
    const bool lineSymbols = std::any_of(entries.begin(), entries.end(), [](const LegendEntry& e) { return e.series; });
    const double symbolW = lineSymbols ? kLineSymbol : kSwatch;
    // An entry's symbol, symbolW wide from x, centred on y.
    const auto symbol = [&](const LegendEntry& e, double x, double y) {
        SetRgb(cr, e.color);
        if (!e.series) {
            cairo_rectangle(cr, x + (symbolW - kSwatch) / 2, y - kSwatch / 2, kSwatch, kSwatch);
            cairo_fill(cr);
            return;
        }
        if (e.joined) {
            cairo_new_path(cr);
            cairo_set_line_width(cr, e.series->lineWidth);
            if (e.series->lineColor)
                SetRgb(cr, *e.series->lineColor);
            cairo_move_to(cr, x, y);
            cairo_line_to(cr, x + symbolW, y);
            cairo_stroke(cr);
            SetRgb(cr, e.color);
        }
        if (e.marked)
            marker(*e.series, x + symbolW / 2, y);
    };
    double lh = 0, widest = 0;
    for (const LegendEntry& e : entries)
        widest = std::max(widest, chartText(e.name, kLegendFont, 0, 0, 9, false, &lh));
    const double rowH = lh + 2;
    if (c.legend == Chart::Right || c.legend == Chart::Left) {
        const double lw = widest + symbolW + 6;
        const double lx = c.legend == Chart::Right ? right - lw : left;
        double ly = (top + bottom) / 2 - rowH * double(entries.size()) / 2 + rowH / 2;
        for (const LegendEntry& e : entries) {
            symbol(e, lx, ly);
            chartText(e.name, kLegendFont, lx + symbolW + 3, ly, 1, false);
            ly += rowH;
        }
        (c.legend == Chart::Right ? right : left) += c.legend == Chart::Right ? -(lw + 6) : lw + 6;
    } else {
        double total = 0;
        for (const LegendEntry& e : entries)
            total += chartText(e.name, kLegendFont, 0, 0, 9, false) + symbolW + 12;
        double lx = (left + right) / 2 - total / 2;
        const double ly = c.legend == Chart::Bottom ? bottom - rowH / 2 : top + rowH / 2;
        for (const LegendEntry& e : entries) {
            symbol(e, lx, ly);
            lx += symbolW + 3 + chartText(e.name, kLegendFont, lx + symbolW + 3, ly, 1, false) + 9;
        }
        (c.legend == Chart::Bottom ? bottom : top) += c.legend == Chart::Bottom ? -rowH - 4 : rowH + 4;
    }
}

// A pie or doughnut of the first series, its slices from the first angle clockwise.
void Painter::pie(const Chart& c, const Box& room)
{
    const ChartPlot& p = c.plots.front();
    if (p.series.empty())
        return;
    const ChartSeries& s = p.series.front();
    double sum = 0;
    for (double v : s.values)
        if (std::isfinite(v) && v > 0)
            sum += v;
    const double r = std::max(1.0, std::min(room.x2 - room.x1, room.y2 - room.y1) / 2 - 2);
    const double cx = (room.x1 + room.x2) / 2, cy = (room.y1 + room.y2) / 2;
    double angle = (p.firstSliceAngle - 90) * std::numbers::pi / 180;
    for (size_t i = 0; i < s.values.size() && sum > 0; ++i) {
        const double v = s.values[i];
        if (!std::isfinite(v) || v <= 0)
            continue;
        const double sweep = 2 * std::numbers::pi * v / sum;
        cairo_move_to(cr, cx, cy);
        cairo_arc(cr, cx, cy, r, angle, angle + sweep);
        cairo_close_path(cr);
        SetRgb(cr, PointColor(c, s, i));
        cairo_fill_preserve(cr);
        SetRgb(cr, 0xFFFFFF);
        cairo_set_line_width(cr, 0.75);
        cairo_stroke(cr);
        if (s.valueLabels) {
            const double mid = angle + sweep / 2, at = p.kind == ChartPlot::Doughnut ? 0.75 : 0.65;
            chartText(FormatNumber(v, c.valueFormat), 9, cx + std::cos(mid) * r * at, cy + std::sin(mid) * r * at, 0,
                      false);
        }
        angle += sweep;
    }
    if (p.kind == ChartPlot::Doughnut) {
        cairo_arc(cr, cx, cy, r / 2, 0, 2 * std::numbers::pi);
        SetRgb(cr, 0xFFFFFF);
        cairo_fill(cr);
    }
}

// Axis labels take their room: numbers left of (or under) the plot, categories under
// (or left of) it, the axis titles outside them. Then the gridlines with their
// numbers and the category names. False when no room is left for the plot.
bool Painter::chartAxes(const Chart& c, Box room, ChartAxes& ax, ChartAxes* second)
{
    double& left = room.x1;
    double& bottom = room.y2;
    double& top = room.y1;
    double& right = room.x2;
    double numbersW = 0;
    for (int i = 0; i <= ax.gridLines; ++i)
        numbersW = std::max(numbersW, chartText(ax.label(c, ax.lo + i * ax.step), 10, 0, 0, 9, false, &ax.labelH));
    // A bold title turned about its middle (x, y).
    const auto turned = [&](const QString& title, double x, double y, double angle) {
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_rotate(cr, angle);
        const PangoMatrix* now = pango_context_get_matrix(ctx);
        const PangoMatrix page = now ? *now : PangoMatrix PANGO_MATRIX_INIT;
        pango_cairo_update_context(cr, ctx);
        chartText(title, 10, 0, 0, 0, true);
        pango_context_set_matrix(ctx, &page);
        cairo_restore(cr);
    };
    // The secondary axis' numbers right of the plot (above bars), its title outside them.
    double secondW = 0;
    if (second) {
        for (int i = 0; i <= second->gridLines; ++i)
            secondW = std::max(secondW, chartText(second->label(c, second->lo + i * second->step), 10, 0, 0, 9, false,
                                                  &second->labelH));
        double th = 0;
        if (!c.secondaryTitle.isEmpty())
            chartText(c.secondaryTitle, 10, 0, 0, 9, true, &th);
        if (ax.horizontal)
            top += second->labelH + 4 + (th > 0 ? th + 2 : 0);
        else
            right -= secondW + 4 + (th > 0 ? th + 2 : 0);
    }
    // Axis titles, bold: the values' turned along the left, the categories' under the labels.
    double titleH = 0;
    chartText(QStringLiteral("0"), 10, 0, 0, 9, true, &titleH);
    const QString& leftTitle = ax.horizontal ? c.categoryTitle : c.valueTitle;
    const QString& underTitle = ax.horizontal ? c.valueTitle : c.categoryTitle;
    if (!underTitle.isEmpty()) {
        chartText(underTitle, 10, 0, 0, 9, true);
        bottom -= titleH + 2 * kAxisTitleGap;
    }
    if (!leftTitle.isEmpty())
        left += titleH + 3 * kAxisTitleGap;
    // Horizontal bars keep their categories' names in view, up to two fifths of the frame.
    double namesW = 40;
    if (ax.horizontal && !ax.scatter)
        for (const QString& name : ax.names)
            namesW = std::max(namesW, std::min(chartText(name, 10, 0, 0, 9, false) + 6, ax.frameW * 0.4));
    const double plotL = left + (ax.horizontal ? namesW : numbersW + kLabelGap),
                 plotR = right - (second && !ax.horizontal ? 0 : 4);
    const double plotT = top + ax.labelH / 2, plotB = bottom - ax.labelH - kLabelGap;
    ax.plot = Box{plotL, plotT, plotR, plotB};
    if (second) {
        second->plot = ax.plot;
        second->categories = ax.categories;
        second->names = ax.names;
        if (!c.secondaryTitle.isEmpty()) {
            double th = 0;
            chartText(c.secondaryTitle, 10, 0, 0, 9, true, &th);
            if (ax.horizontal) {
                chartText(c.secondaryTitle, 10, (plotL + plotR) / 2, top - second->labelH - 4 - th / 2 - 2, 0, true);
            } else {
                turned(c.secondaryTitle, plotR + secondW + 6 + th / 2, (plotT + plotB) / 2, std::numbers::pi / 2);
            }
        }
    }
    if (!underTitle.isEmpty())
        chartText(underTitle, 10, (plotL + plotR) / 2, bottom + kAxisTitleGap + titleH / 2, 0, true);
    if (!leftTitle.isEmpty()) {
        turned(leftTitle, left - titleH / 2 - 2 * kAxisTitleGap, (plotT + plotB) / 2, -std::numbers::pi / 2);
    }
    if (plotR - plotL < 10 || plotB - plotT < 10)
        return false;
    chartGrid(c, ax, second);
    return true;
}

// The plot area's fill, gridlines with their numbers, the secondary axis' numbers,
// and the category names.
void Painter::chartGrid(const Chart& c, const ChartAxes& ax, const ChartAxes* second)
{
    const double plotL = ax.plot.x1, plotT = ax.plot.y1, plotR = ax.plot.x2, plotB = ax.plot.y2;
    if (c.plotFill) {
        SetRgb(cr, *c.plotFill);
        cairo_rectangle(cr, plotL, plotT, plotR - plotL, plotB - plotT);
        cairo_fill(cr);
    }
    cairo_set_line_width(cr, 0.75);
    for (int i = 0; second && i <= second->gridLines; ++i) {
        const double v = second->lo + i * second->step, at = second->valueAt(v);
        if (ax.horizontal)
            chartText(second->label(c, v), 10, at, plotT - 3 - second->labelH / 2, 0, false);
        else
            chartText(second->label(c, v), 10, plotR + 3, at, 1, false);
    }
    for (int i = 0; i <= ax.gridLines; ++i) {
        const double v = ax.lo + i * ax.step;
        const double at = ax.valueAt(v);
        if (c.gridColor) {
            SetRgb(cr, *c.gridColor);
            AxisLine(cr, ax, ax.horizontal ? plotB : plotL, at, ax.horizontal ? plotT : plotR, at);
            cairo_stroke(cr);
        }
        if (ax.horizontal)
            chartText(ax.label(c, v), 10, at, plotB + kLabelGap + ax.labelH / 2, 0, false);
        else
            chartText(ax.label(c, v), 10, plotL - kLabelGap, at, -1, false);
    }
    // Categories.
    // Categories; every second, third … where their names would run into one another.
    size_t every = 1;
    if (!ax.scatter && !ax.horizontal) {
        double widest = 0;
        for (size_t i = 0; i < ax.categories && i < size_t(ax.names.size()) && i < 400; ++i)
            widest = std::max(widest, chartText(ax.names[int(i)], 10, 0, 0, 9, false));
        every = size_t(std::max(1.0, std::ceil((widest + 4) / std::max(ax.slot(), 0.01))));
    } else if (!ax.scatter) {
        every = size_t(std::max(1.0, std::ceil(ax.labelH / std::max(ax.slot(), 0.01))));
    }
    if (ax.scatter && !ax.horizontal) {
        const int steps = int(std::min(40.0, std::round((ax.xHi - ax.xLo) / ax.xStep)));
        for (int i = 0; i <= steps; ++i) {
            const double v = ax.xLo + i * ax.xStep;
            chartText(FormatNumber(std::fabs(v) < 1e-12 ? 0 : v, QStringLiteral("General")), 10,
                      plotL + (v - ax.xLo) / (ax.xHi - ax.xLo) * (plotR - plotL), plotB + kLabelGap + ax.labelH / 2, 0,
                      false);
        }
    }
    if (!ax.scatter)
        for (size_t i = 0; i < ax.categories && every <= ax.categories; i += every) {
            const QString name = i < size_t(ax.names.size()) ? ax.names[int(i)] : QString::number(i + 1);
            if (ax.horizontal)
                chartText(name, 10, plotL - 3, ax.slotMid(i), -1, false);
            else
                chartText(name, 10, ax.slotMid(i), plotB + kLabelGap + ax.labelH / 2, 0, false);
        }
}

// The plots over one another, then the category axis through zero.
void Painter::chartPlots(const Chart& c, const ChartAxes& primary, const ChartAxes* second)
{
    size_t seriesIndex = 0;
    for (const ChartPlot& p : c.plots) {
        const ChartAxes& ax = p.secondary && second ? *second : primary;
        Stacking stacking(p, ax.categories);
        // Areas one over another show the first in front, as LibreOffice draws them.
        const bool backwards = p.kind == ChartPlot::Area && p.grouping == ChartPlot::Clustered;
        for (size_t j = 0; j < p.series.size(); ++j) {
            const size_t k = backwards ? p.series.size() - 1 - j : j;
            const ChartSeries& s = p.series[k];
            const uint32_t colour = SeriesColor(c, s, seriesIndex + k);
            SetRgb(cr, colour);
            if (p.kind == ChartPlot::Column || p.kind == ChartPlot::Bar)
                bars(c, p, k, ax, stacking, colour);
            else if (p.kind == ChartPlot::Line || p.kind == ChartPlot::Area || p.kind == ChartPlot::Scatter)
                lines(c, p, s, ax, stacking, colour);
        }
        seriesIndex += p.series.size();
    }
    chartAxisLines(c, primary);
}

// The value axis along the plot's side with a tick at each step, the category axis
// through zero with a tick between categories (at each step of a scatter's x values).
void Painter::chartAxisLines(const Chart& c, const ChartAxes& ax)
{
    constexpr double kTick = 4;
    SetRgb(cr, c.axisColor);
    cairo_set_line_width(cr, 0.75);
    const Box& b = ax.plot;
    const auto line = [&](double a1, double v1, double a2, double v2) { AxisLine(cr, ax, a1, v1, a2, v2); };
    const double start = ax.horizontal ? b.y2 : b.x1, end = ax.horizontal ? b.y1 : b.x2;
    const double out = ax.horizontal ? -kTick : kTick;  // away from the plot, past its start
    line(start, ax.valueAt(ax.lo), start, ax.valueAt(ax.hi));
    for (int i = 0; i <= ax.gridLines; ++i)
        line(start, ax.valueAt(ax.lo + i * ax.step), start - (ax.horizontal ? -kTick : kTick),
             ax.valueAt(ax.lo + i * ax.step));
    const double zero = ax.valueAt(std::clamp(0.0, ax.lo, ax.hi));
    line(start, zero, end, zero);
    const double bottom = ax.valueAt(ax.lo);
    if (ax.scatter) {
        const int steps = int(std::min(40.0, std::round((ax.xHi - ax.xLo) / ax.xStep)));
        for (int i = 0; i <= steps; ++i) {
            const double at = b.x1 + i * ax.xStep / (ax.xHi - ax.xLo) * (b.x2 - b.x1);
            line(at, bottom, at, bottom + out);
        }
    } else {
        for (size_t i = 0; i + (ax.onTicks ? 1 : 0) <= ax.categories && i <= 4000; ++i) {
            const double at = ax.horizontal ? b.y2 - ax.slot() * double(i) : b.x1 + ax.slot() * double(i);
            line(at, bottom, at, bottom + out);
        }
    }
    cairo_stroke(cr);
}

// The k-th series of a column or bar plot.
void Painter::bars(const Chart& c, const ChartPlot& p, size_t k, const ChartAxes& ax, Stacking& stacking,
                   uint32_t colour)
{
    const ChartSeries& s = p.series[k];
    const size_t n = p.series.size();
    const double slot = ax.slot();
    // A gap of 150 % of a bar's width between categories.
    const double barW = p.grouping == ChartPlot::Clustered ? slot / (double(n) + p.gapWidth) : slot / (1 + p.gapWidth);
    for (size_t i = 0; i < ax.categories; ++i) {
        double from = 0, to = 0;
        if (!stacking.shown(p, s, i, from, to))
            continue;
        // Clustered bars run up from the first series, as categories do.
        const double start = p.grouping != ChartPlot::Clustered ? ax.slotMid(i) - barW / 2
                             : ax.horizontal ? ax.slotMid(i) + barW * double(n) / 2 - barW * double(k + 1)
                                             : ax.slotMid(i) - barW * double(n) / 2 + barW * double(k);
        const double a = ax.valueAt(from), b = ax.valueAt(to);
        const auto own = s.pointColors.find(int(i));  // a bar of its own colour
        if (own != s.pointColors.end())
            SetRgb(cr, own->second);
        if (ax.horizontal)
            cairo_rectangle(cr, std::min(a, b), start, std::fabs(b - a), barW);
        else
            cairo_rectangle(cr, start, std::min(a, b), barW, std::fabs(b - a));
        if (s.outline) {
            cairo_fill_preserve(cr);
            SetRgb(cr, *s.outline);
            cairo_set_line_width(cr, s.outlineWidth);
            cairo_stroke(cr);
            SetRgb(cr, colour);
        } else {
            cairo_fill(cr);
        }
        if (own != s.pointColors.end())
            SetRgb(cr, colour);
        if (s.valueLabels) {
            const QString text = FormatNumber(s.values[i], ax.secondary ? c.secondaryFormat : c.valueFormat);
            // Outside the end of a clustered bar, in the middle of a stacked one, unless the series says.
            ChartSeries::LabelPos pos = s.labelPos;
            if (pos != ChartSeries::InEnd && pos != ChartSeries::Center && pos != ChartSeries::InBase &&
                pos != ChartSeries::OutEnd)
                pos = p.grouping == ChartPlot::Clustered ? ChartSeries::OutEnd : ChartSeries::Center;
            const double sign = (to >= from ? 1 : -1) * (ax.horizontal ? 1 : -1);
            double th = 0;
            const double tw = chartText(text, 9, 0, 0, 9, false, &th);
            const double half = (ax.horizontal ? tw : th) / 2 + 3;
            const double along = pos == ChartSeries::OutEnd   ? b + sign * half
                                 : pos == ChartSeries::InEnd  ? b - sign * half
                                 : pos == ChartSeries::InBase ? a + sign * half
                                                              : (a + b) / 2;
            SetRgb(cr, 0x000000);
            if (ax.horizontal)
                chartText(text, 9, along, start + barW / 2, 0, false);
            else
                chartText(text, 9, start + barW / 2, along, 0, false);
            SetRgb(cr, colour);
        }
    }
}

// A series of a line, area or scatter plot: its points joined, filled down to the
// series under it, or only marked.
void Painter::lines(const Chart& c, const ChartPlot& p, const ChartSeries& s, const ChartAxes& ax, Stacking& stacking,
                    uint32_t colour)
{
    const double plotL = ax.plot.x1, plotR = ax.plot.x2;
    std::vector<std::pair<double, double>> pts, base;
    for (size_t i = 0; i < ax.categories; ++i) {
        double from = 0, to = 0;
        if (!stacking.shown(p, s, i, from, to))
            continue;
        double px = ax.slotMid(i);
        if (p.kind == ChartPlot::Scatter)
            px = i < s.xValues.size() && std::isfinite(s.xValues[i])
                     ? plotL + (s.xValues[i] - ax.xLo) / (ax.xHi - ax.xLo) * (plotR - plotL)
                     : plotL + (double(i) + 1 - ax.xLo) / (ax.xHi - ax.xLo) * (plotR - plotL);
        pts.push_back({px, ax.valueAt(to)});
        base.push_back({px, ax.valueAt(from)});
    }
    if (pts.empty())
        return;
    if (p.kind == ChartPlot::Area) {
        cairo_move_to(cr, pts[0].first, pts[0].second);
        for (const auto& [px, py] : pts)
            cairo_line_to(cr, px, py);
        for (auto it = base.rbegin(); it != base.rend(); ++it)
            cairo_line_to(cr, it->first, it->second);
        cairo_close_path(cr);
        cairo_fill(cr);
        return;
    }
    if (Joined(p, s)) {
        cairo_new_path(cr);
        cairo_set_line_width(cr, s.lineWidth);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        if (s.smooth)
            SmoothPath(cr, pts);
        else
            for (const auto& [px, py] : pts)
                cairo_line_to(cr, px, py);
        if (s.lineColor)
            SetRgb(cr, *s.lineColor);
        cairo_stroke(cr);
        SetRgb(cr, colour);
    }
    if (Marked(p, s))
        for (const auto& [px, py] : pts)
            marker(s, px, py);
    if (s.valueLabels) {
        SetRgb(cr, 0x000000);
        size_t shownAt = 0;
        for (size_t i = 0; i < ax.categories && shownAt < pts.size(); ++i)
            if (i < s.values.size() && std::isfinite(s.values[i])) {
                const QString text = FormatNumber(s.values[i], ax.secondary ? c.secondaryFormat : c.valueFormat);
                const auto [px, py] = pts[shownAt++];
                const double room = s.markerSize / 2 + 3;
                switch (s.labelPos) {
                case ChartSeries::Above: chartText(text, 9, px, py - room - 4, 0, false); break;
                case ChartSeries::Below: chartText(text, 9, px, py + room + 4, 0, false); break;
                case ChartSeries::LeftOf: chartText(text, 9, px - room, py, -1, false); break;
                case ChartSeries::Center: chartText(text, 9, px, py, 0, false); break;
                default: chartText(text, 9, px + room, py, 1, false); break;  // right of the point
                }
            }
        SetRgb(cr, colour);
    }
}

// A point's marker in the series' colour: its symbol, its size across.
void Painter::marker(const ChartSeries& s, double x, double y)
{
    const double r = s.marker == ChartSeries::AutoMarker ? 2.5 : s.markerSize / 2;
    cairo_new_path(cr);  // text leaves a current point, which an arc would join
    // Automatic symbols go by the order of the series that have them, as LibreOffice's:
    // diamond, triangle down, triangle up, square.
    ChartSeries::Marker symbol = s.marker;
    if (symbol == ChartSeries::AutoMarker) {
        static const ChartSeries::Marker order[] = {ChartSeries::Diamond, ChartSeries::AutoMarker,
                                                    ChartSeries::Triangle, ChartSeries::Square};
        symbol = order[s.order % std::size(order)];
        if (symbol == ChartSeries::AutoMarker) {  // the triangle standing on its point
            cairo_move_to(cr, x, y + r);
            cairo_line_to(cr, x + r, y - r);
            cairo_line_to(cr, x - r, y - r);
            cairo_close_path(cr);
            cairo_fill(cr);
            return;
        }
    }
    switch (symbol) {
    case ChartSeries::Square: cairo_rectangle(cr, x - r, y - r, 2 * r, 2 * r); break;
    case ChartSeries::Diamond:
        cairo_move_to(cr, x, y - r);
        cairo_line_to(cr, x + r, y);
        cairo_line_to(cr, x, y + r);
        cairo_line_to(cr, x - r, y);
        cairo_close_path(cr);
        break;
    case ChartSeries::Triangle:
        cairo_move_to(cr, x, y - r);
        cairo_line_to(cr, x + r, y + r);
        cairo_line_to(cr, x - r, y + r);
        cairo_close_path(cr);
        break;
    default: cairo_arc(cr, x, y, r, 0, 2 * std::numbers::pi); break;
    }
    cairo_fill(cr);
}

}  // namespace pdf
