// Rule formats drawn from their cells' values: colour scales, data bars, icon sets.
#include "report/xlsx/WorkbookImpl.h"

namespace xlsx {

bool ReadRuleLook(const Workbook::Impl& d, const pugi::xml_node& rule, const std::vector<Range>& ranges, Sheet& sh)
{
    static const std::pair<const char*, RuleLook::Type> types[] = {
        {"colorScale", RuleLook::ColorScale}, {"dataBar", RuleLook::DataBar}, {"iconSet", RuleLook::IconSet}};
    static const std::pair<const char*, ValueMark::Kind> kinds[] = {{"min", ValueMark::Min},
                                                                    {"max", ValueMark::Max},
                                                                    {"num", ValueMark::Number},
                                                                    {"percent", ValueMark::Percent},
                                                                    {"percentile", ValueMark::Percentile},
                                                                    {"formula", ValueMark::Formula}};
    const QString type = AttrText(rule, "type");
    RuleLook look;
    bool known = false;
    for (const auto& [name, t] : types)
        if (type == QLatin1String(name)) {
            look.type = t;
            known = true;
        }
    if (!known)
        return false;
    look.ranges = ranges;
    look.priority = AttrInt(rule, "priority", 0);
    const pugi::xml_node body = Child(rule, type.toUtf8().constData());
    for (pugi::xml_node c = body.first_child(); c; c = c.next_sibling()) {
        if (Is(c, "cfvo") && look.marks.size() < 5) {
            ValueMark m;
            const QString kind = AttrText(c, "type");
            for (const auto& [name, k] : kinds)
                if (kind == QLatin1String(name))
                    m.kind = k;
            m.value = AttrDouble(c, "val", 0);
            if (m.kind == ValueMark::Formula)
                m.formula = AttrText(c, "val");
            m.orEqual = AttrBool(c, "gte", true);
            look.marks.push_back(m);
        } else if (Is(c, "color") && look.colors.size() < 5) {
            const Color color = d.color(c);
            look.colors.push_back(color.set ? (color.argb | 0xFF000000u) : 0xFF638EC6u);
        }
    }
    look.showValue = AttrBool(body, "showValue", true);
    look.reverse = AttrBool(body, "reverse", false);
    if (look.type == RuleLook::IconSet)
        look.iconSet = AttrText(body, "iconSet").isEmpty() ? QStringLiteral("3TrafficLights1")
                                                           : AttrText(body, "iconSet");
    const bool whole = look.type == RuleLook::ColorScale
                           ? look.marks.size() >= 2 && look.colors.size() == look.marks.size()
                       : look.type == RuleLook::DataBar ? look.marks.size() == 2 && !look.colors.empty()
                                                        : look.marks.size() >= 3;
    if (whole)
        sh.ruleLooks.push_back(std::move(look));
    return true;
}

}  // namespace xlsx
