// Shapes over the cells: their outline path, fill, line with its arrows, and text,
// turned and mirrored about the box's centre.
#include "report/pdf/PdfRenderPrivate.h"

#include <cmath>
#include <numbers>

namespace pdf {

using namespace xlsx;

namespace {

// The top byte is the opacity, so a colour given as 0x00RRGGBB would leave no trace.
void SetArgb(cairo_t* cr, uint32_t argb)
{
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                          ((argb >> 24) & 0xFF) / 255.0);
}

// Only adds the path, centred on the origin, and paints nothing, so that the caller can fill and
// stroke the same outline.
void Outline(cairo_t* cr, const Shape& s, double w, double h)
{
    switch (s.geometry) {
    case Shape::Rect: cairo_rectangle(cr, -w / 2, -h / 2, w, h); break;
    case Shape::RoundRect: {
        const double r = std::min(w, h) / 6;
        // Without a new sub-path the first arc would be joined by a line to wherever the path
        // stood. The arcs go clockwise from the top right corner, and cairo draws the straight
        // sides between them.
        cairo_new_sub_path(cr);
        cairo_arc(cr, w / 2 - r, -h / 2 + r, r, -std::numbers::pi / 2, 0);
        cairo_arc(cr, w / 2 - r, h / 2 - r, r, 0, std::numbers::pi / 2);
        cairo_arc(cr, -w / 2 + r, h / 2 - r, r, std::numbers::pi / 2, std::numbers::pi);
        cairo_arc(cr, -w / 2 + r, -h / 2 + r, r, std::numbers::pi, 3 * std::numbers::pi / 2);
        cairo_close_path(cr);
        break;
    }
    case Shape::Ellipse:
        // The ellipse is a unit circle under a scale, and a scale of 0 would put the context into
        // an error state. The scale is undone before stroking, or the pen would be stretched with
        // it; the path itself survives the restore.
        if (w > 0.01 && h > 0.01) {
            cairo_save(cr);
            cairo_scale(cr, w / 2, h / 2);
            cairo_new_sub_path(cr);
            cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
            cairo_restore(cr);
        }
        break;
    // Runs from the top left to the bottom right; the other directions come from the flips set in
    // shapeOutline.
    case Shape::Line:
        cairo_move_to(cr, -w / 2, -h / 2);
        cairo_line_to(cr, w / 2, h / 2);
        break;
    }
}

// A filled arrow head at (x, y) pointing away from (fromX, fromY).
void Arrow(cairo_t* cr, double fromX, double fromY, double x, double y, double lineWidth)
{
    const double len = std::hypot(x - fromX, y - fromY);
    if (len < 0.01)
        return;
    const double ux = (x - fromX) / len, uy = (y - fromY) / len;
    // The head is as wide as it is long, and at least 6 points. A line of width 1 going right and
    // ending at (100, 0) gets its back corners at (94, 3) and (94, -3).
    const double size = std::max(6.0, 3 * lineWidth);
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x - ux * size - uy * size / 2, y - uy * size + ux * size / 2);
    cairo_line_to(cr, x - ux * size + uy * size / 2, y - uy * size - ux * size / 2);
    cairo_close_path(cr);
    cairo_fill(cr);
}

}  // namespace

void Painter::shape(const Shape& s, double x, double y, double w, double h)
{
    // The shape's box is given in fractions of the frame: with x = 100, w = 200, fx = 0.25 and fw
    // = 0.5 it starts at 150 and is 100 wide.
    const double bx = x + s.fx * w, by = y + s.fy * h, bw = s.fw * w, bh = s.fh * h;
    // Written as a negation so that NaN is turned away too. One side may be 0, as for a level
    // line, but not both.
    if (!(bw >= 0 && bh >= 0) || !std::isfinite(bx + by + bw + bh) || bw + bh <= 0)
        return;
    cairo_save(cr);
    cairo_translate(cr, bx + bw / 2, by + bh / 2);
    // The rotation holds for outline and text alike. The mirroring is set and undone within
    // shapeOutline, so the text of a flipped shape still reads the right way round.
    cairo_rotate(cr, s.rotation * std::numbers::pi / 180);
    shapeOutline(s, bw, bh);
    shapeText(s, bw, bh);
    cairo_restore(cr);
}

