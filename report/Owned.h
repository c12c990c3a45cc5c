#pragma once
// Objects of C libraries owned as unique_ptr: each released once, on every path.

#include <cairo.h>
#include <pango/pangocairo.h>

#include <memory>

// An owner that releases with the library's own function, for a library of its own
// kind: OwnedWith<FT_FaceRec_, FT_Done_Face>.
template <auto Free>
struct ReleaseWith {
    template <class T>
    void operator()(T* p) const
    {
        Free(p);
    }
};
template <class T, auto Free>
using OwnedWith = std::unique_ptr<T, ReleaseWith<Free>>;

namespace pdf {

// Pango and cairo objects, which every drawing file uses.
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
