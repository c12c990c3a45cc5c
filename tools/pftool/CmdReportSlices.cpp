// GLib's slice allocator shares its magazines among all threads, and pango frees many
// small blocks per report: the report's threads waited for each other there. GLib sets
// its slices up before main, as its library loads, and the environment set there is
// lost (libc installs the original one after), so the setting is made by GLib's own
// call in the executable's .preinit_array, which runs before every shared library's
// initializer. G_SLICE still adds what the user asks for.
#include <cstdlib>  // also what says __GLIBC__

#if defined(__linux__) && defined(__GLIBC__)
#define GLIB_DISABLE_DEPRECATION_WARNINGS  // gone with the slices themselves in later GLib
#include <glib.h>

namespace {

void SlicesFromMalloc(int, char**, char**) { g_slice_set_config(G_SLICE_CONFIG_ALWAYS_MALLOC, TRUE); }

[[gnu::section(".preinit_array"), gnu::used]] void (*const kSlicesFromMalloc)(int, char**, char**) = SlicesFromMalloc;

}  // namespace
#endif
