#include "PdfRender.h"
#define POINTERHOLDER_TRANSITION 4

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include "CondFormat.h"
#include "HeaderFooter.h"
#include "Owned.h"
#include "PdfFinish.h"
#include "Pictures.h"
#include "ReportFonts.h"
#include "WholeFile.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>
#include <tuple>

using namespace xlsx;

namespace pdf {

namespace {

constexpr double kPtPerMm = 72.0 / 25.4;
constexpr double kPtPerInch = 72.0;
constexpr double kPad = 1.0;  // points between a cell's edge and its text
constexpr int kMaxPages = 5000;

// Paper sizes by their spreadsheet code, in millimetres.
struct Paper {
    int code;
    double w, h;
};
constexpr Paper kPapers[] = {
    {1, 215.9, 279.4},  {3, 279.4, 431.8}, {5, 215.9, 355.6}, {7, 184.15, 266.7}, {8, 297, 420},
    {9, 210, 297},      {10, 210, 297},    {11, 148, 210},    {12, 257, 364},     {13, 182, 257},
    {66, 420, 594},     {70, 105, 148},
};

void PaperSize(const PageSetup& p, double& w, double& h)
{
    double mw = 210, mh = 297;
    if (p.paperWidthMm > 0 && p.paperHeightMm > 0) {
        mw = p.paperWidthMm;
        mh = p.paperHeightMm;
    } else {
        for (const Paper& paper : kPapers)
            if (paper.code == p.paperSize) {
                mw = paper.w;
                mh = paper.h;
            }
    }
    w = mw * kPtPerMm;
    h = mh * kPtPerMm;
    if (p.landscape)
        std::swap(w, h);
}

// Set while this thread lays out with the fixed fonts: whether a family was asked for
// that they do not have.
thread_local bool fixedFonts = false;
thread_local bool familyMissing = false;

QByteArray OfficeFontFamily(const QString& name);

QByteArray FontFamily(const QString& name)
{
    QByteArray family = OfficeFontFamily(name);
    if (fixedFonts && !HasReportFont(family))
        familyMissing = true;
    return family;
}

// The metric-compatible free fonts stand in for the office ones.
QByteArray OfficeFontFamily(const QString& name)
{
    static const std::pair<const char*, const char*> map[] = {
        {"Arial", "Liberation Sans"},       {"Helvetica", "Liberation Sans"},
        {"Arial Narrow", "Liberation Sans Narrow"},
        {"Times New Roman", "Liberation Serif"}, {"Times", "Liberation Serif"},
        {"Courier New", "Liberation Mono"}, {"Courier", "Liberation Mono"},
        {"Calibri", "Carlito"},             {"Cambria", "Caladea"},
    };
    for (const auto& [from, to] : map)
        if (name.compare(QLatin1String(from), Qt::CaseInsensitive) == 0)
            return to;
    return name.isEmpty() ? QByteArray("Liberation Sans") : name.toUtf8();
}

PangoFontDescription* Describe(const Font& f, double scale = 1)
{
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, FontFamily(f.name).constData());
    pango_font_description_set_size(d, int(std::lround(f.size * scale * PANGO_SCALE)));
    pango_font_description_set_weight(d, f.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, f.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return d;
}

void SetRgb(cairo_t* cr, uint32_t argb)
{
    cairo_set_source_rgb(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0);
}

// Attributes of one text run in a layout, from byte `start` to `end`.
void AddRunAttributes(PangoAttrList* list, const Font& f, const Font& base, guint start, guint end)
{
    auto add = [&](PangoAttribute* a) {
        a->start_index = start;
        a->end_index = end;
        pango_attr_list_insert(list, a);
    };
    if (f.name != base.name)
        add(pango_attr_family_new(FontFamily(f.name).constData()));
    if (f.size != base.size)
        add(pango_attr_size_new(int(std::lround(f.size * PANGO_SCALE))));
    if (f.bold != base.bold)
        add(pango_attr_weight_new(f.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL));
    if (f.italic != base.italic)
        add(pango_attr_style_new(f.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL));
    if (f.underline)
        add(pango_attr_underline_new(f.underline == 2 ? PANGO_UNDERLINE_DOUBLE : PANGO_UNDERLINE_SINGLE));
    if (f.strike)
        add(pango_attr_strikethrough_new(TRUE));
    const uint32_t c = f.color.set ? f.color.argb : 0xFF000000u;
    add(pango_attr_foreground_new(guint16(((c >> 16) & 0xFF) * 257), guint16(((c >> 8) & 0xFF) * 257),
                                  guint16((c & 0xFF) * 257)));
}

// ------------------------------------------------------------ sheet geometry

struct Geometry {
    const Sheet* sheet = nullptr;
    Range area;
    std::vector<double> colX, rowY;  // left / top edges, index 1 .. last+1 (points, unscaled)
    int lastCol = 0, lastRow = 0;

