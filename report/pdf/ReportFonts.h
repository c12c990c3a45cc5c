#pragma once
// Fonts for the report without a scan of the system's: a process that only prints
// (pftool) need not read every font configuration file and match among every font.

#include <QByteArray>
#include <pango/pango.h>

namespace pdf {

// Whether PreferReportFonts() was called and the fixed fonts are there.
bool ReportFontsPreferred();

// This thread's font map: over the fixed fonts, or over the system's. Pango's default
// one unless the fixed fonts are preferred (which makes them fontconfig's current).
PangoFontMap* FontMapFor(bool fixed);

// How many of pango's font matchings ran in the thread that asked for them, not in
// threads of their own (none on Windows, where pango's calls cannot be caught).
int FontsMatchedInPlace();

// Whether the fixed fonts have this family.
bool HasReportFont(const QByteArray& family);

}  // namespace pdf
