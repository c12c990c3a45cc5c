// Shapes of a sheet's drawing (DrawingML): rectangles, rounded rectangles, ellipses,
// lines and arrows, text boxes, and groups of them. Other kinds are counted, not drawn.
#include "report/xlsx/WorkbookImpl.h"

#include <cmath>

namespace xlsx {

std::optional<uint32_t> DrawingColor(const std::vector<uint32_t>& theme, const pugi::xml_node& holder)
{
    static const std::pair<const char*, int> schemes[] = {
        {"dk1", 0},     {"lt1", 1},     {"dk2", 2},     {"lt2", 3},      {"tx1", 0},     {"bg1", 1},
        {"tx2", 2},     {"bg2", 3},     {"accent1", 4}, {"accent2", 5},  {"accent3", 6}, {"accent4", 7},
        {"accent5", 8}, {"accent6", 9}, {"hlink", 10},  {"folHlink", 11}};
    for (pugi::xml_node c = holder.first_child(); c; c = c.next_sibling()) {
        uint32_t rgb = 0;
        if (Is(c, "srgbClr")) {
            rgb = AttrText(c, "val").toUInt(nullptr, 16);
        } else if (Is(c, "sysClr")) {
            rgb = AttrText(c, "lastClr").toUInt(nullptr, 16);
        } else if (Is(c, "schemeClr")) {
            const QString name = AttrText(c, "val");
            int index = -1;
            for (const auto& [n, i] : schemes)
                if (name == QLatin1String(n))
                    index = i;
            if (index < 0 || index >= int(theme.size()))
                continue;
            rgb = theme[index];
        } else if (Is(c, "prstClr")) {
            const QString name = AttrText(c, "val");
            rgb = name == QLatin1String("white") ? 0xFFFFFF : name == QLatin1String("red") ? 0xFF0000 : 0;
        } else {
            continue;
        }
        rgb &= 0xFFFFFF;
        double mod = 1, off = 0;
        uint32_t alpha = 0xFF;
        for (pugi::xml_node m = c.first_child(); m; m = m.next_sibling()) {
            const double v = std::clamp(AttrDouble(m, "val", 100000) / 100000, 0.0, 10.0);
            if (Is(m, "lumMod"))
                mod = v;
            else if (Is(m, "lumOff"))
                off = std::min(v, 1.0);
            else if (Is(m, "alpha"))
                alpha = uint32_t(std::lround(std::min(v, 1.0) * 255));
            else if (Is(m, "shade") || Is(m, "tint")) {
                uint32_t out = 0;
                for (int shift : {16, 8, 0}) {
                    const double ch = (rgb >> shift) & 0xFF;
                    const double x = Is(m, "shade") ? ch * std::min(v, 1.0) : ch + (255 - ch) * (1 - std::min(v, 1.0));
                    out |= uint32_t(std::clamp(std::lround(x), 0L, 255L)) << shift;
                }
                rgb = out;
            }
        }
        if (mod != 1 || off != 0)
            rgb = AdjustLuminance(rgb, mod, off);
        return (alpha << 24) | rgb;
    }
    return std::nullopt;
}

namespace {

constexpr int kMaxGroupDepth = 32;
constexpr size_t kMaxShapes = 20000;  // per sheet
constexpr double kEmuPerPt = 12700;

struct ShapeReader {
    const Workbook::Impl& d;
    Sheet& sh;
    Picture frame;

    std::optional<uint32_t> color(const pugi::xml_node& holder) const { return DrawingColor(d.theme, holder); }

    // A fill of the shape's properties: set, none, or not said (nullopt outside).
    std::optional<std::optional<uint32_t>> fillOf(const pugi::xml_node& props) const
    {
        if (Child(props, "noFill"))
            return std::optional<uint32_t>{};
        if (pugi::xml_node f = Child(props, "solidFill"))
            return color(f);
        if (pugi::xml_node g = Child(props, "gradFill"))
            return color(Child(Child(g, "gsLst"), "gs"));
        return std::nullopt;
    }

