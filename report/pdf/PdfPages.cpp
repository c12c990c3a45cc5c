#include "report/pdf/PdfRenderPrivate.h"

#include "report/pdf/Pictures.h"

#include <algorithm>
#include <cmath>

namespace pdf {

using namespace xlsx;

namespace {

// ------------------------------------------------------------ paper

// Paper sizes by their spreadsheet code, in millimetres.
struct Paper {
    int code;
    double w, h;
};
constexpr Paper kPapers[] = {
    {1, 215.9, 279.4}, {3, 279.4, 431.8}, {5, 215.9, 355.6}, {7, 184.15, 266.7}, {8, 297, 420},  {9, 210, 297},
    {10, 210, 297},    {11, 148, 210},    {12, 257, 364},    {13, 182, 257},     {66, 420, 594}, {70, 105, 148},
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

// ------------------------------------------------------------ sheet geometry

// Column widths are characters of the default font's widest digit, as wide as the
// font draws it: whole twips, not whole pixels, as LibreOffice measures it. In pixels
// of 96 dpi, fractional.
double MaxDigitWidthPx(TextLayouts& texts, const Font& base)
{
    const Owned<PangoLayout> owned(pango_layout_new(texts.ctx));
    PangoLayout* layout = owned.get();
    pango_layout_set_font_description(layout, Owned<PangoFontDescription>(Describe(texts.fonts, base)).get());
    int best = 0;
    for (char digit = '0'; digit <= '9'; ++digit) {
        pango_layout_set_text(layout, &digit, 1);
        int w = 0, h = 0;
        pango_layout_get_size(layout, &w, &h);
        best = std::max(best, w);
    }
    const double twips = std::round(20.0 * best / PANGO_SCALE);
    return twips > 0 ? twips / 20 / 0.75 : 7;
}

// Points rounded to whole twips, as the widths are kept.
double Twips(double pt) { return std::round(pt * 20) / 20; }

double ColumnPt(const Sheet& sh, const ColInfo& info, double mdw)
{
    if (info.hidden)
        return 0;
    const double digit = mdw * 0.75;
    if (info.width >= 0)
        return Twips(info.width * digit);
    if (sh.defaultColWidth >= 0)
        return Twips(sh.defaultColWidth * digit);
    // The base width in digits, and 5 pixels of padding.
    return Twips(sh.baseColWidth * digit + 5 * 0.75);
}

// The height a row needs for its wrapped text. Larger fonts and turned text keep
// the stored height, as spreadsheets open such a sheet.
double FittedHeight(const Sheet& sh, const Styles& styles, const CowMap<int, Cell>& cells, int r,
                    const std::vector<double>& colX, int lastCol, double mdw, TextLayouts& texts)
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
        const double inner = std::max(1.0, colX[c2 + 1] - colX[c] - 2 * kPad - st.indent * 1.5 * mdw * 0.75);
        // Plain text as the page shows it: the same layout serves both. Rich text is
        // measured in the cell's font throughout.
        Owned<PangoLayout> owned;
        PangoLayout* layout = nullptr;
        if (cell.value.runs.isEmpty()) {
            QByteArray utf8;
            layout = texts.get(cell, font, cell.value.text, true, false, ShownAlignment(st, cell.value.kind), inner,
                               utf8);
        } else {
            owned.reset(pango_layout_new(texts.ctx));
            layout = owned.get();
            pango_layout_set_font_description(layout, Owned<PangoFontDescription>(Describe(texts.fonts, font)).get());
            const QByteArray utf8 = cell.value.text.toUtf8();
            pango_layout_set_text(layout, utf8.constData(), int(utf8.size()));
            pango_layout_set_width(layout, int(inner * PANGO_SCALE));
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        }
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

Geometry Measure(const Sheet& sh, const Styles& styles, const Range& area, double mdw, TextLayouts& texts)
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
    // LibreOffice prints a custom or the default height in whole pixels of 96 dpi, the
    // fraction cut off; a height the row states without calling it custom (as
    // LibreOffice writes rows) prints as it stands.
    const auto pixels = [](double pt) { return std::floor(pt / 0.75 + 1e-6) * 0.75; };
    std::vector<double> heights(g.lastRow + 1, pixels(sh.defaultRowHeight));
    for (auto it = sh.rowInfo.begin(); it != sh.rowInfo.end() && it->first <= g.lastRow; ++it) {
        const RowInfo& ri = it->second;
        heights[it->first] = ri.hidden         ? 0
                             : ri.height < 0   ? pixels(sh.defaultRowHeight)
                             : ri.customHeight ? pixels(ri.height)
                                               : ri.height;
    }
    // Rows without a height of their own grow to their text, never shrink.
    for (auto it = sh.rows.lower_bound(area.r1); it != sh.rows.end() && it->first <= g.lastRow; ++it) {
        const RowInfo ri = sh.row(it->first);
        if (ri.hidden || ri.customHeight)
            continue;
        // Half a point is within what fonts of another make differ by.
        const double fitted = FittedHeight(sh, styles, it->second, it->first, g.colX, g.lastCol, mdw, texts);
        if (fitted > heights[it->first] + 0.5)
            heights[it->first] = fitted;
    }
    for (int r = 1; r <= g.lastRow; ++r)
        g.rowY[r + 1] = g.rowY[r] + heights[r];
    return g;
}

// The last column that text running on past the used cells reaches: a row's last
// text, not wrapped, flows over the empty cells to its right and prints whole, as
// LibreOffice prints it, with the columns and pages it needs.
int OverflowEnd(const Sheet& sh, const Styles& styles, const Range& area, double mdw, TextLayouts& texts)
{
    int end = area.c2;
    for (auto row = sh.rows.lower_bound(area.r1); row != sh.rows.end() && row->first <= area.r2; ++row) {
        // The row's last cell that shows something.
        auto it = row->second.upper_bound(area.c2);
        while (it != row->second.begin()) {
            --it;
            const CellValue& v = it->second.value;
            if (v.kind != CellValue::Empty && !(v.kind == CellValue::Text && v.text.isEmpty()))
                break;
            if (it == row->second.begin()) {
                it = row->second.end();
                break;
            }
        }
        if (it == row->second.end() || it->first < area.c1)
            continue;
        const int c = it->first;
        const Cell& cell = it->second;
        if (cell.value.kind != CellValue::Text || sh.row(row->first).hidden || sh.mergeAt(row->first, c))
            continue;
        const CellStyle& st = styles.cellStyle(cell.style);
        const HAlign h = ShownAlignment(st, cell.value.kind);
        if (st.wrap || st.shrink || st.h == HAlign::Fill || st.h == HAlign::Justify || TextAngle(st) != 0 ||
            Stacked(st) || (h != HAlign::Left && h != HAlign::Center))
            continue;
        QString text = cell.value.text;
        text.replace(u'\n', u' ');
        QByteArray utf8;
        PangoLayout* layout = texts.get(cell, styles.font(st.font), text, false, false, h, 0, utf8);
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        const double need = double(logical.width) / PANGO_SCALE + 2 * kPad + st.indent * 1.5 * mdw * 0.75;
        const double own = ColumnPt(sh, sh.col(c), mdw);
        // Centred text runs on over half of what it lacks on each side.
        double beyond = h == HAlign::Center ? (need - own) / 2 : need - own;
        int last = c;
        for (; beyond > 0.01 && last < xlsx::kMaxCol && last < c + 256; ++last)
            beyond -= ColumnPt(sh, sh.col(last + 1), mdw);
        end = std::max(end, last);
    }
    return end;
}

// The last column and row that the sheet's drawing objects cover: they print with
// the cells, as LibreOffice prints them, also beyond the last used cell.
std::pair<int, int> DrawingsEnd(const Sheet& sh, double mdw)
{
    // From a cell, how many columns (rows) `span` points reach over.
    auto reach = [](int from, double span, int limit, auto&& size) {
        int last = from;
        for (span -= size(from); span > 0.01 && last < limit && last < from + 1024; ++last)
            span -= size(last + 1);
        return last;
    };
    auto colPt = [&](int c) { return ColumnPt(sh, sh.col(c), mdw); };
    auto rowPt = [&](int r) {
        const RowInfo ri = sh.row(r);
        return ri.hidden ? 0.0 : ri.height >= 0 ? ri.height : sh.defaultRowHeight;
    };
    int lastCol = 0, lastRow = 0;
    for (const Picture& f : sh.frames) {
        int c = 0, r = 0;
        switch (f.kind) {
        case Picture::TwoCell:
            // An object that ends on a cell's edge does not take that cell.
            c = std::max(f.from.col, f.to.dx > 0 ? f.to.col : f.to.col - 1);
            r = std::max(f.from.row, f.to.dy > 0 ? f.to.row : f.to.row - 1);
            break;
        case Picture::OneCell:
            c = reach(f.from.col, f.from.dx + f.width, xlsx::kMaxCol, colPt);
            r = reach(f.from.row, f.from.dy + f.height, xlsx::kMaxRow, rowPt);
            break;
        case Picture::Absolute:
            c = reach(1, f.x + f.width, xlsx::kMaxCol, colPt);
            r = reach(1, f.y + f.height, xlsx::kMaxRow, rowPt);
            break;
        }
        lastCol = std::max(lastCol, c);
        lastRow = std::max(lastRow, r);
    }
    return {lastCol, lastRow};
}

// ------------------------------------------------------------ bands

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

}  // namespace

// ------------------------------------------------------------ turned text and titles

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

// The title rows (or columns) print above (or left of) a band that starts after them.
bool TitlesBefore(std::pair<int, int> titles, int bandStart) { return titles.first > 0 && bandStart > titles.second; }

// ------------------------------------------------------------ pages

// Pages of one sheet; their order only when there are at most `budget`, so that a
// sheet of a million pages is refused before it costs memory.
namespace {

// The cells a sheet prints: its print area up to what is used, or else what is used
// and drawn, from A1.
std::optional<Range> PrintedArea(const Sheet& sh, const Styles& styles, double mdw)
{
    std::optional<Range> area = sh.printArea;
    if (area) {
        // A print area of whole rows or columns stops at what is used.
        if (auto used = sh.usedRange(styles)) {
            if (area->c2 == xlsx::kMaxCol)
                area->c2 = std::max(area->c1, used->c2);
            if (area->r2 == xlsx::kMaxRow)
                area->r2 = std::max(area->r1, used->r2);
        }
    } else {
        area = sh.usedRange(styles);
        if (const auto [col, row] = DrawingsEnd(sh, mdw); col > 0 && row > 0) {
            if (!area)
                area = Range{1, 1, row, col};
            area->c2 = std::max(area->c2, col);
            area->r2 = std::max(area->r2, row);
        }
        // Without a print area the sheet prints from A1, as spreadsheets do.
        if (area) {
            area->r1 = 1;
            area->c1 = 1;
        }
    }
    return area;
}

}  // namespace

SheetPages Paginate(const Sheet& sh, const Styles& styles, double mdw, TextLayouts& texts, long long budget)
{
    SheetPages sp;
    const PageSetup& p = sh.page;
    PaperSize(p, sp.paperW, sp.paperH);
    std::optional<Range> area = PrintedArea(sh, styles, mdw);
    if (!area)
        return sp;
    if (!sh.printArea)
        area->c2 = OverflowEnd(sh, styles, *area, mdw, texts);
    sp.geo = Measure(sh, styles, *area, mdw, texts);
    const Geometry& g = sp.geo;
    // Titles beyond the measured cells are dropped.
    std::pair<int, int> titleRows = sh.titleRows, titleCols = sh.titleCols;
    if (titleRows.second > g.lastRow)
        titleRows = {0, 0};
    if (titleCols.second > g.lastCol)
        titleCols = {0, 0};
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

// Pages of the visible sheets, planned no further than the limit.
Plan PlanAll(const Workbook& wb, TextLayouts& texts)
{
    Plan plan;
    plan.mdw = MaxDigitWidthPx(texts, wb.styles().font(0));
    for (int i = 0; i < int(wb.sheets().size()); ++i) {
        const Sheet& sh = wb.sheets()[i];
        if (sh.state != SheetState::Visible)
            continue;
        SheetPages sp = Paginate(sh, wb.styles(), plan.mdw, texts, kMaxPages - plan.pages);
        sp.sheet = i;
        plan.pages += sp.pages;
        if (plan.pages > kMaxPages)
            break;
        if (!sp.order.empty())
            plan.jobs.push_back({i, std::move(sp)});
    }
    return plan;
}

}  // namespace pdf
