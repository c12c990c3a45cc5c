#pragma once
// Pango and cairo objects owned as unique_ptr: each released once, on every path.

#include <cairo.h>
#include <pango/pangocairo.h>

#include <memory>

namespace pdf {

struct Release {
    void operator()(PangoContext* p) const { g_object_unref(p); }
    void operator()(PangoLayout* p) const { g_object_unref(p); }
    void operator()(PangoFontDescription* p) const { pango_font_description_free(p); }
    void operator()(PangoAttrList* p) const { pango_attr_list_unref(p); }
    void operator()(cairo_t* p) const { cairo_destroy(p); }
    void operator()(cairo_surface_t* p) const { cairo_surface_destroy(p); }
    void operator()(cairo_font_options_t* p) const { cairo_font_options_destroy(p); }
};

template <class T>
using Owned = std::unique_ptr<T, Release>;

}  // namespace pdf
