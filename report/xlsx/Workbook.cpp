#include "Workbook.h"

#include "Formula.h"
#include "Numbers.h"
#include "Package.h"
#include "WholeFile.h"

#include <QFile>
#include <QFileInfo>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace xlsx {

namespace {

constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_ws_pcdata_single;

const char kRelOfficeDoc[] = "/officeDocument";
const char kCtTemplate[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml";
const char kCtWorkbook[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
const char kCtTemplateMacro[] = "application/vnd.ms-excel.template.macroEnabled.main+xml";

// Local name of an element or attribute: "x:row" → "row".
const char* Local(const char* name)
{
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

bool Is(const pugi::xml_node& n, const char* local) { return std::strcmp(Local(n.name()), local) == 0; }

pugi::xml_node Child(const pugi::xml_node& n, const char* local)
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

pugi::xml_attribute Attr(const pugi::xml_node& n, const char* local)
{
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
        if (std::strcmp(Local(a.name()), local) == 0)
            return a;
    return {};
}

QString AttrText(const pugi::xml_node& n, const char* local)
{
    return QString::fromUtf8(Attr(n, local).value());
}

bool AttrBool(const pugi::xml_node& n, const char* local, bool dflt)
{
    pugi::xml_attribute a = Attr(n, local);
    if (!a)
        return dflt;
    const char* v = a.value();
    return std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0 || std::strcmp(v, "on") == 0;
}

double AttrDouble(const pugi::xml_node& n, const char* local, double dflt)
{
    return ReadNumber(Attr(n, local).value()).value_or(dflt);
}

int AttrInt(const pugi::xml_node& n, const char* local, int dflt)
{
    pugi::xml_attribute a = Attr(n, local);
    return a ? a.as_int(dflt) : dflt;
}

QString NodeText(const pugi::xml_node& t) { return DecodeEscapes(QString::fromUtf8(t.child_value())); }

// Folder part of a part name, for resolving relationship targets.
QString PartFolder(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

QString ResolveTarget(const QString& folder, const QString& target)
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

QString RelsPartOf(const QString& part)
{
    return PartFolder(part) + QStringLiteral("_rels/") + part.mid(PartFolder(part).size()) +
           QStringLiteral(".rels");
}

struct Relationship {
    QString id, type, target;  // target resolved to a part name
    bool external = false;
};

// The standard 64-colour palette of indexed colours.
const uint32_t kPalette[64] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};

uint32_t ApplyTint(uint32_t rgb, double tint)
{
    if (tint == 0)
        return rgb;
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
    l = tint < 0 ? l * (1 + tint) : l * (1 - tint) + tint;
    auto hue = [](double p, double q, double t) {
        if (t < 0) t += 1;
        if (t > 1) t -= 1;
        if (t < 1.0 / 6) return p + (q - p) * 6 * t;
        if (t < 0.5) return q;
        if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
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

}  // namespace

struct Workbook::Impl {
    std::vector<Part> parts;
    std::map<QString, pugi::xml_document> docs;  // parts parsed and possibly changed
    std::set<QString> changed;
    QString workbookPart;
    std::vector<uint32_t> theme;  // dk1 lt1 dk2 lt2 accent1..6 hlink folHlink
    bool formulasOverwritten = false;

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
            pugi::xml_parse_result r = d.load_buffer(p->data.constData(), p->data.size(), kParseFlags);
            if (!r)
                return Error{QStringLiteral("Ошибка XML в части «%1» (позиция %2): %3")
                                 .arg(name)
                                 .arg(r.offset)
                                 .arg(QString::fromUtf8(r.description()))};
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
            rel.target = rel.external ? AttrText(r, "Target")
                                      : ResolveTarget(PartFolder(part), AttrText(r, "Target"));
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
                f.underline = !Attr(c, "val") ? 1
                              : (!std::strcmp(val, "double") || !std::strcmp(val, "doubleAccounting")) ? 2
                              : !std::strcmp(val, "none") ? 0 : 1;
            else if (!std::strcmp(name, "color"))
                f.color = color(c);
        }
        return f;
    }
};

Workbook::Workbook() : d_(std::make_unique<Impl>()) {}
Workbook::~Workbook() = default;

QString Styles::formatCode(int id) const
{
    auto it = numFmts.find(id);
    if (it != numFmts.end())
        return it->second;
    switch (id) {
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    case 14: return QStringLiteral("dd.mm.yyyy");
    case 15: return QStringLiteral("d-mmm-yy");
    case 16: return QStringLiteral("d-mmm");
    case 17: return QStringLiteral("mmm-yy");
    case 18: return QStringLiteral("h:mm AM/PM");
    case 19: return QStringLiteral("h:mm:ss AM/PM");
    case 20: return QStringLiteral("h:mm");
    case 21: return QStringLiteral("h:mm:ss");
    case 22: return QStringLiteral("dd.mm.yyyy h:mm");
    case 37: return QStringLiteral("#,##0 ;(#,##0)");
    case 38: return QStringLiteral("#,##0 ;[Red](#,##0)");
    case 39: return QStringLiteral("#,##0.00;(#,##0.00)");
    case 40: return QStringLiteral("#,##0.00;[Red](#,##0.00)");
    case 45: return QStringLiteral("mm:ss");
    case 46: return QStringLiteral("[h]:mm:ss");
    case 47: return QStringLiteral("mmss.0");
    case 48: return QStringLiteral("##0.0E+0");
    case 49: return QStringLiteral("@");
    default: return QStringLiteral("General");
    }
}

uint32_t PaletteColor(int index) { return index >= 0 && index < 64 ? kPalette[index] : 0; }

// ---------------------------------------------------------------- references

QString ColumnName(int col)
{
    QString s;
    for (; col > 0; col = (col - 1) / 26)
        s.prepend(QChar(u'A' + (col - 1) % 26));
    return s;
}

QString CellRef(int row, int col) { return ColumnName(col) + QString::number(row); }

bool ParseCellRef(QStringView ref, int& row, int& col)
{
    qsizetype i = 0;
    if (i < ref.size() && ref[i] == u'$')
        ++i;
    int c = 0;
    for (; i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128; ++i) {
        c = c * 26 + (ref[i].toUpper().unicode() - u'A' + 1);
        if (c > kMaxCol)
            return false;
    }
    if (i < ref.size() && ref[i] == u'$')
        ++i;
    int r = 0;
    const qsizetype digits = i;
    for (; i < ref.size() && ref[i].isDigit(); ++i) {
        r = r * 10 + (ref[i].unicode() - u'0');
        if (r > kMaxRow)
            return false;
    }
    if (c == 0 || i == digits || i != ref.size() || r == 0)
        return false;
    row = r;
    col = c;
    return true;
}

namespace {

bool IsEscape(const QString& s, qsizetype i)
{
    if (i + 6 >= s.size() || s[i] != u'_' || s[i + 1] != u'x' || s[i + 6] != u'_')
        return false;
    for (qsizetype k = i + 2; k < i + 6; ++k) {
        const char16_t h = s[k].unicode();
        if (!((h >= u'0' && h <= u'9') || (h >= u'a' && h <= u'f') || (h >= u'A' && h <= u'F')))
            return false;
    }
    return true;
}

bool XmlCannotHold(char16_t ch)
{
    return (ch < 0x20 && ch != u'\t' && ch != u'\n' && ch != u'\r') || ch == 0xFFFE || ch == 0xFFFF;
}

}  // namespace

QString DecodeEscapes(const QString& s)
{
    if (!s.contains(QLatin1String("_x")))
        return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (IsEscape(s, i)) {
            out += QChar(char16_t(s.mid(i + 2, 4).toUInt(nullptr, 16)));
            i += 6;
        } else {
            out += s[i];
        }
    }
    return out;
}

QString EncodeEscapes(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t ch = s[i].unicode();
        if (XmlCannotHold(ch))
            out += QStringLiteral("_x%1_").arg(uint(ch), 4, 16, QLatin1Char('0'));
        else if (IsEscape(s, i))
            out += QLatin1String("_x005F_");
        else
            out += s[i];
    }
    return out;
}

namespace {

// "'Лист 1'!$A$1:$D$86" (possibly several areas; the first is taken).
std::optional<Range> ParseAreaRef(QString text)
{
    text = text.section(QLatin1Char(','), 0, 0).trimmed();
    const qsizetype bang = text.lastIndexOf(QLatin1Char('!'));
    if (bang >= 0)
        text = text.mid(bang + 1);
    const QStringList ends = text.split(QLatin1Char(':'));
    Range r;
    if (ends.size() == 1 && ParseCellRef(ends[0], r.r1, r.c1)) {
        r.r2 = r.r1;
        r.c2 = r.c1;
        return r;
    }
    if (ends.size() != 2)
        return std::nullopt;
    if (ParseCellRef(ends[0], r.r1, r.c1) && ParseCellRef(ends[1], r.r2, r.c2)) {
        if (r.r1 > r.r2) std::swap(r.r1, r.r2);
        if (r.c1 > r.c2) std::swap(r.c1, r.c2);
        return r;
    }
    // Whole rows "$1:$10" or whole columns "$A:$D".
    auto strip = [](QString s) { return s.remove(QLatin1Char('$')); };
    bool ok1 = false, ok2 = false;
    int a = strip(ends[0]).toInt(&ok1), b = strip(ends[1]).toInt(&ok2);
    if (ok1 && ok2 && a > 0 && b > 0 && a <= kMaxRow && b <= kMaxRow)
        return Range{std::min(a, b), 1, std::max(a, b), kMaxCol};
    int ca = 0, cb = 0, dummy = 0;
    if (ParseCellRef(strip(ends[0]) + QLatin1Char('1'), dummy, ca) &&
        ParseCellRef(strip(ends[1]) + QLatin1Char('1'), dummy, cb))
        return Range{1, std::min(ca, cb), kMaxRow, std::max(ca, cb)};
    return std::nullopt;
}

// "Лист1!$1:$3,Лист1!$A:$B": whole rows repeat at the top, whole columns at the left.
void PrintTitles(const QString& text, Sheet& sh)
{
    QStringList areas;
    QString cur;
    bool quoted = false;
    for (QChar ch : text) {
        if (ch == u'\'')
            quoted = !quoted;
        if (ch == u',' && !quoted) {
            areas << cur;
            cur.clear();
        } else {
            cur += ch;
        }
    }
    areas << cur;
    for (const QString& a : areas) {
        const std::optional<Range> r = ParseAreaRef(a);
        if (!r)
            continue;
        if (r->c1 == 1 && r->c2 == kMaxCol && r->r2 < kMaxRow)
            sh.titleRows = {r->r1, r->r2};
        else if (r->r1 == 1 && r->r2 == kMaxRow && r->c2 < kMaxCol)
            sh.titleCols = {r->c1, r->c2};
    }
}

}  // namespace

// ---------------------------------------------------------------- sheets

const Cell* Sheet::cell(int r, int c) const
{
    auto row = rows.find(r);
    if (row == rows.end())
        return nullptr;
    auto it = row->second.find(c);
    return it == row->second.end() ? nullptr : &it->second;
}

ColInfo Sheet::col(int c) const
{
    for (const ColSpan& s : cols)
        if (c >= s.min && c <= s.max)
            return s.info;
    return {};
}

RowInfo Sheet::row(int r) const
{
    auto it = rowInfo.find(r);
    return it == rowInfo.end() ? RowInfo{} : it->second;
}

const Range* Sheet::mergeAt(int r, int c) const
{
    for (const Range& m : merges)
        if (m.contains(r, c))
            return &m;
    return nullptr;
}

std::optional<Range> Sheet::usedRange(const Styles& styles) const
{
    std::optional<Range> used;
    auto add = [&](int r, int c) {
        if (!used)
            used = Range{r, c, r, c};
        used->r1 = std::min(used->r1, r);
        used->r2 = std::max(used->r2, r);
        used->c1 = std::min(used->c1, c);
        used->c2 = std::max(used->c2, c);
    };
    for (const auto& [r, cells] : rows)
        for (const auto& [c, cell] : cells) {
            const CellStyle& st = styles.cellStyle(cell.style);
            const Border& b = styles.border(st.border);
            const bool visible = cell.value.kind != CellValue::Empty || styles.fill(st.fill).solid ||
                                 b.left.style != BorderStyle::None || b.right.style != BorderStyle::None ||
                                 b.top.style != BorderStyle::None || b.bottom.style != BorderStyle::None;
            if (visible)
                add(r, c);
        }
    for (const Range& m : merges) {
        add(m.r1, m.c1);
        add(m.r2, m.c2);
    }
    return used;
}

// ---------------------------------------------------------------- reading

namespace {

struct Reader {
    Workbook::Impl& d;
    Styles& styles;
    std::vector<Sheet>& sheets;
    std::vector<DefinedName>& names;
    int& active;
    std::vector<QList<TextRun>> sharedRich;
    std::vector<QString> shared;

