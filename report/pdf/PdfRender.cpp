#include "PdfRender.h"
#define POINTERHOLDER_TRANSITION 4

#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include "PdfFinish.h"

#include <algorithm>
#include <cmath>
#include <memory>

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

// The metric-compatible free fonts stand in for the office ones.
QByteArray FontFamily(const QString& name)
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

// ------------------------------------------------------------ header and footer

struct HfText {
    QByteArray utf8;
    PangoAttrList* attrs = nullptr;
};

struct HfContext {
    int page, pages;
    QString sheet, file;
    QDateTime now;
};

// Splits "&LЛевый&CСредний&RПравый" into three sections with their fonts.
std::array<HfText, 3> ParseHeaderFooter(const QString& code, const Font& base, const HfContext& ctx)
{
    std::array<QString, 3> text;
    std::array<PangoAttrList*, 3> attrs{pango_attr_list_new(), pango_attr_list_new(), pango_attr_list_new()};
    int sec = 1;
    Font font = base;
    auto append = [&](const QString& s) {
        if (s.isEmpty())
            return;
        const guint start = guint(text[sec].toUtf8().size());
        text[sec] += s;
        const guint end = guint(text[sec].toUtf8().size());
        AddRunAttributes(attrs[sec], font, base, start, end);
    };
    QString run;
    auto flush = [&] {
        append(run);
        run.clear();
    };
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code[i];
        if (ch != u'&' || i + 1 >= code.size()) {
            run += ch;
            continue;
        }
        const QChar k = code[++i];
        auto number = [&](int value) {
            // "&P+1" and "&P-1" shift the number.
            if (i + 1 < code.size() && (code[i + 1] == u'+' || code[i + 1] == u'-')) {
                qsizetype j = i + 2;
                while (j < code.size() && code[j].isDigit())
                    ++j;
                if (j > i + 2) {
                    const int d = code.mid(i + 2, j - i - 2).toInt();
                    value += code[i + 1] == u'+' ? d : -d;
                    i = j - 1;
                }
            }
            run += QString::number(value);
        };
        switch (k.unicode()) {
        case '&': run += u'&'; break;
        case 'L': case 'l': flush(); sec = 0; break;
        case 'C': case 'c': flush(); sec = 1; break;
        case 'R': case 'r': flush(); sec = 2; break;
        case 'P': case 'p': number(ctx.page); break;
        case 'N': case 'n': number(ctx.pages); break;
        case 'D': case 'd': run += QLocale().toString(ctx.now.date(), QLocale::ShortFormat); break;
        case 'T': case 't': run += QLocale().toString(ctx.now.time(), QLocale::ShortFormat); break;
        case 'A': case 'a': run += ctx.sheet; break;
        case 'F': case 'f': run += ctx.file; break;
        case 'Z': case 'z': break;
        case 'G': case 'g': break;  // pictures are not printed
        case 'B': case 'b': flush(); font.bold = !font.bold; break;
        case 'I': case 'i': flush(); font.italic = !font.italic; break;
        case 'U': case 'u': flush(); font.underline = font.underline ? 0 : 1; break;
        case 'E': case 'e': flush(); font.underline = font.underline ? 0 : 2; break;
        case 'S': case 's': flush(); font.strike = !font.strike; break;
        case 'X': case 'x': case 'Y': case 'y': break;
        case 'K': case 'k': {
            flush();
            const QString hex = code.mid(i + 1, 6);
            bool ok = false;
            const uint rgb = hex.toUInt(&ok, 16);
            if (ok && hex.size() == 6) {
                font.color = Color{true, 0xFF000000u | rgb};
                i += 6;
            }
            break;
        }
        case '"': {
            flush();
            const qsizetype end = code.indexOf(u'"', i + 1);
            const QString fontCode = code.mid(i + 1, (end < 0 ? code.size() : end) - i - 1);
            i = end < 0 ? code.size() : end;
            const QString family = fontCode.section(u',', 0, 0).trimmed();
            const QString style = fontCode.section(u',', 1).trimmed().toLower();
            if (!family.isEmpty() && family != QLatin1String("-"))
                font.name = family;
            font.bold = style.contains(QLatin1String("bold")) || style.contains(QStringLiteral("полужирный"));
            font.italic = style.contains(QLatin1String("italic")) || style.contains(QStringLiteral("курсив"));
            break;
        }
        default:
            if (k.isDigit()) {
                flush();
                qsizetype j = i;
                while (j < code.size() && code[j].isDigit() && j - i < 3)
                    ++j;
                font.size = std::clamp(code.mid(i, j - i).toDouble(), 1.0, 409.0);
                i = j - 1;
            }
        }
    }
    flush();
    std::array<HfText, 3> out;
    for (int s = 0; s < 3; ++s) {
        out[s].utf8 = text[s].toUtf8();
        out[s].attrs = attrs[s];
    }
    return out;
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
    PangoLayout* layout = pango_layout_new(ctx);
    PangoFontDescription* d = Describe(base, 96.0 / 72.0);
    pango_layout_set_font_description(layout, d);
    int best = 0;
    for (char digit = '0'; digit <= '9'; ++digit) {
        pango_layout_set_text(layout, &digit, 1);
        int w = 0, h = 0;
        pango_layout_get_size(layout, &w, &h);
        best = std::max(best, w);
    }
    pango_font_description_free(d);
    g_object_unref(layout);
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

