#include "report/pdf/PdfRenderPrivate.h"

#include "report/pdf/Pictures.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pdf {

using namespace xlsx;

namespace {

void SetRgb(cairo_t* cr, uint32_t argb)
{
    cairo_set_source_rgb(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0);
}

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

// Cairo finds a run's font in its process-wide font map, under one lock, whenever
// the drawing state has another font: threads that print at once queue on it. Setting
// the layout's first font on the state that lasts from cell to cell spares that for
// each cell in the font of the one before. Whether the state has the font now.
bool UseFontOf(cairo_t* cr, PangoLayout* layout)
{
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    if (!line || !line->runs)
        return false;
    PangoFont* font = static_cast<PangoGlyphItem*>(line->runs->data)->item->analysis.font;
    cairo_scaled_font_t* scaled = font ? pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font)) : nullptr;
    if (!scaled || cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS)
        return false;
    cairo_set_scaled_font(cr, scaled);
    cairo_get_scaled_font(cr);  // the state's own font now, inherited by the runs' states
    return true;
}

// After a scale, cairo hands a run that asks for the font the state had before it that
// very font again, though it was made for the old scale: shrunk text would keep its
// size. Making the one before a font of the new scale has the runs' fonts made afresh.
void ForgetFontOfOldScale(cairo_t* cr)
{
    cairo_get_scaled_font(cr);  // the font at the new scale, now the state's
    cairo_matrix_t matrix;
    cairo_get_font_matrix(cr, &matrix);
    cairo_matrix_t other = matrix;
    other.xx += 1;
    cairo_set_font_matrix(cr, &other);  // … and so the one before
    cairo_set_font_matrix(cr, &matrix);
}

// The stored cells of the visible rows r1 to r2 in columns c1 to c2, as (row, column, cell).
template <class Visit>
void EachCell(const Sheet& sh, const Geometry& g, int r1, int r2, int c1, int c2, Visit&& visit)
{
    for (auto row = sh.rows.lower_bound(r1); row != sh.rows.end() && row->first <= r2; ++row) {
        if (g.rowHeight(row->first) <= 0)
            continue;
        for (auto it = row->second.lower_bound(c1); it != row->second.end() && it->first <= c2; ++it)
            visit(row->first, it->first, it->second);
    }
}

}  // namespace

const RuleLooks& Painter::looksOf(const Sheet& sh)
{
    const int sheet = int(&sh - wb.sheets().data());
    std::unique_ptr<RuleLooks>& looks = ruleLooks[sheet];
    if (!looks)
        looks = std::make_unique<RuleLooks>(sh, [&](const QString& formula, int row, int col) {
            return evaluate(wb, sheet, formula, row, col, row, col);
        });
    return *looks;
}

bool Painter::hasValue(const Sheet& sh, int r, int c) const
{
    const Cell* cell = sh.cell(r, c);
    return cell && cell->value.kind != CellValue::Empty &&
           !(cell->value.kind == CellValue::Text && cell->value.text.isEmpty());
}

double Painter::fontDigitWidth(int fontIndex)
{
    auto it = digitWidth.find(fontIndex);
    if (it != digitWidth.end())
        return it->second;
    const Owned<PangoLayout> layout(pango_layout_new(ctx));
    pango_layout_set_font_description(layout.get(),
                                      Owned<PangoFontDescription>(Describe(texts.fonts, styles.font(fontIndex))).get());
    pango_layout_set_text(layout.get(), "0", 1);
    int w = 0, h = 0;
    pango_layout_get_size(layout.get(), &w, &h);
    const double pt = std::max(1.0, double(w) / PANGO_SCALE);
    digitWidth[fontIndex] = pt;
    return pt;
}

// The text a cell shows in `width` points, and the colour its number format gives.
QString Painter::displayText(const Cell& cell, double width, std::optional<uint32_t>& color)
{
    const CellValue& v = cell.value;
    switch (v.kind) {
    case CellValue::Text: {
        constexpr uint32_t kNone = 0x1000000;  // no 0xRRGGBB
        uint32_t rgb = kNone;
        const QString s = FormatText(v.text, styles.formatCode(styles.cellStyle(cell.style).numFmt), &rgb);
        if (rgb != kNone)
            color = 0xFF000000u | rgb;
        return s;
    }
    case CellValue::Number: {
        const CellStyle& st = styles.cellStyle(cell.style);
        const int chars = int(std::floor(width / fontDigitWidth(st.font)));
        constexpr uint32_t kNone = 0x1000000;  // no 0xRRGGBB
        uint32_t rgb = kNone;
        const QString s = FormatNumber(v.number, styles.formatCode(st.numFmt), &rgb, std::max(1, chars),
                                       std::max(1, chars));
        if (rgb != kNone)
            color = 0xFF000000u | rgb;
        return s;
    }
    case CellValue::Bool: return v.number ? QStringLiteral("ИСТИНА") : QStringLiteral("ЛОЖЬ");
    case CellValue::ErrorValue: return v.text;
    default: return {};
    }
}

