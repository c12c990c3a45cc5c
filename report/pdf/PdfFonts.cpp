#include "report/pdf/PdfRenderPrivate.h"

#include "report/pdf/ReportFonts.h"

#include <cmath>

namespace pdf {

using namespace xlsx;

namespace {

// The metric-compatible free fonts stand in for the office ones.
QByteArray OfficeFontFamily(const QString& name)
{
    static const std::pair<const char*, const char*> map[] = {
        {"Arial", "Liberation Sans"},
        {"Helvetica", "Liberation Sans"},
        {"Arial Narrow", "Liberation Sans Narrow"},
        {"Times New Roman", "Liberation Serif"},
        {"Times", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
        {"Courier", "Liberation Mono"},
        {"Calibri", "Carlito"},
        {"Cambria", "Caladea"},
    };
    for (const auto& [from, to] : map)
        if (name.compare(QLatin1String(from), Qt::CaseInsensitive) == 0)
            return to;
    return name.isEmpty() ? QByteArray("Liberation Sans") : name.toUtf8();
}

QByteArray FontFamily(FontUse& fonts, const QString& name)
{
    QByteArray family = OfficeFontFamily(name);
    if (fonts.fixed && !HasReportFont(family))
        fonts.familyMissing = true;
    return family;
}

}  // namespace

PangoFontDescription* Describe(FontUse& fonts, const Font& f, double scale)
{
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, FontFamily(fonts, f.name).constData());
    pango_font_description_set_size(d, int(std::lround(f.size * scale * PANGO_SCALE)));
    pango_font_description_set_weight(d, f.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, f.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return d;
}

// Attributes of one text run in a layout, from byte `start` to `end`.
void AddRunAttributes(FontUse& fonts, PangoAttrList* list, const Font& f, const Font& base, guint start, guint end)
{
    auto add = [&](PangoAttribute* a) {
        a->start_index = start;
        a->end_index = end;
        pango_attr_list_insert(list, a);
    };
    if (f.name != base.name)
        add(pango_attr_family_new(FontFamily(fonts, f.name).constData()));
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

// Exact text positions need unhinted metrics.
Owned<PangoContext> NewContext(const FontUse& fonts)
{
    constexpr double kDpi = 72;  // font sizes are in points, as the page is
    PangoFontMap* map = FontMapFor(fonts.fixed);
    // Pango measures a font's line height with a context of the map's own making, at
    // the map's resolution: at the report's, that context finds the very fonts the
    // text is set in, instead of loading each a second time.
    if (PANGO_IS_CAIRO_FONT_MAP(map) && pango_cairo_font_map_get_resolution(PANGO_CAIRO_FONT_MAP(map)) != kDpi)
        pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map), kDpi);
    Owned<PangoContext> ctx(pango_font_map_create_context(map));
    pango_cairo_context_set_resolution(ctx.get(), kDpi);
    const Owned<cairo_font_options_t> opts(cairo_font_options_create());
    cairo_font_options_set_hint_metrics(opts.get(), CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(opts.get(), CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(ctx.get(), opts.get());
    pango_context_set_round_glyph_positions(ctx.get(), FALSE);
    return ctx;
}

}  // namespace pdf