    std::optional<Error> run()
    {
        // The package's relationships name the workbook part.
        if (!d.part(QStringLiteral("[Content_Types].xml")))
            return Error{QStringLiteral("Файл не является книгой Excel: нет части [Content_Types].xml")};
        std::vector<Relationship> rootRels;
        if (auto e = d.relationships(QString(), rootRels))
            return e;
        for (const Relationship& r : rootRels)
            if (r.type.endsWith(QLatin1String(kRelOfficeDoc)) && !r.external)
                d.workbookPart = r.target;
        if (d.workbookPart.isEmpty())
            return Error{QStringLiteral("Файл не является книгой Excel: не указана основная часть")};
        pugi::xml_document* wb = nullptr;
        if (auto e = d.load(d.workbookPart, wb))
            return e;
        pugi::xml_node root = wb->document_element();
        if (!Is(root, "workbook"))
            return Error{QStringLiteral("Файл не является книгой Excel: часть «%1» — не книга").arg(d.workbookPart)};

        std::vector<Relationship> rels;
        if (auto e = d.relationships(d.workbookPart, rels))
            return e;
        auto target = [&](const QString& id) -> QString {
            for (const Relationship& r : rels)
                if (r.id == id && !r.external)
                    return r.target;
            return {};
        };
        auto targetOfType = [&](const char* suffix) -> QString {
            for (const Relationship& r : rels)
                if (r.type.endsWith(QLatin1String(suffix)) && !r.external)
                    return r.target;
            return {};
        };

        if (QString t = targetOfType("/theme"); !t.isEmpty() && d.part(t))
            if (auto e = readTheme(t))
                return e;
        if (QString s = targetOfType("/styles"); !s.isEmpty())
            if (auto e = readStyles(s))
                return e;
        // A missing string table leaves the strings empty, as spreadsheets read it.
        if (QString s = targetOfType("/sharedStrings"); !s.isEmpty() && d.part(s))
            if (auto e = readSharedStrings(s))
                return e;

        ForChildren(Child(root, "sheets"), "sheet", [&](pugi::xml_node s) {
            Sheet sh;
            sh.name = AttrText(s, "name");
            const QString state = AttrText(s, "state");
            sh.state = state == QLatin1String("hidden")       ? SheetState::Hidden
                       : state == QLatin1String("veryHidden") ? SheetState::VeryHidden
                                                              : SheetState::Visible;
            sh.partName = target(AttrText(s, "id"));
            sheets.push_back(std::move(sh));
        });
        if (sheets.empty())
            return Error{QStringLiteral("В книге нет ни одного листа")};
        for (Sheet& sh : sheets) {
            if (sh.partName.isEmpty() || !d.part(sh.partName))
                return Error{QStringLiteral("Нет части листа «%1»").arg(sh.name)};
        }
        if (pugi::xml_node view = Child(Child(root, "bookViews"), "workbookView"))
            active = std::clamp(AttrInt(view, "activeTab", 0), 0, int(sheets.size()) - 1);

        ForChildren(Child(root, "definedNames"), "definedName", [&](pugi::xml_node n) {
            const QString name = AttrText(n, "name");
            const int sheet = AttrInt(n, "localSheetId", -1);
            names.push_back({name, sheet >= 0 && sheet < int(sheets.size()) ? sheet : -1, NodeText(n)});
            if (sheet < 0 || sheet >= int(sheets.size()))
                return;
            if (name == QLatin1String("_xlnm.Print_Area"))
                sheets[sheet].printArea = ParseAreaRef(QString::fromUtf8(n.child_value()));
            else if (name == QLatin1String("_xlnm.Print_Titles"))
                PrintTitles(QString::fromUtf8(n.child_value()), sheets[sheet]);
        });

        // Hidden sheets are read too: a caller may show them.
        for (Sheet& sh : sheets)
            if (auto e = readSheet(sh))
                return e;
        return std::nullopt;
    }

