// Charts of a sheet's drawing (DrawingML charts): column and bar, line, area, pie and
// doughnut, scatter, and their combinations, from the values their part caches.
#include "report/xlsx/WorkbookImpl.h"

#include <cmath>

namespace xlsx {

namespace {

constexpr size_t kMaxPoints = 4000;  // per series; a chart with more is not drawn
constexpr size_t kMaxSeries = 64;

// The points of a cache or literal: put(-1, count) first, then put(index, text).
template <class Put>
bool Points(const pugi::xml_node& cache, Put&& put)
{
    const int count = std::clamp(AttrInt(Child(cache, "ptCount"), "val", 0), 0, int(kMaxPoints) + 1);
    bool fits = count <= int(kMaxPoints);
    put(-1, QString::number(std::min(count, int(kMaxPoints))));
    ForChildren(cache, "pt", [&](pugi::xml_node pt) {
        const int idx = AttrInt(pt, "idx", -1);
        if (idx >= int(kMaxPoints))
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

// The colour of a solid fill given as RGB.
std::optional<uint32_t> SolidRgb(const pugi::xml_node& fill)
{
    if (pugi::xml_node rgb = Child(fill, "srgbClr"))
        return 0xFF000000u | (AttrText(rgb, "val").toUInt(nullptr, 16) & 0xFFFFFF);
    return std::nullopt;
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

// One series of a plot; `drawn` turns false when it has more points than are drawn.
ChartSeries ReadSeries(const pugi::xml_node& ser, const pugi::xml_node& plot, ChartPlot::Kind kind, bool& drawn)
{
    ChartSeries s;
    if (pugi::xml_node tx = Child(ser, "tx")) {
        s.name = NodeText(Child(tx, "v"));
        Values(tx, [&](int idx, const QString& v) {
            if (idx == 0)
                s.name = v;
        });
    }
    if (pugi::xml_node fill = Child(Child(ser, "spPr"), "solidFill"))
        s.color = SolidRgb(fill);
    if (!s.color)
        if (pugi::xml_node fill = Child(Child(Child(ser, "spPr"), "ln"), "solidFill"))
            s.color = SolidRgb(fill);
    // Labels of the series, or else of the whole plot.
    pugi::xml_node labels = Child(ser, "dLbls");
    if (!labels)
        labels = Child(plot, "dLbls");
    s.valueLabels = AttrBool(Child(labels, "showVal"), "val", false) && !Child(labels, "delete");
    ForChildren(ser, "dPt", [&](pugi::xml_node pt) {
        if (auto rgb = SolidRgb(Child(Child(pt, "spPr"), "solidFill")))
            s.pointColors[AttrInt(Child(pt, "idx"), "val", -1)] = *rgb;
    });
    drawn = Numbers(Child(ser, kind == ChartPlot::Scatter ? "yVal" : "val"), s.values) && drawn;
    if (kind == ChartPlot::Scatter)
        drawn = Numbers(Child(ser, "xVal"), s.xValues) && drawn;
    else
        drawn = Values(Child(ser, "cat"),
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
    return s;
}

ChartPlot ReadPlot(const pugi::xml_node& plot, ChartPlot::Kind kind, bool& drawn)
{
    ChartPlot p;
    p.kind = kind;
    if (p.kind == ChartPlot::Column && AttrText(Child(plot, "barDir"), "val") == QLatin1String("bar"))
        p.kind = ChartPlot::Bar;
    p.gapWidth = std::clamp(AttrDouble(Child(plot, "gapWidth"), "val", 150), 0.0, 500.0) / 100;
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
        p.series.push_back(ReadSeries(ser, plot, p.kind, drawn));
    });
    return p;
}

// The titles, the value format and the legend's place.
void ReadChartTexts(const pugi::xml_node& chart, Chart& c)
{
    if (pugi::xml_node title = Child(chart, "title"))
        c.title = TitleOf(title);
    const pugi::xml_node area = Child(chart, "plotArea");
    c.categoryTitle = TitleOf(Child(Child(area, "catAx"), "title"));
    if (c.categoryTitle.isEmpty())
        c.categoryTitle = TitleOf(Child(Child(area, "dateAx"), "title"));
    c.valueTitle = TitleOf(Child(Child(area, "valAx"), "title"));
    if (const QString code = AttrText(Child(Child(area, "valAx"), "numFmt"), "formatCode"); !code.isEmpty())
        c.valueFormat = code;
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
    ReadChartTexts(chart, c);
    static const std::pair<const char*, ChartPlot::Kind> kinds[] = {
        {"barChart", ChartPlot::Column}, {"lineChart", ChartPlot::Line},         {"areaChart", ChartPlot::Area},
        {"pieChart", ChartPlot::Pie},    {"doughnutChart", ChartPlot::Doughnut}, {"scatterChart", ChartPlot::Scatter}};
    bool drawn = true;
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
        c.plots.push_back(ReadPlot(plot, kinds[found].second, drawn));
    }
    impl.docs.erase(part);
    if (!drawn || c.plots.empty()) {
        ++sh.unprintedDrawings;  // the frame stays empty
        return;
    }
    sh.charts.push_back(std::move(c));
}

}  // namespace xlsx
