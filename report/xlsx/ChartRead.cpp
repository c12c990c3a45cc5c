// Charts of a sheet's drawing (DrawingML charts): column and bar, line, area, pie and
// doughnut, scatter, and their combinations, from the values their part caches.
#include "report/xlsx/WorkbookImpl.h"

#include <cmath>

namespace xlsx {

namespace {

constexpr size_t kMaxSeriesPoints = 4000;  // per series; a chart with more is not drawn
constexpr size_t kMaxSeries = 64;

// The points of a cache or literal: put(-1, count) first, then put(index, text).
template <class Put>
bool Points(const pugi::xml_node& cache, Put&& put)
{
    const int count = std::clamp(AttrInt(Child(cache, "ptCount"), "val", 0), 0, int(kMaxSeriesPoints) + 1);
    bool fits = count <= int(kMaxSeriesPoints);
    put(-1, QString::number(std::min(count, int(kMaxSeriesPoints))));
    ForChildren(cache, "pt", [&](pugi::xml_node pt) {
        const int idx = AttrInt(pt, "idx", -1);
        if (idx >= int(kMaxSeriesPoints))
            fits = false;
        else if (idx >= 0)
            put(idx, NodeText(Child(pt, "v")));
    });
    return fits;
}

// The values of a series' part (its categories, values, name): a reference's cache or a literal.
template <class Put>
bool Values(const pugi::xml_node& holder, Put&& put)
{
    for (const char* ref : {"numRef", "strRef"})
        if (pugi::xml_node r = Child(holder, ref))
            return Points(Child(r, Child(r, "numCache") ? "numCache" : "strCache"), put);
    if (pugi::xml_node r = Child(holder, "multiLvlStrRef"))
        return Points(Child(Child(r, "multiLvlStrCache"), "lvl"), put);
    for (const char* lit : {"numLit", "strLit"})
        if (pugi::xml_node r = Child(holder, lit))
            return Points(r, put);
    return true;
}

// A title's text: its rich text's paragraphs, or the cells it refers to.
QString TitleOf(const pugi::xml_node& title)
{
    QString text;
    for (pugi::xml_node p : Child(Child(title, "tx"), "rich").children())
        if (Is(p, "p")) {
            if (!text.isEmpty())
                text += u' ';
            for (pugi::xml_node r = p.first_child(); r; r = r.next_sibling())
                if (Is(r, "r") || Is(r, "fld"))
                    text += NodeText(Child(r, "t"));
        }
    if (text.isEmpty())
        ForChildren(Child(Child(Child(Child(title, "tx"), "strRef"), "strCache"), "pt"), "v",
                    [&](pugi::xml_node v) { text += NodeText(v); });
    return text;
}

bool Round(ChartPlot::Kind k) { return k == ChartPlot::Pie || k == ChartPlot::Doughnut; }

// The cells a series' part refers to: one sheet's range, "'Лист 1'!$A$2:$A$9". None for
// anything else (several ranges, names, other workbooks); the cache serves then.
std::optional<ChartRef> RefOf(const pugi::xml_node& holder)
{
    pugi::xml_node f;
    for (const char* ref : {"numRef", "strRef"})
        if (!f)
            f = Child(Child(holder, ref), "f");
    const QString text = NodeText(f).trimmed();
    const qsizetype bang = text.lastIndexOf(u'!');
    if (bang <= 0 || text.contains(u'[') || text.startsWith(u'('))
        return std::nullopt;
    ChartRef r;
    r.sheet = text.left(bang);
    if (r.sheet.size() >= 2 && r.sheet.startsWith(u'\'') && r.sheet.endsWith(u'\''))
        r.sheet = r.sheet.mid(1, r.sheet.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    const QStringView cells = QStringView(text).mid(bang + 1);
    const qsizetype colon = cells.indexOf(u':');
    const QStringView from = colon < 0 ? cells : cells.left(colon), to = colon < 0 ? cells : cells.mid(colon + 1);
    if (!ParseCellRef(from, r.cells.r1, r.cells.c1) || !ParseCellRef(to, r.cells.r2, r.cells.c2))
        return std::nullopt;
    if (r.cells.r1 > r.cells.r2)
        std::swap(r.cells.r1, r.cells.r2);
    if (r.cells.c1 > r.cells.c2)
        std::swap(r.cells.c1, r.cells.c2);
    return r;
}

// The colour of a solid fill, the theme's by name included.
std::optional<uint32_t> Solid(const Workbook::Impl& d, const pugi::xml_node& fill)
{
    if (!fill)
        return std::nullopt;
    const std::optional<uint32_t> c = DrawingColor(d.theme, fill);
    return c ? std::optional<uint32_t>(0xFF000000u | *c) : std::nullopt;
}

// A series' numbers by point, NaN where a point has none.
bool Numbers(const pugi::xml_node& holder, std::vector<double>& out)
{
    return Values(holder, [&](int idx, const QString& v) {
        if (idx < 0) {
            out.assign(size_t(v.toInt()), std::nan(""));
            return;
        }
        if (size_t(idx) >= out.size())
            out.resize(size_t(idx) + 1, std::nan(""));
        bool ok = false;
        const double x = v.toDouble(&ok);
        out[size_t(idx)] = ok ? x : std::nan("");
    });
}

ChartSeries::LabelPos LabelPosOf(const pugi::xml_node& labels)
{
    static const std::pair<const char*, ChartSeries::LabelPos> positions[] = {
        {"outEnd", ChartSeries::OutEnd}, {"inEnd", ChartSeries::InEnd}, {"ctr", ChartSeries::Center},
        {"inBase", ChartSeries::InBase}, {"t", ChartSeries::Above},     {"b", ChartSeries::Below},
        {"l", ChartSeries::LeftOf},      {"r", ChartSeries::RightOf}};
    const QString pos = AttrText(Child(labels, "dLblPos"), "val");
    for (const auto& [name, at] : positions)
        if (pos == QLatin1String(name))
            return at;
    return ChartSeries::Auto;
}

// A line's marker: its symbol and size.
void ReadMarker(const pugi::xml_node& marker, ChartSeries& s)
{
    if (!marker)
        return;
    static const std::pair<const char*, ChartSeries::Marker> symbols[] = {{"none", ChartSeries::NoMarker},
                                                                          {"circle", ChartSeries::Circle},
                                                                          {"square", ChartSeries::Square},
                                                                          {"diamond", ChartSeries::Diamond},
                                                                          {"triangle", ChartSeries::Triangle}};
    const QString symbol = AttrText(Child(marker, "symbol"), "val");
    for (const auto& [name, m] : symbols)
        if (symbol == QLatin1String(name))
            s.marker = m;
    if (!symbol.isEmpty() && s.marker == ChartSeries::AutoMarker)
        s.marker = ChartSeries::Square;  // x, star, dash and the like
    s.markerSize = std::clamp(AttrDouble(Child(marker, "size"), "val", 5), 2.0, 72.0);
}

// A chart style's gallery: eight columns of colours (greys, the six accents in turn, or
// one accent) in six rows of looks; lines of line and scatter series by row, points.
constexpr double kStyleLineWidths[] = {2.25, 3.75, 3.75, 5.25, 3.75, 3.75};

bool DarkStyle(int style) { return style > 40; }

int StyleOf(const pugi::xml_node& space)
{
    pugi::xml_node style = Child(space, "style");
    if (!style)
        style = Child(Child(Child(space, "AlternateContent"), "Fallback"), "style");
    const int n = AttrInt(style, "val", 2);
    return n >= 1 && n <= 48 ? n : 2;
}

// A colour made darker (t < 0) or lighter (t > 0) by a share of its light, gamma 2.3.
uint32_t ShadeTint(uint32_t rgb, double t)
{
    uint32_t out = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        double c = std::pow(double((rgb >> shift) & 0xFF) / 255, 2.3);
        c = t < 0 ? c * (1 + t) : c + (1 - c) * t;
        out |= uint32_t(std::lround(std::pow(std::clamp(c, 0.0, 1.0), 1 / 2.3) * 255)) << shift;
    }
    return out;
}

// The automatic colours of n series (or points) in a style's column: each round of its
// colours shaded from darker to lighter where there are more than one round.
std::vector<uint32_t> StyleColors(const std::vector<uint32_t>& accents, int style, size_t n)
{
    static const std::vector<uint32_t> greys = {0xFF636363, 0xFFB4B4B4, 0xFF848484, 0xFF525252, 0xFF979797, 0xFFDADADA};
    // On the dark styles' black the first greys are light, and stand for the accents too.
    static const std::vector<uint32_t> lightGreys = {0xFFF3F3F3, 0xFFB4B4B4, 0xFF848484,
                                                     0xFFE7E7E7, 0xFF979797, 0xFFDADADA};
    const int column = (style - 1) % 8;
    std::vector<uint32_t> pattern = column == 0 ? greys : accents;
    if (DarkStyle(style) && column <= 1)
        pattern = lightGreys;
    else if (column > 1)
        pattern = {accents[size_t(column - 2) % accents.size()]};
    std::vector<uint32_t> colors;
    const size_t rounds = (std::max<size_t>(n, 1) - 1) / pattern.size() + 1;
    for (size_t i = 0; i < std::max<size_t>(n, 1); ++i) {
        const size_t round = i / pattern.size();  // which round of the colours, from 0
        const double t = std::round((double(round + 1) / double(rounds + 1) * 1.4 - 0.7) * 1e5) / 1e5;
        colors.push_back(t == 0 ? pattern[i % pattern.size()] : ShadeTint(pattern[i % pattern.size()], t));
    }
    return colors;
}

// The name a spreadsheet gives a series without one: after the column or row of its values.
QString UnnamedSeries(const std::optional<ChartRef>& values)
{
    if (!values)
        return QString();
    if (values->cells.c1 == values->cells.c2)
        return QStringLiteral("Столбец ") + ColumnName(values->cells.c1);
    if (values->cells.r1 == values->cells.r2)
        return QStringLiteral("Строка ") + QString::number(values->cells.r1 + 1);
    return QString();
}

// One series of a plot; `drawn` turns false when it has more points than are drawn.
ChartSeries ReadSeries(const Workbook::Impl& d, const pugi::xml_node& ser, const pugi::xml_node& plot,
                       ChartPlot::Kind kind, int style, bool& drawn)
{
    ChartSeries s;
    if (pugi::xml_node tx = Child(ser, "tx")) {
        s.name = NodeText(Child(tx, "v"));
        Values(tx, [&](int idx, const QString& v) {
            if (idx == 0)
                s.name = v;
        });
    }
    const pugi::xml_node props = Child(ser, "spPr"), line = Child(props, "ln");
    s.color = Solid(d, Child(props, "solidFill"));
    s.lineColor = Solid(d, Child(line, "solidFill"));
    if (!s.color)
        s.color = s.lineColor;
    // Bars of the outlined styles' row have a line of their colour, darker; black for greys.
    if (Child(line, "solidFill")) {
        s.outline = s.lineColor;
        s.outlineWidth = Attr(line, "w") ? s.lineWidth : 0.75;
    } else if (!Child(line, "noFill") && (style - 1) / 8 == 4) {
        s.outline = 0u;  // the series' colour made darker, once it is known
    }
    // A scatter plot of markers only joins the points of a series that draws its own line.
    s.noLine = bool(Child(line, "noFill")) || (kind == ChartPlot::Scatter && !Child(line, "solidFill") &&
                                               AttrText(Child(plot, "scatterStyle"), "val") == QLatin1String("marker"));
    if (Attr(line, "w"))
        s.lineWidth = std::clamp(AttrDouble(line, "w", 28575) / 12700, 0.25, 20.0);
    else
        s.lineWidth = kStyleLineWidths[(style - 1) / 8];
    ReadMarker(Child(ser, "marker"), s);
    if (pugi::xml_node smooth = Child(ser, "smooth"))
        s.smooth = AttrBool(smooth, "val", true);
    else
        s.smooth = AttrText(Child(plot, "scatterStyle"), "val").startsWith(QLatin1String("smooth"));
    // Labels of the series, or else of the whole plot.
    pugi::xml_node labels = Child(ser, "dLbls");
    if (!labels)
        labels = Child(plot, "dLbls");
    s.valueLabels = AttrBool(Child(labels, "showVal"), "val", false) && !Child(labels, "delete");
    s.labelPos = LabelPosOf(labels);
    ForChildren(ser, "dPt", [&](pugi::xml_node pt) {
        if (auto rgb = Solid(d, Child(Child(pt, "spPr"), "solidFill")))
            s.pointColors[AttrInt(Child(pt, "idx"), "val", -1)] = *rgb;
    });
    const pugi::xml_node values = Child(ser, kind == ChartPlot::Scatter ? "yVal" : "val");
    drawn = Numbers(values, s.values) && drawn;
    s.valuesRef = RefOf(values);
    if (!Child(ser, "tx"))
        s.name = UnnamedSeries(s.valuesRef);
    if (kind == ChartPlot::Scatter) {
        drawn = Numbers(Child(ser, "xVal"), s.xValues) && drawn;
        s.xValuesRef = RefOf(Child(ser, "xVal"));
    } else {
        const pugi::xml_node cat = Child(ser, "cat");
        drawn = Values(cat,
                       [&](int idx, const QString& v) {
                           if (idx < 0) {
                               s.categories = QStringList(v.toInt(), QString());
                               return;
                           }
                           while (s.categories.size() <= idx)
                               s.categories << QString();
                           s.categories[idx] = v;
                       }) &&
                drawn;
        s.categoriesRef = RefOf(cat);
        s.categoryFormat = NodeText(Child(Child(Child(cat, "numRef"), "numCache"), "formatCode"));
    }
    return s;
}

ChartPlot ReadPlot(const Workbook::Impl& d, const pugi::xml_node& plot, ChartPlot::Kind kind, int style, bool& drawn)
{
    ChartPlot p;
    p.kind = kind;
    if (p.kind == ChartPlot::Column && AttrText(Child(plot, "barDir"), "val") == QLatin1String("bar"))
        p.kind = ChartPlot::Bar;
    p.gapWidth = std::clamp(AttrDouble(Child(plot, "gapWidth"), "val", 150), 0.0, 500.0) / 100;
    p.markers = AttrBool(Child(plot, "marker"), "val", true);
    if (kind == ChartPlot::Scatter) {
        const QString style = AttrText(Child(plot, "scatterStyle"), "val");
        p.markers = style != QLatin1String("line") && style != QLatin1String("smooth");
    }
    p.firstSliceAngle = std::clamp(AttrDouble(Child(plot, "firstSliceAng"), "val", 0), 0.0, 360.0);
    const QString grouping = AttrText(Child(plot, "grouping"), "val");
    p.grouping = grouping == QLatin1String("stacked")          ? ChartPlot::Stacked
                 : grouping == QLatin1String("percentStacked") ? ChartPlot::Percent
                                                               : ChartPlot::Clustered;
    ForChildren(plot, "ser", [&](pugi::xml_node ser) {
        if (p.series.size() >= kMaxSeries) {
            drawn = false;
            return;
        }
        p.series.push_back(ReadSeries(d, ser, plot, p.kind, style, drawn));
    });
    return p;
}

// A plot's value axis: of its axes the value one, a scatter's standing upright.
pugi::xml_node ValueAxisOf(const pugi::xml_node& area, const pugi::xml_node& plot)
{
    pugi::xml_node found;
    ForChildren(plot, "axId", [&](pugi::xml_node id) {
        ForChildren(area, "valAx", [&](pugi::xml_node ax) {
            if (AttrText(Child(ax, "axId"), "val") != AttrText(id, "val"))
                return;
            const QString pos = AttrText(Child(ax, "axPos"), "val");
            if (!found || pos == QLatin1String("l") || pos == QLatin1String("r"))
                found = ax;
        });
    });
    return found;
}

QString FormatOf(const pugi::xml_node& axis, const QString& otherwise)
{
    const QString code = AttrText(Child(axis, "numFmt"), "formatCode");
    return code.isEmpty() ? otherwise : code;
}

// The titles, the value axes' formats, a date axis and the legend's place.
void ReadChartTexts(const Workbook::Impl& d, const pugi::xml_node& chart, Chart& c)
{
    const pugi::xml_node title = Child(chart, "title");
    if (title)
        c.title = TitleOf(title);
    // The title's size: of its first run, or of the paragraph's defaults.
    const pugi::xml_node paragraph = Child(Child(Child(title, "tx"), "rich"), "p");
    pugi::xml_node size = Child(Child(paragraph, "r"), "rPr");
    if (!Attr(size, "sz"))
        size = Child(Child(paragraph, "pPr"), "defRPr");
    if (Attr(size, "sz"))
        c.titleSize = std::clamp(AttrDouble(size, "sz", 1800) / 100, 6.0, 72.0);
    const pugi::xml_node area = Child(chart, "plotArea");
    c.categoryTitle = TitleOf(Child(Child(area, "catAx"), "title"));
    if (pugi::xml_node date = Child(area, "dateAx")) {
        if (c.categoryTitle.isEmpty())
            c.categoryTitle = TitleOf(Child(date, "title"));
        const QString unit = AttrText(Child(date, "baseTimeUnit"), "val");
        c.dates = unit == QLatin1String("days")     ? Chart::Days
                  : unit == QLatin1String("months") ? Chart::Months
                  : unit == QLatin1String("years")  ? Chart::Years
                                                    : Chart::AnyUnit;
        c.dateFormat = FormatOf(date, QString());
    }
    c.plotFill = Solid(d, Child(Child(area, "spPr"), "solidFill"));
    c.visibleOnly = AttrBool(Child(chart, "plotVisOnly"), "val", true);
    if (pugi::xml_node legend = Child(chart, "legend")) {
        const QString pos = AttrText(Child(legend, "legendPos"), "val");
        c.legend = pos == QLatin1String("l")   ? Chart::Left
                   : pos == QLatin1String("t") ? Chart::Top
                   : pos == QLatin1String("b") ? Chart::Bottom
                                               : Chart::Right;
    } else {
        c.legend = Chart::NoLegend;
    }
}

// The first plot's value axis is the primary one; a plot on another stands on the
// secondary, with its own bounds, format and title.
void ReadValueAxes(const Workbook::Impl& d, const pugi::xml_node& area, Chart& c,
                   const std::vector<pugi::xml_node>& plots)
{
    pugi::xml_node primary, secondary;
    for (size_t i = 0; i < plots.size(); ++i) {
        const pugi::xml_node ax = ValueAxisOf(area, plots[i]);
        if (!primary)
            primary = ax;
        c.plots[i].secondary = ax && ax != primary && !Round(c.plots[i].kind);
        if (c.plots[i].secondary && !secondary)
            secondary = ax;
    }
    if (!primary)
        primary = Child(area, "valAx");
    // Gridlines where the file has them, in their own colour or LibreOffice's grey.
    const pugi::xml_node grid = Child(primary, "majorGridlines"), gridLine = Child(Child(grid, "spPr"), "ln");
    if (!grid || Child(gridLine, "noFill"))
        c.gridColor.reset();
    else if (Child(gridLine, "solidFill"))
        c.gridColor = Solid(d, Child(gridLine, "solidFill"));
    c.betweenCategories = AttrText(Child(primary, "crossBetween"), "val") != QLatin1String("midCat");
    c.valueTitle = TitleOf(Child(primary, "title"));
    // A scatter's x values stand on a value axis along the bottom (or top): its title is the categories'.
    ForChildren(area, "valAx", [&](pugi::xml_node ax) {
        const QString pos = AttrText(Child(ax, "axPos"), "val");
        if (ax != primary && ax != secondary && c.categoryTitle.isEmpty() &&
            (pos == QLatin1String("b") || pos == QLatin1String("t")))
            c.categoryTitle = TitleOf(Child(ax, "title"));
    });
    c.valueFormat = FormatOf(primary, c.valueFormat);
    c.secondaryTitle = TitleOf(Child(secondary, "title"));
    c.secondaryFormat = FormatOf(secondary, c.valueFormat);
}

}  // namespace

void ReadChart(const Workbook::Impl& d, const QString& part, const Picture& frame, Sheet& sh)
{
    Workbook::Impl& impl = const_cast<Workbook::Impl&>(d);
    pugi::xml_document* doc = nullptr;
    if (part.isEmpty() || !impl.part(part) || impl.load(part, doc)) {
        ++sh.unprintedDrawings;
        return;
    }
    const pugi::xml_node chart = Child(doc->document_element(), "chart");
    Chart c;
    c.frame = frame;
    c.frame.data.clear();
    for (size_t i = 4; i < 10 && i < d.theme.size(); ++i)
        c.accents.push_back(0xFF000000u | d.theme[i]);
    if (c.accents.empty())
        c.accents = {0xFF4472C4, 0xFFED7D31, 0xFFA5A5A5, 0xFFFFC000, 0xFF5B9BD5, 0xFF70AD47};
    const int style = StyleOf(doc->document_element());
    ReadChartTexts(d, chart, c);
    static const std::pair<const char*, ChartPlot::Kind> kinds[] = {
        {"barChart", ChartPlot::Column}, {"lineChart", ChartPlot::Line},         {"areaChart", ChartPlot::Area},
        {"pieChart", ChartPlot::Pie},    {"doughnutChart", ChartPlot::Doughnut}, {"scatterChart", ChartPlot::Scatter}};
    bool drawn = true;
    std::vector<pugi::xml_node> plots;
    for (pugi::xml_node plot = Child(chart, "plotArea").first_child(); plot; plot = plot.next_sibling()) {
        const char* local = Local(plot.name());
        if (!std::strstr(local, "Chart"))
            continue;
        int found = -1;
        for (int i = 0; i < int(std::size(kinds)); ++i)
            if (std::strcmp(local, kinds[i].first) == 0)
                found = i;
        if (found < 0) {
            drawn = false;  // 3-D, radar, stock, bubble and the like
            continue;
        }
        c.plots.push_back(ReadPlot(d, plot, kinds[found].second, style, drawn));
        plots.push_back(plot);
    }
    ReadValueAxes(d, Child(chart, "plotArea"), c, plots);
    const std::optional<uint32_t> ownFill = Solid(d, Child(Child(doc->document_element(), "spPr"), "solidFill"));
    impl.docs.erase(part);
    if (!drawn || c.plots.empty()) {
        ++sh.unprintedDrawings;  // the frame stays empty
        return;
    }
    // A round plot colours the points of its series, other plots their series.
    size_t coloured = 0;
    for (const ChartPlot& p : c.plots)
        coloured += Round(p.kind) ? (p.series.empty() ? 0 : p.series.front().values.size()) : p.series.size();
    c.accents = StyleColors(c.accents, style, std::min(coloured, kMaxSeriesPoints));
    c.chartFill = ownFill.value_or(DarkStyle(style) ? 0xFF000000u : 0xFFFFFFFFu);
    if (DarkStyle(style))
        c.ink = 0xFFFFFFFF;
    size_t order = 0, automatic = 0;
    for (ChartPlot& p : c.plots)
        for (ChartSeries& s : p.series) {
            s.order = s.marker == ChartSeries::AutoMarker ? automatic++ : 0;
            ++order;
            if (s.outline == 0u) {
                const uint32_t own = s.color.value_or(c.accents[(order - 1) % c.accents.size()]);
                s.outline = (style - 1) % 8 == 0 ? 0xFF000000u : ShadeTint(own, -0.5);
            }
        }
    sh.charts.push_back(std::move(c));
}

}  // namespace xlsx
