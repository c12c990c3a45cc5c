#include "ReportFonts.h"
#include "PdfRender.h"

#include <QSet>
#include <atomic>
#include <pango/pangocairo.h>

#ifndef _WIN32
#include <fontconfig/fontconfig.h>
#include <pango/pangofc-fontmap.h>
#endif

namespace pdf {

namespace {

std::atomic<bool> preferred{false};

#ifndef _WIN32
// Where Debian puts them; the system's cache spares reading the files.
constexpr const char* kConfig = R"(<?xml version="1.0"?>
<fontconfig>
  <dir>/usr/share/fonts/truetype/liberation2</dir>
  <dir>/usr/share/fonts/truetype/liberation</dir>
  <dir>/usr/share/fonts/truetype/crosextra</dir>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <cachedir>/var/cache/fontconfig</cachedir>
  <cachedir prefix="xdg">fontconfig</cachedir>
</fontconfig>
)";

struct Fonts {
    FcConfig* config = nullptr;  // kept for the life of the process
    QSet<QByteArray> families;
};

const Fonts& fonts()
{
    static const Fonts f = [] {
        Fonts out;
        FcConfig* c = FcConfigCreate();
        if (!c)
            return out;
        if (!FcConfigParseAndLoadFromMemory(c, reinterpret_cast<const FcChar8*>(kConfig), FcFalse) ||
            !FcConfigBuildFonts(c)) {
            FcConfigDestroy(c);
            return out;
        }
        if (const FcFontSet* set = FcConfigGetFonts(c, FcSetSystem))
            for (int i = 0; i < set->nfont; ++i) {
                FcChar8* family = nullptr;
                for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &family) == FcResultMatch; ++k)
                    out.families.insert(QByteArray(reinterpret_cast<const char*>(family)));
            }
        if (out.families.isEmpty())
            FcConfigDestroy(c);
        else
            out.config = c;
        return out;
    }();
    return f;
}

// The system's configuration, for workbooks with other fonts.
FcConfig* systemConfig()
{
    static FcConfig* const c = FcInitLoadConfigAndFonts();
    return c;
}

// Pango's font maps are for one thread each, as its default one is.
struct ThreadMap {
    PangoFontMap* map = nullptr;
    PangoFontMap* get(FcConfig* config)
    {
        if (!map && config) {
            map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
            if (map)
                pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
        }
        return map;
    }
    ~ThreadMap()
    {
        if (map)
            g_object_unref(map);
    }
};
#endif

}  // namespace

void PreferReportFonts()
{
#ifndef _WIN32
    // Current, so that what asks fontconfig without a configuration of its own
    // does not load the system's.
    if (FcConfig* c = fonts().config; c && !preferred.exchange(true))
        FcConfigSetCurrent(c);
#endif
}

bool ReportFontsPreferred() { return preferred; }

PangoFontMap* FontMapFor(bool fixed)
{
#ifndef _WIN32
    if (preferred) {
        thread_local ThreadMap own, system;
        if (PangoFontMap* map = fixed ? own.get(fonts().config) : system.get(systemConfig()))
            return map;
    }
#else
    (void)fixed;
#endif
    return pango_cairo_font_map_get_default();
}

bool HasReportFont(const QByteArray& family)
{
#ifdef _WIN32
    (void)family;
    return false;
#else
    return fonts().families.contains(family);
#endif
}

}  // namespace pdf