// The shape's outline, filled and stroked, with its arrows, in a box of bw × bh
// centred on the origin.
void Painter::shapeOutline(const Shape& s, double bw, double bh)
{
    cairo_save(cr);
    cairo_scale(cr, s.flipH ? -1 : 1, s.flipV ? -1 : 1);
    Outline(cr, s, bw, bh);
    if (s.fill && s.geometry != Shape::Line) {
        SetArgb(cr, *s.fill);
        // The path is kept for the stroke that may follow.
        cairo_fill_preserve(cr);
    }
    if (s.line && s.lineWidth > 0) {
        SetArgb(cr, *s.line);
        cairo_set_line_width(cr, s.lineWidth);
        const double dash[] = {3 * s.lineWidth, s.lineWidth};
        cairo_set_dash(cr, dash, s.dashed ? 2 : 0, 0);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
        if (s.geometry == Shape::Line) {
            // Comes after the stroke, which used up the path, so the head is filled alone, in the
            // line's colour. The ends are those before mirroring; the flip still in force carries
            // the heads along with the line.
            if (s.arrowAtStart)
                Arrow(cr, bw / 2, bh / 2, -bw / 2, -bh / 2, s.lineWidth);
            if (s.arrowAtEnd)
                Arrow(cr, -bw / 2, -bh / 2, bw / 2, bh / 2, s.lineWidth);
        }
    }
    // A shape without a line still has its path here, and cairo_restore does not clear it: it
    // would run into the next thing drawn.
    cairo_new_path(cr);
    cairo_restore(cr);
}

// The text inside the box less its insets, paragraph under paragraph.
void Painter::shapeText(const Shape& s, double bw, double bh)
{
    constexpr double kInsetX = 7.2, kInsetY = 3.6;
    // A box narrower than the two insets would give a negative width, and pango takes -1 as no
    // wrapping at all.
    const double tw = std::max(1.0, bw - 2 * kInsetX);
    std::vector<Owned<PangoLayout>> paragraphs;
    double total = 0;
    const PangoMatrix* now = pango_context_get_matrix(ctx);
    // Copied by value, as paragraphLayout updates the context's matrix to the turned one. No
    // matrix means the identity.
    const PangoMatrix page = now ? *now : PangoMatrix PANGO_MATRIX_INIT;
    // All paragraphs are laid out before any is drawn, because the anchor needs their total
    // height. Those without runs are skipped, as paragraphLayout reads the first run, and no more
    // than 1000 are kept.
    for (const ShapeParagraph& para : s.text) {
        if (para.runs.isEmpty() || paragraphs.size() >= 1000)
            continue;
        paragraphs.push_back(paragraphLayout(para, tw));
        PangoRectangle logical;
        pango_layout_get_extents(paragraphs.back().get(), nullptr, &logical);
        total += double(logical.height) / PANGO_SCALE;
    }
    // The origin is the box's centre. In a box 60 high, text 20 high starts at -10 when centred,
    // at 6.4 at the bottom and at -26.4 at the top.
    double ty = s.textAnchor == VAlign::Center   ? -total / 2
                : s.textAnchor == VAlign::Bottom ? bh / 2 - kInsetY - total
                                                 : -bh / 2 + kInsetY;
    for (const Owned<PangoLayout>& layout : paragraphs) {
        cairo_move_to(cr, -bw / 2 + kInsetX, ty);
        pango_cairo_show_layout(cr, layout.get());
        PangoRectangle logical;
        pango_layout_get_extents(layout.get(), nullptr, &logical);
        ty += double(logical.height) / PANGO_SCALE;
    }
    // The context is every cell's: it gets the page's matrix back.
    pango_context_set_matrix(ctx, &page);
}

// One paragraph of a shape's text, wrapped to `tw` points.
Owned<PangoLayout> Painter::paragraphLayout(const ShapeParagraph& para, double tw)
{
    // The first run must have a font: it is the layout's own and serves the runs that have none.
    const Font& base = *para.runs.front().font;
    QString text;
    const Owned<PangoAttrList> attrs(pango_attr_list_new());
    for (const TextRun& run : para.runs) {
        // Pango counts attribute ranges in UTF-8 bytes, not in QString's characters. After a first
        // run "Für", of 4 bytes, a second run "x" covers 4 to 5.
        const guint start = guint(text.toUtf8().size());
        text += run.text;
        AddRunAttributes(texts.fonts, attrs.get(), run.font ? *run.font : base, base, start,
                         guint(text.toUtf8().size()));
    }
    // A paragraph whose runs are all empty is laid out as one space and still takes up a line.
    const QByteArray utf8 = text.isEmpty() ? QByteArray(" ") : text.toUtf8();
    Owned<PangoLayout> layout(pango_layout_new(ctx));
    pango_layout_set_font_description(layout.get(), Owned<PangoFontDescription>(Describe(texts.fonts, base)).get());
    pango_layout_set_text(layout.get(), utf8.constData(), int(utf8.size()));
    pango_layout_set_attributes(layout.get(), attrs.get());
    pango_layout_set_width(layout.get(), int(tw * PANGO_SCALE));
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(layout.get(), para.align == HAlign::Center  ? PANGO_ALIGN_CENTER
                                             : para.align == HAlign::Right ? PANGO_ALIGN_RIGHT
                                                                           : PANGO_ALIGN_LEFT);
    if (para.align == HAlign::Justify)
        pango_layout_set_justify(layout.get(), TRUE);
    pango_cairo_update_layout(cr, layout.get());
    return layout;
}

}  // namespace pdf