namespace {

// Each line style as LibreOffice prints it: width and dashes in points.
struct LineLook {
    BorderStyle style;
    double width;
    std::vector<double> dashes;
};
const LineLook kLineLooks[] = {
    {BorderStyle::Hair, 0.1, {}},
    {BorderStyle::Thin, 0.75, {}},
    {BorderStyle::Medium, 1.75, {}},
    {BorderStyle::Thick, 2.5, {}},
    {BorderStyle::Double, 0.5, {}},  // two lines, kDoubleGap apart
    {BorderStyle::Dashed, 0.737, {3, 1}},
    {BorderStyle::Dotted, 0.737, {0.5, 1}},
    {BorderStyle::MediumDashed, 1.757, {8, 2.5}},
    {BorderStyle::DashDot, 0.737, {8, 2.5, 2.5, 2.5}},
    {BorderStyle::MediumDashDot, 1.757, {8, 2.5, 2.5, 2.5}},
    {BorderStyle::DashDotDot, 0.737, {8, 2.5, 2.5, 2.5, 2.5, 2.5}},
    {BorderStyle::MediumDashDotDot, 1.757, {8, 2.5, 2.5, 2.5, 2.5, 2.5}},
    {BorderStyle::SlantDashDot, 1.757, {3, 1}},
};
constexpr double kDoubleGap = 1.25;

const LineLook& LookOf(BorderStyle s)
{
    for (const LineLook& look : kLineLooks)
        if (look.style == s)
            return look;
    return kLineLooks[1];
}

}  // namespace

void Painter::setLine(cairo_t* cr, const BorderSide& side)
{
    const LineLook& look = LookOf(side.style);
    SetRgb(cr, side.color.set ? side.color.argb : 0xFF000000u);
    cairo_set_line_width(cr, look.width);
    cairo_set_dash(cr, look.dashes.data(), int(look.dashes.size()), 0);
    // Square ends close the corners of solid lines; dashes keep their length.
    cairo_set_line_cap(cr, look.dashes.empty() ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT);
}

// One page: the band of cells, with the title rows above it and the title
// columns left of it where the band comes after them.
void Painter::page(const SheetPages& sp, int rb, int cb)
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
void Painter::block(const SheetPages& sp, const Conditions& conditions, std::pair<int, int> rows,
                    std::pair<int, int> cols, double atX, double atY)
{
    const Geometry& g = sp.geo;
    const Sheet& sh = *g.sheet;
    Band band{sh,
              g,
              conditions,
              looksOf(sh),
              rows.first,
              rows.second,
              cols.first,
              cols.second,
              g.colX[cols.first] - atX,
              g.rowY[rows.first] - atY,
              atX,
              atY,
              0,
              0};
    band.w = band.x(band.c2 + 1) - atX;
    band.h = band.y(band.r2 + 1) - atY;

    cairo_save(cr);
    cairo_rectangle(cr, atX, atY, band.w, band.h);
    cairo_clip(cr);

    // Merged ranges that reach into the page, drawn as one cell.
    std::vector<const Range*> merges;
    for (const Range& m : sh.merges)
        if (m.r1 <= band.r2 && m.r2 >= band.r1 && m.c1 <= band.c2 && m.c2 >= band.c1 && m.r2 <= g.lastRow &&
            m.c2 <= g.lastCol)
            merges.push_back(&m);

    fills(band, merges);
    if (sh.page.gridLines)
        gridLines(band);
    // Data bars and icons under the texts.
    if (const RuleLooks& looks = band.looks; !looks.empty())
        EachCell(sh, g, band.r1, band.r2, band.c1, band.c2, [&](int r, int c, const Cell&) {
            if (!sh.mergeAt(r, c))
                looks.draw(cr, r, c, band.x(c), band.y(r), band.x(c + 1), band.y(r + 1));
        });
    cellTexts(band, merges);

    // Lines on the band's edges are whole, not halved by its clip.
    cairo_restore(cr);
    cairo_save(cr);
    constexpr double kHalfLine = 1.5;
    cairo_rectangle(cr, atX - kHalfLine, atY - kHalfLine, band.w + 2 * kHalfLine, band.h + 2 * kHalfLine);
    cairo_clip(cr);
    borders(band);
    cairo_restore(cr);

    cairo_save(cr);
    cairo_rectangle(cr, atX, atY, band.w, band.h);
    cairo_clip(cr);
    pictures(band);
    cairo_restore(cr);
}

