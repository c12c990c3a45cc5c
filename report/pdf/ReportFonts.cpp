#include "report/pdf/ReportFonts.h"
#include "report/Owned.h"
#include "report/pdf/PdfRender.h"

#include <QSet>
#include <atomic>
#include <cstring>
#include <mutex>
#include <pango/pangocairo.h>
#include <vector>

#ifdef _WIN32
#include <QCoreApplication>
#include <QDir>
#include <mutex>
#else
#include <fontconfig/fontconfig.h>
// After fontconfig.h, which it needs.
#include <dlfcn.h>
#include <fontconfig/fcfreetype.h>
#include <pango/pangofc-fontmap.h>
#endif

namespace pdf {

namespace {

std::atomic<bool> preferred{false};

#ifdef _WIN32
// On Windows too the fonts come through fontconfig, from the folder the program brings,
// so that text is measured as on Linux (Windows' own font list has no Liberation).
PangoFontMap* WindowsFontMap()
{
    // fontconfig built for Windows looks for no file of its own: its configuration and
    // its cache are named here, once, beside the program, unless the environment names them.
    static const bool configured = [] {
        const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
        const auto name = [&dir](const char* variable, const char* relative) {
            if (!dir.isEmpty() && !qEnvironmentVariableIsSet(variable))
                qputenv(variable, QDir::toNativeSeparators(dir + QLatin1String(relative)).toLocal8Bit());
        };
        name("FONTCONFIG_FILE", "/etc/fonts/fonts.conf");
        name("XDG_CACHE_HOME", "/fontcache");
        return true;
    }();
    (void)configured;
    // One thread at a time builds its map: fontconfig loads its configuration on the first.
    static std::mutex building;
    thread_local PangoFontMap* const map = [] {
        const std::lock_guard<std::mutex> lock(building);
        PangoFontMap* m = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        if (m)
            g_object_unref(pango_font_map_create_context(m));
        return m;
    }();
    return map ? map : pango_cairo_font_map_get_default();
}

#endif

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
        OwnedWith<FcConfig, FcConfigDestroy> c(FcConfigCreate());
        if (!c || !FcConfigParseAndLoadFromMemory(c.get(), reinterpret_cast<const FcChar8*>(kConfig), FcFalse) ||
            !FcConfigBuildFonts(c.get()))
            return out;
        if (const FcFontSet* set = FcConfigGetFonts(c.get(), FcSetSystem))
            for (int i = 0; i < set->nfont; ++i) {
                FcChar8* family = nullptr;
                for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &family) == FcResultMatch; ++k)
                    out.families.insert(QByteArray(reinterpret_cast<const char*>(family)));
            }
        if (!out.families.isEmpty())
            out.config = c.release();
        return out;
    }();
    return f;
}

// The fixed fonts again, each with a face of this thread's own. Cairo keeps one font
// per file for the whole process, and every glyph drawn or embedded takes that font's
// locks: threads that print at once would queue on them. A face given in the pattern
// makes cairo's font this thread's alone. The faces live as long as the process, as
// cairo's caches may hold them after the thread ends.
FcConfig* ownFacesConfig()
{
    static std::mutex m;
    static std::vector<std::pair<FT_Library, FcConfig*>> kept;  // reachable, not leaked
    const FcFontSet* shared = FcConfigGetFonts(fonts().config, FcSetSystem);
    FT_Library library = nullptr;
    if (!shared || FT_Init_FreeType(&library) != 0)
        return nullptr;
    FcConfig* c = FcConfigCreate();
    {
        std::lock_guard lock(m);
        kept.emplace_back(library, c);
    }
    if (!c)
        return nullptr;
    // An empty application set, filled below.
    FcConfigAppFontAddDir(c, reinterpret_cast<const FcChar8*>("/nonexistent/orglist-fonts"));
    FcFontSet* own = FcConfigGetFonts(c, FcSetApplication);
    if (!own || own->nfont != 0)
        return nullptr;
    for (int i = 0; i < shared->nfont; ++i) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(shared->fonts[i], FC_FILE, 0, &file) != FcResultMatch ||
            FcPatternGetInteger(shared->fonts[i], FC_INDEX, 0, &index) != FcResultMatch)
            return nullptr;
        // The office fonts' stand-ins, which nearly every cell uses; the rest only
        // for the odd missing glyph, from the shared faces (a face costs memory).
        const bool often = std::strstr(reinterpret_cast<const char*>(file), "/liberation") != nullptr;
        OwnedWith<FT_FaceRec_, FT_Done_Face> face;
        if (often) {
            FT_Face made = nullptr;
            if (FT_New_Face(library, reinterpret_cast<const char*>(file), index, &made) != 0)
                return nullptr;
            face.reset(made);
        }
        OwnedWith<FcPattern, FcPatternDestroy> p(FcPatternDuplicate(shared->fonts[i]));
        if (!p || (face && !FcPatternAddFTFace(p.get(), FC_FT_FACE, face.get())) || !FcFontSetAdd(own, p.get()))
            return nullptr;
        // The set has the pattern now, and the pattern the face, for good.
        (void)p.release();
        (void)face.release();
    }
    return c;
}

// The first thread to print draws with the shared fonts; others with faces of their own.
FcConfig* reportConfigForThisThread()
{
    static std::atomic<bool> taken{false};
    if (!taken.exchange(true))
        return fonts().config;
    FcConfig* own = ownFacesConfig();
    return own ? own : fonts().config;
}

// The system's configuration, for workbooks with other fonts.
FcConfig* systemConfig()
{
    static FcConfig* const c = FcInitLoadConfigAndFonts();
    return c;
}

// Pango's font maps are for one thread each, as its default one is.
struct ThreadMap {
    OwnedWith<PangoFontMap, g_object_unref> map;
    template <class Config>
    PangoFontMap* get(Config configFor)
    {
        if (map)
            return map.get();
        if (FcConfig* config = configFor()) {
            map.reset(pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT));
            if (map)
                pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map.get()), config);
        }
        return map.get();
    }
};
#endif

std::atomic<int> matchedInPlace{0};

}  // namespace

#ifndef _WIN32
// Pango starts two threads for every font it has not matched yet (a match and the
// fallback list), so that a window can go on drawing meanwhile; the report waits for
// both at once, and starting them costs more than the matching: some 200 µs a font
// against 100 µs of work, nine fonts a report. Its threads by those names run here,
// in the caller; any other thread is started as glib would. The executable's own
// definition comes first in the lookup, so pango's calls land here.
extern "C" GThread* g_thread_new(const gchar* name, GThreadFunc func, gpointer data)
{
    if (name && (std::strcmp(name, "[pango] FcFontSetMatch") == 0 || std::strcmp(name, "[pango] FcFontSetSort") == 0)) {
        matchedInPlace.fetch_add(1, std::memory_order_relaxed);
        func(data);
        return g_thread_ref(g_thread_self());
    }
    using New = GThread* (*)(const gchar*, GThreadFunc, gpointer);
    static const New glibs = reinterpret_cast<New>(dlsym(RTLD_NEXT, "g_thread_new"));
    return glibs(name, func, data);
}
#endif

int FontsMatchedInPlace() { return matchedInPlace.load(std::memory_order_relaxed); }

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
        if (PangoFontMap* map = fixed ? own.get([] { return fonts().config ? reportConfigForThisThread() : nullptr; })
                                      : system.get(systemConfig))
            return map;
    }
    return pango_cairo_font_map_get_default();
#else
    (void)fixed;
    return WindowsFontMap();
#endif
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