    std::optional<Error> readTheme(const QString& part)
    {
        pugi::xml_document* doc = nullptr;
        if (auto e = d.load(part, doc))
            return e;
        pugi::xml_node scheme = Child(Child(doc->document_element(), "themeElements"), "clrScheme");
        static const char* order[] = {"dk1", "lt1", "dk2", "lt2", "accent1", "accent2", "accent3",
                                      "accent4", "accent5", "accent6", "hlink", "folHlink"};
        for (const char* name : order) {
            pugi::xml_node c = Child(scheme, name);
            uint32_t rgb = 0;
            if (pugi::xml_node srgb = Child(c, "srgbClr"))
                rgb = QString::fromUtf8(Attr(srgb, "val").value()).toUInt(nullptr, 16);
            else if (pugi::xml_node sys = Child(c, "sysClr"))
                rgb = QString::fromUtf8(Attr(sys, "lastClr").value()).toUInt(nullptr, 16);
            d.theme.push_back(rgb & 0xFFFFFF);
        }
        return std::nullopt;
    }

    static HAlign hAlign(const QString& s)
    {
        if (s == QLatin1String("left")) return HAlign::Left;
        if (s == QLatin1String("center")) return HAlign::Center;
        if (s == QLatin1String("right")) return HAlign::Right;
        if (s == QLatin1String("fill")) return HAlign::Fill;
        if (s == QLatin1String("justify")) return HAlign::Justify;
        if (s == QLatin1String("centerContinuous")) return HAlign::CenterContinuous;
        if (s == QLatin1String("distributed")) return HAlign::Distributed;
        return HAlign::General;
    }

    static VAlign vAlign(const QString& s)
    {
        if (s == QLatin1String("top")) return VAlign::Top;
        if (s == QLatin1String("center")) return VAlign::Center;
        if (s == QLatin1String("justify")) return VAlign::Justify;
        if (s == QLatin1String("distributed")) return VAlign::Distributed;
        return VAlign::Bottom;
    }

    static BorderStyle borderStyle(const QString& s)
    {
        static const std::pair<const char*, BorderStyle> names[] = {
            {"hair", BorderStyle::Hair}, {"thin", BorderStyle::Thin}, {"medium", BorderStyle::Medium},
            {"thick", BorderStyle::Thick}, {"dashed", BorderStyle::Dashed}, {"dotted", BorderStyle::Dotted},
            {"double", BorderStyle::Double}, {"mediumDashed", BorderStyle::MediumDashed},
            {"dashDot", BorderStyle::DashDot}, {"mediumDashDot", BorderStyle::MediumDashDot},
            {"dashDotDot", BorderStyle::DashDotDot}, {"mediumDashDotDot", BorderStyle::MediumDashDotDot},
            {"slantDashDot", BorderStyle::SlantDashDot}};
        for (const auto& [n, st] : names)
            if (s == QLatin1String(n))
                return st;
        return BorderStyle::None;
    }

    std::optional<Error> readStyles(const QString& part)
    {
        pugi::xml_document* doc = nullptr;
        if (auto e = d.load(part, doc))
            return e;
        pugi::xml_node ss = doc->document_element();
        ForChildren(Child(ss, "numFmts"), "numFmt", [&](pugi::xml_node n) {
            styles.numFmts[AttrInt(n, "numFmtId", -1)] = AttrText(n, "formatCode");
        });
        if (pugi::xml_node fonts = Child(ss, "fonts")) {
            styles.fonts.clear();
            ForChildren(fonts, "font", [&](pugi::xml_node n) { styles.fonts.push_back(d.font(n, Font{})); });
            if (styles.fonts.empty())
                styles.fonts.push_back(Font{});
        }
        if (pugi::xml_node fills = Child(ss, "fills")) {
            styles.fills.clear();
            ForChildren(fills, "fill", [&](pugi::xml_node n) {
                Fill f;
                if (pugi::xml_node p = Child(n, "patternFill")) {
                    const QString type = AttrText(p, "patternType");
                    if (!type.isEmpty() && type != QLatin1String("none")) {
                        f.color = d.color(Child(p, "fgColor"));
                        f.solid = f.color.set;
                        // "gray125" and the like without a colour print as light grey.
                        if (!f.solid && type != QLatin1String("solid") && type != QLatin1String("gray125")) {
                            f.solid = true;
                            f.color = Color{true, 0xFFC0C0C0};
                        }
                        if (type == QLatin1String("gray125"))
                            f.solid = false;
                        if (f.solid && (f.color.argb & 0xFF000000u) == 0)
                            f.color.argb |= 0xFF000000u;
                    }
                } else if (pugi::xml_node g = Child(n, "gradientFill")) {
                    pugi::xml_node stop = Child(g, "stop");
                    f.color = d.color(Child(stop, "color"));
                    f.solid = f.color.set;
                }
                styles.fills.push_back(f);
            });
            if (styles.fills.empty())
                styles.fills.push_back(Fill{});
        }
        if (pugi::xml_node borders = Child(ss, "borders")) {
            styles.borders.clear();
            ForChildren(borders, "border", [&](pugi::xml_node n) {
                Border b;
                auto side = [&](const char* a, const char* b2, BorderSide& s) {
                    pugi::xml_node x = Child(n, a);
                    if (!x)
                        x = Child(n, b2);
                    s.style = borderStyle(AttrText(x, "style"));
                    s.color = d.color(Child(x, "color"));
                };
                side("left", "start", b.left);
                side("right", "end", b.right);
                side("top", "top", b.top);
                side("bottom", "bottom", b.bottom);
                styles.borders.push_back(b);
            });
            if (styles.borders.empty())
                styles.borders.push_back(Border{});
        }
        ForChildren(Child(ss, "dxfs"), "dxf", [&](pugi::xml_node n) {
            Dxf x;
            if (pugi::xml_node f = Child(n, "font")) {
                auto flag = [&](const char* name) -> std::optional<bool> {
                    pugi::xml_node b = Child(f, name);
                    if (!b)
                        return std::nullopt;
                    return AttrBool(b, "val", true);
                };
                x.bold = flag("b");
                x.italic = flag("i");
                if (Color c = d.color(Child(f, "color")); c.set)
                    x.fontColor = c;
            }
            if (pugi::xml_node p = Child(Child(n, "fill"), "patternFill")) {
                // A rule's solid fill is its background colour; some writers give the foreground.
                Color c = d.color(Child(p, "bgColor"));
                if (!c.set)
                    c = d.color(Child(p, "fgColor"));
                if (AttrText(p, "patternType") == QLatin1String("none"))
                    x.fill = Color{};
                else if (c.set)
                    x.fill = Color{true, c.argb | 0xFF000000u};
            }
            styles.dxfs.push_back(x);
        });
        if (pugi::xml_node xfs = Child(ss, "cellXfs")) {
            styles.cellStyles.clear();
            ForChildren(xfs, "xf", [&](pugi::xml_node x) {
                CellStyle c;
                c.font = AttrInt(x, "fontId", 0);
                c.fill = AttrInt(x, "fillId", 0);
                c.border = AttrInt(x, "borderId", 0);
                c.numFmt = AttrInt(x, "numFmtId", 0);
                if (pugi::xml_node a = Child(x, "alignment")) {
                    c.h = hAlign(AttrText(a, "horizontal"));
                    c.v = vAlign(AttrText(a, "vertical"));
                    c.wrap = AttrBool(a, "wrapText", false);
                    c.shrink = AttrBool(a, "shrinkToFit", false);
                    c.indent = std::clamp(AttrInt(a, "indent", 0), 0, 250);
                    c.rotation = AttrInt(a, "textRotation", 0);
                }
                styles.cellStyles.push_back(c);
            });
            if (styles.cellStyles.empty())
                styles.cellStyles.push_back(CellStyle{});
        }
        return std::nullopt;
    }