// A cell's fill: a conditional format's, a data bar's or colour scale's, or its style's.
std::optional<uint32_t> Painter::fillOf(const Band& band, const Cell* cell, int r, int c) const
{
    if (!band.conditions.empty()) {
        const CellLook look = band.conditions.look(r, c);
        if (look.fill)
            return look.fill->set ? std::optional<uint32_t>(look.fill->argb) : std::nullopt;
    }
    if (!band.looks.empty())
        if (auto scaled = band.looks.fill(r, c))
            return scaled;
    const Fill& f = styles.fill(styles.cellStyle(cell ? cell->style : 0).fill);
    return f.solid ? std::optional<uint32_t>(f.color.argb) : std::nullopt;
}

void Painter::fills(const Band& band, const std::vector<const Range*>& merges)
{
    const Sheet& sh = band.sheet;
    const Geometry& g = band.geo;
    EachCell(sh, g, band.r1, band.r2, band.c1, band.c2, [&](int r, int c, const Cell& cell) {
        if (sh.mergeAt(r, c))
            return;
        if (auto rgb = fillOf(band, &cell, r, c)) {
            SetRgb(cr, *rgb);
            cairo_rectangle(cr, band.x(c), band.y(r), g.colWidth(c), g.rowHeight(r));
            cairo_fill(cr);
        }
    });
    for (const Range* m : merges) {
        if (auto rgb = fillOf(band, sh.cell(m->r1, m->c1), m->r1, m->c1)) {
            SetRgb(cr, *rgb);
            cairo_rectangle(cr, band.x(m->c1), band.y(m->r1), band.x(m->c2 + 1) - band.x(m->c1),
                            band.y(m->r2 + 1) - band.y(m->r1));
            cairo_fill(cr);
        }
    }
}

void Painter::gridLines(const Band& band)
{
    SetRgb(cr, 0xFFC0C0C0);
    cairo_set_line_width(cr, 0.25);
    for (int c = band.c1; c <= band.c2 + 1; ++c) {
        cairo_move_to(cr, band.x(c), band.atY);
        cairo_line_to(cr, band.x(c), band.atY + band.h);
    }
    for (int r = band.r1; r <= band.r2 + 1; ++r) {
        cairo_move_to(cr, band.atX, band.y(r));
        cairo_line_to(cr, band.atX + band.w, band.y(r));
    }
    cairo_stroke(cr);
}

// Texts, also of cells a little off the page whose text runs on into it.
void Painter::cellTexts(const Band& band, const std::vector<const Range*>& merges)
{
    const Sheet& sh = band.sheet;
    const Geometry& g = band.geo;
    const RuleLooks& looks = band.looks;
    EachCell(sh, g, band.r1, band.r2, band.c1 - 64, band.c2 + 64, [&](int r, int c, const Cell& cell) {
        if (sh.mergeAt(r, c) || !hasValue(sh, r, c) || (!looks.empty() && looks.hidesValue(r, c)))
            return;
        if (c > g.lastCol || g.colWidth(c) <= 0)
            return;
        // Centred across the selection: over the empty cells to the right that are centred so too.
        int last = c;
        if (styles.cellStyle(cell.style).h == HAlign::CenterContinuous)
            while (last < g.lastCol && !hasValue(sh, r, last + 1) && !sh.mergeAt(r, last + 1) && sh.cell(r, last + 1) &&
                   styles.cellStyle(sh.cell(r, last + 1)->style).h == HAlign::CenterContinuous)
                ++last;
        text(band, cell, Range{r, c, r, last});
    });
    for (const Range* m : merges) {
        const Cell* cell = sh.cell(m->r1, m->c1);
        if (cell && hasValue(sh, m->r1, m->c1))
            text(band, *cell, *m);
    }
}