    double colWidth(int c) const { return colX[c + 1] - colX[c]; }
    double rowHeight(int r) const { return rowY[r + 1] - rowY[r]; }
};

// Column widths follow the spreadsheet: characters of the default font's widest
// digit plus padding, rounded to whole pixels at 96 dpi.
double MaxDigitWidthPx(PangoContext* ctx, const Font& base)
{
    const Owned<PangoLayout> owned(pango_layout_new(ctx));
    PangoLayout* layout = owned.get();
    pango_layout_set_font_description(layout, Owned<PangoFontDescription>(Describe(base, 96.0 / 72.0)).get());
    int best = 0;
    for (char digit = '0'; digit <= '9'; ++digit) {
        pango_layout_set_text(layout, &digit, 1);
        int w = 0, h = 0;
        pango_layout_get_size(layout, &w, &h);
        best = std::max(best, w);
    }
    const double px = double(best) / PANGO_SCALE;
    return px > 0 ? std::round(px) : 7;
}

double ColumnPt(const Sheet& sh, const ColInfo& info, double mdw)
{
    if (info.hidden)
        return 0;
    double px;
    if (info.width >= 0) {
        px = std::trunc(((256 * info.width + std::trunc(128 / mdw)) / 256) * mdw);
    } else if (sh.defaultColWidth >= 0) {
        px = std::trunc(((256 * sh.defaultColWidth + std::trunc(128 / mdw)) / 256) * mdw);
    } else {
        // Base width in digits plus 5 pixels, rounded up to a multiple of 8.
        px = std::ceil((sh.baseColWidth * mdw + 5) / 8) * 8;
    }
    return px * 0.75;
}

// The angle of rotated text in degrees, counter-clockwise; 0 for none or stacked.
double TextAngle(const CellStyle& st)
{
    if (st.rotation >= 1 && st.rotation <= 90)
        return st.rotation;
    if (st.rotation > 90 && st.rotation <= 180)
        return -(st.rotation - 90);
    return 0;
}

bool Stacked(const CellStyle& st) { return st.rotation == 255; }

// Letters one under another, as a stacked cell shows them.
QString StackText(const QString& s)
{
    QString out;
    for (QChar ch : s) {
        if (ch == u'\n')
            continue;
        if (!out.isEmpty())
            out += u'\n';
        out += ch;
    }
    return out;
}

// The height a row needs for its wrapped text. Larger fonts and turned text keep
// the stored height, as spreadsheets open such a sheet.
double FittedHeight(const Sheet& sh, const Styles& styles, const std::map<int, Cell>& cells, int r,
                    const std::vector<double>& colX, int lastCol, double mdw, PangoContext* ctx)
{
    double need = 0;
    for (const auto& [c, cell] : cells) {
        if (c > lastCol)
            break;
        const CellStyle& st = styles.cellStyle(cell.style);
        const Font& font = styles.font(st.font);
        const bool wrap = st.wrap || st.h == HAlign::Justify;
        if (cell.value.kind != CellValue::Text || cell.value.text.isEmpty() || !wrap || TextAngle(st) != 0 ||
            Stacked(st))
            continue;
        const Range* m = sh.mergeAt(r, c);
        if (m && m->r1 != m->r2)
            continue;  // a merged block keeps its rows
        const int c2 = m ? m->c2 : c;
        if (c2 > lastCol)
            continue;
        const Owned<PangoLayout> owned(pango_layout_new(ctx));
        PangoLayout* layout = owned.get();
        pango_layout_set_font_description(layout, Owned<PangoFontDescription>(Describe(font)).get());
        const QByteArray utf8 = cell.value.text.toUtf8();
        pango_layout_set_text(layout, utf8.constData(), int(utf8.size()));
        const double inner = std::max(1.0, colX[c2 + 1] - colX[c] - 2 * kPad - st.indent * 1.5 * mdw * 0.75);
        pango_layout_set_width(layout, int(inner * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        const int lines = pango_layout_get_line_count(layout);
        // One line fits the height the sheet gives it already.
        if (lines <= 1)
            continue;
        // Spreadsheets give a line a tenth more than the font's own height.
        need = std::max(need, double(logical.height) / PANGO_SCALE * 1.1 + 0.5);
    }
    return std::min(need, xlsx::kMaxPoints);
}

Geometry Measure(const Sheet& sh, const Styles& styles, const Range& area, double mdw, PangoContext* ctx)
{
    Geometry g;
    g.sheet = &sh;
    g.area = area;
    g.lastCol = area.c2;
    g.lastRow = area.r2;
    for (const Range& m : sh.merges)
        if (m.r1 <= area.r2 && m.r2 >= area.r1 && m.c1 <= area.c2 && m.c2 >= area.c1) {
            g.lastCol = std::max(g.lastCol, m.c2);
            g.lastRow = std::max(g.lastRow, m.r2);
        }
    // A picture that starts on the printed cells is measured to its far corner.
    for (const Picture& p : sh.pictures)
        if (p.kind == Picture::TwoCell && area.contains(p.from.row, p.from.col)) {
            g.lastCol = std::max(g.lastCol, std::min(p.to.col, area.c2 + 256));
            g.lastRow = std::max(g.lastRow, std::min(p.to.row, area.r2 + 1024));
        }
    // Overflowing text may look one screen beyond the area; it is clipped there anyway.
    g.colX.assign(g.lastCol + 2, 0);
    for (int c = 1; c <= g.lastCol; ++c)
        g.colX[c + 1] = g.colX[c] + ColumnPt(sh, sh.col(c), mdw);
    g.rowY.assign(g.lastRow + 2, 0);
    std::vector<double> heights(g.lastRow + 1, sh.defaultRowHeight);
    for (auto it = sh.rowInfo.begin(); it != sh.rowInfo.end() && it->first <= g.lastRow; ++it) {
        const RowInfo& ri = it->second;
        heights[it->first] = ri.hidden ? 0 : ri.height >= 0 ? ri.height : sh.defaultRowHeight;
    }
    // Rows without a height of their own grow to their text, never shrink.
    for (auto it = sh.rows.lower_bound(area.r1); it != sh.rows.end() && it->first <= g.lastRow; ++it) {
        const RowInfo ri = sh.row(it->first);
        if (ri.hidden || ri.customHeight)
            continue;
        // Half a point is within what fonts of another make differ by.
        const double fitted = FittedHeight(sh, styles, it->second, it->first, g.colX, g.lastCol, mdw, ctx);
        if (fitted > heights[it->first] + 0.5)
            heights[it->first] = fitted;
    }
    for (int r = 1; r <= g.lastRow; ++r)
        g.rowY[r + 1] = g.rowY[r] + heights[r];
    return g;
}

// Bands of rows or columns that fit one page each; a band after the title rows
// (or columns) has their size less room. Stops after `limit` bands.
std::vector<std::pair<int, int>> Bands(int from, int to, const std::vector<double>& edges, double room,
                                       const std::vector<int>& breaks, bool useBreaks, size_t limit,
                                       std::pair<int, int> titles = {0, 0})
{
    std::vector<std::pair<int, int>> out;
    const double titleSize = titles.first > 0 ? edges[titles.second + 1] - edges[titles.first] : 0;
    auto roomFor = [&](int start) {
        return titles.first > 0 && start > titles.second ? std::max(1.0, room - titleSize) : room;
    };
    int start = from;
    double used = 0;
    for (int i = from; i <= to && out.size() <= limit; ++i) {
        const double size = edges[i + 1] - edges[i];
        if (i > start && used + size > roomFor(start) + 0.01) {
            out.push_back({start, i - 1});
            start = i;
            used = 0;
        }
        used += size;
        if (useBreaks && i < to && std::binary_search(breaks.begin(), breaks.end(), i)) {
            out.push_back({start, i});
            start = i + 1;
            used = 0;
        }
    }
    if (start <= to && out.size() <= limit)
        out.push_back({start, to});
    return out;
}

struct SheetPages {
    int sheet = 0;
    Geometry geo;
    double paperW = 0, paperH = 0, scale = 1;
    std::vector<std::pair<int, int>> rowBands, colBands;
    std::vector<std::pair<int, int>> order;  // (row band, col band) per page
    long long pages = 0;                     // rows × columns of bands, also when too many to order
};

// The title rows (or columns) print above (or left of) a band that starts after them.
bool TitlesBefore(std::pair<int, int> titles, int bandStart)
{
    return titles.first > 0 && bandStart > titles.second;
}

// Pages of one sheet; their order only when there are at most `budget`, so that a
// sheet of a million pages is refused before it costs memory.
SheetPages Paginate(const Sheet& sh, const Styles& styles, double mdw, PangoContext* ctx, long long budget)
{
    SheetPages sp;
    const PageSetup& p = sh.page;
    PaperSize(p, sp.paperW, sp.paperH);
    std::optional<Range> area = sh.printArea;
    if (area) {
        // A print area of whole rows or columns stops at what is used.
        if (auto used = sh.usedRange(styles)) {
            if (area->c2 == xlsx::kMaxCol) area->c2 = std::max(area->c1, used->c2);
            if (area->r2 == xlsx::kMaxRow) area->r2 = std::max(area->r1, used->r2);
        }
    } else if ((area = sh.usedRange(styles))) {
        // Without a print area the sheet prints from A1, as spreadsheets do.
        area->r1 = 1;
        area->c1 = 1;
    }
    if (!area)
        return sp;
    sp.geo = Measure(sh, styles, *area, mdw, ctx);
    const Geometry& g = sp.geo;
    // Titles beyond the measured cells are dropped.
    std::pair<int, int> titleRows = sh.titleRows, titleCols = sh.titleCols;
    if (titleRows.second > g.lastRow) titleRows = {0, 0};
    if (titleCols.second > g.lastCol) titleCols = {0, 0};
    const double roomW = std::max(36.0, sp.paperW - (p.left + p.right) * kPtPerInch);
    const double roomH = std::max(36.0, sp.paperH - (p.top + p.bottom) * kPtPerInch);
    const double totalW = g.colX[area->c2 + 1] - g.colX[area->c1];
    const double totalH = g.rowY[area->r2 + 1] - g.rowY[area->r1];
    const size_t limit = size_t(std::max(1LL, budget));

    auto layout = [&](double s) {
        sp.scale = s;
        sp.colBands = Bands(area->c1, area->c2, g.colX, roomW / s, p.colBreaks, !(p.fitToPage && p.fitToWidth > 0),
                            limit, titleCols);
        sp.rowBands = Bands(area->r1, area->r2, g.rowY, roomH / s, p.rowBreaks, !(p.fitToPage && p.fitToHeight > 0),
                            limit, titleRows);
    };
    if (p.fitToPage) {
        double s = 1;
        if (p.fitToWidth > 0 && totalW > 0)
            s = std::min(s, p.fitToWidth * roomW / totalW);
        if (p.fitToHeight > 0 && totalH > 0)
            s = std::min(s, p.fitToHeight * roomH / totalH);
        s = std::max(0.1, std::floor(s * 100 + 1e-9) / 100);
        layout(s);
        // Cells do not split over pages, so a whole-percent scale may still be too big.
        while (s > 0.1 && ((p.fitToWidth > 0 && int(sp.colBands.size()) > p.fitToWidth) ||
                           (p.fitToHeight > 0 && int(sp.rowBands.size()) > p.fitToHeight)))
            layout(s = std::max(0.1, s - 0.01));
    } else {
        layout(p.scale / 100.0);
    }
    sp.pages = (long long)(sp.rowBands.size()) * (long long)(sp.colBands.size());
    if (sp.pages > budget)
        return sp;
    for (int a = 0; a < int(p.overThenDown ? sp.rowBands.size() : sp.colBands.size()); ++a)
        for (int b = 0; b < int(p.overThenDown ? sp.colBands.size() : sp.rowBands.size()); ++b)
            sp.order.push_back(p.overThenDown ? std::pair{a, b} : std::pair{b, a});
    return sp;
}

// ------------------------------------------------------------ drawing

// Heavier lines win where two cells share an edge, as in spreadsheets.
int BorderWeight(BorderStyle s)
{
    switch (s) {
    case BorderStyle::None: return 0;
    case BorderStyle::Hair: return 1;
    case BorderStyle::Dotted: return 2;
    case BorderStyle::DashDotDot: return 3;
    case BorderStyle::DashDot: return 4;
    case BorderStyle::Dashed: return 5;
    case BorderStyle::Thin: return 6;
    case BorderStyle::MediumDashDotDot: return 7;
    case BorderStyle::SlantDashDot: return 8;
    case BorderStyle::MediumDashDot: return 9;
    case BorderStyle::MediumDashed: return 10;
    case BorderStyle::Medium: return 11;
    case BorderStyle::Thick: return 12;
    case BorderStyle::Double: return 13;
    }
    return 0;
}

struct Painter {
    cairo_t* cr;
    PangoContext* ctx;
    const Workbook& wb;
    const Styles& styles;
    double mdw;
    const FormulaEvaluator& evaluate;
    std::map<int, double> digitWidth;  // by font index, points
    std::map<const Picture*, Owned<cairo_surface_t>> images;

    bool hasValue(const Sheet& sh, int r, int c) const
    {
        const Cell* cell = sh.cell(r, c);
        return cell && cell->value.kind != CellValue::Empty &&
               !(cell->value.kind == CellValue::Text && cell->value.text.isEmpty());
    }

    double fontDigitWidth(int fontIndex)
    {
        auto it = digitWidth.find(fontIndex);
        if (it != digitWidth.end())
            return it->second;
        const Owned<PangoLayout> layout(pango_layout_new(ctx));
        pango_layout_set_font_description(layout.get(), Owned<PangoFontDescription>(Describe(styles.font(fontIndex))).get());
        pango_layout_set_text(layout.get(), "0", 1);
        int w = 0, h = 0;
        pango_layout_get_size(layout.get(), &w, &h);
        const double pt = std::max(1.0, double(w) / PANGO_SCALE);
        digitWidth[fontIndex] = pt;
        return pt;
    }

    // The text a cell shows in `width` points, and the colour its number format gives.
    QString displayText(const Cell& cell, double width, std::optional<uint32_t>& color)
    {
        const CellValue& v = cell.value;
        switch (v.kind) {
        case CellValue::Text: return v.text;
        case CellValue::Number: {
            const CellStyle& st = styles.cellStyle(cell.style);
            const int chars = int(std::floor(width / fontDigitWidth(st.font)));
            constexpr uint32_t kNone = 0x1000000;  // no 0xRRGGBB
            uint32_t rgb = kNone;
            const QString s = FormatNumber(v.number, styles.formatCode(st.numFmt), &rgb, std::max(1, chars));
            if (rgb != kNone)
                color = 0xFF000000u | rgb;
            return s;
        }
        case CellValue::Bool: return v.number ? QStringLiteral("ИСТИНА") : QStringLiteral("ЛОЖЬ");
        case CellValue::ErrorValue: return v.text;
        default: return {};
        }
    }

    static void setLine(cairo_t* cr, const BorderSide& side)
    {
        double w = 0.5;
        std::vector<double> dash;
        switch (side.style) {
        case BorderStyle::Hair: w = 0.25; break;
        case BorderStyle::Medium: w = 1.0; break;
        case BorderStyle::Thick: w = 1.5; break;
        case BorderStyle::Dashed: dash = {2, 1}; break;
        case BorderStyle::Dotted: dash = {0.5, 0.75}; break;
        case BorderStyle::MediumDashed: w = 1.0; dash = {3, 1.5}; break;
        case BorderStyle::DashDot: dash = {3, 1, 1, 1}; break;
        case BorderStyle::MediumDashDot: w = 1.0; dash = {3, 1, 1, 1}; break;
        case BorderStyle::DashDotDot: dash = {3, 1, 1, 1, 1, 1}; break;
        case BorderStyle::MediumDashDotDot: w = 1.0; dash = {3, 1, 1, 1, 1, 1}; break;
        case BorderStyle::SlantDashDot: w = 1.0; dash = {3, 1, 1, 1}; break;
        default: break;
        }
        SetRgb(cr, side.color.set ? side.color.argb : 0xFF000000u);
        cairo_set_line_width(cr, side.style == BorderStyle::Double ? 0.5 : w);
        cairo_set_dash(cr, dash.data(), int(dash.size()), 0);
    }

    // One page: the band of cells, with the title rows above it and the title
    // columns left of it where the band comes after them.
    void page(const SheetPages& sp, int rb, int cb)
    {
        const Sheet& sh = *sp.geo.sheet;
        const Geometry& g = sp.geo;
        const auto rows = sp.rowBands[rb], cols = sp.colBands[cb];
        const bool topTitles = TitlesBefore(sh.titleRows, rows.first) && sh.titleRows.second <= g.lastRow;
        const bool leftTitles = TitlesBefore(sh.titleCols, cols.first) && sh.titleCols.second <= g.lastCol;
        const double topH = topTitles ? g.rowY[sh.titleRows.second + 1] - g.rowY[sh.titleRows.first] : 0;
        const double leftW = leftTitles ? g.colX[sh.titleCols.second + 1] - g.colX[sh.titleCols.first] : 0;
        Conditions conditions(wb, sp.sheet, evaluate);
        if (topTitles && leftTitles)
            block(sp, conditions, sh.titleRows, sh.titleCols, 0, 0);
        if (topTitles)
            block(sp, conditions, sh.titleRows, cols, leftW, 0);
        if (leftTitles)
            block(sp, conditions, rows, sh.titleCols, 0, topH);
        block(sp, conditions, rows, cols, leftW, topH);
    }

    // Draws rows × cols of a sheet with their top left corner at (atX, atY).
    void block(const SheetPages& sp, const Conditions& conditions, std::pair<int, int> rows, std::pair<int, int> cols,
               double atX, double atY)
    {
        const Geometry& g = sp.geo;
        const Sheet& sh = *g.sheet;
        // Plain variables, not structured bindings: the lambdas below capture them.
        const int r1 = rows.first, r2 = rows.second;
        const int c1 = cols.first, c2 = cols.second;
        const double ox = g.colX[c1] - atX, oy = g.rowY[r1] - atY;
        auto X = [&](int c) { return g.colX[c] - ox; };
        auto Y = [&](int r) { return g.rowY[r] - oy; };
        const double bandW = X(c2 + 1) - atX, bandH = Y(r2 + 1) - atY;

        cairo_save(cr);
        cairo_rectangle(cr, atX, atY, bandW, bandH);
        cairo_clip(cr);

        // Merged ranges that reach into the page, drawn as one cell.
        std::vector<const Range*> merges;
        for (const Range& m : sh.merges)
            if (m.r1 <= r2 && m.r2 >= r1 && m.c1 <= c2 && m.c2 >= c1 && m.r2 <= g.lastRow && m.c2 <= g.lastCol)
                merges.push_back(&m);

        auto fillOf = [&](const Cell* cell, int r, int c) -> std::optional<uint32_t> {
            if (!conditions.empty()) {
                const CellLook look = conditions.look(r, c);
                if (look.fill)
                    return look.fill->set ? std::optional<uint32_t>(look.fill->argb) : std::nullopt;
            }
            const Fill& f = styles.fill(styles.cellStyle(cell ? cell->style : 0).fill);
            return f.solid ? std::optional<uint32_t>(f.color.argb) : std::nullopt;
        };

        // Fills.
        for (auto row = sh.rows.lower_bound(r1); row != sh.rows.end() && row->first <= r2; ++row) {
            const int r = row->first;
            if (g.rowHeight(r) <= 0)
                continue;
            for (auto it = row->second.lower_bound(c1); it != row->second.end() && it->first <= c2; ++it) {
                const int c = it->first;
                if (sh.mergeAt(r, c))
                    continue;
                if (auto rgb = fillOf(&it->second, r, c)) {
                    SetRgb(cr, *rgb);
                    cairo_rectangle(cr, X(c), Y(r), g.colWidth(c), g.rowHeight(r));
                    cairo_fill(cr);
                }
            }
        }
        for (const Range* m : merges) {
            if (auto rgb = fillOf(sh.cell(m->r1, m->c1), m->r1, m->c1)) {
                SetRgb(cr, *rgb);
                cairo_rectangle(cr, X(m->c1), Y(m->r1), X(m->c2 + 1) - X(m->c1), Y(m->r2 + 1) - Y(m->r1));
                cairo_fill(cr);
            }
        }

        if (sh.page.gridLines) {
            SetRgb(cr, 0xFFC0C0C0);
            cairo_set_line_width(cr, 0.25);
            for (int c = c1; c <= c2 + 1; ++c) {
                cairo_move_to(cr, X(c), atY);
                cairo_line_to(cr, X(c), atY + bandH);
            }
            for (int r = r1; r <= r2 + 1; ++r) {
                cairo_move_to(cr, atX, Y(r));
                cairo_line_to(cr, atX + bandW, Y(r));
            }
            cairo_stroke(cr);
        }

        // The stored cells of the visible rows r1 to r2.
        auto forEachCell = [&](auto&& visit) {
            for (auto row = sh.rows.lower_bound(r1); row != sh.rows.end() && row->first <= r2; ++row) {
                if (g.rowHeight(row->first) <= 0)
                    continue;
                for (const auto& [c, cell] : row->second)
                    visit(row->first, c, cell);
            }
        };

        // Texts.
        forEachCell([&](int r, int c, const Cell& cell) {
            if (c < c1 - 64 || c > c2 + 64 || sh.mergeAt(r, c) || !hasValue(sh, r, c))
                return;
            if (c > g.lastCol || g.colWidth(c) <= 0)
                return;
            // Centred across the selection: over the empty cells to the right that are centred so too.
            int last = c;
            if (styles.cellStyle(cell.style).h == HAlign::CenterContinuous)
                while (last < g.lastCol && !hasValue(sh, r, last + 1) && !sh.mergeAt(r, last + 1) &&
                       sh.cell(r, last + 1) &&
                       styles.cellStyle(sh.cell(r, last + 1)->style).h == HAlign::CenterContinuous)
                    ++last;
            text(sh, g, conditions, cell, r, r, c, last, ox, oy, c1, c2);
        });
        for (const Range* m : merges) {
            const Cell* cell = sh.cell(m->r1, m->c1);
            if (cell && hasValue(sh, m->r1, m->c1))
                text(sh, g, conditions, *cell, m->r1, m->r2, m->c1, m->c2, ox, oy, c1, c2);
        }

        borders(sh, g, r1, r2, c1, c2, ox, oy);
        pictures(sh, g, ox, oy, atX, atY, bandW, bandH);
        cairo_restore(cr);
    }

    // Every edge once, with the heavier of the two cells' lines on it; inside a
    // merged range only its outline. Runs of one line style are stroked as one.
    void borders(const Sheet& sh, const Geometry& g, int r1, int r2, int c1, int c2, double ox, double oy)
    {
        // (line, position along it) → side; horizontal lines by row edge, vertical by column edge.
        std::map<std::pair<int, int>, BorderSide> horizontal, vertical;
        auto put = [](std::map<std::pair<int, int>, BorderSide>& edges, int line, int at, const BorderSide& s) {
            if (s.style == BorderStyle::None)
                return;
            auto [it, fresh] = edges.try_emplace({line, at}, s);
            if (!fresh && BorderWeight(s.style) >= BorderWeight(it->second.style))
                it->second = s;
        };
        for (auto row = sh.rows.lower_bound(r1); row != sh.rows.end() && row->first <= r2; ++row) {
            const int r = row->first;
            if (g.rowHeight(r) <= 0)
                continue;
            for (auto it = row->second.lower_bound(c1); it != row->second.end() && it->first <= c2; ++it) {
                const int c = it->first;
                if (g.colWidth(c) <= 0)
                    continue;
                const Border& b = styles.border(styles.cellStyle(it->second.style).border);
                const Range* m = sh.mergeAt(r, c);
                if (!m || r == m->r1) put(horizontal, r, c, b.top);
                if (!m || r == m->r2) put(horizontal, r + 1, c, b.bottom);
                if (!m || c == m->c1) put(vertical, c, r, b.left);
                if (!m || c == m->c2) put(vertical, c + 1, r, b.right);
            }
        }
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
        auto stroke = [&](const std::map<std::pair<int, int>, BorderSide>& edges, bool isHorizontal) {
            // Group by look, then join neighbours on one line into one segment.
            std::map<std::tuple<int, uint32_t, bool>, std::vector<std::pair<int, int>>> byLook;
            for (const auto& [key, side] : edges)
                byLook[{int(side.style), side.color.set ? side.color.argb : 0xFF000000u, side.color.set}].push_back(key);
            for (const auto& [look, keys] : byLook) {
                BorderSide side;
                side.style = BorderStyle(std::get<0>(look));
                side.color = Color{std::get<2>(look), std::get<1>(look)};
                setLine(cr, side);
                const std::vector<double>& across = isHorizontal ? g.rowY : g.colX;
                const std::vector<double>& along = isHorizontal ? g.colX : g.rowY;
                const double o1 = isHorizontal ? oy : ox, o2 = isHorizontal ? ox : oy;
                for (size_t i = 0; i < keys.size();) {
                    size_t j = i + 1;
                    while (j < keys.size() && keys[j].first == keys[i].first &&
                           keys[j].second == keys[j - 1].second + 1)
                        ++j;
                    const double pos = across[keys[i].first] - o1;
                    const double from = along[keys[i].second] - o2, to = along[keys[j - 1].second + 1] - o2;
                    const std::vector<double> offsets =
                        side.style == BorderStyle::Double ? std::vector<double>{-0.75, 0.75} : std::vector<double>{0};
                    for (double off : offsets) {
                        if (isHorizontal) {
                            cairo_move_to(cr, from, pos + off);
                            cairo_line_to(cr, to, pos + off);
                        } else {
                            cairo_move_to(cr, pos + off, from);
                            cairo_line_to(cr, pos + off, to);
                        }
                    }
                    i = j;
                }
                cairo_stroke(cr);
            }
            cairo_set_dash(cr, nullptr, 0, 0);
        };
        stroke(horizontal, true);
        stroke(vertical, false);
    }

    void pictures(const Sheet& sh, const Geometry& g, double ox, double oy, double atX, double atY, double bandW,
                  double bandH)
    {
        for (const Picture& pic : sh.pictures) {
            double x = 0, y = 0, w = 0, h = 0;
            if (!PicturePlace(pic, g.colX, g.rowY, x, y, w, h))
                continue;
            x -= ox;
            y -= oy;
            if (x >= atX + bandW || y >= atY + bandH || x + w <= atX || y + h <= atY)
                continue;
            auto it = images.find(&pic);
            if (it == images.end())
                it = images.emplace(&pic, Owned<cairo_surface_t>(PictureSurface(pic))).first;
            if (it->second)
                DrawPicture(cr, it->second.get(), x, y, w, h);
        }
    }

    void text(const Sheet& sh, const Geometry& g, const Conditions& conditions, const Cell& cell, int r1, int r2,
              int c1, int c2, double ox, double oy, int pageC1, int pageC2)
    {
        const CellStyle& st = styles.cellStyle(cell.style);
        Font font = styles.font(st.font);
        if (!conditions.empty()) {
            const CellLook look = conditions.look(r1, c1);
            if (look.fontColor) font.color = *look.fontColor;
            if (look.bold) font.bold = *look.bold;
            if (look.italic) font.italic = *look.italic;
        }
        const bool merged = r1 != r2 || c1 != c2;
        const bool stacked = Stacked(st);
        const double angle = TextAngle(st);
        const bool wrap = !stacked && angle == 0 && (st.wrap || st.h == HAlign::Justify || st.v == VAlign::Justify);

        double x1 = g.colX[c1] - ox, x2 = g.colX[c2 + 1] - ox;
        const double y1 = g.rowY[r1] - oy, y2 = g.rowY[r2 + 1] - oy;
        // One indent level is three spaces of the default font, half a digit each.
        const double indent = st.indent * 1.5 * mdw * 0.75;
        const double inner = std::max(1.0, x2 - x1 - 2 * kPad - indent);

        std::optional<uint32_t> formatColor;
        QString s = displayText(cell, inner, formatColor);
        const bool number = cell.value.kind == CellValue::Number;
        if (number && s.isEmpty())
            s = QStringLiteral("#");  // widened below to fill the cell
        if (s.isEmpty())
            return;
        if (formatColor)
            font.color = Color{true, *formatColor};
        if (stacked)
            s = StackText(s);
        else if (!wrap)
            s.replace(u'\n', u' ');
        HAlign h = st.h;
        if (h == HAlign::General)
            h = number ? HAlign::Right
                : (cell.value.kind == CellValue::Bool || cell.value.kind == CellValue::ErrorValue) ? HAlign::Center
                                                                                                     : HAlign::Left;
        if (h == HAlign::CenterContinuous || h == HAlign::Distributed)
            h = HAlign::Center;
        if (h == HAlign::Fill)
            h = HAlign::Left;

        const Owned<PangoLayout> owned(pango_layout_new(ctx));
        PangoLayout* layout = owned.get();
        pango_layout_set_font_description(layout, Owned<PangoFontDescription>(Describe(font)).get());
        auto setText = [&](const QString& t) {
            const QByteArray utf8 = t.toUtf8();
            pango_layout_set_text(layout, utf8.constData(), int(utf8.size()));
            const Owned<PangoAttrList> ownedAttrs(pango_attr_list_new());
            PangoAttrList* attrs = ownedAttrs.get();
            AddRunAttributes(attrs, font, font, 0, guint(utf8.size()));
            if (!cell.value.runs.isEmpty() && cell.value.kind == CellValue::Text && !stacked) {
                guint pos = 0;
                for (const TextRun& run : cell.value.runs) {
                    QString rt = run.text;
                    if (!wrap)
                        rt.replace(u'\n', u' ');
                    const guint len = guint(rt.toUtf8().size());
                    if (run.font)
                        AddRunAttributes(attrs, *run.font, font, pos, pos + len);
                    pos += len;
                }
            }
            pango_layout_set_attributes(layout, attrs);
            return utf8;
        };
        QByteArray utf8 = setText(s);
        if (stacked)
            pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);

        if (wrap) {
            pango_layout_set_width(layout, int(inner * PANGO_SCALE));
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
            pango_layout_set_alignment(layout, h == HAlign::Center  ? PANGO_ALIGN_CENTER
                                               : h == HAlign::Right ? PANGO_ALIGN_RIGHT
                                                                    : PANGO_ALIGN_LEFT);
            if (h == HAlign::Justify)
                pango_layout_set_justify(layout, TRUE);
        }
        PangoRectangle ink, logical;
        pango_layout_get_extents(layout, &ink, &logical);
        double tw = double(logical.width) / PANGO_SCALE;
        double th = double(logical.height) / PANGO_SCALE;

        // A number that does not fit shows as "#" across the cell.
        if (number && angle == 0 && !stacked && !st.shrink && (tw > inner + 0.01 || s == QLatin1String("#"))) {
            pango_layout_set_text(layout, "#", 1);
            pango_layout_get_extents(layout, &ink, &logical);
            const double hw = std::max(0.5, double(logical.width) / PANGO_SCALE);
            s = QString(std::max(1, int(std::floor(inner / hw))), u'#');
            utf8 = setText(s);
            pango_layout_get_extents(layout, &ink, &logical);
            tw = double(logical.width) / PANGO_SCALE;
            th = double(logical.height) / PANGO_SCALE;
        }

        if (angle != 0) {
            rotated(layout, angle, tw, th, h, st.v, x1, x2, y1, y2);
            return;
        }

        double fontScale = 1;
        if (st.shrink && !wrap && tw > inner) {
            fontScale = inner / tw;
            tw = inner;
        }

        // Text that does not fit runs on into empty neighbours, as the sheet shows it.
        double clipL = x1, clipR = x2;
        if (!wrap && !merged && cell.value.kind == CellValue::Text && tw > inner) {
            auto free = [&](int c) {
                return c >= 1 && c <= g.lastCol && !hasValue(sh, r1, c) && !sh.mergeAt(r1, c);
            };
            double need = tw + 2 * kPad + indent;
            if (h == HAlign::Left || h == HAlign::Justify) {
                for (int c = c2 + 1; clipR - clipL < need && c <= pageC2 && free(c); ++c)
                    clipR = g.colX[c + 1] - ox;
            } else if (h == HAlign::Right) {
                for (int c = c1 - 1; clipR - clipL < need && c >= pageC1 && free(c); --c)
                    clipL = g.colX[c] - ox;
            } else {
                const double extra = (need - (x2 - x1)) / 2;
                for (int c = c2 + 1; clipR - x2 < extra && c <= pageC2 && free(c); ++c)
                    clipR = g.colX[c + 1] - ox;
                for (int c = c1 - 1; x1 - clipL < extra && c >= pageC1 && free(c); --c)
                    clipL = g.colX[c] - ox;
            }
        }

        double x;
        if (wrap)
            x = x1 + kPad + (h == HAlign::Right ? 0 : indent);
        else if (h == HAlign::Right)
            x = x2 - kPad - indent - tw;
        else if (h == HAlign::Center)
            x = (x1 + x2) / 2 - tw / 2;
        else
            x = x1 + kPad + indent;
        double y;
        if (st.v == VAlign::Top)
            y = y1 + 1;
        else if (st.v == VAlign::Center || st.v == VAlign::Justify || st.v == VAlign::Distributed)
            y = (y1 + y2) / 2 - th * fontScale / 2;
        else
            y = y2 - th * fontScale - 1;

        // Glyphs wholly past the right edge are left out, so that the document's
        // text is what its reader sees.
        if (!wrap && !stacked && fontScale == 1 && x + tw > clipR && h != HAlign::Right && h != HAlign::Center) {
            int index = 0, trailing = 0;
            pango_layout_xy_to_index(layout, int((clipR - x) * PANGO_SCALE), 0, &index, &trailing);
            const char* text = pango_layout_get_text(layout);
            const char* next = g_utf8_next_char(text + index);
            const int keep = int(next - text);
            if (keep < int(utf8.size())) {
                const QByteArray cut(text, keep);
                pango_layout_set_text(layout, cut.constData(), int(cut.size()));
            }
        }

        // Most texts fit their cell; clipping only the others keeps the pages small.
        const double shownW = wrap ? inner : tw, shownH = th * fontScale;
        const bool clip = x < clipL - 0.01 || x + shownW > clipR + 0.01 || y < y1 - 0.01 || y + shownH > y2 + 0.01;
        cairo_save(cr);
        if (clip) {
            cairo_rectangle(cr, clipL, y1, clipR - clipL, y2 - y1);
            cairo_clip(cr);
        }
        cairo_move_to(cr, x, y);
        if (fontScale != 1)
            cairo_scale(cr, fontScale, fontScale);
        pango_cairo_show_layout(cr, layout);
        cairo_restore(cr);
    }

    // Rotated text: its turned box placed in the cell by the alignment, clipped to the cell.
    void rotated(PangoLayout* layout, double angle, double tw, double th, HAlign h, VAlign v, double x1, double x2,
                 double y1, double y2)
    {
        const double a = angle * std::numbers::pi / 180;
        const double bw = std::fabs(tw * std::cos(a)) + std::fabs(th * std::sin(a));
        const double bh = std::fabs(tw * std::sin(a)) + std::fabs(th * std::cos(a));
        const double bx = h == HAlign::Right ? x2 - kPad - bw : h == HAlign::Center ? (x1 + x2 - bw) / 2 : x1 + kPad;
        const double by = v == VAlign::Top ? y1 + 1 : v == VAlign::Bottom ? y2 - 1 - bh : (y1 + y2 - bh) / 2;
        cairo_save(cr);
        cairo_rectangle(cr, x1, y1, x2 - x1, y2 - y1);
        cairo_clip(cr);
        cairo_translate(cr, bx + bw / 2, by + bh / 2);
        cairo_rotate(cr, -a);
        cairo_move_to(cr, -tw / 2, -th / 2);
        pango_cairo_update_layout(cr, layout);
        pango_cairo_show_layout(cr, layout);
        cairo_restore(cr);
    }

    void headerFooter(const QString& code, bool header, const PageSetup& p, double pw, double ph,
                      const HfContext& hctx)
    {
        if (code.isEmpty())
            return;
        const Font& base = styles.font(0);
        const auto sections = ParseHeaderFooter(code, base, hctx);
        const double left = p.left * kPtPerInch, right = pw - p.right * kPtPerInch;
        for (int s = 0; s < 3; ++s) {
            QString text;
            const Owned<PangoAttrList> attrs(pango_attr_list_new());
            for (const HfRun& run : sections[s]) {
                const guint start = guint(text.toUtf8().size());
                text += run.text;
                AddRunAttributes(attrs.get(), run.font, base, start, guint(text.toUtf8().size()));
            }
            const QByteArray utf8 = text.toUtf8();
            if (!utf8.isEmpty()) {
                const Owned<PangoLayout> owned(pango_layout_new(ctx));
                PangoLayout* layout = owned.get();
                pango_layout_set_font_description(layout, Owned<PangoFontDescription>(Describe(base)).get());
                pango_layout_set_text(layout, utf8.constData(), int(utf8.size()));
                pango_layout_set_attributes(layout, attrs.get());
                pango_layout_set_alignment(layout, s == 0 ? PANGO_ALIGN_LEFT : s == 1 ? PANGO_ALIGN_CENTER
                                                                                      : PANGO_ALIGN_RIGHT);
                PangoRectangle logical;
                pango_layout_get_extents(layout, nullptr, &logical);
                const double w = double(logical.width) / PANGO_SCALE, h = double(logical.height) / PANGO_SCALE;
                // Sections line up with the page margins.
                const double x = s == 0 ? left : s == 1 ? (left + right - w) / 2 : right - w;
                const double y = header ? p.header * kPtPerInch : ph - p.footer * kPtPerInch - h;
                cairo_move_to(cr, x, y);
                pango_cairo_show_layout(cr, layout);
            }
        }
    }
};

cairo_status_t AppendToBuffer(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<QByteArray*>(closure)->append(reinterpret_cast<const char*>(data), qsizetype(length));
    return CAIRO_STATUS_SUCCESS;
}

// Exact text positions need unhinted metrics.
Owned<PangoContext> NewContext()
{
    PangoFontMap* map = FontMapFor(fixedFonts);
    Owned<PangoContext> ctx(pango_font_map_create_context(map));
    pango_cairo_context_set_resolution(ctx.get(), 72);
    const Owned<cairo_font_options_t> opts(cairo_font_options_create());
    cairo_font_options_set_hint_metrics(opts.get(), CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(opts.get(), CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(ctx.get(), opts.get());
    pango_context_set_round_glyph_positions(ctx.get(), FALSE);
    return ctx;
}

struct Job {
    int sheet;
    SheetPages pages;
};

struct Plan {
    std::vector<Job> jobs;
    double mdw = 7;
    long long pages = 0;  // also past the limit, when the plan stopped there
};

// Pages of the visible sheets, planned no further than the limit.
Plan PlanAll(const Workbook& wb, PangoContext* ctx)
{
    Plan plan;
    plan.mdw = MaxDigitWidthPx(ctx, wb.styles().font(0));
    for (int i = 0; i < int(wb.sheets().size()); ++i) {
        const Sheet& sh = wb.sheets()[i];
        if (sh.state != SheetState::Visible)
            continue;
        SheetPages sp = Paginate(sh, wb.styles(), plan.mdw, ctx, kMaxPages - plan.pages);
        sp.sheet = i;
        plan.pages += sp.pages;
        if (plan.pages > kMaxPages)
            break;
        if (!sp.order.empty())
            plan.jobs.push_back({i, std::move(sp)});
    }
    return plan;
}

}  // namespace

namespace {

std::vector<PagePlan> PlanPagesWith(const Workbook& wb)
{
    const Plan plan = PlanAll(wb, NewContext().get());
    std::vector<PagePlan> out;
    if (plan.pages > kMaxPages)
        return out;
    for (const Job& j : plan.jobs)
        for (const auto& [rb, cb] : j.pages.order)
            out.push_back({j.sheet, j.pages.rowBands[rb].first, j.pages.rowBands[rb].second,
                           j.pages.colBands[cb].first, j.pages.colBands[cb].second, j.pages.paperW,
                           j.pages.paperH, j.pages.scale});
    return out;
}

Result<QByteArray> RenderPdfWith(const Workbook& wb, const RenderOptions& options, QStringList* warnings)
{
    Owned<PangoContext> ownedCtx = NewContext();
    PangoContext* ctx = ownedCtx.get();
    const Plan plan = PlanAll(wb, ctx);
    const std::vector<Job>& jobs = plan.jobs;
    const double mdw = plan.mdw;
    // A cell at the sheet's far corner would otherwise make a million empty pages.
    if (plan.pages > kMaxPages)
        return Error{QStringLiteral("Книга дала бы больше %1 страниц: столько не печатается").arg(kMaxPages)};
    const int total = int(plan.pages);
    if (jobs.empty())
        return Error{QStringLiteral("В книге нет видимых листов с данными для печати")};
    if (warnings)
        for (const Job& j : jobs)
            if (const int n = wb.sheets()[j.sheet].unprintedDrawings)
                warnings->append(QStringLiteral("Лист «%1»: диаграммы, фигуры и другие рисунки не печатаются (%2)")
                                     .arg(wb.sheets()[j.sheet].name)
                                     .arg(n));

    QByteArray raw;
    Owned<cairo_surface_t> ownedSurface(
        cairo_pdf_surface_create_for_stream(AppendToBuffer, &raw, jobs[0].pages.paperW, jobs[0].pages.paperH));
    cairo_surface_t* surface = ownedSurface.get();
    const QString title = options.documentTitle.isEmpty() ? options.outlineTitle : options.documentTitle;
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.toUtf8().constData());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "orglist");
    const QByteArray stamp = options.now.toUTC().toString(Qt::ISODate).toUtf8();
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, stamp.constData());
    Owned<cairo_t> ownedCr(cairo_create(surface));
    cairo_t* cr = ownedCr.get();
    const FormulaEvaluator evaluate = options.evaluate ? options.evaluate : RuleEvaluator(options.now.date());
    Painter painter{cr, ctx, wb, wb.styles(), mdw, evaluate, {}, {}};

    int pageNo = 0;
    std::vector<int> firstPages;
    for (const Job& j : jobs) {
        const Sheet& sh = wb.sheets()[j.sheet];
        const PageSetup& p = sh.page;
        const SheetPages& sp = j.pages;
        firstPages.push_back(pageNo + 1);
        for (size_t k = 0; k < sp.order.size(); ++k) {
            ++pageNo;
            cairo_pdf_surface_set_size(surface, sp.paperW, sp.paperH);
            const auto [rb, cb] = sp.order[k];
            const Geometry& g = sp.geo;
            auto span = [](const std::vector<double>& edges, std::pair<int, int> band, std::pair<int, int> titles) {
                double size = edges[band.second + 1] - edges[band.first];
                if (TitlesBefore(titles, band.first) && titles.second + 1 < int(edges.size()))
                    size += edges[titles.second + 1] - edges[titles.first];
                return size;
            };
            const double contentW = span(g.colX, sp.colBands[cb], sh.titleCols) * sp.scale;
            const double contentH = span(g.rowY, sp.rowBands[rb], sh.titleRows) * sp.scale;
            double x0 = p.left * kPtPerInch, y0 = p.top * kPtPerInch;
            if (p.hCentered)
                x0 += std::max(0.0, (sp.paperW - (p.left + p.right) * kPtPerInch - contentW) / 2);
            if (p.vCentered)
                y0 += std::max(0.0, (sp.paperH - (p.top + p.bottom) * kPtPerInch - contentH) / 2);

            cairo_save(cr);
            cairo_translate(cr, x0, y0);
            cairo_scale(cr, sp.scale, sp.scale);
            pango_cairo_update_context(cr, ctx);
            painter.page(sp, rb, cb);
            cairo_restore(cr);
            pango_cairo_update_context(cr, ctx);

            const bool first = k == 0 && p.differentFirst;
            const bool even = p.differentOddEven && pageNo % 2 == 0;
            const HfContext hctx{pageNo, total, sh.name, wb.fileName(), options.now};
            painter.headerFooter(first ? p.firstHeader : even ? p.evenHeader : p.oddHeader, true, p, sp.paperW,
                                 sp.paperH, hctx);
            painter.headerFooter(first ? p.firstFooter : even ? p.evenFooter : p.oddFooter, false, p, sp.paperW,
                                 sp.paperH, hctx);
            cairo_show_page(cr);
        }
    }

    const int top = cairo_pdf_surface_add_outline(surface, CAIRO_PDF_OUTLINE_ROOT,
                                                  options.outlineTitle.toUtf8().constData(), "page=1",
                                                  CAIRO_PDF_OUTLINE_FLAG_OPEN);
    for (size_t i = 0; i < jobs.size(); ++i) {
        const QByteArray link = "page=" + QByteArray::number(firstPages[i]);
        cairo_pdf_surface_add_outline(surface, top, wb.sheets()[jobs[i].sheet].name.toUtf8().constData(),
                                      link.constData(), cairo_pdf_outline_flags_t(0));
    }
    ownedCr.reset();  // before the surface is finished
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    ownedSurface.reset();
    ownedCtx.reset();
    if (status != CAIRO_STATUS_SUCCESS)
        return Error{QStringLiteral("Ошибка построения PDF: %1").arg(QString::fromUtf8(cairo_status_to_string(status)))};
    // A cairo whose file layout the finisher does not know still gave a whole PDF:
    // printed without the outline shown is better than not printed.
    auto finished = pdf::Finish(raw);
    return finished.ok() ? finished : Result<QByteArray>(std::move(raw));
}

}  // namespace

// Lays out with the fixed fonts when they are preferred and have every family the
// workbook asks for; otherwise again with the system's.
template <class F> auto WithReportFonts(F layOut)
{
    if (ReportFontsPreferred()) {
        fixedFonts = true;
        familyMissing = false;
        auto out = layOut();
        const bool done = !familyMissing;
        fixedFonts = false;
        if (done)
            return out;
    }
    return layOut();
}

std::vector<PagePlan> PlanPages(const Workbook& wb)
{
    return WithReportFonts([&] { return PlanPagesWith(wb); });
}

Result<QByteArray> RenderPdf(const Workbook& wb, const RenderOptions& options, QStringList* warnings)
{
    QStringList told;  // from the attempt that is kept
    auto out = WithReportFonts([&] {
        told.clear();
        return RenderPdfWith(wb, options, warnings ? &told : nullptr);
    });
    if (warnings)
        *warnings += told;
    return out;
}

std::optional<Error> WritePdf(const Workbook& wb, const QString& path, const RenderOptions& options,
                              QStringList* warnings)
{
    auto bytes = RenderPdf(wb, options, warnings);
    if (!bytes.ok())
        return bytes.error();
    return WriteWholeFile(path, *bytes);
}

}  // namespace pdf