Geometry Measure(const Sheet& sh, const Range& area, double mdw)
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
    // Overflowing text may look one screen beyond the area; it is clipped there anyway.
    g.colX.assign(g.lastCol + 2, 0);
    for (int c = 1; c <= g.lastCol; ++c)
        g.colX[c + 1] = g.colX[c] + ColumnPt(sh, sh.col(c), mdw);
    g.rowY.assign(g.lastRow + 2, 0);
    for (int r = 1; r <= g.lastRow; ++r) {
        const RowInfo ri = sh.row(r);
        const double h = ri.hidden ? 0 : ri.height >= 0 ? ri.height : sh.defaultRowHeight;
        g.rowY[r + 1] = g.rowY[r] + h;
    }
    return g;
}

// Bands of rows or columns that fit one page each.
std::vector<std::pair<int, int>> Bands(int from, int to, const std::vector<double>& edges, double room,
                                       const std::vector<int>& breaks, bool useBreaks)
{
    std::vector<std::pair<int, int>> out;
    int start = from;
    double used = 0;
    for (int i = from; i <= to; ++i) {
        const double size = edges[i + 1] - edges[i];
        if (i > start && used + size > room + 0.01) {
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
    if (start <= to)
        out.push_back({start, to});
    return out;
}

struct SheetPages {
    Geometry geo;
    double paperW = 0, paperH = 0, scale = 1;
    std::vector<std::pair<int, int>> rowBands, colBands;
    std::vector<std::pair<int, int>> order;  // (row band, col band) per page
};

SheetPages Paginate(const Sheet& sh, const Styles& styles, double mdw)
{
    SheetPages sp;
    const PageSetup& p = sh.page;
    PaperSize(p, sp.paperW, sp.paperH);
    std::optional<Range> area = sh.printArea;
    if (area) {
        // A print area of whole rows or columns stops at what is used.
        if (auto used = sh.usedRange(styles)) {
            if (area->c2 == 16384) area->c2 = std::max(area->c1, used->c2);
            if (area->r2 == 1048576) area->r2 = std::max(area->r1, used->r2);
        }
    } else {
        area = sh.usedRange(styles);
    }
    if (!area)
        return sp;
    sp.geo = Measure(sh, *area, mdw);
    const Geometry& g = sp.geo;
    const double roomW = std::max(36.0, sp.paperW - (p.left + p.right) * kPtPerInch);
    const double roomH = std::max(36.0, sp.paperH - (p.top + p.bottom) * kPtPerInch);
    const double totalW = g.colX[area->c2 + 1] - g.colX[area->c1];
    const double totalH = g.rowY[area->r2 + 1] - g.rowY[area->r1];

    auto layout = [&](double s) {
        sp.scale = s;
        sp.colBands = Bands(area->c1, area->c2, g.colX, roomW / s, p.colBreaks, !(p.fitToPage && p.fitToWidth > 0));
        sp.rowBands = Bands(area->r1, area->r2, g.rowY, roomH / s, p.rowBreaks, !(p.fitToPage && p.fitToHeight > 0));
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
    for (int a = 0; a < int(p.overThenDown ? sp.rowBands.size() : sp.colBands.size()); ++a)
        for (int b = 0; b < int(p.overThenDown ? sp.colBands.size() : sp.rowBands.size()); ++b)
            sp.order.push_back(p.overThenDown ? std::pair{a, b} : std::pair{b, a});
    return sp;
}

// ------------------------------------------------------------ drawing

struct Painter {
    cairo_t* cr;
    PangoContext* ctx;
    const Workbook& wb;
    const Styles& styles;
    double mdw;

    bool hasValue(const Sheet& sh, int r, int c) const
    {
        const Cell* cell = sh.cell(r, c);
        return cell && cell->value.kind != CellValue::Empty &&
               !(cell->value.kind == CellValue::Text && cell->value.text.isEmpty());
    }

    QString displayText(const Cell& cell) const
    {
        const CellValue& v = cell.value;
        switch (v.kind) {
        case CellValue::Text: return v.text;
        case CellValue::Number:
            return FormatNumber(v.number, styles.formatCode(styles.cellStyle(cell.style).numFmt));
        case CellValue::Bool: return v.number ? QStringLiteral("ИСТИНА") : QStringLiteral("ЛОЖЬ");
        case CellValue::ErrorValue: return v.text;
        default: return {};
        }
    }

    void line(double x1, double y1, double x2, double y2, const BorderSide& side)
    {
        if (side.style == BorderStyle::None)
            return;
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
        cairo_set_line_width(cr, w);
        cairo_set_dash(cr, dash.data(), int(dash.size()), 0);
        if (side.style == BorderStyle::Double) {
            const bool horizontal = y1 == y2;
            for (double off : {-0.75, 0.75}) {
                cairo_move_to(cr, x1 + (horizontal ? 0 : off), y1 + (horizontal ? off : 0));
                cairo_line_to(cr, x2 + (horizontal ? 0 : off), y2 + (horizontal ? off : 0));
            }
            cairo_set_line_width(cr, 0.5);
        } else {
            cairo_move_to(cr, x1, y1);
            cairo_line_to(cr, x2, y2);
        }
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
    }

    // Draws one page of a sheet with (0,0) at the first cell's corner.
    void page(const SheetPages& sp, int rb, int cb)
    {
        const Geometry& g = sp.geo;
        const Sheet& sh = *g.sheet;
        // Plain variables, not structured bindings: the lambdas below capture them.
        const int r1 = sp.rowBands[rb].first, r2 = sp.rowBands[rb].second;
        const int c1 = sp.colBands[cb].first, c2 = sp.colBands[cb].second;
        const double ox = g.colX[c1], oy = g.rowY[r1];
        auto X = [&](int c) { return g.colX[c] - ox; };
        auto Y = [&](int r) { return g.rowY[r] - oy; };
        const double bandW = X(c2 + 1), bandH = Y(r2 + 1);

        cairo_save(cr);
        cairo_rectangle(cr, 0, 0, bandW, bandH);
        cairo_clip(cr);

        // Merged ranges that reach into the page, drawn as one cell.
        std::vector<const Range*> merges;
        for (const Range& m : sh.merges)
            if (m.r1 <= r2 && m.r2 >= r1 && m.c1 <= c2 && m.c2 >= c1 && m.r2 <= g.lastRow && m.c2 <= g.lastCol)
                merges.push_back(&m);

        // Fills.
        for (int r = r1; r <= r2; ++r) {
            if (g.rowHeight(r) <= 0)
                continue;
            for (int c = c1; c <= c2; ++c) {
                const Cell* cell = sh.cell(r, c);
                if (!cell || sh.mergeAt(r, c))
                    continue;
                const Fill& f = styles.fill(styles.cellStyle(cell->style).fill);
                if (f.solid) {
                    SetRgb(cr, f.color.argb);
                    cairo_rectangle(cr, X(c), Y(r), g.colWidth(c), g.rowHeight(r));
                    cairo_fill(cr);
                }
            }
        }
        for (const Range* m : merges) {
            const Cell* cell = sh.cell(m->r1, m->c1);
            const Fill& f = styles.fill(styles.cellStyle(cell ? cell->style : 0).fill);
            if (f.solid) {
                SetRgb(cr, f.color.argb);
                cairo_rectangle(cr, X(m->c1), Y(m->r1), X(m->c2 + 1) - X(m->c1), Y(m->r2 + 1) - Y(m->r1));
                cairo_fill(cr);
            }
        }

        if (sh.page.gridLines) {
            SetRgb(cr, 0xFFC0C0C0);
            cairo_set_line_width(cr, 0.25);
            for (int c = c1; c <= c2 + 1; ++c) {
                cairo_move_to(cr, X(c), 0);
                cairo_line_to(cr, X(c), bandH);
            }
            for (int r = r1; r <= r2 + 1; ++r) {
                cairo_move_to(cr, 0, Y(r));
                cairo_line_to(cr, bandW, Y(r));
            }
            cairo_stroke(cr);
        }

        // The stored cells of the visible rows r1 to r2.
        auto forEachCell = [&](auto&& visit) {
            for (int r = r1; r <= r2; ++r) {
                if (g.rowHeight(r) <= 0)
                    continue;
                auto row = sh.rows.find(r);
                if (row == sh.rows.end())
                    continue;
                for (const auto& [c, cell] : row->second)
                    visit(r, c, cell);
            }
        };

        // Texts.
        forEachCell([&](int r, int c, const Cell& cell) {
            if (c < c1 - 64 || c > c2 + 64 || sh.mergeAt(r, c) || !hasValue(sh, r, c))
                return;
            if (c > g.lastCol || g.colWidth(c) <= 0)
                return;
            text(sh, g, cell, r, r, c, c, ox, oy, c1, c2);
        });
        for (const Range* m : merges) {
            const Cell* cell = sh.cell(m->r1, m->c1);
            if (cell && hasValue(sh, m->r1, m->c1))
                text(sh, g, *cell, m->r1, m->r2, m->c1, m->c2, ox, oy, c1, c2);
        }

        // Borders: every cell its own; inside a merged range only its outline.
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
        forEachCell([&](int r, int c, const Cell& cell) {
            if (c < c1 || c > c2 || g.colWidth(c) <= 0)
                return;
            const Border& b = styles.border(styles.cellStyle(cell.style).border);
            const Range* m = sh.mergeAt(r, c);
            const double x1 = X(c), x2 = X(c + 1), y1 = Y(r), y2 = Y(r + 1);
            if (!m || r == m->r1) line(x1, y1, x2, y1, b.top);
            if (!m || r == m->r2) line(x1, y2, x2, y2, b.bottom);
            if (!m || c == m->c1) line(x1, y1, x1, y2, b.left);
            if (!m || c == m->c2) line(x2, y1, x2, y2, b.right);
        });
        cairo_restore(cr);
    }

    void text(const Sheet& sh, const Geometry& g, const Cell& cell, int r1, int r2, int c1, int c2, double ox,
              double oy, int pageC1, int pageC2)
    {
        const CellStyle& st = styles.cellStyle(cell.style);
        const Font& font = styles.font(st.font);
        QString s = displayText(cell);
        if (s.isEmpty())
            return;
        const bool merged = r1 != r2 || c1 != c2;
        const bool wrap = st.wrap || st.h == HAlign::Justify || st.v == VAlign::Justify;
        if (!wrap)
            s.replace(u'\n', u' ');
        HAlign h = st.h;
        if (h == HAlign::General)
            h = cell.value.kind == CellValue::Number ? HAlign::Right
                : (cell.value.kind == CellValue::Bool || cell.value.kind == CellValue::ErrorValue) ? HAlign::Center
                                                                                                     : HAlign::Left;
        if (h == HAlign::CenterContinuous || h == HAlign::Distributed)
            h = HAlign::Center;
        if (h == HAlign::Fill)
            h = HAlign::Left;

        double x1 = g.colX[c1] - ox, x2 = g.colX[c2 + 1] - ox;
        const double y1 = g.rowY[r1] - oy, y2 = g.rowY[r2 + 1] - oy;
        // One indent level is three spaces of the default font, half a digit each.
        const double indent = st.indent * 1.5 * mdw * 0.75;

        PangoLayout* layout = pango_layout_new(ctx);
        PangoFontDescription* desc = Describe(font);
        pango_layout_set_font_description(layout, desc);
        pango_font_description_free(desc);
        const QByteArray utf8 = s.toUtf8();
        pango_layout_set_text(layout, utf8.constData(), int(utf8.size()));
        PangoAttrList* attrs = pango_attr_list_new();
        AddRunAttributes(attrs, font, font, 0, guint(utf8.size()));
        if (!cell.value.runs.isEmpty() && cell.value.kind == CellValue::Text) {
            guint pos = 0;
            for (const TextRun& run : cell.value.runs) {
                QString t = run.text;
                if (!wrap)
                    t.replace(u'\n', u' ');
                const guint len = guint(t.toUtf8().size());
                if (run.font)
                    AddRunAttributes(attrs, *run.font, font, pos, pos + len);
                pos += len;
            }
        }
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);

        const double inner = std::max(1.0, x2 - x1 - 2 * kPad - indent);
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
        const double th = double(logical.height) / PANGO_SCALE;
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
        if (!wrap && fontScale == 1 && x + tw > clipR && h != HAlign::Right && h != HAlign::Center) {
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
        g_object_unref(layout);
    }

    void headerFooter(const QString& code, bool header, const PageSetup& p, double pw, double ph,
                      const HfContext& hctx)
    {
        if (code.isEmpty())
            return;
        auto parts = ParseHeaderFooter(code, styles.font(0), hctx);
        const double left = p.left * kPtPerInch, right = pw - p.right * kPtPerInch;
        for (int s = 0; s < 3; ++s) {
            if (!parts[s].utf8.isEmpty()) {
                PangoLayout* layout = pango_layout_new(ctx);
                PangoFontDescription* desc = Describe(styles.font(0));
                pango_layout_set_font_description(layout, desc);
                pango_font_description_free(desc);
                pango_layout_set_text(layout, parts[s].utf8.constData(), int(parts[s].utf8.size()));
                pango_layout_set_attributes(layout, parts[s].attrs);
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
                g_object_unref(layout);
            }
            pango_attr_list_unref(parts[s].attrs);
        }
    }
};

cairo_status_t AppendToBuffer(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<QByteArray*>(closure)->append(reinterpret_cast<const char*>(data), qsizetype(length));
    return CAIRO_STATUS_SUCCESS;
}

// Exact text positions need unhinted metrics.
PangoContext* NewContext()
{
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* ctx = pango_font_map_create_context(map);
    pango_cairo_context_set_resolution(ctx, 72);
    cairo_font_options_t* opts = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(ctx, opts);
    cairo_font_options_destroy(opts);
    pango_context_set_round_glyph_positions(ctx, FALSE);
    return ctx;
}

struct Job {
    int sheet;
    SheetPages pages;
};

std::vector<Job> Plan(const Workbook& wb, PangoContext* ctx, double& mdw)
{
    mdw = MaxDigitWidthPx(ctx, wb.styles().font(0));
    std::vector<Job> jobs;
    for (int i = 0; i < int(wb.sheets().size()); ++i) {
        const Sheet& sh = wb.sheets()[i];
        if (sh.state != SheetState::Visible)
            continue;
        SheetPages sp = Paginate(sh, wb.styles(), mdw);
        if (!sp.order.empty())
            jobs.push_back({i, std::move(sp)});
    }
    return jobs;
}

}  // namespace

std::vector<PagePlan> PlanPages(const Workbook& wb)
{
    PangoContext* ctx = NewContext();
    double mdw = 7;
    std::vector<Job> jobs = Plan(wb, ctx, mdw);
    g_object_unref(ctx);
    std::vector<PagePlan> out;
    for (const Job& j : jobs)
        for (const auto& [rb, cb] : j.pages.order)
            out.push_back({j.sheet, j.pages.rowBands[rb].first, j.pages.rowBands[rb].second,
                           j.pages.colBands[cb].first, j.pages.colBands[cb].second, j.pages.paperW,
                           j.pages.paperH, j.pages.scale});
    return out;
}

Result<QByteArray> RenderPdf(const Workbook& wb, const RenderOptions& options)
{
    PangoContext* ctx = NewContext();
    double mdw = 7;
    std::vector<Job> jobs = Plan(wb, ctx, mdw);
    int total = 0;
    for (const Job& j : jobs)
        total += int(j.pages.order.size());
    if (total == 0) {
        g_object_unref(ctx);
        return Error{QStringLiteral("В книге нет видимых листов с данными для печати")};
    }
    // A cell at the sheet's far corner would otherwise make a million empty pages.
    if (total > kMaxPages) {
        g_object_unref(ctx);
        return Error{QStringLiteral("Книга дала бы %1 страниц; больше %2 не печатается").arg(total).arg(kMaxPages)};
    }

    QByteArray raw;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(AppendToBuffer, &raw, jobs[0].pages.paperW,
                                                                   jobs[0].pages.paperH);
    const QString title = options.documentTitle.isEmpty() ? options.outlineTitle : options.documentTitle;
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.toUtf8().constData());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "orglist");
    const QByteArray stamp = options.now.toUTC().toString(Qt::ISODate).toUtf8();
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, stamp.constData());
    cairo_t* cr = cairo_create(surface);
    Painter painter{cr, ctx, wb, wb.styles(), mdw};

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
            const double contentW = (g.colX[sp.colBands[cb].second + 1] - g.colX[sp.colBands[cb].first]) * sp.scale;
            const double contentH = (g.rowY[sp.rowBands[rb].second + 1] - g.rowY[sp.rowBands[rb].first]) * sp.scale;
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
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    g_object_unref(ctx);
    if (status != CAIRO_STATUS_SUCCESS)
        return Error{QStringLiteral("Ошибка построения PDF: %1").arg(QString::fromUtf8(cairo_status_to_string(status)))};
    return pdf::Finish(raw);
}

std::optional<Error> WritePdf(const Workbook& wb, const QString& path, const RenderOptions& options)
{
    auto bytes = RenderPdf(wb, options);
    if (!bytes.ok())
        return bytes.error();
    QSaveFile f(path);
    // Unbuffered, so that a full disk fails the write rather than replacing the old
    // report with a truncated one at commit().
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Error{QStringLiteral("Не удалось создать файл «%1»: %2").arg(path, f.errorString())};
    if (f.write(*bytes) != bytes->size() || !f.commit())
        return Error{QStringLiteral("Не удалось записать файл «%1»: %2").arg(path, f.errorString())};
    return std::nullopt;
}

}  // namespace pdf
