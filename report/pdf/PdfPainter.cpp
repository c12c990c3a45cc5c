#include "PdfRenderPrivate.h"

#include "Pictures.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pdf {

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
    std::unique_ptr<RuleLooks>& looks = ruleLooks[int(&sh - wb.sheets().data())];
    if (!looks)
        looks = std::make_unique<RuleLooks>(sh);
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
    pango_layout_set_font_description(layout.get(), Owned<PangoFontDescription>(Describe(styles.font(fontIndex))).get());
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
        const QString s = FormatNumber(v.number, styles.formatCode(st.numFmt), &rgb, std::max(1, chars), std::max(1, chars));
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
void Painter::block(const SheetPages& sp, const Conditions& conditions, std::pair<int, int> rows, std::pair<int, int> cols,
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

    const RuleLooks& looks = looksOf(sh);
    auto fillOf = [&](const Cell* cell, int r, int c) -> std::optional<uint32_t> {
        if (!conditions.empty()) {
            const CellLook look = conditions.look(r, c);
            if (look.fill)
                return look.fill->set ? std::optional<uint32_t>(look.fill->argb) : std::nullopt;
        }
        if (!looks.empty())
            if (auto scaled = looks.fill(r, c))
                return scaled;
        const Fill& f = styles.fill(styles.cellStyle(cell ? cell->style : 0).fill);
        return f.solid ? std::optional<uint32_t>(f.color.argb) : std::nullopt;
    };

    // Fills.
    EachCell(sh, g, r1, r2, c1, c2, [&](int r, int c, const Cell& cell) {
        if (sh.mergeAt(r, c))
            return;
        if (auto rgb = fillOf(&cell, r, c)) {
            SetRgb(cr, *rgb);
            cairo_rectangle(cr, X(c), Y(r), g.colWidth(c), g.rowHeight(r));
            cairo_fill(cr);
        }
    });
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

    // Data bars and icons under the texts.
    if (!looks.empty())
        EachCell(sh, g, r1, r2, c1, c2, [&](int r, int c, const Cell&) {
            if (!sh.mergeAt(r, c))
                looks.draw(cr, r, c, X(c), Y(r), X(c + 1), Y(r + 1));
        });

    // Texts, also of cells a little off the page whose text runs on into it.
    EachCell(sh, g, r1, r2, c1 - 64, c2 + 64, [&](int r, int c, const Cell& cell) {
        if (sh.mergeAt(r, c) || !hasValue(sh, r, c) || (!looks.empty() && looks.hidesValue(r, c)))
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

    // Lines on the band's edges are whole, not halved by its clip.
    cairo_restore(cr);
    cairo_save(cr);
    constexpr double kHalfLine = 1.5;
    cairo_rectangle(cr, atX - kHalfLine, atY - kHalfLine, bandW + 2 * kHalfLine, bandH + 2 * kHalfLine);
    cairo_clip(cr);
    borders(sh, g, r1, r2, c1, c2, ox, oy);
    cairo_restore(cr);

    cairo_save(cr);
    cairo_rectangle(cr, atX, atY, bandW, bandH);
    cairo_clip(cr);
    pictures(sh, g, ox, oy, atX, atY, bandW, bandH);
    cairo_restore(cr);
}

// Every edge once, with the heavier of the two cells' lines on it; inside a
// merged range only its outline. Runs of one line style are stroked as one.
void Painter::borders(const Sheet& sh, const Geometry& g, int r1, int r2, int c1, int c2, double ox, double oy)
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
    EachCell(sh, g, r1, r2, c1, c2, [&](int r, int c, const Cell& cell) {
        if (g.colWidth(c) <= 0)
            return;
        const Border& b = styles.border(styles.cellStyle(cell.style).border);
        const Range* m = sh.mergeAt(r, c);
        if (!m || r == m->r1) put(horizontal, r, c, b.top);
        if (!m || r == m->r2) put(horizontal, r + 1, c, b.bottom);
        if (!m || c == m->c1) put(vertical, c, r, b.left);
        if (!m || c == m->c2) put(vertical, c + 1, r, b.right);
    });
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
                    side.style == BorderStyle::Double ? std::vector<double>{-kDoubleGap / 2, kDoubleGap / 2}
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
    };
    stroke(horizontal, true);
    stroke(vertical, false);
    diagonals(sh, g, r1, r2, c1, c2, ox, oy);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

// Corner to corner over the cell, or over the whole of a merged range from its first cell.
void Painter::diagonals(const Sheet& sh, const Geometry& g, int r1, int r2, int c1, int c2, double ox, double oy)
{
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
    EachCell(sh, g, r1, r2, c1, c2, [&](int r, int c, const Cell& cell) {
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

void Painter::pictures(const Sheet& sh, const Geometry& g, double ox, double oy, double atX, double atY, double bandW,
              double bandH)
{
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
            it = images.emplace(&pic, Owned<cairo_surface_t>(PictureSurface(pic))).first;
            if (!it->second)
                ++unreadablePictures[int(&sh - wb.sheets().data())];
        }
        if (it->second)
            DrawPicture(cr, it->second.get(), pic, x, y, w, h);
    }
}

namespace {

// The colours and the rich text's runs of a cell's text.
Owned<PangoAttrList> CellAttributes(const Cell& cell, const Font& font, bool wrap, bool stacked, const QByteArray& utf8)
{
    Owned<PangoAttrList> attrs(pango_attr_list_new());
    AddRunAttributes(attrs.get(), font, font, 0, guint(utf8.size()));
    if (!cell.value.runs.isEmpty() && cell.value.kind == CellValue::Text && !stacked) {
        guint pos = 0;
        for (const TextRun& run : cell.value.runs) {
            QString rt = run.text;
            if (!wrap)
                rt.replace(u'\n', u' ');
            const guint len = guint(rt.toUtf8().size());
            if (run.font)
                AddRunAttributes(attrs.get(), *run.font, font, pos, pos + len);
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
        return kind == CellValue::Number                                     ? HAlign::Right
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
    pango_layout_set_font_description(layout, Owned<PangoFontDescription>(Describe(font)).get());
    pango_layout_set_text(layout, utf8.constData(), int(utf8.size()));
    pango_layout_set_attributes(layout, CellAttributes(cell, font, wrap, stacked, utf8).get());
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

void Painter::text(const Sheet& sh, const Geometry& g, const Conditions& conditions, const Cell& cell, int r1, int r2,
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
    const HAlign h = ShownAlignment(st, cell.value.kind);

    QByteArray utf8;
    const bool fill = st.h == HAlign::Fill && !wrap && !stacked && angle == 0;
    if (fill)
        s = FillRepeat(cell, font, s, x2 - x1 - kPad - indent, h);
    PangoLayout* layout = texts.get(cell, font, s, wrap, stacked, h, inner, utf8);
    // This cell's own copy, where it shows less or other text than laid out.
    Owned<PangoLayout> own;
    auto setOwnText = [&](const QByteArray& text) {
        if (!own) {
            own.reset(pango_layout_copy(layout));
            layout = own.get();
        }
        pango_layout_set_text(layout, text.constData(), int(text.size()));
    };
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout, &ink, &logical);
    double tw = double(logical.width) / PANGO_SCALE;
    double th = double(logical.height) / PANGO_SCALE;

    // A number that does not fit shows as "#" across the cell.
    if (number && angle == 0 && !stacked && !st.shrink && (tw > inner + 0.01 || s == QLatin1String("#"))) {
        setOwnText("#");
        pango_layout_get_extents(layout, &ink, &logical);
        const double hw = std::max(0.5, double(logical.width) / PANGO_SCALE);
        s = QString(std::max(1, int(std::floor(inner / hw))), u'#');
        utf8 = s.toUtf8();
        setOwnText(utf8);
        pango_layout_set_attributes(layout, CellAttributes(cell, font, wrap, stacked, utf8).get());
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
    if (!wrap && !merged && !fill && cell.value.kind == CellValue::Text && tw > inner) {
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
        if (keep < int(utf8.size()))
            setOwnText(QByteArray(text, keep));
    }

    // Most texts fit their cell; clipping only the others keeps the pages small.
    const double shownW = wrap ? inner : tw, shownH = th * fontScale;
    const bool clip = x < clipL - 0.01 || x + shownW > clipR + 0.01 || y < y1 - 0.01 || y + shownH > y2 + 0.01;
    const bool fontSet = UseFontOf(cr, layout);
    // A drawing state of its own only when needed: each copies the page's clip, from a
    // pool that every thread shares.
    const bool ownState = clip || fontScale != 1;
    if (ownState)
        cairo_save(cr);
    if (clip) {
        cairo_rectangle(cr, clipL, y1, clipR - clipL, y2 - y1);
        cairo_clip(cr);
    }
    cairo_move_to(cr, x, y);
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
void Painter::rotated(PangoLayout* layout, double angle, double tw, double th, HAlign h, VAlign v, double x1, double x2,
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
            AddRunAttributes(attrs.get(), run.font, base, start, guint(text.toUtf8().size()));
        }
        const QByteArray utf8 = text.toUtf8();
        if (utf8.isEmpty() && !pic)
            continue;
        const Owned<PangoLayout> owned(pango_layout_new(ctx));
        PangoLayout* layout = owned.get();
        pango_layout_set_font_description(layout, Owned<PangoFontDescription>(Describe(base)).get());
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
        it = images.emplace(&pic, Owned<cairo_surface_t>(PictureSurface(pic))).first;
        if (!it->second && sheet)
            ++unreadablePictures[int(sheet - wb.sheets().data())];
    }
    if (it->second)
        DrawPicture(cr, it->second.get(), pic, x, y, w, h);
}

}  // namespace pdf