// Every edge once, with the heavier of the two cells' lines on it; inside a
// merged range only its outline. Runs of one line style are stroked as one.
void Painter::borders(const Band& band)
{
    const Sheet& sh = band.sheet;
    const Geometry& g = band.geo;
    // (line, position along it) → side; horizontal lines by row edge, vertical by column edge.
    Edges horizontal, vertical;
    auto put = [](Edges& edges, int line, int at, const BorderSide& s) {
        if (s.style == BorderStyle::None)
            return;
        auto [it, fresh] = edges.try_emplace({line, at}, s);
        if (!fresh && BorderWeight(s.style) >= BorderWeight(it->second.style))
            it->second = s;
    };
    EachCell(sh, g, band.r1, band.r2, band.c1, band.c2, [&](int r, int c, const Cell& cell) {
        if (g.colWidth(c) <= 0)
            return;
        const Border& b = styles.border(styles.cellStyle(cell.style).border);
        const Range* m = sh.mergeAt(r, c);
        if (!m || r == m->r1)
            put(horizontal, r, c, b.top);
        if (!m || r == m->r2)
            put(horizontal, r + 1, c, b.bottom);
        if (!m || c == m->c1)
            put(vertical, c, r, b.left);
        if (!m || c == m->c2)
            put(vertical, c + 1, r, b.right);
    });
    stroke(band, horizontal, true);
    stroke(band, vertical, false);
    diagonals(band);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

// Groups edges by look, then joins neighbours on one line into one segment.
void Painter::stroke(const Band& band, const Edges& edges, bool isHorizontal)
{
    const Geometry& g = band.geo;
    const double ox = band.ox, oy = band.oy;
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
            while (j < keys.size() && keys[j].first == keys[i].first && keys[j].second == keys[j - 1].second + 1)
                ++j;
            const double pos = across[keys[i].first] - o1;
            const double from = along[keys[i].second] - o2, to = along[keys[j - 1].second + 1] - o2;
            const std::vector<double> offsets = side.style == BorderStyle::Double
                                                    ? std::vector<double>{-kDoubleGap / 2, kDoubleGap / 2}
                                                    : std::vector<double>{0};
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
}

// Corner to corner over the cell, or over the whole of a merged range from its first cell.
void Painter::diagonals(const Band& band)
{
    const Sheet& sh = band.sheet;
    const Geometry& g = band.geo;
    const double ox = band.ox, oy = band.oy;
    auto draw = [&](const Border& b, int top, int bottom, int left, int right) {
        if (b.diagonal.style == BorderStyle::None || (!b.diagonalUp && !b.diagonalDown))
            return;
        const double x1 = g.colX[left] - ox, x2 = g.colX[right + 1] - ox;
        const double y1 = g.rowY[top] - oy, y2 = g.rowY[bottom + 1] - oy;
        if (x2 <= x1 || y2 <= y1)
            return;
        setLine(cr, b.diagonal);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        const std::vector<double> offsets = b.diagonal.style == BorderStyle::Double
                                                ? std::vector<double>{-kDoubleGap / 2, kDoubleGap / 2}
                                                : std::vector<double>{0};
        // The second line of a double one stands beside the first, across the diagonal.
        const double len = std::hypot(x2 - x1, y2 - y1);
        const double nx = (y2 - y1) / len, ny = (x2 - x1) / len;
        for (double off : offsets) {
            if (b.diagonalUp) {
                cairo_move_to(cr, x1 + off * nx, y2 + off * ny);
                cairo_line_to(cr, x2 + off * nx, y1 + off * ny);
            }
            if (b.diagonalDown) {
                cairo_move_to(cr, x1 + off * nx, y1 - off * ny);
                cairo_line_to(cr, x2 + off * nx, y2 - off * ny);
            }
        }
        cairo_stroke(cr);
    };
    EachCell(sh, g, band.r1, band.r2, band.c1, band.c2, [&](int r, int c, const Cell& cell) {
        const Border& b = styles.border(styles.cellStyle(cell.style).border);
        if (const Range* m = sh.mergeAt(r, c)) {
            if (r == m->r1 && c == m->c1 && m->r2 <= g.lastRow && m->c2 <= g.lastCol)
                draw(b, m->r1, m->r2, m->c1, m->c2);
        } else if (g.colWidth(c) > 0) {
            draw(b, r, r, c, c);
        }
    });
    cairo_set_dash(cr, nullptr, 0, 0);
}

void Painter::pictures(const Band& band)
{
    const Sheet& sh = band.sheet;
    const Geometry& g = band.geo;
    const double ox = band.ox, oy = band.oy;
    const double atX = band.atX, atY = band.atY, bandW = band.w, bandH = band.h;
    for (const Chart& c : sh.charts) {
        double x = 0, y = 0, w = 0, h = 0;
        if (!PicturePlace(c.frame, g.colX, g.rowY, x, y, w, h))
            continue;
        x -= ox;
        y -= oy;
        if (x >= atX + bandW || y >= atY + bandH || x + w <= atX || y + h <= atY)
            continue;
        chart(c, x, y, w, h);
    }
    for (const Shape& s : sh.shapes) {
        double x = 0, y = 0, w = 0, h = 0;
        // A line may be flat: its frame has no area.
        Picture frame = s.frame;
        if (!PicturePlace(frame, g.colX, g.rowY, x, y, w, h) && !(w >= 0 && h >= 0 && w + h > 0))
            continue;
        x -= ox;
        y -= oy;
        const double margin = 2 * std::max(w, h) + 10;  // turned shapes reach past their frame
        if (x >= atX + bandW + margin || y >= atY + bandH + margin || x + w + margin <= atX || y + h + margin <= atY)
            continue;
        shape(s, x, y, w, h);
    }
    for (const Picture& pic : sh.pictures) {
        double x = 0, y = 0, w = 0, h = 0;
        if (!PicturePlace(pic, g.colX, g.rowY, x, y, w, h))
            continue;
        x -= ox;
        y -= oy;
        if (x >= atX + bandW || y >= atY + bandH || x + w <= atX || y + h <= atY)
            continue;
        auto it = images.find(&pic);
        if (it == images.end()) {
            it = images.emplace(&pic, PictureSurface(pic)).first;
            if (!it->second)
                ++unreadablePictures[int(&sh - wb.sheets().data())];
        }
        if (it->second)
            DrawPicture(cr, it->second.get(), pic, x, y, w, h);
    }
}

namespace {

// The colours and the rich text's runs of a cell's text.
Owned<PangoAttrList> CellAttributes(FontUse& fonts, const Cell& cell, const Font& font, bool wrap, bool stacked,
                                    const QByteArray& utf8)
{
    Owned<PangoAttrList> attrs(pango_attr_list_new());
    AddRunAttributes(fonts, attrs.get(), font, font, 0, guint(utf8.size()));
    if (!cell.value.runs.isEmpty() && cell.value.kind == CellValue::Text && !stacked) {
        guint pos = 0;
        for (const TextRun& run : cell.value.runs) {
            QString rt = run.text;
            if (!wrap)
                rt.replace(u'\n', u' ');
            const guint len = guint(rt.toUtf8().size());
            if (run.font)
                AddRunAttributes(fonts, attrs.get(), *run.font, font, pos, pos + len);
            pos += len;
        }
    }
    return attrs;
}

// What of a font shapes and colours its text, as bytes of a key.
void AppendFont(std::string& key, const Font& f)
{
    const QByteArray name = f.name.toUtf8();
    key.append(name.constData(), size_t(name.size())).push_back('\0');
    const auto put = [&key](auto v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
    put(f.size);
    put(f.color.set ? f.color.argb : 0u);
    key.push_back(char(f.bold | f.italic << 1 | f.strike << 2 | f.color.set << 3));
    put(f.underline);
}

}  // namespace

HAlign ShownAlignment(const CellStyle& st, CellValue::Kind kind)
{
    switch (st.h) {
    case HAlign::General:
        return kind == CellValue::Number                                  ? HAlign::Right
               : kind == CellValue::Bool || kind == CellValue::ErrorValue ? HAlign::Center
                                                                          : HAlign::Left;
    case HAlign::CenterContinuous:
    case HAlign::Distributed: return HAlign::Center;
    case HAlign::Fill: return HAlign::Left;
    default: return st.h;
    }
}

PangoLayout* TextLayouts::get(const Cell& cell, const Font& font, const QString& s, bool wrap, bool stacked, HAlign h,
                              double inner, QByteArray& utf8)
{
    // Many pages of their own texts would otherwise keep them all.
    auto& layouts = laid.layouts;
    if (layouts.size() > 4096)
        layouts.clear();
    utf8 = s.toUtf8();
    // Width and alignment shape wrapped text only: other texts share a layout whatever their cell.
    const int width = wrap ? int(inner * PANGO_SCALE) : 0;
    std::string key(utf8.constData(), size_t(utf8.size()));
    key.push_back('\0');
    AppendFont(key, font);
    key.push_back(char(wrap | stacked << 1));
    key.push_back(char(wrap ? h : HAlign{}));
    key.append(reinterpret_cast<const char*>(&width), sizeof width);
    if (cell.value.kind == CellValue::Text && !stacked)
        for (const TextRun& run : cell.value.runs) {
            const int len = int(run.text.size());
            key.append(reinterpret_cast<const char*>(&len), sizeof len);
            if (run.font)
                AppendFont(key, *run.font);
            else
                key.push_back('-');
        }
    Owned<PangoLayout>& cached = layouts[key];
    if (cached)
        return cached.get();

    cached.reset(pango_layout_new(ctx));
    PangoLayout* layout = cached.get();
    pango_layout_set_font_description(layout, Owned<PangoFontDescription>(Describe(fonts, font)).get());
    pango_layout_set_text(layout, utf8.constData(), int(utf8.size()));
    pango_layout_set_attributes(layout, CellAttributes(fonts, cell, font, wrap, stacked, utf8).get());
    if (stacked)
        pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    if (wrap) {
        pango_layout_set_width(layout, width);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(layout, h == HAlign::Center  ? PANGO_ALIGN_CENTER
                                           : h == HAlign::Right ? PANGO_ALIGN_RIGHT
                                                                : PANGO_ALIGN_LEFT);
        if (h == HAlign::Justify)
            pango_layout_set_justify(layout, TRUE);
    }
    return layout;
}

PangoLayout* TextLayouts::spare()
{
    if (!laid.spare)
        laid.spare.reset(pango_layout_new(ctx));
    return laid.spare.get();
}

// Set up as a copy of the shared layout would be: what get() sets, and the text.
void CellLayout::setText(const QByteArray& text)
{
    if (layout != spare) {
        pango_layout_set_font_description(spare, pango_layout_get_font_description(layout));
        pango_layout_set_attributes(spare, pango_layout_get_attributes(layout));
        pango_layout_set_alignment(spare, pango_layout_get_alignment(layout));
        pango_layout_set_width(spare, pango_layout_get_width(layout));
        pango_layout_set_wrap(spare, pango_layout_get_wrap(layout));
        pango_layout_set_justify(spare, pango_layout_get_justify(layout));
        layout = spare;
    }
    pango_layout_set_text(layout, text.constData(), int(text.size()));
}

void CellLayout::measure()
{
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout, &ink, &logical);
    tw = double(logical.width) / PANGO_SCALE;
    th = double(logical.height) / PANGO_SCALE;
}

// Leaves out the glyphs wholly past `room` points from the text's start.
void CellLayout::cutAt(double room)
{
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(layout, int(room * PANGO_SCALE), 0, &index, &trailing);
    const char* text = pango_layout_get_text(layout);
    const char* next = g_utf8_next_char(text + index);
    const int keep = int(next - text);
    if (keep < int(utf8.size()))
        setText(QByteArray(text, keep));
}

namespace {

// Where a text of width tw starts in its cell.
double TextX(const Box& box, const TextSetting& t, double tw)
{
    if (t.wrap)
        return box.x1 + kPad + (t.h == HAlign::Right ? 0 : t.indent);
    if (t.h == HAlign::Right)
        return box.x2 - kPad - t.indent - tw;
    if (t.h == HAlign::Center)
        return (box.x1 + box.x2) / 2 - tw / 2;
    return box.x1 + kPad + t.indent;
}

// Where a text of height th stands in its cell.
double TextY(const Box& box, VAlign v, double th)
{
    if (v == VAlign::Top)
        return box.y1 + 1;
    if (v == VAlign::Center || v == VAlign::Justify || v == VAlign::Distributed)
        return (box.y1 + box.y2) / 2 - th / 2;
    return box.y2 - th - 1;
}

}  // namespace

TextSetting Painter::setting(const Band& band, const Cell& cell, const Range& cells, const Box& box) const
{
    const CellStyle& st = styles.cellStyle(cell.style);
    TextSetting t;
    t.font = styles.font(st.font);
    if (!band.conditions.empty()) {
        const CellLook look = band.conditions.look(cells.r1, cells.c1);
        if (look.fontColor)
            t.font.color = *look.fontColor;
        if (look.bold)
            t.font.bold = *look.bold;
        if (look.italic)
            t.font.italic = *look.italic;
    }
    t.stacked = Stacked(st);
    t.angle = TextAngle(st);
    t.wrap = !t.stacked && t.angle == 0 && (st.wrap || st.h == HAlign::Justify || st.v == VAlign::Justify);
    t.fill = st.h == HAlign::Fill && !t.wrap && !t.stacked && t.angle == 0;
    t.h = ShownAlignment(st, cell.value.kind);
    // One indent level is three spaces of the default font, half a digit each.
    t.indent = st.indent * 1.5 * mdw * 0.75;
    t.inner = std::max(1.0, box.x2 - box.x1 - 2 * kPad - t.indent);
    return t;
}

void Painter::text(const Band& band, const Cell& cell, const Range& cells)
{
    const CellStyle& st = styles.cellStyle(cell.style);
    const Box box = band.box(cells);
    TextSetting t = setting(band, cell, cells, box);

    std::optional<uint32_t> formatColor;
    QString s = displayText(cell, t.inner, formatColor);
    const bool number = cell.value.kind == CellValue::Number;
    if (number && s.isEmpty())
        s = QStringLiteral("#");  // widened below to fill the cell
    if (s.isEmpty())
        return;
    if (formatColor)
        t.font.color = Color{true, *formatColor};
    if (t.stacked)
        s = StackText(s);
    else if (!t.wrap)
        s.replace(u'\n', u' ');
    if (t.fill)
        s = FillRepeat(cell, t.font, s, box.x2 - box.x1 - kPad - t.indent, t.h);

    CellLayout laid;
    laid.layout = texts.get(cell, t.font, s, t.wrap, t.stacked, t.h, t.inner, laid.utf8);
    laid.spare = texts.spare();
    laid.measure();
    // A number that does not fit shows as "#" across the cell.
    if (number && t.angle == 0 && !t.stacked && !st.shrink && (laid.tw > t.inner + 0.01 || s == QLatin1String("#")))
        hashes(laid, cell, t);
    if (t.angle != 0) {
        rotated(laid, t.angle, t.h, st.v, box);
        return;
    }

    double fontScale = 1;
    if (st.shrink && !t.wrap && laid.tw > t.inner) {
        fontScale = t.inner / laid.tw;
        laid.tw = t.inner;
    }
    // Text that does not fit runs on into empty neighbours, as the sheet shows it.
    Box clip = box;
    const bool merged = cells.r1 != cells.r2 || cells.c1 != cells.c2;
    if (!t.wrap && !merged && !t.fill && cell.value.kind == CellValue::Text && laid.tw > t.inner)
        std::tie(clip.x1, clip.x2) = runOn(band, cells, box, t.h, laid.tw + 2 * kPad + t.indent);

    const double x = TextX(box, t, laid.tw);
    const double y = TextY(box, st.v, laid.th * fontScale);
    // Glyphs wholly past the right edge are left out, so that the document's
    // text is what its reader sees.
    if (!t.wrap && !t.stacked && fontScale == 1 && x + laid.tw > clip.x2 && t.h != HAlign::Right &&
        t.h != HAlign::Center)
        laid.cutAt(clip.x2 - x);
    const double shownW = t.wrap ? t.inner : laid.tw, shownH = laid.th * fontScale;
    show(laid.layout, Box{x, y, x + shownW, y + shownH}, clip, fontScale);
}

// A number too wide for its cell: "#" as often as fits the cell's inner width.
void Painter::hashes(CellLayout& laid, const Cell& cell, const TextSetting& t)
{
    laid.setText("#");
    laid.measure();
    const double hw = std::max(0.5, laid.tw);
    const QString s(std::max(1, int(std::floor(t.inner / hw))), u'#');
    laid.utf8 = s.toUtf8();
    laid.setText(laid.utf8);
    pango_layout_set_attributes(laid.layout,
                                CellAttributes(texts.fonts, cell, t.font, t.wrap, t.stacked, laid.utf8).get());
    laid.measure();
}

std::pair<double, double> Painter::runOn(const Band& band, const Range& cells, const Box& box, HAlign h,
                                         double need) const
{
    const Geometry& g = band.geo;
    auto free = [&](int c) {
        return c >= 1 && c <= g.lastCol && !hasValue(band.sheet, cells.r1, c) && !band.sheet.mergeAt(cells.r1, c);
    };
    double clipL = box.x1, clipR = box.x2;
    if (h == HAlign::Left || h == HAlign::Justify) {
        for (int c = cells.c2 + 1; clipR - clipL < need && c <= band.c2 && free(c); ++c)
            clipR = band.x(c + 1);
    } else if (h == HAlign::Right) {
        for (int c = cells.c1 - 1; clipR - clipL < need && c >= band.c1 && free(c); --c)
            clipL = band.x(c);
    } else {
        const double extra = (need - (box.x2 - box.x1)) / 2;
        for (int c = cells.c2 + 1; clipR - box.x2 < extra && c <= band.c2 && free(c); ++c)
            clipR = band.x(c + 1);
        for (int c = cells.c1 - 1; box.x1 - clipL < extra && c >= band.c1 && free(c); --c)
            clipL = band.x(c);
    }
    return {clipL, clipR};
}

// Draws a layout into `at`, clipped to `clip` where it reaches out of it.
void Painter::show(PangoLayout* layout, const Box& at, const Box& clip, double fontScale)
{
    // Most texts fit their cell; clipping only the others keeps the pages small.
    const bool clipped = at.x1 < clip.x1 - 0.01 || at.x2 > clip.x2 + 0.01 || at.y1 < clip.y1 - 0.01 ||
                         at.y2 > clip.y2 + 0.01;
    const bool fontSet = UseFontOf(cr, layout);
    // A drawing state of its own only when needed: each copies the page's clip, from a
    // pool that every thread shares.
    const bool ownState = clipped || fontScale != 1;
    if (ownState)
        cairo_save(cr);
    if (clipped) {
        cairo_rectangle(cr, clip.x1, clip.y1, clip.x2 - clip.x1, clip.y2 - clip.y1);
        cairo_clip(cr);
    }
    cairo_move_to(cr, at.x1, at.y1);
    if (fontScale != 1) {
        cairo_scale(cr, fontScale, fontScale);
        if (fontSet)
            ForgetFontOfOldScale(cr);
    }
    pango_cairo_show_layout(cr, layout);
    if (ownState)
        cairo_restore(cr);
}

// A cell aligned to fill shows its text over and over, as many whole times as fit in
// `room` points, and at least once.
QString Painter::FillRepeat(const Cell& cell, const Font& font, const QString& s, double room, HAlign h)
{
    QByteArray utf8;
    PangoLayout* once = texts.get(cell, font, s, false, false, h, room, utf8);
    PangoRectangle logical;
    pango_layout_get_extents(once, nullptr, &logical);
    const double w = double(logical.width) / PANGO_SCALE;
    if (w <= 0.01)
        return s;
    return s.repeated(std::clamp(int(std::floor(room / w)), 1, 4096 / std::max(1, int(s.size()))));
}

// Rotated text: its turned box placed in the cell by the alignment, clipped to the cell.
void Painter::rotated(const CellLayout& text, double angle, HAlign h, VAlign v, const Box& box)
{
    PangoLayout* layout = text.layout;
    const double tw = text.tw, th = text.th;
    const double x1 = box.x1, x2 = box.x2, y1 = box.y1, y2 = box.y2;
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
    // The context is every cell's: it gets the page's matrix back, or each text after
    // this one would be laid out again for the turned one.
    const PangoMatrix* now = pango_context_get_matrix(ctx);
    const PangoMatrix page = now ? *now : PangoMatrix PANGO_MATRIX_INIT;
    pango_cairo_update_layout(cr, layout);
    pango_cairo_show_layout(cr, layout);
    pango_context_set_matrix(ctx, &page);
    cairo_restore(cr);
}

void Painter::headerFooter(const QString& code, bool header, const PageSetup& p, double pw, double ph,
                           const HfContext& hctx, const HfPage& hfPage)
{
    if (code.isEmpty())
        return;
    const double fontScale = hfPage.scale;
    Font base = styles.font(0);
    auto sections = ParseHeaderFooter(code, base, hctx);
    base.size *= fontScale;
    for (auto& section : sections)
        for (HfRun& run : section)
            run.font.size *= fontScale;
    const std::array<bool, 3> withPicture = PictureSections(code);
    const double left = p.left * kPtPerInch, right = pw - p.right * kPtPerInch;
    for (int s = 0; s < 3; ++s) {
        // The section's picture comes first, its text after it on the same line.
        const Picture* pic = nullptr;
        if (withPicture[s] && hfPage.sheet) {
            const QString place = QString(QLatin1String("LCR")[s]) + (header ? u'H' : u'F') + hfPage.variant;
            for (const auto& [at, picture] : hfPage.sheet->headerPictures)
                if (at == place)
                    pic = &picture;
        }
        const double picW = pic ? pic->width * fontScale : 0, picH = pic ? pic->height * fontScale : 0;
        QString text;
        const Owned<PangoAttrList> attrs(pango_attr_list_new());
        for (const HfRun& run : sections[s]) {
            const guint start = guint(text.toUtf8().size());
            text += run.text;
            AddRunAttributes(texts.fonts, attrs.get(), run.font, base, start, guint(text.toUtf8().size()));
        }
        const QByteArray utf8 = text.toUtf8();
        if (utf8.isEmpty() && !pic)
            continue;
        const Owned<PangoLayout> owned(pango_layout_new(ctx));
        PangoLayout* layout = owned.get();
        pango_layout_set_font_description(layout, Owned<PangoFontDescription>(Describe(texts.fonts, base)).get());
        pango_layout_set_text(layout, utf8.constData(), int(utf8.size()));
        pango_layout_set_attributes(layout, attrs.get());
        pango_layout_set_alignment(layout, s == 0 ? PANGO_ALIGN_LEFT : s == 1 ? PANGO_ALIGN_CENTER : PANGO_ALIGN_RIGHT);
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        const double tw = utf8.isEmpty() ? 0 : double(logical.width) / PANGO_SCALE;
        const double th = utf8.isEmpty() ? 0 : double(logical.height) / PANGO_SCALE;
        const double w = picW + tw, h = std::max(picH, th);
        // Sections line up with the page margins.
        const double x = s == 0 ? left : s == 1 ? (left + right - w) / 2 : right - w;
        const double y = header ? p.header * kPtPerInch : ph - p.footer * kPtPerInch - h;
        if (pic)
            headerPicture(*pic, hfPage.sheet, x, y + (h - picH) / 2, picW, picH);
        if (!utf8.isEmpty()) {
            UseFontOf(cr, layout);
            cairo_move_to(cr, x + picW, y + (h - th) / 2);
            pango_cairo_show_layout(cr, layout);
        }
    }
}

void Painter::headerPicture(const Picture& pic, const Sheet* sheet, double x, double y, double w, double h)
{
    if (w <= 0 || h <= 0)
        return;
    auto it = images.find(&pic);
    if (it == images.end()) {
        it = images.emplace(&pic, PictureSurface(pic)).first;
        if (!it->second && sheet)
            ++unreadablePictures[int(sheet - wb.sheets().data())];
    }
    if (it->second)
        DrawPicture(cr, it->second.get(), pic, x, y, w, h);
}

}  // namespace pdf