    void richText(const pugi::xml_node& si, QString& text, QList<TextRun>& runs)
    {
        if (pugi::xml_node t = Child(si, "t")) {
            text = NodeText(t);
            return;
        }
        ForChildren(si, "r", [&](pugi::xml_node r) {
            TextRun run;
            run.text = NodeText(Child(r, "t"));
            if (pugi::xml_node pr = Child(r, "rPr"))
                run.font = d.font(pr, styles.font(0));
            text += run.text;
            runs.append(run);
        });
        bool plain = true;
        for (const TextRun& r : runs)
            plain = plain && !r.font;
        if (plain)
            runs.clear();
    }

    std::optional<Error> readSharedStrings(const QString& part)
    {
        pugi::xml_document* doc = nullptr;
        if (auto e = d.load(part, doc))
            return e;
        ForChildren(doc->document_element(), "si", [&](pugi::xml_node si) {
            QString text;
            QList<TextRun> runs;
            richText(si, text, runs);
            shared.push_back(text);
            sharedRich.push_back(runs);
        });
        // Shared strings are read into cells; the part itself is kept as it is.
        d.docs.erase(part);
        return std::nullopt;
    }

    std::optional<Error> readSheet(Sheet& sh)
    {
        pugi::xml_document* doc = nullptr;
        if (auto e = d.load(sh.partName, doc))
            return e;
        pugi::xml_node ws = doc->document_element();
        if (Is(ws, "chartsheet") || Is(ws, "dialogsheet")) {
            ++sh.unprintedDrawings;  // a sheet of one chart: nothing of it is drawn
            return std::nullopt;
        }
        if (!Is(ws, "worksheet"))
            return Error{QStringLiteral("Часть «%1» не является листом").arg(sh.partName)};

        if (pugi::xml_node fmt = Child(ws, "sheetFormatPr")) {
            sh.defaultRowHeight = std::clamp(AttrDouble(fmt, "defaultRowHeight", 15), 0.0, kMaxPoints);
            sh.defaultColWidth = AttrDouble(fmt, "defaultColWidth", -1);
            sh.baseColWidth = std::clamp(AttrInt(fmt, "baseColWidth", 8), 0, 255);
        }
        ForChildren(Child(ws, "cols"), "col", [&](pugi::xml_node c) {
            Sheet::ColSpan span;
            span.min = std::clamp(AttrInt(c, "min", 1), 1, kMaxCol);
            span.max = std::clamp(AttrInt(c, "max", span.min), span.min, kMaxCol);
            span.info.width = std::clamp(AttrDouble(c, "width", -1), -1.0, 255.0);
            span.info.hidden = AttrBool(c, "hidden", false);
            span.info.style = AttrInt(c, "style", 0);
            sh.cols.push_back(span);
        });

        int lastRow = 0;
        ForChildren(Child(ws, "sheetData"), "row", [&](pugi::xml_node rowNode) {
            const int r = std::clamp(AttrInt(rowNode, "r", lastRow + 1), 1, kMaxRow);
            lastRow = r;
            RowInfo info;
            if (Attr(rowNode, "ht"))
                info.height = std::clamp(AttrDouble(rowNode, "ht", -1), 0.0, kMaxPoints);
            info.hidden = AttrBool(rowNode, "hidden", false);
            info.customHeight = AttrBool(rowNode, "customHeight", false);
            if (AttrBool(rowNode, "customFormat", false))
                info.style = AttrInt(rowNode, "s", 0);
            if (info.height >= 0 || info.hidden || info.style >= 0)
                sh.rowInfo[r] = info;
            int lastCol = 0;
            ForChildren(rowNode, "c", [&](pugi::xml_node c) {
                int rr = r, cc = lastCol + 1;
                const QString ref = AttrText(c, "r");
                if (!ref.isEmpty() && !ParseCellRef(ref, rr, cc))
                    cc = lastCol + 1;
                if (cc > kMaxCol)
                    return;
                lastCol = cc;
                Cell cell;
                cell.style = AttrInt(c, "s", 0);
                cell.value = value(c);
                sh.rows[r][cc] = cell;
                if (pugi::xml_node f = Child(c, "f"))
                    formula(sh, r, cc, f);
            });
        });

        ForChildren(Child(ws, "mergeCells"), "mergeCell", [&](pugi::xml_node m) {
            if (auto r = ParseAreaRef(AttrText(m, "ref")))
                if (r->r1 != r->r2 || r->c1 != r->c2)
                    sh.merges.push_back(*r);
        });

        PageSetup& p = sh.page;
        if (pugi::xml_node pr = Child(Child(ws, "sheetPr"), "pageSetUpPr"))
            p.fitToPage = AttrBool(pr, "fitToPage", false);
        if (pugi::xml_node m = Child(ws, "pageMargins")) {
            auto margin = [&](const char* n, double dflt) { return std::clamp(AttrDouble(m, n, dflt), 0.0, 49.0); };
            p.left = margin("left", p.left);
            p.right = margin("right", p.right);
            p.top = margin("top", p.top);
            p.bottom = margin("bottom", p.bottom);
            p.header = margin("header", p.header);
            p.footer = margin("footer", p.footer);
        }
        if (pugi::xml_node o = Child(ws, "printOptions")) {
            p.hCentered = AttrBool(o, "horizontalCentered", false);
            p.vCentered = AttrBool(o, "verticalCentered", false);
            p.gridLines = AttrBool(o, "gridLines", false);
        }
        if (pugi::xml_node s = Child(ws, "pageSetup")) {
            // Without a paper size the sheet prints on the format's default, Letter.
            p.paperSize = AttrInt(s, "paperSize", 1);
            p.landscape = AttrText(s, "orientation") == QLatin1String("landscape");
            p.scale = std::clamp(AttrInt(s, "scale", 100), 10, 400);
            p.fitToWidth = std::max(0, AttrInt(s, "fitToWidth", 1));
            p.fitToHeight = std::max(0, AttrInt(s, "fitToHeight", 1));
            p.overThenDown = AttrText(s, "pageOrder") == QLatin1String("overThenDown");
            if (AttrBool(s, "useFirstPageNumber", false))
                p.firstPageNumber = AttrInt(s, "firstPageNumber", 1);
            auto mm = [&](const char* n) {
                std::string_view v = Attr(s, n).value();
                const double f = v.ends_with("mm") ? 1 : v.ends_with("cm") ? 10 : v.ends_with("in") ? 25.4 : 0;
                return f * ReadNumber(v.substr(0, v.size() < 2 ? 0 : v.size() - 2)).value_or(0);
            };
            p.paperWidthMm = mm("paperWidth");
            p.paperHeightMm = mm("paperHeight");
        }
        if (pugi::xml_node hf = Child(ws, "headerFooter")) {
            p.differentOddEven = AttrBool(hf, "differentOddEven", false);
            p.differentFirst = AttrBool(hf, "differentFirst", false);
            p.oddHeader = NodeText(Child(hf, "oddHeader"));
            p.oddFooter = NodeText(Child(hf, "oddFooter"));
            p.evenHeader = NodeText(Child(hf, "evenHeader"));
            p.evenFooter = NodeText(Child(hf, "evenFooter"));
            p.firstHeader = NodeText(Child(hf, "firstHeader"));
            p.firstFooter = NodeText(Child(hf, "firstFooter"));
        }
        auto breaks = [&](const char* name, std::vector<int>& out) {
            // Automatic breaks stored by some writers are honoured like manual ones.
            ForChildren(Child(ws, name), "brk", [&](pugi::xml_node b) {
                const int id = AttrInt(b, "id", 0);
                if (id > 0)
                    out.push_back(id);
            });
            std::sort(out.begin(), out.end());
            out.erase(std::unique(out.begin(), out.end()), out.end());
        };
        breaks("rowBreaks", p.rowBreaks);
        breaks("colBreaks", p.colBreaks);
        readConditions(ws, sh);
        return readDrawings(ws, sh);
    }

