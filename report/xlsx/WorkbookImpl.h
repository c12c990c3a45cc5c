#pragma once
// Inside the workbook: its parts as parsed XML, and the XML helpers that the reader,
// the editing and the saving share. For the files of xlsx/ only.

#include "report/xlsx/Limits.h"
#include "report/xlsx/Numbers.h"
#include "report/xlsx/Package.h"
#include "report/xlsx/Workbook.h"

#include <QString>

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <variant>
#include <vector>

namespace xlsx {

inline constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_ws_pcdata_single;

inline const char kRelOfficeDoc[] = "/officeDocument";
inline const char kCtTemplate[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml";
inline const char kCtWorkbook[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
inline const char kCtTemplateMacro[] = "application/vnd.ms-excel.template.macroEnabled.main+xml";

// Local name of an element or attribute: "x:row" → "row".
inline const char* Local(const char* name)
{
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

inline bool Is(const pugi::xml_node& n, const char* local) { return std::strcmp(Local(n.name()), local) == 0; }

inline pugi::xml_node Child(const pugi::xml_node& n, const char* local)
{
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && Is(c, local))
            return c;
    return {};
}

template <class F>
void ForChildren(const pugi::xml_node& n, const char* local, F f)
{
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && Is(c, local))
            f(c);
}

inline pugi::xml_attribute Attr(const pugi::xml_node& n, const char* local)
{
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
        if (std::strcmp(Local(a.name()), local) == 0)
            return a;
    return {};
}

inline QString AttrText(const pugi::xml_node& n, const char* local)
{
    return QString::fromUtf8(Attr(n, local).value());
}

inline bool AttrBool(const pugi::xml_node& n, const char* local, bool dflt)
{
    pugi::xml_attribute a = Attr(n, local);
    if (!a)
        return dflt;
    const char* v = a.value();
    return std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0 || std::strcmp(v, "on") == 0;
}

inline double AttrDouble(const pugi::xml_node& n, const char* local, double dflt)
{
    return ReadNumber(Attr(n, local).value()).value_or(dflt);
}

inline int AttrInt(const pugi::xml_node& n, const char* local, int dflt)
{
    pugi::xml_attribute a = Attr(n, local);
    return a ? a.as_int(dflt) : dflt;
}

inline QString NodeText(const pugi::xml_node& t) { return DecodeEscapes(QString::fromUtf8(t.child_value())); }

// Folder part of a part name, for resolving relationship targets.
inline QString PartFolder(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

inline QString ResolveTarget(const QString& folder, const QString& target)
{
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    QStringList out = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& seg : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (seg == QLatin1String(".."))
            out.isEmpty() ? void() : out.removeLast();
        else if (seg != QLatin1String("."))
            out << seg;
    }
    return out.join(QLatin1Char('/'));
}

inline QString RelsPartOf(const QString& part)
{
    return PartFolder(part) + QStringLiteral("_rels/") + part.mid(PartFolder(part).size()) + QStringLiteral(".rels");
}

struct Relationship {
    QString id, type, target;  // target resolved to a part name
    bool external = false;
};

// The standard 64-colour palette of indexed colours.
inline const uint32_t kPalette[64] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x000000, 0xFFFFFF, 0xFF0000,
    0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080,
    0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080,
    0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99,
    0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99, 0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699,
    0x969696, 0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};

// A colour's luminance times `mod` plus `off`, in HSL, as DrawingML and tints change it.
inline uint32_t AdjustLuminance(uint32_t rgb, double mod, double off)
{
    double r = ((rgb >> 16) & 0xFF) / 255.0, g = ((rgb >> 8) & 0xFF) / 255.0, b = (rgb & 0xFF) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    double h = 0, s = 0, l = (mx + mn) / 2;
    if (mx != mn) {
        const double d = mx - mn;
        s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
        if (mx == r)
            h = (g - b) / d + (g < b ? 6 : 0);
        else if (mx == g)
            h = (b - r) / d + 2;
        else
            h = (r - g) / d + 4;
        h /= 6;
    }
    l = std::clamp(l * mod + off, 0.0, 1.0);
    auto hue = [](double p, double q, double t) {
        if (t < 0)
            t += 1;
        if (t > 1)
            t -= 1;
        if (t < 1.0 / 6)
            return p + (q - p) * 6 * t;
        if (t < 0.5)
            return q;
        if (t < 2.0 / 3)
            return p + (q - p) * (2.0 / 3 - t) * 6;
        return p;
    };
    if (s == 0) {
        r = g = b = l;
    } else {
        const double q = l < 0.5 ? l * (1 + s) : l + s - l * s, p = 2 * l - q;
        r = hue(p, q, h + 1.0 / 3);
        g = hue(p, q, h);
        b = hue(p, q, h - 1.0 / 3);
    }
    auto byte = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

// Parses one part's XML; an error for markup past the limit or malformed XML.
inline std::optional<Error> ParsePart(const Part& p, pugi::xml_document& d)
{
    // The parsed tree takes tens of bytes a node: counted before it is made.
    const char* at = p.data.constData();
    const auto markup = std::count(at, at + p.data.size(), '<') + std::count(at, at + p.data.size(), '=');
    if (markup > MaxOf(Limit::Markup))
        return Error{QStringLiteral("%1 (часть «%2»)").arg(LimitMessage(Limit::Markup), p.name)};
    pugi::xml_parse_result r = d.load_buffer(p.data.constData(), size_t(p.data.size()), kParseFlags);
    if (!r)
        return Error{QStringLiteral("Ошибка XML в части «%1» (позиция %2): %3")
                         .arg(p.name)
                         .arg(r.offset)
                         .arg(QString::fromUtf8(r.description()))};
    return std::nullopt;
}

// Changes made to the plain data, kept to be made in the parts' XML when the workbook
// is saved: until then no part's tree is held, and copies share the parts as read.
struct CellEdit {
    int sheet, row, col;
    CellValue value;
};
struct FormulaValuesEdit {
    int sheet;
    std::map<std::pair<int, int>, CellValue> values;
};
struct SheetStateEdit {
    int sheet;
    SheetState state;
};
using Edit = std::variant<CellEdit, FormulaValuesEdit, SheetStateEdit>;

inline uint32_t ApplyTint(uint32_t rgb, double tint)
{
    if (tint == 0)
        return rgb;
    return tint < 0 ? AdjustLuminance(rgb, 1 + tint, 0) : AdjustLuminance(rgb, 1 - tint, tint);
}

struct Workbook::Impl {
    std::vector<Part> parts;
    std::map<QString, pugi::xml_document> docs;  // parts parsed while reading; empty after it
    QString workbookPart;
    std::vector<uint32_t> theme;  // dk1 lt1 dk2 lt2 accent1..6 hlink folHlink
    std::set<QString> notCells;   // sheet parts without cells: chart and dialog sheets
    std::vector<Edit> edits;      // in the order made

    Part* part(const QString& name)
    {
        for (Part& p : parts)
            if (p.name.compare(name, Qt::CaseInsensitive) == 0)
                return &p;
        return nullptr;
    }

    // Parses a part once; an error for a missing part or malformed XML.
    std::optional<Error> load(const QString& name, pugi::xml_document*& doc)
    {
        auto it = docs.find(name);
        if (it == docs.end()) {
            Part* p = part(name);
            if (!p)
                return Error{QStringLiteral("В книге нет части «%1»").arg(name)};
            pugi::xml_document d;
            if (auto e = ParsePart(*p, d))
                return e;
            it = docs.emplace(name, std::move(d)).first;
        }
        doc = &it->second;
        return std::nullopt;
    }

    std::optional<Error> relationships(const QString& part, std::vector<Relationship>& out)
    {
        const QString relsName = RelsPartOf(part);
        if (!this->part(relsName))
            return std::nullopt;
        pugi::xml_document* doc = nullptr;
        if (auto e = load(relsName, doc))
            return e;
        ForChildren(doc->document_element(), "Relationship", [&](pugi::xml_node r) {
            Relationship rel;
            rel.id = AttrText(r, "Id");
            rel.type = AttrText(r, "Type");
            rel.external = AttrText(r, "TargetMode") == QLatin1String("External");
            rel.target = rel.external ? AttrText(r, "Target") : ResolveTarget(PartFolder(part), AttrText(r, "Target"));
            out.push_back(rel);
        });
        return std::nullopt;
    }

    Color color(const pugi::xml_node& n) const
    {
        Color c;
        if (!n)
            return c;
        if (pugi::xml_attribute a = Attr(n, "rgb")) {
            bool ok = false;
            uint v = QString::fromUtf8(a.value()).toUInt(&ok, 16);
            if (ok) {
                c.set = true;
                c.argb = std::strlen(a.value()) <= 6 ? (0xFF000000u | v) : v;
            }
        } else if (pugi::xml_attribute t = Attr(n, "theme")) {
            int i = t.as_int(-1);
            // Excel counts the first four theme colours light before dark.
            static const int swap[4] = {1, 0, 3, 2};
            if (i >= 0 && i < 4)
                i = swap[i];
            if (i >= 0 && i < int(theme.size())) {
                c.set = true;
                c.argb = 0xFF000000u | theme[i];
            }
        } else if (pugi::xml_attribute x = Attr(n, "indexed")) {
            const int i = x.as_int(-1);
            if (i >= 0 && i < 64) {
                c.set = true;
                c.argb = 0xFF000000u | kPalette[i];
            } else if (i == 65) {
                c.set = true;
                c.argb = 0xFFFFFFFFu;
            } else if (i == 64) {
                c.set = true;
            }
        } else if (AttrBool(n, "auto", false)) {
            c.set = true;
        }
        if (c.set) {
            const double tint = AttrDouble(n, "tint", 0);
            c.argb = (c.argb & 0xFF000000u) | ApplyTint(c.argb & 0xFFFFFF, tint);
        }
        return c;
    }

    Font font(const pugi::xml_node& n, const Font& base) const
    {
        Font f = base;
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
            const char* name = Local(c.name());
            const char* val = Attr(c, "val").value();
            auto flag = [&] { return !Attr(c, "val") || std::strcmp(val, "1") == 0 || std::strcmp(val, "true") == 0; };
            if (!std::strcmp(name, "name") || !std::strcmp(name, "rFont"))
                f.name = QString::fromUtf8(val);
            else if (!std::strcmp(name, "sz"))
                f.size = std::clamp(AttrDouble(c, "val", 11), 1.0, kMaxPoints);
            else if (!std::strcmp(name, "b"))
                f.bold = flag();
            else if (!std::strcmp(name, "i"))
                f.italic = flag();
            else if (!std::strcmp(name, "strike"))
                f.strike = flag();
            else if (!std::strcmp(name, "u"))
                f.underline = !Attr(c, "val")                                                          ? 1
                              : (!std::strcmp(val, "double") || !std::strcmp(val, "doubleAccounting")) ? 2
                              : !std::strcmp(val, "none")                                              ? 0
                                                                                                       : 1;
            else if (!std::strcmp(name, "color"))
                f.color = color(c);
        }
        return f;
    }
};

// Makes the edits in the parts' XML, parsing each part they touch into `docs` and
// naming it in `changed`; whether a formula was written over goes to `formulasOverwritten`.
std::optional<Error> ApplyEdits(const Workbook::Impl& d, const std::vector<Sheet>& sheets,
                                std::map<QString, pugi::xml_document>& docs, std::set<QString>& changed,
                                bool& formulasOverwritten);

// The pictures of a sheet's headers and footers, from its legacyDrawingHF.
void ReadHeaderPictures(Workbook::Impl& d, const pugi::xml_node& ws, Sheet& sh);

// A shape, connector or group of a drawing's anchor, put at the anchor's place.
void ReadShape(const Workbook::Impl& d, const pugi::xml_node& element, const Picture& frame, Sheet& sh);

// A colour scale, data bar or icon set rule; false for the other kinds of rule.
bool ReadRuleLook(const Workbook::Impl& d, const pugi::xml_node& rule, const std::vector<Range>& ranges, Sheet& sh);

// A colour element's holder (solidFill, a style reference …) as 0xAARRGGBB, the theme's
// colours with their luminance and shade changes.
std::optional<uint32_t> DrawingColor(const std::vector<uint32_t>& theme, const pugi::xml_node& holder);

// A chart part of a drawing's frame; a chart that cannot be drawn is counted in the warning.
void ReadChart(const Workbook::Impl& d, const QString& part, const Picture& frame, Sheet& sh);

}  // namespace xlsx
