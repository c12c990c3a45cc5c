// Prints the shipped template, as a save does, then forgets one drawing object on
// purpose: in the sanitizer build the leak check must fail on each of them, with the
// suite's suppressions, and pass with "none". Keeps those suppressions honest.
//   leak_canary none|layout|font-description|attributes|font-map|context|surface
#include "report/pdf/PdfRender.h"
#include "report/xlsx/Workbook.h"

#include <QCoreApplication>
#include <QFile>
#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <cstring>
#include <functional>

namespace {

cairo_status_t Discard(void*, const unsigned char*, unsigned int) { return CAIRO_STATUS_SUCCESS; }

// A layout that has shaped text, so that it holds fonts from the caches.
PangoLayout* ShapedLayout(PangoContext* ctx)
{
    PangoLayout* layout = pango_layout_new(ctx);
    pango_layout_set_text(layout, "Забытый макет 123", -1);
    int w = 0, h = 0;
    pango_layout_get_size(layout, &w, &h);
    return layout;
}

const struct {
    const char* name;
    std::function<void(PangoContext*)> forget;
} kForgotten[] = {
    {"none", [](PangoContext*) {}},
    {"layout", [](PangoContext* ctx) { ShapedLayout(ctx); }},
    {"font-description", [](PangoContext*) { pango_font_description_from_string("Liberation Sans Bold 10"); }},
    {"attributes",
     [](PangoContext*) {
         PangoAttrList* list = pango_attr_list_new();
         pango_attr_list_insert(list, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
     }},
    // Text is not shaped with this map: pango sorts its fonts in pool threads that
    // keep the map reachable until they end, and under load they outlive main.
    {"font-map",
     [](PangoContext*) {
         PangoFontMap* map = pango_cairo_font_map_new();
         g_object_unref(pango_font_map_create_context(map));
     }},
    {"context", [](PangoContext*) { pango_font_map_create_context(pango_cairo_font_map_get_default()); }},
    {"surface", [](PangoContext*) { cairo_pdf_surface_create_for_stream(Discard, nullptr, 595, 842); }},
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const char* kind = argc == 2 ? argv[1] : "";
    for (const auto& f : kForgotten) {
        if (std::strcmp(f.name, kind) != 0)
            continue;
        QFile t(QStringLiteral(ORGLIST_BINARY_DIR "/Template_rep/Template_rep.xltx"));
        if (!t.open(QIODevice::ReadOnly))
            return 2;
        auto wb = xlsx::Workbook::fromBytes(t.readAll(), QStringLiteral("Template_rep.xltx"));
        if (!wb.ok() || !pdf::RenderPdf(**wb).ok())
            return 2;
        PangoContext* ctx = pango_font_map_create_context(pango_cairo_font_map_get_default());
        f.forget(ctx);
        g_object_unref(ctx);
        return 0;
    }
    std::fputs("leak_canary", stderr);
    for (const auto& f : kForgotten)
        std::fprintf(stderr, "%s%s", &f == kForgotten ? " " : "|", f.name);
    std::fputs("\n", stderr);
    return 2;
}