    // ------------------------------------------------------------ conditional formats

    void readConditions(const pugi::xml_node& ws, Sheet& sh)
    {
        static const std::pair<const char*, CondRule::Type> types[] = {
            {"cellIs", CondRule::CellIs},          {"expression", CondRule::Expression},
            {"containsText", CondRule::ContainsText}, {"notContainsText", CondRule::NotContainsText},
            {"beginsWith", CondRule::BeginsWith},  {"endsWith", CondRule::EndsWith}};
        static const std::pair<const char*, CondRule::Op> ops[] = {
            {"equal", CondRule::Equal},        {"notEqual", CondRule::NotEqual},
            {"greaterThan", CondRule::Greater}, {"lessThan", CondRule::Less},
            {"greaterThanOrEqual", CondRule::GreaterOrEqual}, {"lessThanOrEqual", CondRule::LessOrEqual},
            {"between", CondRule::Between},    {"notBetween", CondRule::NotBetween}};
        ForChildren(ws, "conditionalFormatting", [&](pugi::xml_node cf) {
            std::vector<Range> ranges;
            for (const QString& ref : AttrText(cf, "sqref").split(u' ', Qt::SkipEmptyParts))
                if (auto r = ParseAreaRef(ref))
                    ranges.push_back(*r);
            if (ranges.empty())
                return;
            ForChildren(cf, "cfRule", [&](pugi::xml_node rule) {
                CondRule r;
                r.ranges = ranges;
                const QString type = AttrText(rule, "type"), op = AttrText(rule, "operator");
                for (const auto& [name, t] : types)
                    if (type == QLatin1String(name))
                        r.type = t;
                for (const auto& [name, o] : ops)
                    if (op == QLatin1String(name))
                        r.op = o;
                r.dxf = AttrInt(rule, "dxfId", -1);
                r.priority = AttrInt(rule, "priority", 0);
                r.stopIfTrue = AttrBool(rule, "stopIfTrue", false);
                r.text = AttrText(rule, "text");
                ForChildren(rule, "formula", [&](pugi::xml_node f) { r.formulas << NodeText(f).trimmed(); });
                if (r.type != CondRule::Other && r.dxf >= 0)
                    sh.condRules.push_back(std::move(r));
            });
        });
        std::stable_sort(sh.condRules.begin(), sh.condRules.end(),
                         [](const CondRule& a, const CondRule& b) { return a.priority < b.priority; });
    }

    // ------------------------------------------------------------ drawings

    static constexpr double kEmuPerPt = 12700;

    static double Emu(const pugi::xml_node& n, const char* name = nullptr)
    {
        const long long v = name ? Attr(n, name).as_llong(0) : n.text().as_llong(0);
        return double(std::clamp<long long>(v, -(1LL << 40), 1LL << 40)) / kEmuPerPt;
    }

    static Anchor Corner(const pugi::xml_node& n)
    {
        Anchor a;
        a.col = std::clamp(Child(n, "col").text().as_int(0), 0, kMaxCol - 1) + 1;
        a.row = std::clamp(Child(n, "row").text().as_int(0), 0, kMaxRow - 1) + 1;
        a.dx = std::max(0.0, Emu(Child(n, "colOff")));
        a.dy = std::max(0.0, Emu(Child(n, "rowOff")));
        return a;
    }

    std::optional<Error> readDrawings(const pugi::xml_node& ws, Sheet& sh)
    {
        pugi::xml_node drawing = Child(ws, "drawing");
        if (!drawing)
            return std::nullopt;
        std::vector<Relationship> rels;
        if (auto e = d.relationships(sh.partName, rels))
            return e;
        QString part;
        for (const Relationship& r : rels)
            if (r.id == AttrText(drawing, "id") && !r.external)
                part = r.target;
        pugi::xml_document* doc = nullptr;
        // A drawing that cannot be read leaves the cells printable.
        if (part.isEmpty() || !d.part(part) || d.load(part, doc)) {
            ++sh.unprintedDrawings;
            return std::nullopt;
        }
        std::vector<Relationship> media;
        if (d.relationships(part, media))
            media.clear();
        for (pugi::xml_node a = doc->document_element().first_child(); a; a = a.next_sibling()) {
            if (a.type() != pugi::node_element)
                continue;
            Picture pic;
            if (Is(a, "twoCellAnchor")) {
                pic.kind = Picture::TwoCell;
                pic.from = Corner(Child(a, "from"));
                pic.to = Corner(Child(a, "to"));
            } else if (Is(a, "oneCellAnchor")) {
                pic.kind = Picture::OneCell;
                pic.from = Corner(Child(a, "from"));
            } else if (Is(a, "absoluteAnchor")) {
                pic.kind = Picture::Absolute;
                pic.x = Emu(Child(a, "pos"), "x");
                pic.y = Emu(Child(a, "pos"), "y");
            } else {
                continue;
            }
            if (pugi::xml_node ext = Child(a, "ext")) {
                pic.width = std::max(0.0, Emu(ext, "cx"));
                pic.height = std::max(0.0, Emu(ext, "cy"));
            }
            pugi::xml_node p = Child(a, "pic");
            if (!p) {
                // Charts, shapes, text boxes, groups and controls are not drawn.
                ++sh.unprintedDrawings;
                continue;
            }
            const QString id = AttrText(Child(Child(p, "blipFill"), "blip"), "embed");
            const Part* data = nullptr;
            for (const Relationship& r : media)
                if (r.id == id && !r.external)
                    data = d.part(r.target);
            if (!data || data->data.size() < 8) {
                ++sh.unprintedDrawings;
                continue;
            }
            pic.data = data->data;
            pic.jpeg = uchar(pic.data[0]) == 0xFF && uchar(pic.data[1]) == 0xD8;
            const bool png = pic.data.startsWith("\x89PNG");
            if (!pic.jpeg && !png) {
                ++sh.unprintedDrawings;  // EMF, WMF, GIF and the like
                continue;
            }
            sh.pictures.push_back(std::move(pic));
        }
        d.docs.erase(part);  // the part is kept as it is
        return std::nullopt;
    }