    Font runFont(const pugi::xml_node& rPr, const Font& base) const
    {
        Font f = base;
        if (Attr(rPr, "sz"))
            f.size = std::clamp(AttrDouble(rPr, "sz", 1100) / 100, 1.0, kMaxPoints);
        if (Attr(rPr, "b"))
            f.bold = AttrBool(rPr, "b", false);
        if (Attr(rPr, "i"))
            f.italic = AttrBool(rPr, "i", false);
        if (Attr(rPr, "u"))
            f.underline = AttrText(rPr, "u") == QLatin1String("none") ? 0 : 1;
        if (pugi::xml_node latin = Child(rPr, "latin"); latin && !AttrText(latin, "typeface").startsWith(u'+'))
            f.name = AttrText(latin, "typeface");
        if (pugi::xml_node fill = Child(rPr, "solidFill"))
            if (auto c = color(fill))
                f.color = Color{true, *c | 0xFF000000u};
        return f;
    }

    void text(const pugi::xml_node& body, const Font& base, Shape& s) const
    {
        const QString anchor = AttrText(Child(body, "bodyPr"), "anchor");
        s.textAnchor = anchor == QLatin1String("ctr") ? VAlign::Center
                       : anchor == QLatin1String("b") ? VAlign::Bottom
                                                      : VAlign::Top;
        ForChildren(body, "p", [&](pugi::xml_node p) {
            ShapeParagraph para;
            const QString algn = AttrText(Child(p, "pPr"), "algn");
            para.align = algn == QLatin1String("ctr")    ? HAlign::Center
                         : algn == QLatin1String("r")    ? HAlign::Right
                         : algn == QLatin1String("just") ? HAlign::Justify
                                                         : HAlign::Left;
            const Font paraFont = runFont(Child(Child(p, "pPr"), "defRPr"), base);
            for (pugi::xml_node r = p.first_child(); r; r = r.next_sibling()) {
                if (Is(r, "r") || Is(r, "fld"))
                    para.runs.push_back({NodeText(Child(r, "t")), runFont(Child(r, "rPr"), paraFont)});
                else if (Is(r, "br"))
                    para.runs.push_back({QStringLiteral("\n"), paraFont});
            }
            if (para.runs.isEmpty())
                para.runs.push_back({QString(), runFont(Child(p, "endParaRPr"), paraFont)});
            s.text.push_back(std::move(para));
        });
    }

    // The box of an element's xfrm as shares of the frame, given its parent's mapping.
    struct Map {
        double x = 0, y = 0, w = 1, h = 1;          // the parent's box in the frame
        double chX = 0, chY = 0, chW = 0, chH = 0;  // the parent's child space; zero size: none
    };

    static void boxOf(const pugi::xml_node& xfrm, const Map& m, double& x, double& y, double& w, double& h)
    {
        if (m.chW <= 0 || m.chH <= 0) {
            x = m.x, y = m.y, w = m.w, h = m.h;
            return;
        }
        const pugi::xml_node off = Child(xfrm, "off"), ext = Child(xfrm, "ext");
        x = m.x + (AttrDouble(off, "x", 0) - m.chX) / m.chW * m.w;
        y = m.y + (AttrDouble(off, "y", 0) - m.chY) / m.chH * m.h;
        w = AttrDouble(ext, "cx", 0) / m.chW * m.w;
        h = AttrDouble(ext, "cy", 0) / m.chH * m.h;
    }