    static void formula(Sheet& sh, int r, int c, const pugi::xml_node& f)
    {
        CellFormula cf;
        const QString t = AttrText(f, "t");
        cf.text = NodeText(f);
        cf.kind = t == QLatin1String("shared") ? CellFormula::Shared
                  : t == QLatin1String("array") ? CellFormula::Array
                  : t.isEmpty() || t == QLatin1String("normal") ? CellFormula::Normal
                                                                : CellFormula::Other;
        if (cf.kind == CellFormula::Shared) {
            cf.sharedIndex = AttrInt(f, "si", -1);
            if (cf.sharedIndex < 0)
                return;
            if (!cf.text.isEmpty())
                sh.sharedFormulas.emplace(cf.sharedIndex, SharedFormula{r, c, cf.text});
        } else if (cf.text.isEmpty()) {
            return;
        }
        sh.formulas[{r, c}] = cf;
    }

    CellValue value(const pugi::xml_node& c)
    {
        CellValue v;
        const QString t = AttrText(c, "t");
        pugi::xml_node vn = Child(c, "v");
        if (t == QLatin1String("inlineStr")) {
            v.kind = CellValue::Text;
            richText(Child(c, "is"), v.text, v.runs);
        } else if (!vn) {
            return v;
        } else if (t == QLatin1String("s")) {
            const int i = vn.text().as_int(-1);
            if (i >= 0 && i < int(shared.size())) {
                v.kind = CellValue::Text;
                v.text = shared[i];
                v.runs = sharedRich[i];
            }
        } else if (t == QLatin1String("str")) {
            v.kind = CellValue::Text;
            v.text = NodeText(vn);
        } else if (t == QLatin1String("b")) {
            v.kind = CellValue::Bool;
            v.number = vn.text().as_int(0) ? 1 : 0;
        } else if (t == QLatin1String("e")) {
            v.kind = CellValue::ErrorValue;
            v.text = NodeText(vn);
        } else if (t == QLatin1String("d")) {
            v.kind = CellValue::Text;  // ISO date text; rarely written
            v.text = NodeText(vn);
        } else {
            if (const auto x = ReadNumber(vn.child_value())) {
                v.kind = CellValue::Number;
                v.number = *x;
            }
        }
        return v;
    }
};

}  // namespace

Result<std::unique_ptr<Workbook>> Workbook::fromBytes(const QByteArray& package, const QString& fileName)
{
    std::unique_ptr<Workbook> wb(new Workbook);
    wb->fileName_ = fileName;
    if (auto e = ReadPackage(package, wb->d_->parts))
        return Error{QStringLiteral("Файл не является книгой Excel: %1").arg(e->message)};
    Reader reader{*wb->d_, wb->styles_, wb->sheets_, wb->names_, wb->active_, {}, {}};
    if (auto e = reader.run())
        return *e;
    return wb;
}

Result<std::unique_ptr<Workbook>> Workbook::open(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Error{QStringLiteral("Не удалось открыть файл «%1»: %2").arg(path, f.errorString())};
    if (f.size() > (qint64(512) << 20))
        return Error{QStringLiteral("Файл «%1» слишком велик для книги").arg(path)};
    const QByteArray bytes = f.readAll();
    auto r = fromBytes(bytes, QFileInfo(path).fileName());
    if (!r.ok())
        return Error{QStringLiteral("«%1»: %2").arg(QFileInfo(path).fileName(), r.error().message)};
    return r;
}

// ---------------------------------------------------------------- changing

namespace {

int RowNumber(const pugi::xml_node& row, int fallback) { return AttrInt(row, "r", fallback); }

// "x:" of "x:worksheet": new elements take the document's prefix.
std::string Prefix(const pugi::xml_node& n)
{
    const char* colon = std::strrchr(n.name(), ':');
    return colon ? std::string(n.name(), colon + 1) : std::string();
}

// Calls f(row, column, cell node) for each cell of a sheet's XML, placed as the reader places it.
template <class F>
void ForEachCellNode(const pugi::xml_node& sheetData, F f)
{
    int lastRow = 0;
    ForChildren(sheetData, "row", [&](pugi::xml_node rowNode) {
        const int r = std::clamp(RowNumber(rowNode, lastRow + 1), 1, kMaxRow);
        lastRow = r;
        int lastCol = 0;
        ForChildren(rowNode, "c", [&](pugi::xml_node c) {
            int rr = r, cc = lastCol + 1;
            if (const char* ref = Attr(c, "r").value(); *ref && !ParseCellRef(QString::fromUtf8(ref), rr, cc))
                cc = lastCol + 1;
            lastCol = cc;
            f(r, cc, c);
        });
    });
}

// A value written over the first cell of a shared formula would leave the group's
// other cells without a text: each gets its own, moved to it.
void Unshare(Sheet& sh, const pugi::xml_node& sheetData, int row, int col, const pugi::xml_node& f)
{
    if (AttrText(f, "t") != QLatin1String("shared") || !*f.child_value())
        return;
    const int si = AttrInt(f, "si", -1);
    const QString text = NodeText(f);
    ForEachCellNode(sheetData, [&](int r, int c, pugi::xml_node cell) {
        pugi::xml_node g = Child(cell, "f");
        if (!g || (r == row && c == col) || AttrText(g, "t") != QLatin1String("shared") || AttrInt(g, "si", -2) != si)
            return;
        const QString moved = MoveFormula(text, r - row, c - col);
        for (const char* a : {"t", "si", "ref"})
            g.remove_attribute(a);
        g.text().set(EncodeEscapes(moved).toUtf8().constData());
        sh.formulas[{r, c}] = CellFormula{CellFormula::Normal, moved, -1};
    });
    sh.sharedFormulas.erase(si);
}

}  // namespace

std::optional<Error> Workbook::setText(int row, int col, const QString& text)
{
    CellValue v;
    v.kind = CellValue::Text;
    v.text = text;
    return setValue(active_, row, col, v);
}

std::optional<Error> Workbook::setNumber(int row, int col, double value)
{
    if (!std::isfinite(value))
        return Error{QStringLiteral("Значение ячейки %1 не является числом").arg(CellRef(row, col))};
    CellValue v;
    v.kind = CellValue::Number;
    v.number = value;
    return setValue(active_, row, col, v);
}

std::optional<Error> Workbook::setValue(int sheet, int row, int col, const CellValue& v)
{
    if (row < 1 || row > kMaxRow || col < 1 || col > kMaxCol)
        return Error{QStringLiteral("Ячейка за пределами листа: строка %1, столбец %2").arg(row).arg(col)};
    if (sheet < 0 || sheet >= int(sheets_.size()))
        return Error{QStringLiteral("В книге нет листа номер %1").arg(sheet + 1)};
    Sheet& sh = sheets_[sheet];
    pugi::xml_document* doc = nullptr;
    if (auto e = d_->load(sh.partName, doc))
        return e;
    pugi::xml_node ws = doc->document_element();
    if (!Is(ws, "worksheet"))
        return Error{QStringLiteral("Лист «%1» — не лист с ячейками").arg(sh.name)};
    pugi::xml_node data = Child(ws, "sheetData");
    if (!data) {
        // sheetData follows the sheet's leading elements; it is required, so rare to miss.
        pugi::xml_node after;
        for (const char* n : {"cols", "sheetFormatPr", "sheetViews", "dimension", "sheetPr"})
            if ((after = Child(ws, n)))
                break;
        data = after ? ws.insert_child_after("sheetData", after) : ws.prepend_child("sheetData");
    }
    const std::string prefix = Prefix(ws);
    auto name = [&](const char* local) { return prefix + local; };

    // The row, in order.
    pugi::xml_node rowNode;
    int last = 0;
    for (pugi::xml_node r = data.first_child(); r; r = r.next_sibling()) {
        if (!Is(r, "row"))
            continue;
        const int n = RowNumber(r, last + 1);
        last = n;
        if (n == row) {
            rowNode = r;
            break;
        }
        if (n > row) {
            rowNode = data.insert_child_before(name("row").c_str(), r);
            break;
        }
    }
    if (!rowNode)
        rowNode = data.append_child(name("row").c_str());
    if (!Attr(rowNode, "r"))
        rowNode.append_attribute("r") = row;

    // The cell, in order.
    const std::string ref = CellRef(row, col).toStdString();
    pugi::xml_node cellNode;
    int lastCol = 0;
    bool created = false;
    for (pugi::xml_node c = rowNode.first_child(); c; c = c.next_sibling()) {
        if (!Is(c, "c"))
            continue;
        int rr = row, cc = lastCol + 1;
        if (const char* r = Attr(c, "r").value(); *r)
            ParseCellRef(QString::fromUtf8(r), rr, cc);
        lastCol = cc;
        if (cc == col) {
            cellNode = c;
            break;
        }
        if (cc > col) {
            cellNode = rowNode.insert_child_before(name("c").c_str(), c);
            created = true;
            break;
        }
    }
    if (!cellNode) {
        cellNode = rowNode.append_child(name("c").c_str());
        created = true;
    }
    Cell& model = sh.rows[row][col];
    if (created) {
        cellNode.append_attribute("r") = ref.c_str();
        // A new cell takes the format of its row, else of its column.
        const RowInfo ri = sh.row(row);
        const int style = ri.style >= 0 ? ri.style : sh.col(col).style;
        if (style > 0)
            cellNode.append_attribute("s") = style;
        model.style = style;
    } else if (!Attr(cellNode, "r")) {
        cellNode.prepend_attribute("r") = ref.c_str();
    }

    if (pugi::xml_node f = Child(cellNode, "f"))
        Unshare(sh, data, row, col, f);
    // Replace the value; the format attribute stays.
    for (pugi::xml_node c = cellNode.first_child(); c;) {
        pugi::xml_node next = c.next_sibling();
        if (Is(c, "f"))
            d_->formulasOverwritten = true;
        if (Is(c, "f") || Is(c, "v") || Is(c, "is"))
            cellNode.remove_child(c);
        c = next;
    }
    for (const char* a : {"t", "cm", "vm"})
        cellNode.remove_attribute(a);
    if (v.kind == CellValue::Text) {
        cellNode.append_attribute("t") = "inlineStr";
        pugi::xml_node t = cellNode.append_child(name("is").c_str()).append_child(name("t").c_str());
        const QByteArray utf8 = EncodeEscapes(v.text).toUtf8();
        if (!v.text.isEmpty() && (v.text.front().isSpace() || v.text.back().isSpace()))
            t.append_attribute("xml:space") = "preserve";
        t.text().set(utf8.constData());
    } else {
        cellNode.append_child(name("v").c_str()).text().set(WriteNumber(v.number).constData());
    }
    model.value = v;
    sh.formulas.erase({row, col});
    d_->changed.insert(sh.partName);
    return std::nullopt;
}

void Workbook::setFormulaValues(int sheet, const std::map<std::pair<int, int>, CellValue>& values)
{
    if (sheet < 0 || sheet >= int(sheets_.size()) || values.empty())
        return;
    Sheet& sh = sheets_[sheet];
    pugi::xml_document* doc = nullptr;
    if (d_->load(sh.partName, doc))
        return;
    pugi::xml_node ws = doc->document_element();
    const std::string prefix = Prefix(ws);
    ForEachCellNode(Child(ws, "sheetData"), [&](int r, int cc, pugi::xml_node c) {
        auto it = values.find({r, cc});
        pugi::xml_node f = Child(c, "f");
        if (it == values.end() || !f)
            return;
        const CellValue& v = it->second;
        for (pugi::xml_node old = Child(c, "v"); old; old = Child(c, "v"))
            c.remove_child(old);
        c.remove_attribute("t");
        const char* type = v.kind == CellValue::Text ? "str" : v.kind == CellValue::Bool ? "b"
                           : v.kind == CellValue::ErrorValue ? "e" : nullptr;
        if (type)
            c.append_attribute("t") = type;
        const QByteArray text = v.kind == CellValue::Text || v.kind == CellValue::ErrorValue
                                    ? EncodeEscapes(v.text).toUtf8()
                                    : WriteNumber(v.number);
        c.insert_child_after((prefix + "v").c_str(), f).text().set(text.constData());
        sh.rows[r][cc].value = v;
    });
    d_->changed.insert(sh.partName);
}

void Workbook::setSheetState(int index, SheetState state)
{
    if (index < 0 || index >= int(sheets_.size()))
        return;
    pugi::xml_document* doc = nullptr;
    if (d_->load(d_->workbookPart, doc))
        return;
    int i = 0;
    ForChildren(Child(doc->document_element(), "sheets"), "sheet", [&](pugi::xml_node s) {
        if (i++ != index)
            return;
        s.remove_attribute("state");
        if (state != SheetState::Visible)
            s.append_attribute("state") = state == SheetState::Hidden ? "hidden" : "veryHidden";
    });
    sheets_[index].state = state;
    d_->changed.insert(d_->workbookPart);
}

// ---------------------------------------------------------------- saving

namespace {

struct StringWriter : pugi::xml_writer {
    QByteArray out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), qsizetype(size)); }
};

QByteArray Serialize(const pugi::xml_document& doc)
{
    StringWriter w;
    doc.save(w, "", pugi::format_raw | pugi::format_no_declaration);
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n") + w.out;
}

}  // namespace

Result<QByteArray> Workbook::saveBytes() const
{
    std::vector<Part> parts = d_->parts;
    const QString calcChain = [&] {
        for (const Part& p : parts)
            if (p.name.endsWith(QLatin1String("calcChain.xml"), Qt::CaseInsensitive))
                return p.name;
        return QString();
    }();
    const bool dropCalcChain = d_->formulasOverwritten && !calcChain.isEmpty();

    for (Part& p : parts) {
        if (d_->changed.count(p.name))
            p.data = Serialize(d_->docs.at(p.name));
    }
    auto editXml = [&](const QString& name, auto edit) -> std::optional<Error> {
        for (Part& p : parts) {
            if (p.name.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            pugi::xml_document doc;
            if (!doc.load_buffer(p.data.constData(), p.data.size(), kParseFlags))
                return Error{QStringLiteral("Ошибка XML в части «%1»").arg(name)};
            if (edit(doc))
                p.data = Serialize(doc);
        }
        return std::nullopt;
    };

    // A template saved as a workbook says so in its content type.
    auto e = editXml(QStringLiteral("[Content_Types].xml"), [&](pugi::xml_document& doc) {
        bool edited = false;
        for (pugi::xml_node o = doc.document_element().first_child(); o;) {
            pugi::xml_node next = o.next_sibling();
            const QString ct = AttrText(o, "ContentType");
            const QString part = AttrText(o, "PartName");
            if (dropCalcChain && part.mid(1).compare(calcChain, Qt::CaseInsensitive) == 0) {
                doc.document_element().remove_child(o);
                edited = true;
            } else if (ct == QLatin1String(kCtTemplate) || ct == QLatin1String(kCtTemplateMacro)) {
                Attr(o, "ContentType").set_value(kCtWorkbook);
                edited = true;
            }
            o = next;
        }
        return edited;
    });
    if (e)
        return *e;
    if (dropCalcChain) {
        parts.erase(std::remove_if(parts.begin(), parts.end(), [&](const Part& p) { return p.name == calcChain; }),
                    parts.end());
        e = editXml(RelsPartOf(d_->workbookPart), [&](pugi::xml_document& doc) {
            bool edited = false;
            for (pugi::xml_node r = doc.document_element().first_child(); r;) {
                pugi::xml_node next = r.next_sibling();
                if (AttrText(r, "Type").endsWith(QLatin1String("/calcChain"))) {
                    doc.document_element().remove_child(r);
                    edited = true;
                }
                r = next;
            }
            return edited;
        });
        if (e)
            return *e;
    }
    // [Content_Types].xml first, as readers expect.
    std::stable_partition(parts.begin(), parts.end(),
                          [](const Part& p) { return p.name == QLatin1String("[Content_Types].xml"); });
    QByteArray out;
    if (auto err = WritePackage(parts, out))
        return Error{QStringLiteral("Не удалось собрать книгу: %1").arg(err->message)};
    return out;
}

std::optional<Error> Workbook::save(const QString& path) const
{
    auto bytes = saveBytes();
    if (!bytes.ok())
        return bytes.error();
    return WriteWholeFile(path, *bytes);
}

// ---------------------------------------------------------------- new workbooks

namespace {

QByteArray Escape(const QString& s)
{
    QString out;
    for (QChar ch : EncodeEscapes(s)) {
        switch (ch.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default: out += ch;  // whole, so that a pair of surrogates stays one character
        }
    }
    return out.toUtf8();
}

// Sheet names: at most 31 characters, none of []:*?/\ , unique.
QString SheetName(QString name, int index, const QStringList& taken)
{
    static const QString bad = QStringLiteral("[]:*?/\\");
    for (QChar& ch : name)
        if (bad.contains(ch))
            ch = u'_';
    name = name.left(31).trimmed();
    if (name.isEmpty())
        name = QStringLiteral("Лист%1").arg(index + 1);
    QString unique = name;
    for (int n = 2; taken.contains(unique, Qt::CaseInsensitive); ++n)
        unique = name.left(31 - 1 - QString::number(n).size()) + QLatin1Char('_') + QString::number(n);
    return unique;
}

void AppendTextCell(QByteArray& x, int row, int col, const QString& t, int style)
{
    x += "<c r=\"" + CellRef(row, col).toLatin1() + "\"" +
         (style ? " s=\"" + QByteArray::number(style) + "\"" : QByteArray()) + " t=\"inlineStr\"><is><t";
    if (!t.isEmpty() && (t.front().isSpace() || t.back().isSpace()))
        x += " xml:space=\"preserve\"";
    x += ">" + Escape(t) + "</t></is></c>";
}

// Row i of the sheet as sheet row r.
void AppendRow(QByteArray& x, const SimpleSheet& s, int i, int r)
{
    const QList<SimpleSheet::Value> row = s.rowAt ? s.rowAt(i) : s.rows[i];
    const int style = s.boldRows.contains(i) ? 2 : 0;
    const QByteArray sAttr = style ? " s=\"" + QByteArray::number(style) + "\"" : QByteArray();
    x += "<row r=\"" + QByteArray::number(r) + "\">";
    for (int c = 0; c < row.size() && c < kMaxCol; ++c) {
        if (const QString* t = std::get_if<QString>(&row[c])) {
            if (!t->isEmpty())
                AppendTextCell(x, r, c + 1, *t, style);
        } else {
            const double v = std::get<double>(row[c]);
            if (std::isfinite(v))
                x += "<c r=\"" + CellRef(r, c + 1).toLatin1() + "\"" + sAttr + "><v>" + WriteNumber(v) + "</v></c>";
        }
    }
    x += "</row>";
}

}  // namespace

Result<QByteArray> WriteSimpleWorkbookBytes(const QList<SimpleSheet>& sheets)
{
    const QList<SimpleSheet> list = sheets.isEmpty() ? QList<SimpleSheet>{SimpleSheet{}} : sheets;
    std::vector<Part> parts;
    QByteArray types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
    QByteArray wbRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rIdStyles\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>";
    QByteArray wb =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<bookViews><workbookView activeTab=\"0\"/></bookViews><sheets>";
    QStringList taken;
    for (int i = 0; i < list.size(); ++i) {
        const SimpleSheet& s = list[i];
        const QString name = SheetName(s.name, i, taken);
        taken << name;
        const QByteArray n = QByteArray::number(i + 1);
        types += "<Override PartName=\"/xl/worksheets/sheet" + n +
                 ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        wbRels += "<Relationship Id=\"rId" + n +
                  "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                  "Target=\"worksheets/sheet" + n + ".xml\"/>";
        wb += "<sheet name=\"" + Escape(name) + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";

        QByteArray x =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
        if (!s.header.isEmpty())
            x += "<sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" "
                 "activePane=\"bottomLeft\" state=\"frozen\"/></sheetView></sheetViews>";
        if (!s.columnWidths.isEmpty()) {
            x += "<cols>";
            for (int c = 0; c < s.columnWidths.size(); ++c)
                if (s.columnWidths[c] > 0)
                    x += "<col min=\"" + QByteArray::number(c + 1) + "\" max=\"" + QByteArray::number(c + 1) +
                         "\" width=\"" + WriteNumber(std::min(s.columnWidths[c], 255.0), 6) +
                         "\" customWidth=\"1\"/>";
            x += "</cols>";
        }
        x += "<sheetData>";
        int r = 0;
        if (!s.header.isEmpty()) {
            ++r;
            x += "<row r=\"1\">";
            for (int c = 0; c < s.header.size(); ++c)
                AppendTextCell(x, r, c + 1, s.header[c], 1);
            x += "</row>";
        }
        const int rowCount = s.rowAt ? s.rowCount : int(s.rows.size());
        if (rowCount > kMaxRow - r)
            return Error{QStringLiteral("Слишком много строк для листа «%1»").arg(name)};
        // The rows are made as the package is written, so that a sheet of a million
        // rows is never held whole; `list` outlives the writing.
        auto next = std::make_shared<int>(-1);
        parts.push_back({QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1), {},
                         [&s, next, first = r, rowCount, head = x](QByteArray& piece) {
                             if (*next < 0) {
                                 piece = head;
                                 *next = 0;
                             }
                             for (int k = 0; k < 256 && *next < rowCount; ++k, ++*next)
                                 AppendRow(piece, s, *next, first + *next + 1);
                             if (*next < rowCount)
                                 return true;
                             piece += "</sheetData></worksheet>";
                             return false;
                         }});
    }
    types += "</Types>";
    wbRels += "</Relationships>";
    wb += "</sheets></workbook>";
    const QByteArray styles =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<fonts count=\"2\"><font><sz val=\"10\"/><name val=\"Arial\"/><family val=\"2\"/></font>"
        "<font><b/><sz val=\"10\"/><name val=\"Arial\"/><family val=\"2\"/></font></fonts>"
        "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
        "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
        "<borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/></border>"
        "<border><left/><right/><top/><bottom style=\"thin\"><color auto=\"1\"/></bottom><diagonal/></border></borders>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
        "<cellXfs count=\"3\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
        "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyFont=\"1\" applyBorder=\"1\"/>"
        "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/></cellXfs>"
        "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
        "</styleSheet>";
    parts.insert(parts.begin(),
                 {{QStringLiteral("[Content_Types].xml"), types},
                  {QStringLiteral("_rels/.rels"),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                   "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                   "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                   "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
                  {QStringLiteral("xl/workbook.xml"), wb},
                  {QStringLiteral("xl/_rels/workbook.xml.rels"), wbRels},
                  {QStringLiteral("xl/styles.xml"), styles}});
    QByteArray out;
    if (auto e = WritePackage(parts, out))
        return Error{QStringLiteral("Не удалось собрать книгу: %1").arg(e->message)};
    return out;
}

std::optional<Error> WriteSimpleWorkbook(const QString& path, const QList<SimpleSheet>& sheets)
{
    auto bytes = WriteSimpleWorkbookBytes(sheets);
    if (!bytes.ok())
        return bytes.error();
    return WriteWholeFile(path, *bytes);
}

}  // namespace xlsx