    // One element of a drawing's anchor or of a group; false when not drawn.
    void read(const pugi::xml_node& e, const Map& m, int depth)
    {
        if (sh.shapes.size() >= kMaxShapes) {
            ++sh.unprintedDrawings;
            return;
        }
        if (Is(e, "grpSp")) {
            group(e, m, depth);
            return;
        }
        const bool connector = Is(e, "cxnSp");
        if (!Is(e, "sp") && !connector) {
            ++sh.unprintedDrawings;  // pictures in groups, charts, controls
            return;
        }
        const pugi::xml_node props = Child(e, "spPr");
        static const std::pair<const char*, Shape::Geometry> geometries[] = {{"rect", Shape::Rect},
                                                                             {"roundRect", Shape::RoundRect},
                                                                             {"ellipse", Shape::Ellipse},
                                                                             {"line", Shape::Line},
                                                                             {"straightConnector1", Shape::Line}};
        const pugi::xml_node prst = Child(props, "prstGeom");
        const QString name = AttrText(prst, "prst");
        int found = -1;
        for (int i = 0; i < int(std::size(geometries)); ++i)
            if (name == QLatin1String(geometries[i].first))
                found = i;
        if (!prst || found < 0) {
            ++sh.unprintedDrawings;  // other presets and free-form paths
            return;
        }
        Shape s;
        s.geometry = geometries[found].second;
        s.frame = frame;
        const pugi::xml_node xfrm = Child(props, "xfrm");
        boxOf(xfrm, m, s.fx, s.fy, s.fw, s.fh);
        s.rotation = std::fmod(AttrDouble(xfrm, "rot", 0) / 60000, 360);
        s.flipH = AttrBool(xfrm, "flipH", false);
        s.flipV = AttrBool(xfrm, "flipV", false);
        const pugi::xml_node style = Child(e, "style");
        if (auto f = fillOf(props))
            s.fill = *f;
        else if (!connector && s.geometry != Shape::Line && AttrInt(Child(style, "fillRef"), "idx", 0) > 0)
            s.fill = color(Child(style, "fillRef"));
        line(Child(props, "ln"), style, s);
        Font base;
        if (auto c = color(Child(style, "fontRef")))
            base.color = Color{true, *c | 0xFF000000u};
        else
            base.color = Color{true, 0xFF000000u};
        text(Child(e, "txBody"), base, s);
        sh.shapes.push_back(std::move(s));
    }

    // A group's members, placed by the group's own frame and its children's space.
    void group(const pugi::xml_node& e, const Map& m, int depth)
    {
        if (depth >= kMaxGroupDepth) {
            ++sh.unprintedDrawings;  // deeper groups are refused, not walked
            return;
        }
        const pugi::xml_node xfrm = Child(Child(e, "grpSpPr"), "xfrm");
        Map inner;
        boxOf(xfrm, m, inner.x, inner.y, inner.w, inner.h);
        const pugi::xml_node chOff = Child(xfrm, "chOff"), chExt = Child(xfrm, "chExt");
        inner.chX = AttrDouble(chOff, "x", 0);
        inner.chY = AttrDouble(chOff, "y", 0);
        inner.chW = AttrDouble(chExt, "cx", 0);
        inner.chH = AttrDouble(chExt, "cy", 0);
        for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element && !Is(c, "nvGrpSpPr") && !Is(c, "grpSpPr"))
                read(c, inner, depth + 1);
    }

    // The outline's colour, width, dashes and arrows.
    void line(const pugi::xml_node& ln, const pugi::xml_node& style, Shape& s) const
    {
        if (auto f = fillOf(ln))
            s.line = *f;
        else if (AttrInt(Child(style, "lnRef"), "idx", 0) > 0)
            s.line = color(Child(style, "lnRef"));
        if (Attr(ln, "w"))
            s.lineWidth = std::clamp(AttrDouble(ln, "w", 9525) / kEmuPerPt, 0.0, 100.0);
        const QString dash = AttrText(Child(ln, "prstDash"), "val");
        s.dashed = !dash.isEmpty() && dash != QLatin1String("solid");
        auto arrow = [&](const char* end) {
            const QString type = AttrText(Child(ln, end), "type");
            return !type.isEmpty() && type != QLatin1String("none");
        };
        s.arrowAtStart = arrow("headEnd");
        s.arrowAtEnd = arrow("tailEnd");
    }
};

}  // namespace

void ReadShape(const Workbook::Impl& d, const pugi::xml_node& element, const Picture& frame, Sheet& sh)
{
    ShapeReader reader{d, sh, frame};
    reader.frame.data.clear();
    reader.read(element, {}, 0);
}

}  // namespace xlsx
